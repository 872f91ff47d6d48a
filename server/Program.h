#pragma once

#include <string>
#include <vector>

namespace server {

// Runs nalvo-server with its arguments (without the program name) until SIGTERM or SIGINT;
// `programFolder` is where the program lives, beside which it finds the cities and the web
// page by default. Returns the exit status: 0 after a clean stop, 2 for a usage error or a
// folder or address that cannot be used.
int RunProgram(const std::vector<std::string>& args, const std::string& programFolder);

} // namespace server

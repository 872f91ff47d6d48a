#pragma once

#include <optional>
#include <string>

// Where the running program's file is: the programs find their data beside it.
namespace program {

// The full path of the running program, read from /proc/self/exe whatever its length; nothing
// when it cannot be read.
std::optional<std::string> ExecutablePath();

} // namespace program

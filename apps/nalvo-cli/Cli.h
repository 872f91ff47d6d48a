#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Exit statuses of nalvo-cli.
enum Status : int {
    kAnswered = 0,   // an answer was given
    kNoAnswer = 1,   // the answer is empty, or the graph end cannot be reached
    kBadRequest = 2, // usage error, unknown stop or route, a city that cannot be opened
};

// Runs nalvo-cli with its arguments (without the program name); `programFolder` is where the
// program lives, whose "Data" folder is the default city folder. Answers go to `out`, messages
// to `err`; the program hands in its standard output and error, the tests string streams.
// Nothing escapes: an exception is one line on `err` and status 2. `out` is flushed at the end;
// when that fails, status 2 and a line on `err` (none when the reader has gone: EPIPE).
int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& out,
        std::ostream& err);

} // namespace cli

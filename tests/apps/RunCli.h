#pragma once

#include "apps/nalvo-cli/Cli.h"
#include "testing/TestSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace clitest {

// nalvo-cli run in-process, as the built program would run from its folder (whose Data folder
// holds the sample cities).
inline testsupport::ProgramResult RunCli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    testsupport::ProgramResult r;
    r.status = cli::Run(args, NALVO_CLI_FOLDER, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

} // namespace clitest

#include "apps/nalvo-cli/Cli.h"
#include "apps/nalvo-cli/Output.h"
#include "base/ProgramPath.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv) {
    // A reader that goes away (`nalvo-cli stops | head`) is told by EPIPE, which ends the answer
    // quietly, rather than by a signal that ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    cli::FdOutput standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    int status = cli::kBadRequest;
    try {
        const std::optional<std::string> self = program::ExecutablePath();
        const std::string folder =
            self ? std::filesystem::path(*self).parent_path().native() : std::string(".");
        status = cli::Run(std::vector<std::string>(argv + 1, argv + argc), folder, out, std::cerr);
    } catch (...) {
        std::cerr << "nalvo-cli: out of memory\n";
    }
    // Run has said why a flush failed; what is left is the close.
    const bool failedBefore = standardOutput.Error() != 0;
    if (!standardOutput.Close() && !failedBefore) {
        const std::string failure = cli::OutputFailure(standardOutput.Error());
        if (!failure.empty()) {
            std::cerr << failure;
            return cli::kBadRequest;
        }
    }
    return status;
}

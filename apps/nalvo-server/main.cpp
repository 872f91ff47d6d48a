/*
 * Passes the arguments, without the program name, and the executable's folder ("." when
 * unreadable) to server::RunProgram.
 */
#include "server/Program.h"

#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string folder = ec ? std::string(".") : self.parent_path().native();
    return server::RunProgram(std::vector<std::string>(argv + 1, argv + argc), folder);
}

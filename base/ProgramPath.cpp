#include "base/ProgramPath.h"

#include <unistd.h>

namespace program {

std::optional<std::string> ExecutablePath() {
    // The link's length is not known in advance: grow the buffer until the whole path fits.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace program

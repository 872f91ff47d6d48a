#include "apps/nalvo-cli/Output.h"

#include "base/StringOps.h"

#include <string>

namespace cli {

void WriteAnswer(std::FILE* out, CStringView answer) {
    if (answer.empty()) {
        return;
    }
    std::string utf8 = text::ToUtf8(answer);
    std::string written;
    written.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            continue;
        }
        written.push_back(utf8[i]);
    }
    if (written.back() != '\n') {
        written.push_back('\n');
    }
    std::fwrite(written.data(), 1, written.size(), out);
}

void WriteLine(std::FILE* out, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

} // namespace cli

#include "apps/nalvo-cli/Output.h"

#include "base/StringOps.h"

#include <string>

namespace cli {

void WriteAnswer(std::ostream& out, CStringView answer) {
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
    out.write(written.data(), static_cast<std::streamsize>(written.size()));
}

void WriteLine(std::ostream& out, std::string_view line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
}

} // namespace cli

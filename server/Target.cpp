/*
 * Splits a raw request target into decoded path segments and query parameters, or refuses it with
 * a message. ParseTarget cuts at the separators first and decodes each piece after, through
 * DecodePiece, which also rejects NUL and bytes that are not UTF-8. An escaped separator thus
 * stays data: "/a%2Fb" is the one segment "a/b".
 */
#include "server/Target.h"

#include "base/Utf8.h"

namespace server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes one piece and checks what every piece must be.
bool DecodePiece(std::string_view in, bool plusIsSpace, std::string& out, TargetError& error) {
    // Decoding comes first because the two checks below concern the bytes it yields: "%00" holds
    // no NUL until then.
    if (!PercentDecode(in, plusIsSpace, out)) {
        error.message = "mã %XX không hợp lệ trong địa chỉ";
        return false;
    }
    if (out.find('\0') != std::string::npos) {
        error.message = "địa chỉ chứa ký tự NUL";
        return false;
    }
    if (!IsUtf8(out)) {
        error.message = "địa chỉ không phải UTF-8 hợp lệ";
        return false;
    }
    return true;
}

} // namespace

// Null means the parameter is absent; "?a" and "?a=" both give an empty value. The pointer leads
// into `query` and lasts only while that stays unchanged.
const std::string* Target::Find(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

bool PercentDecode(std::string_view in, bool plusIsSpace, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // Two digits must follow: "%4" at the end is refused, while "%41" passes and gives 4 *
            // 16 + 1 = 65, "A".
            if (i + 2 >= in.size()) {
                return false;
            }
            const int hi = HexValue(in[i + 1]);
            const int lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            // Only a literal plus becomes a space; "%2B" is decoded above and stays a plus.
            out += ' ';
        } else {
            out += c;
        }
    }
    return true;
}

bool IsUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    while (n > 0) {
        char32_t cp = 0;
        const std::size_t length = utf8::Decode(p, n, cp);
        if (length == 0) {
            return false;
        }
        p += length;
        n -= length;
    }
    return true;
}

std::optional<Target> ParseTarget(std::string_view raw, std::size_t maxValue, TargetError& error) {
    if (raw.empty() || raw.front() != '/') {
        error.message = "địa chỉ phải bắt đầu bằng /";
        return std::nullopt;
    }
    const std::size_t question = raw.find('?');
    std::string_view path = raw.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : raw.substr(question + 1);

    Target target;
    // "/" alone is no trailing slash and yields no segments; "/a/" sets the flag and yields just
    // "a".
    target.trailingSlash = path.size() > 1 && path.back() == '/';
    path.remove_prefix(1);
    if (target.trailingSlash) {
        path.remove_suffix(1);
    }
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        std::string segment;
        if (!DecodePiece(path.substr(0, slash), false, segment, error)) {
            return std::nullopt;
        }
        target.segments.push_back(std::move(segment));
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
        if (path.empty()) {
            target.segments.emplace_back(); // "a//" keeps its empty last segment
        }
    }

    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Moves on before the empty check, so that skipping a pair, as in "a=1&&b=2", cannot loop
        // forever.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        // The first "=" divides the pair, so "a=b=c" has the value "b=c".
        const std::size_t eq = pair.find('=');
        std::string key;
        std::string value;
        if (!DecodePiece(pair.substr(0, eq), true, key, error) ||
            (eq != std::string_view::npos &&
             !DecodePiece(pair.substr(eq + 1), true, value, error))) {
            return std::nullopt;
        }
        // Measured after decoding: "%C3%A9" counts as 2 bytes, not 6.
        if (value.size() > maxValue) {
            error.message = "giá trị của tham số '" + key + "' quá dài (tối đa " +
                            std::to_string(maxValue) + " byte)";
            return std::nullopt;
        }
        // Keys are compared decoded, so "a=1&%61=2" is a duplicate too. Find can therefore return
        // the first match as the only one.
        if (target.Find(key) != nullptr) {
            error.message = "tham số '" + key + "' có hai lần";
            return std::nullopt;
        }
        target.query.emplace_back(std::move(key), std::move(value));
    }
    return target;
}

} // namespace server

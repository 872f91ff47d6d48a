#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// A request target cut into its path segments and query parameters, every piece
// percent-decoded and checked: well-formed UTF-8, no NUL, no value longer than the limit.
struct Target {
    std::vector<std::string> segments; // "/api/HaNoi/stops" gives "api", "HaNoi", "stops"
    std::vector<std::pair<std::string, std::string>> query;
    bool trailingSlash = false; // the path ends in "/" (the root "/" has no segment)

    // The value of parameter `name`, nothing when absent.
    const std::string* Find(std::string_view name) const;
};

struct TargetError {
    std::string message; // Vietnamese, for the client
};

// Parses an origin-form target ("/path?query"). A '+' in the query stands for a blank; in the
// path it is itself. Fails on a target that does not start with "/", a bad percent escape,
// a decoded piece that is not UTF-8 or holds NUL, a parameter named twice, or a query value
// longer than `maxValue` bytes once decoded.
std::optional<Target> ParseTarget(std::string_view raw, std::size_t maxValue, TargetError& error);

// Percent-decodes `in` into `out`; `plusIsSpace` for query pieces. False on a bad escape.
bool PercentDecode(std::string_view in, bool plusIsSpace, std::string& out);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

} // namespace server

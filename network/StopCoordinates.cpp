#include "network/StopCoordinates.h"

#include "base/DevicePath.h"
#include "base/StringOps.h"
#include "base/Utf8.h"
#include "network/StopName.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace BUS {

namespace {

constexpr double kEarthRadius = 6371000.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A platform read from a row, before the platforms are ordered by stop.
struct Row {
    int stop = 0;
    Platform where;
};

// A field's blanks, and the carriage return left at the end of a row that ended "\r\r\n" (a file
// converted to CR LF twice): such a row still reads, and a row of nothing but it is blank.
bool IsRowBlank(char c) {
    return text::IsFieldBlank(c) || c == '\r';
}

std::string_view TrimBlanks(std::string_view s) {
    return text::Trimmed(s, IsRowBlank);
}

void SplitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) {
            return;
        }
        from = tab + 1;
    }
}

} // namespace

std::optional<double> ParseDegrees(std::string_view s) {
    s = TrimBlanks(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// A field for a fault's detail: quoted, at most 60 bytes of it, cut at a character boundary.
std::string Quote(std::string_view field) {
    constexpr std::size_t kMax = 60;
    std::size_t cut = field.size();
    if (cut > kMax) {
        cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) {
            --cut;
        }
    }
    std::string out;
    out.reserve(cut + 5);
    out += '\'';
    out.append(field.data(), cut);
    out += cut < field.size() ? "...'" : "'";
    return out;
}

// The positions of the wanted columns in the header, or nothing when one is missing.
struct Columns {
    std::size_t name = 0;
    std::size_t lat = 0;
    std::size_t lon = 0;
    std::size_t needed = 0; // fields a row must have
};

std::optional<Columns> FindColumns(std::string_view header, std::string& missing) {
    std::optional<std::size_t> name;
    std::optional<std::size_t> lat;
    std::optional<std::size_t> lon;
    std::vector<std::string_view> fields;
    SplitTabs(header, fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = TrimBlanks(fields[i]);
        std::optional<std::size_t>* column = field == "name"  ? &name
                                             : field == "lat" ? &lat
                                             : field == "lon" ? &lon
                                                              : nullptr;
        if (column != nullptr && !*column) {
            *column = i;
        }
    }
    missing.clear();
    for (const auto& [column, label] :
         {std::pair{&name, "name"}, std::pair{&lat, "lat"}, std::pair{&lon, "lon"}}) {
        if (!*column) {
            missing += missing.empty() ? label : std::string(", ") + label;
        }
    }
    if (!missing.empty()) {
        return std::nullopt;
    }
    return Columns{*name, *lat, *lon, std::max({*name, *lat, *lon}) + 1};
}

// Finds stops by the names the rows give, cleaned as the route file loader cleans the pieces
// of a line. Most rows write a stop's name exactly, so their bytes are looked up first among
// the names in UTF-8; only a row that is not found so is decoded, cleaned and looked up in the
// stop table. (A stop's name is already clean, and one found by its bytes decodes to itself.)
// Both lookups are binary searches: the stop table is in code unit order, which for names
// without surrogates is the byte order of their UTF-8. The buffers are reused from row to row.
class StopFinder {
public:
    explicit StopFinder(const BusGraph& graph) : m_names(graph.m_stopNames) {
        m_utf8.reserve(m_names.size() * 24);
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const CStringView name = m_names[i];
            if (std::any_of(name.begin(), name.end(),
                            [](char16_t u) { return utf8::IsSurrogate(u); })) {
                continue; // only the decoded look-up can tell such a name
            }
            m_first.push_back(m_utf8.size());
            m_number.push_back(static_cast<int>(i) + 1);
            for (const char16_t u : name) {
                utf8::Encode(m_utf8, u);
            }
        }
        m_first.push_back(m_utf8.size());
    }

    // The stop number of the stop `utf8Name` names; 0 when there is none. A byte that is not
    // part of a valid UTF-8 sequence reads as U+FFFD.
    int Find(std::string_view utf8Name) {
        std::size_t low = 0;
        std::size_t high = m_number.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const int order = Utf8Name(mid).compare(utf8Name);
            if (order == 0) {
                return m_number[mid];
            }
            (order < 0 ? low : high) = order < 0 ? mid + 1 : mid;
        }
        m_decoded.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(utf8Name.data());
        for (std::size_t i = 0; i < utf8Name.size();) {
            char32_t cp = 0;
            const std::size_t length = utf8::Decode(p + i, utf8Name.size() - i, cp);
            if (length == 0) {
                m_decoded.push_back(u'\uFFFD');
                ++i;
            } else {
                utf8::AppendCodePoint(m_decoded, cp);
                i += length;
            }
        }
        m_room.resize(m_decoded.size());
        const CStringView name = CleanStopName(m_decoded, m_room.data());
        const auto it = std::lower_bound(m_names.begin(), m_names.end(), name,
                                         [](CStringView a, CStringView b) { return a < b; });
        return it != m_names.end() && *it == name ? static_cast<int>(it - m_names.begin()) + 1 : 0;
    }

private:
    std::string_view Utf8Name(std::size_t k) const {
        return std::string_view(m_utf8.data() + m_first[k], m_first[k + 1] - m_first[k]);
    }

    const StopTable& m_names;
    std::string m_utf8;               // the names without surrogates in UTF-8, one after the other
    std::vector<std::size_t> m_first; // where each starts in m_utf8; one more at the end
    std::vector<int> m_number;        // its stop number
    CString m_decoded;
    CString m_room;
};

// The rows of one coordinates file: platforms to `rows`, faults to `faults`.
void ReadText(StopFinder& stops, std::string_view text, std::size_t file, std::vector<Row>& rows,
              std::vector<CoordinateFault>& faults) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::optional<Columns> columns;
    std::vector<std::string_view> fields;
    long lineNumber = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        std::string_view line = text.substr(from, lf == std::string_view::npos ? lf : lf - from);
        from = lf == std::string_view::npos ? text.size() : lf + 1;
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (lineNumber == 1) {
            std::string missing;
            columns = FindColumns(line, missing);
            if (!columns) {
                faults.push_back(
                    {file, 0, coordfault::kNoHeader, "the header names no column " + missing});
                return;
            }
            continue;
        }
        if (TrimBlanks(line).empty()) {
            continue;
        }
        SplitTabs(line, fields);
        if (fields.size() < columns->needed) {
            faults.push_back({file, lineNumber, coordfault::kShortRow,
                              std::to_string(fields.size()) + " fields, " +
                                  std::to_string(columns->needed) + " needed"});
            continue;
        }
        const std::string_view name = fields[columns->name];
        const int stop = stops.Find(name);
        if (stop == 0) {
            faults.push_back(
                {file, lineNumber, coordfault::kUnknownStop, "no stop is named " + Quote(name)});
            continue;
        }
        const std::optional<double> lat = ParseDegrees(fields[columns->lat]);
        const std::optional<double> lon = ParseDegrees(fields[columns->lon]);
        if (!lat || !lon) {
            faults.push_back(
                {file, lineNumber, coordfault::kBadNumber,
                 "lat " + Quote(fields[columns->lat]) + ", lon " + Quote(fields[columns->lon])});
            continue;
        }
        if (std::fabs(*lat) > 90 || std::fabs(*lon) > 180) {
            faults.push_back(
                {file, lineNumber, coordfault::kOutOfRange,
                 "lat " + Quote(fields[columns->lat]) + ", lon " + Quote(fields[columns->lon])});
            continue;
        }
        rows.push_back({stop, {*lat, *lon}});
    }
    if (lineNumber == 0) {
        faults.push_back({file, 0, coordfault::kNoHeader, "the file is empty"});
    }
}

enum class FileState { Read, Missing, Unreadable };

// The whole content of the file at `path`; Missing when there is no such file.
FileState ReadWholeFile(const CString& path, std::string& bytes, std::string& why) {
    bytes.clear();
    const std::string native = device::ToNativePath(path);
    // Non-blocking so that a FIFO cannot stall the open; only a regular file is read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileState::Missing;
        }
        why = std::strerror(errno);
        return FileState::Unreadable;
    }
    struct stat st {};
    FileState state = FileState::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        state = FileState::Unreadable;
    } else {
        char block[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                why = std::strerror(errno);
                state = FileState::Unreadable;
                break;
            }
            if (got == 0) {
                break;
            }
            bytes.append(block, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return state;
}

} // namespace

int DistanceMetres(const Platform& a, const Platform& b) {
    const double lat1 = a.lat * kRadiansPerDegree;
    const double lat2 = b.lat * kRadiansPerDegree;
    const double sinLat = std::sin((lat2 - lat1) / 2);
    const double sinLon = std::sin((b.lon - a.lon) * kRadiansPerDegree / 2);
    const double h = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    const double metres = 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
    return static_cast<int>(std::lround(metres));
}

std::span<const Platform> StopCoordinates::PlatformsOf(int stop) const {
    if (stop < 1 || static_cast<std::size_t>(stop) > StopCount()) {
        return {};
    }
    const std::size_t first = m_first[static_cast<std::size_t>(stop) - 1];
    const std::size_t end = m_first[static_cast<std::size_t>(stop)];
    return std::span<const Platform>(m_platforms.data() + first, end - first);
}

StopCoordinates StopCoordinates::Read(const BusGraph& graph,
                                      const std::vector<const std::string*>& texts) {
    StopCoordinates out;
    std::vector<Row> rows;
    out.m_found.resize(texts.size());
    StopFinder finder(graph);
    for (std::size_t file = 0; file < texts.size(); ++file) {
        if (texts[file] != nullptr) {
            out.m_found[file] = true;
            ReadText(finder, *texts[file], file, rows, out.m_faults);
        }
    }
    // By stop, keeping file order among the platforms of one stop.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.stop < b.stop; });
    const std::size_t stops = graph.m_stopNames.size();
    out.m_first.assign(stops + 1, 0);
    out.m_platforms.reserve(rows.size());
    std::size_t at = 0;
    for (std::size_t stop = 1; stop <= stops; ++stop) {
        out.m_first[stop - 1] = out.m_platforms.size();
        while (at < rows.size() && static_cast<std::size_t>(rows[at].stop) == stop) {
            out.m_platforms.push_back(rows[at++].where);
        }
    }
    out.m_first[stops] = out.m_platforms.size();
    return out;
}

StopCoordinates StopCoordinates::Load(const BusGraph& graph,
                                      const std::vector<CString>& routeFiles) {
    std::vector<std::string> contents(routeFiles.size());
    std::vector<const std::string*> texts(routeFiles.size(), nullptr);
    std::vector<CoordinateFault> unreadable;
    for (std::size_t file = 0; file < routeFiles.size(); ++file) {
        std::string why;
        switch (ReadWholeFile(CoordinatesPathFor(routeFiles[file]), contents[file], why)) {
        case FileState::Read:
            texts[file] = &contents[file];
            break;
        case FileState::Missing:
            break;
        case FileState::Unreadable:
            unreadable.push_back({file, 0, coordfault::kUnreadable, why});
            break;
        }
    }
    StopCoordinates out = Read(graph, texts);
    for (CoordinateFault& fault : unreadable) {
        out.m_found[fault.file] = true;
        out.m_faults.push_back(std::move(fault));
    }
    std::stable_sort(out.m_faults.begin(), out.m_faults.end(),
                     [](const CoordinateFault& a, const CoordinateFault& b) {
                         return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
    return out;
}

CString CoordinatesPathFor(const CString& routeFile) {
    static constexpr CStringView kSuffix = u".stops.tsv";
    const std::size_t n = routeFile.size();
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    if (n >= 4 && routeFile[n - 4] == u'.' && lower(routeFile[n - 3]) == u't' &&
        lower(routeFile[n - 2]) == u'x' && lower(routeFile[n - 1]) == u't') {
        return routeFile.substr(0, n - 4) + CString(kSuffix);
    }
    return routeFile + CString(kSuffix);
}

} // namespace BUS

/*
 * Builds route files and matching coordinates files for synthetic bus networks out of a set of
 * options. StopName turns a stop's index into its name, RouteStops draws the lines as indexes, and
 * the file builders combine the two. Coordinates come in two layouts: a Hilbert curve over a grid,
 * or discs of stops grouped into towns. Functions share no generator; each seeds its own from the
 * options, which keeps the files consistent with each other whatever the order of calls.
 */
#include "testing/NetworkGenerator.h"

#include "base/StringOps.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace netgen {

namespace {

constexpr std::array kPlaces = {
    u"Bến xe",          u"Chợ",         u"Ngã tư",    u"Ngã ba",    u"Cầu",
    u"Trường THPT",     u"Đại học",     u"Bệnh viện", u"Công viên", u"Bưu điện",
    u"UBND phường",     u"Nhà văn hóa", u"Chùa",      u"Nhà thờ",   u"Siêu thị",
    u"Khu công nghiệp", u"Trạm y tế",   u"Cây xăng",  u"Đối diện",  u"Gần",
};
constexpr std::array kStreets = {
    u"Lê Lợi",    u"Kim Mã",        u"Âu Cơ",       u"Tây Sơn",     u"Bà Triệu",   u"Hàng Bài",
    u"Lý Nam Đế", u"Đội Cấn",       u"Giảng Võ",    u"Láng Hạ",     u"Hùng Vương", u"Bạch Mai",
    u"Huế",       u"Trần Phú",      u"Lê Duẩn",     u"Cửa Bắc",     u"Yên Phụ",    u"Đê La Thành",
    u"Xã Đàn",    u"Tôn Đức Thắng", u"Nguyễn Trãi", u"Quang Trung", u"Phố Vọng",   u"Minh Khai",
    u"Hàng Đào",  u"Lò Đúc",        u"Thái Hà",     u"Chùa Bộc",    u"Cầu Giấy",   u"Xuân Thủy",
};

// The first names read "place street" (bus stations, markets, ...); the others "street number",
// short like the names of the many small stops of a real city.
std::u16string StopName(int index) {
    // With 20 places and 30 streets, the first 600 indexes give pairs: 21 is place 1 and street 1,
    // "Chợ Kim Mã". From 600 on a number follows the street, so 601 is "Kim Mã 20". Quotient and
    // remainder together identify the index, so no two indexes share a name.
    const int places = static_cast<int>(kPlaces.size());
    const int streets = static_cast<int>(kStreets.size());
    std::u16string name;
    if (index < places * streets) {
        name = kPlaces[static_cast<std::size_t>(index % places)];
        name += u' ';
        name += kStreets[static_cast<std::size_t>(index / places)];
        return name;
    }
    name = kStreets[static_cast<std::size_t>(index % streets)];
    name += u' ';
    for (char c : std::to_string(index / streets)) {
        name += static_cast<char16_t>(c);
    }
    return name;
}

} // namespace

Options City() {
    return Options{150, 7000, 40, false, 20261222};
}

Options Large() {
    return Options{5000, 100000, 50, true, 20261222};
}

std::vector<std::vector<int>> RouteStops(const Options& options) {
    // A fresh generator per call makes repeated calls return the same lines;
    // ClusteredCoordinatesFileText needs this to find the stops that RouteFileBytes writes.
    Random random(options.seed);
    std::vector<std::vector<int>> routes;
    routes.reserve(static_cast<std::size_t>(options.routes));
    for (int route = 1; route <= options.routes; ++route) {
        // A route wanders through nearby stop numbers, so that routes meet at shared stops.
        std::vector<int>& line = routes.emplace_back();
        int stop = random.Below(options.stops);
        for (int k = 0; k < options.stopsPerLine; ++k) {
            line.push_back(stop);
            // The 1 makes every step go forward, and the remainder wraps past the last stop. With
            // 7000 stops, stop 6990 and a draw of 29 lead to 7020 % 7000 = 20. At least one stop
            // is required.
            stop = (stop + 1 + random.Below(60)) % options.stops;
        }
    }
    return routes;
}

std::string RouteFileBytes(const Options& options) {
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(options.stops));
    for (int i = 0; i < options.stops; ++i) {
        names.push_back(StopName(i));
    }
    // The UTF-16 little-endian byte order mark, matching the encoding appended below.
    std::string out = "\xFF\xFE";
    int route = 0;
    for (const std::vector<int>& line : RouteStops(options)) {
        ++route;
        // Each route gives two lines with the same number, the second with the stops in reverse:
        // on a line of 40 stops it begins with line[39].
        for (int direction = 0; direction < 2; ++direction) {
            std::u16string text;
            for (char c : std::to_string(route)) {
                text += static_cast<char16_t>(c);
            }
            text += u'\t';
            for (std::size_t k = 0; k < line.size(); ++k) {
                const int s = direction == 0 ? line[k] : line[line.size() - 1 - k];
                if (k > 0) {
                    // The compact form drops two spaces, 4 bytes, per separator.
                    text += options.compact ? u"-" : u" - ";
                }
                text += names[static_cast<std::size_t>(s)];
            }
            text += u"\r\n";
            text::AppendUtf16LE(out, text);
        }
    }
    return out;
}

namespace {

// The cell of position `d` along a Hilbert curve over an n-by-n grid (n a power of two).
void HilbertCell(int n, int d, int& x, int& y) {
    x = y = 0;
    // Takes d two bits at a time, lowest first, each pair choosing a quadrant of a square twice as
    // wide. For n = 2, positions 0 to 3 give the cells (0,0), (0,1), (1,1), (1,0).
    for (int s = 1, t = d; s < n; s *= 2, t /= 4) {
        const int rx = 1 & (t / 2);
        const int ry = 1 & (t ^ rx);
        // The part built so far is turned, and for rx = 1 also flipped, before it moves into its
        // quadrant. Without this the pieces would not join, and consecutive positions could lie in
        // distant cells.
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
        x += s * rx;
        y += s * ry;
    }
}

} // namespace

std::vector<StopPlace> StopPlaces(const Options& options) {
    // Jitter moves a stop at most 35 m along each axis, so stops in neighbouring cells stay at
    // least 110 - 70 = 40 m apart.
    constexpr double kCellMetres = 110;
    constexpr double kJitterMetres = 35;
    constexpr double kSouth = 10.60;
    constexpr double kWest = 106.50;
    constexpr double kMetresPerDegree = 111320;
    // A degree of longitude shrinks with the cosine of the latitude, here to about 109,420 m.
    const double lonMetres = kMetresPerDegree * std::cos(kSouth * 3.14159265358979 / 180);
    int side = 1;
    // HilbertCell needs a power of two: 7000 stops get a side of 128, since 64 * 64 = 4096 is too
    // few. The product is formed in long long so that it cannot overflow an int.
    while (static_cast<long long>(side) * side < options.stops) {
        side *= 2;
    }
    // The changed seed keeps these draws from repeating those that RouteStops makes.
    Random random(options.seed ^ 0x5eed5eedULL);
    std::vector<StopPlace> places;
    places.reserve(static_cast<std::size_t>(options.stops));
    for (int i = 0; i < options.stops; ++i) {
        int x = 0;
        int y = 0;
        // Stops with close indexes get close cells, and lines advance by small index steps, so a
        // line's successive stops tend to lie near each other.
        HilbertCell(side, i, x, y);
        const double jx = (random.Below(2001) - 1000) / 1000.0 * kJitterMetres;
        const double jy = (random.Below(2001) - 1000) / 1000.0 * kJitterMetres;
        places.push_back({StopName(i), kSouth + (y * kCellMetres + jy) / kMetresPerDegree,
                          kWest + (x * kCellMetres + jx) / lonMetres});
    }
    return places;
}

std::string CoordinatesFileText(const Options& options) {
    std::string out = "name\tlat\tlon\n";
    char number[32];
    for (const StopPlace& place : StopPlaces(options)) {
        for (const char16_t c : place.name) {
            // The generator's names are all in the Basic Multilingual Plane.
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                // Two bytes, five bits and then six: U+00E2 becomes C3 A2.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                // Three bytes, split into four, six and six bits: U+1EE3 becomes E1 BB A3.
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        std::snprintf(number, sizeof number, "\t%.6f\t%.6f\n", place.lat, place.lon);
        out += number;
    }
    return out;
}

std::string ClusteredCoordinatesFileText(const Options& options) {
    // Marks the stops that occur on some line; only these get rows in the file.
    std::vector<bool> used(static_cast<std::size_t>(options.stops));
    for (const std::vector<int>& line : RouteStops(options)) {
        for (const int s : line) {
            used[static_cast<std::size_t>(s)] = true;
        }
    }
    // Clusters of kPerCluster consecutive name numbers (a route's next stop is a few numbers
    // on, so a line runs through a cluster and into the next), laid out as a serpentine on a
    // square grid of towns kSpacing apart, each a disc of kSpread around its centre.
    constexpr int kPerCluster = 600;
    // Two neighbouring discs reach 6000 m of the 6500 between their centres, which leaves a gap of
    // about 500 m between towns.
    constexpr double kSpacing = 6500; // metres between cluster centres
    constexpr double kSpread = 3000;  // metres from a cluster's centre to its edge
    constexpr double kLat0 = 10.45;   // the south-west centre, near Hồ Chí Minh City
    constexpr double kLon0 = 106.35;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kMetresPerDegree = 6371000.0 * kPi / 180.0;
    // Rounds up so that a partly filled cluster counts: 7000 stops make 12 clusters, on a grid of
    // side 4.
    const int clusters = (options.stops + kPerCluster - 1) / kPerCluster;
    int side = 1;
    while (side * side < clusters) {
        ++side;
    }
    const double lonMetres = kMetresPerDegree * std::cos(kLat0 * kPi / 180.0);
    Random random(options.seed ^ 0xC00DULL);
    const auto unit = [&random] {
        // The 53 bits left after the shift fit a double exactly, and dividing by 2^53 keeps the
        // result below 1.
        return static_cast<double>(random.Next() >> 11) / 9007199254740992.0;
    };
    std::string out = "name\tlat\tlon\n";
    char row[64];
    for (int i = 0; i < options.stops; ++i) {
        // Every name draws its numbers, used or not, so that a stop's place does not depend on
        // which other names the lines use.
        const double r = kSpread * std::sqrt(unit());
        const double angle = 2 * kPi * unit();
        const bool twoPlatforms = unit() < 1.0 / 3;
        const double across = 15 + 25 * unit();
        const double acrossAngle = 2 * kPi * unit();
        if (!used[static_cast<std::size_t>(i)]) {
            continue;
        }
        const int cluster = i / kPerCluster;
        const int gridRow = cluster / side;
        // Odd rows run backwards, so consecutive clusters are always neighbours. With side 4,
        // cluster 3 ends row 0 in column 3 and cluster 4 starts row 1 in column 3.
        const int gridCol = gridRow % 2 == 0 ? cluster % side : side - 1 - cluster % side;
        const double north = gridRow * kSpacing + r * std::sin(angle);
        const double east = gridCol * kSpacing + r * std::cos(angle);
        const std::string name = text::ToUtf8(StopName(i));
        // A second platform is a further row under the same name, 15 to 40 m from the first.
        for (int p = 0; p < (twoPlatforms ? 2 : 1); ++p) {
            const double n = north + (p == 0 ? 0 : across * std::sin(acrossAngle));
            const double e = east + (p == 0 ? 0 : across * std::cos(acrossAngle));
            std::snprintf(row, sizeof row, "\t%.6f\t%.6f\n", kLat0 + n / kMetresPerDegree,
                          kLon0 + e / lonMetres);
            out += name;
            out += row;
        }
    }
    return out;
}

bool WriteRouteFile(const std::string& path, const Options& options) {
    const std::string bytes = RouteFileBytes(options);
    // Binary mode, because the bytes already hold their encoding and line ends.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too. It
    // also flushes, so its own failure means the data may not have arrived.
    return std::fclose(f) == 0 && ok;
}

// False means the file could not be opened, written in full or closed; a partial file may then
// remain at `path`.
bool WriteClusteredCoordinatesFile(const std::string& path, const Options& options) {
    const std::string bytes = ClusteredCoordinatesFileText(options);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace netgen

#include "testing/NetworkGenerator.h"

#include <array>
#include <cstdio>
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

void AppendUnits(std::string& out, std::u16string_view s) {
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
}

} // namespace

Options City() {
    return Options{150, 7000, 40, false, 20261222};
}

Options Large() {
    return Options{5000, 100000, 50, true, 20261222};
}

std::string RouteFileBytes(const Options& options) {
    Random random(options.seed);
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(options.stops));
    for (int i = 0; i < options.stops; ++i) {
        names.push_back(StopName(i));
    }
    std::string out = "\xFF\xFE";
    std::vector<int> line;
    for (int route = 1; route <= options.routes; ++route) {
        // A route wanders through nearby stop numbers, so that routes meet at shared stops.
        line.clear();
        int stop = random.Below(options.stops);
        for (int k = 0; k < options.stopsPerLine; ++k) {
            line.push_back(stop);
            stop = (stop + 1 + random.Below(60)) % options.stops;
        }
        for (int direction = 0; direction < 2; ++direction) {
            std::u16string text;
            for (char c : std::to_string(route)) {
                text += static_cast<char16_t>(c);
            }
            text += u'\t';
            for (std::size_t k = 0; k < line.size(); ++k) {
                const int s = direction == 0 ? line[k] : line[line.size() - 1 - k];
                if (k > 0) {
                    text += options.compact ? u"-" : u" - ";
                }
                text += names[static_cast<std::size_t>(s)];
            }
            text += u"\r\n";
            AppendUnits(out, text);
        }
    }
    return out;
}

bool WriteRouteFile(const std::string& path, const Options& options) {
    const std::string bytes = RouteFileBytes(options);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace netgen

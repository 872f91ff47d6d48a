#include "ui/CityName.h"

#include <array>
#include <string>

namespace {

struct KnownCity {
    const char* file; // the file name's letters, lower case, without blanks, "_" or "-"
    const char16_t* shown;
};

// The cities with a bus network, as Vietnamese writes them.
constexpr std::array<KnownCity, 20> kKnownCities = {{
    {"hanoi", u"Hà Nội"},
    {"hochiminh", u"Hồ Chí Minh"},
    {"tphochiminh", u"Hồ Chí Minh"},
    {"saigon", u"Sài Gòn"},
    {"haiphong", u"Hải Phòng"},
    {"danang", u"Đà Nẵng"},
    {"cantho", u"Cần Thơ"},
    {"hue", u"Huế"},
    {"nhatrang", u"Nha Trang"},
    {"dalat", u"Đà Lạt"},
    {"vungtau", u"Vũng Tàu"},
    {"bienhoa", u"Biên Hòa"},
    {"binhduong", u"Bình Dương"},
    {"quangninh", u"Quảng Ninh"},
    {"halong", u"Hạ Long"},
    {"vinh", u"Vinh"},
    {"quynhon", u"Quy Nhơn"},
    {"buonmathuot", u"Buôn Ma Thuột"},
    {"thainguyen", u"Thái Nguyên"},
    {"namdinh", u"Nam Định"},
}};

// The file name without its ".txt" ending (in any letter case).
CString Stem(const CString& fileName) {
    constexpr std::size_t kEnding = 4;
    if (fileName.size() > kEnding) {
        const CStringView ending = CStringView(fileName).substr(fileName.size() - kEnding);
        bool txt = ending[0] == u'.';
        const char16_t* letters = u"txt";
        for (std::size_t i = 1; i < kEnding && txt; ++i) {
            const char16_t c = ending[i] >= u'A' && ending[i] <= u'Z'
                                   ? static_cast<char16_t>(ending[i] + (u'a' - u'A'))
                                   : ending[i];
            txt = c == letters[i - 1];
        }
        if (txt) {
            return fileName.substr(0, fileName.size() - kEnding);
        }
    }
    return fileName;
}

// The stem's ASCII letters in lower case without separators; empty when it holds anything else.
std::string Key(const CString& stem) {
    std::string key;
    for (const char16_t c : stem) {
        if (c == u' ' || c == u'_' || c == u'-' || c == u'.') {
            continue;
        }
        if (c >= u'A' && c <= u'Z') {
            key.push_back(static_cast<char>(c - u'A' + 'a'));
        } else if (c >= u'a' && c <= u'z') {
            key.push_back(static_cast<char>(c));
        } else {
            return {};
        }
    }
    return key;
}

} // namespace

CString CityDisplayName(const CString& fileName) {
    CString stem = Stem(fileName); // returned by move when no known city matches
    const std::string key = Key(stem);
    for (const KnownCity& city : kKnownCities) {
        if (!key.empty() && key == city.file) {
            return city.shown;
        }
    }
    return stem;
}

/*
 * Lists the route files of a folder and chooses the folder a program reads them from. Both ask the
 * file system through error codes, so a missing folder gives no list, or decides the choice,
 * without an exception.
 */
#include "network/CityCatalogue.h"

#include "base/StringOps.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace BUS {

namespace {

bool HasTxtExtension(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".txt";
}

} // namespace

std::optional<std::vector<CString>> ListCityFiles(const std::string& nativeFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(nativeFolder, ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<CString> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            break;
        }
        const std::string name = it->path().filename().native();
        std::error_code statError;
        // A failed check has its own error code, so it does not end the walk; is_directory is then
        // false and the entry stays.
        if (!HasTxtExtension(name) || it->is_directory(statError)) {
            continue;
        }
        names.push_back(text::FromNativeBytes(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CityFolder(const std::string& programFolder) {
    const std::string program =
        programFolder.empty() || programFolder.back() == '/' ? programFolder : programFolder + "/";
    // Not const: each is returned, and returned by move.
    std::string beside = program + "Data/";
    std::string installed = program + "../share/nalvo/Data/";
    std::error_code ec;
    // The folder beside the program wins when both exist and when neither does, so the returned
    // path may not exist.
    if (!std::filesystem::is_directory(beside, ec) &&
        std::filesystem::is_directory(installed, ec)) {
        return installed;
    }
    return beside;
}

} // namespace BUS

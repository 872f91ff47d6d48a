#pragma once

#include "base/CString.h"

#include <optional>
#include <string>
#include <vector>

namespace BUS {

// The city route files of a folder: every entry whose name ends in ".txt" (any letter case) and
// that is not a directory, by file name in ordinal order. Empty when the folder holds none;
// nothing when the folder cannot be read at all.
std::optional<std::vector<CString>> ListCityFiles(const std::string& nativeFolder);

// The city folder of a program in `programFolder` (with or without a final "/"): "Data" beside
// it, or, for an installed program (bin/ beside share/), ../share/nalvo/Data when only that one
// is a folder. Ends with "/".
std::string CityFolder(const std::string& programFolder);

} // namespace BUS

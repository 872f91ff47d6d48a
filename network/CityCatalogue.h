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

} // namespace BUS

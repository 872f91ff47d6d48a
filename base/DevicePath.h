#pragma once

#include "base/CString.h"

#include <string>

// The one place where a path as the program names it becomes a path of this machine.
// A path that starts with a backslash is a device path: "\Storage Card\" stands for the folder
// named by NALVO_STORAGE_CARD (default "$HOME/Storage Card"), and every backslash becomes "/".
// Any other path is a plain file path and is used as it stands.
namespace device {

std::string StorageCardFolder();
std::string ToNativePath(const CString& path);

} // namespace device

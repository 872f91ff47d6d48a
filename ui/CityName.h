#pragma once

#include "base/CString.h"

// The name a city is shown by, from its route file's name: "HaNoi.txt" is Hà Nội. The files of
// the bundled and imported cities are named without marks or blanks; the cities of Vietnam that
// such a name stands for are shown in Vietnamese. Any other file shows its name without ".txt".
CString CityDisplayName(const CString& fileName);

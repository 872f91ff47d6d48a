#pragma once

#include <string>
#include <string_view>

// The program's string: UTF-16 code units from file to answer. Equality and order are on code
// units.
using CString = std::u16string;
using CStringView = std::u16string_view;

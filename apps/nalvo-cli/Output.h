#pragma once

#include "base/CString.h"

#include <ostream>
#include <string_view>

namespace cli {

// Writes an answer as UTF-8: every "\r\n" as "\n", a final "\n" added where missing, nothing at
// all for an empty answer.
void WriteAnswer(std::ostream& out, CStringView answer);

// One line of text (UTF-8 already), ended by "\n".
void WriteLine(std::ostream& out, std::string_view line);

} // namespace cli

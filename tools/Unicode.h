#pragma once

#include "base/CString.h"

// The Unicode services the tools need beyond the core: precomposed form and case folding.
namespace tools::unicode {

// The text in Normalization Form C (precomposed); an unpaired surrogate stays as it is.
CString Nfc(CStringView s);
// True when the text is already in Normalization Form C.
bool IsNfc(CStringView s);
// Full case folding, the form in which letter case no longer tells two texts apart.
CString FoldCase(CStringView s);

} // namespace tools::unicode

#pragma once
// The built-in style sheet: the usual presentation of HTML elements, applied
// to every page below the book's own sheets (sheet "@DefaultCSS", id 0).
#include "base/WideString.h"

inline constexpr const char16_t* kDefaultSheetName = u"@DefaultCSS";

// Sets `text` to the sheet's text.
void LoadDefaultStyleText(CWideString& text);

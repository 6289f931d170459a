#pragma once

#include "base/WideString.h"

// Folder paths from callers may use '\'.
inline CWideString MapSeparators(const char16_t* text)
{
    CWideString mapped;
    for (const char16_t* c = text; c && *c; ++c)
        mapped += *c == u'\\' ? u'/' : *c;
    return mapped;
}

#pragma once
// Text helpers of zemtool's commands: UTF-8 of kernel texts, and the escapes
// of values in line-based output (\\ \n \r \t).
#include <string>

#include "platform/CodePage.h"

inline std::string Utf8(const char16_t* text)
{
    return platform::Utf16ToUtf8(text ? text : u"").value_or("?");
}

inline std::string Utf8(const std::u16string& text)
{
    return Utf8(text.c_str());
}

inline std::string Escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

#pragma once
// Expat's UTF-16 build (libexpatw). It exports the same names as the UTF-8
// build that the kernel base library links, so it is loaded privately
// (RTLD_LOCAL) and called through this table; XML_Char is a UTF-16 unit.
#ifndef XML_UNICODE
#error "the EPUB kernel is compiled with XML_UNICODE"
#endif
#include <expat.h>

static_assert(sizeof(XML_Char) == sizeof(char16_t), "Expat must deliver UTF-16 units");

struct ExpatW {
    decltype(&XML_ParserCreate) ParserCreate;
    decltype(&XML_ParserReset) ParserReset;
    decltype(&XML_ParserFree) ParserFree;
    decltype(&XML_SetUserData) SetUserData;
    decltype(&XML_SetElementHandler) SetElementHandler;
    decltype(&XML_SetCharacterDataHandler) SetCharacterDataHandler;
    decltype(&XML_SetUnknownEncodingHandler) SetUnknownEncodingHandler;
    decltype(&XML_SetEncoding) SetEncoding;
    decltype(&XML_Parse) Parse;
    decltype(&XML_StopParser) StopParser;
};

// The library's functions, loaded on first use; null when it cannot be loaded.
const ExpatW* GetExpatW();

inline const char16_t* AsUtf16(const XML_Char* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

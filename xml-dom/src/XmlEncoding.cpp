/*
 * Turns XML bytes into UTF-8 and checks numeric character references. Narrow text is routed by the
 * encoding its own declaration names, while UTF-16 text goes straight to the platform converter.
 * Both conversions return an optional, so a caller has to test the result before using it. The
 * reference check is a separate pass, and nothing is stored between calls.
 */
#include "xmldom/XmlEncoding.h"

#include <algorithm>
#include <cctype>

#include "base/XmlChars.h"
#include "platform/CodePage.h"

namespace xmldom {

namespace {

bool IsUtf8Name(std::string_view name)
{
    std::string lower(name);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes from 0x80 up would give where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower == "utf-8" || lower == "utf8";
}

bool IsXmlChar(uint32_t c)
{
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

}  // namespace

std::string DeclaredXmlEncoding(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!text.starts_with("<?xml"))
        return std::string();
    // Limiting the search to the declaration keeps an encoding attribute further down the document
    // from being taken for it.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return std::string();
    size_t at = declaration.find('=', key);
    if (at == std::string_view::npos)
        return std::string();
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\''))
        return std::string();
    // The closing quote must be the same character as the opening one, so encoding='gbk' yields
    // gbk.
    const size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos)
        return std::string();
    return std::string(declaration.substr(at + 1, end - at - 1));
}

std::optional<std::string> NarrowScriptToUtf8(std::string_view text)
{
    const std::string encoding = DeclaredXmlEncoding(text);
    // No declared encoding counts as UTF-8, which then has to pass the validity check below.
    if (!encoding.empty() && !IsUtf8Name(encoding))
        return platform::CharsetToUtf8(encoding, text);
    if (!IsValidUtf8(text))
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> Utf16LeScriptToUtf8(const uint8_t* bytes, size_t length)
{
    // Halving the length drops an odd last byte, so the loop never reads past the buffer.
    std::u16string wide(length / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // Cuts the text at its first zero unit; without one the length stays as it is.
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return platform::Utf16ToUtf8(wide, platform::OnInvalid::Fail);
}

bool CharacterReferencesValid(std::string_view text)
{
    for (size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        size_t i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        uint64_t value = 0;
        size_t digits = 0;
        for (; i < text.size(); ++i, ++digits) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
            // Checking after every digit keeps value small enough that the next multiplication
            // cannot overflow, however long the digit run is.
            if (value > 0x10FFFF)
                return false;
        }
        // Rejects references such as &#7; or &#xD800;, whose numbers are in range but name no XML
        // character.
        if (digits > 0 && !IsXmlChar(static_cast<uint32_t>(value)))
            return false;
    }
    return true;
}

}  // namespace xmldom

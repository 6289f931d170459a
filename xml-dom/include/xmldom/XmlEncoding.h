#pragma once
// The text of an XML document as the parser takes it: UTF-8 that represents
// every character exactly. Nothing is replaced: text that cannot be
// represented refuses the document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xmldom {

// The encoding an XML declaration at the start of the text names, or empty.
std::string DeclaredXmlEncoding(std::string_view text);

// UTF-8 from narrow XML text: in its declared encoding (converted with
// iconv), else UTF-8. nullopt for an encoding without a converter or text
// that is not valid in its encoding.
std::optional<std::string> NarrowScriptToUtf8(std::string_view text);

// UTF-8 from UTF-16LE bytes (an odd last byte is dropped; the text ends at
// its first zero unit); nullopt for an unpaired surrogate.
std::optional<std::string> Utf16LeScriptToUtf8(const uint8_t* bytes, size_t length);

// False when a character reference names no XML character: zero, a
// surrogate, another control character, U+FFFE, U+FFFF or beyond U+10FFFF.
bool CharacterReferencesValid(std::string_view text);

}  // namespace xmldom

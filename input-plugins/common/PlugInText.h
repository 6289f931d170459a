#pragma once
// What the plug-ins share besides the handshake: the language their texts
// come in, texts for the host in the ANSI code page, bounded copies into the
// host's fixed buffers, and source paths written into PostScript.
#include <string>
#include <string_view>

namespace ipn {

// The language of the texts, as the resource loader would pick it: from the
// user's locale (LC_ALL, LC_MESSAGES, LANG): zh_TW/zh_HK/zh_MO 1028, other
// zh 2052, ja 1041, anything else 1033.
unsigned UserLanguageId();

// UTF-8 text in the ANSI code page.
std::string ToAnsi(std::string_view utf8);

// Copies text into a host buffer of `capacity` bytes, zero-terminated, cut to
// capacity - 1 bytes.
void CopyToHostBuffer(char* out, size_t capacity, std::string_view text);

// A PostScript string body: '\', '(' and ')' escaped, bytes outside the
// printable ASCII range as three-digit octal escapes.
std::string PsStringBody(std::string_view text);
// Text for a DSC comment line: control bytes (line breaks among them) become
// '?', so the comment stays one line.
std::string PsCommentText(std::string_view text);

}  // namespace ipn

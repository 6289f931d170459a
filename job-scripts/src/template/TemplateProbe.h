#pragma once
// Finds ParameterTemplateName in a template file's text without the INI
// classes: the cheap probe behind the template lookup by display name.
#include <cstddef>
#include <string>
#include <string_view>

namespace jobdeck {

// Size of the probe's value buffer, terminator included.
inline constexpr size_t kProbeValueBytes = 260;

// The file's bytes up to (not including) its first 0xFF byte; false when the
// file cannot be opened (or is larger than the settings readers accept).
bool ReadWholeFile(const std::string& path, std::string& text);

// The position and length of the first ParameterTemplateName value inside a
// [GeneralInformation] section: the key (without case) at the start of a line,
// '=' right after it, the value up to the line end, untrimmed. False when none.
bool FindTemplateNameInText(std::string_view text, size_t& start, size_t& length);

// The value (true) or, without one or when it does not fit the probe's
// buffer, the default (false; `out` empty for a null default).
bool GetTemplateNameFromText(const char* defaultValue, std::string_view text, std::string& out);

}  // namespace jobdeck

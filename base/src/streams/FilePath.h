#pragma once
// File names go to the operating system as UTF-8.
#include <base/WideString.h>
#include <platform/CodePage.h>

#include <optional>
#include <string>

namespace eos {

// Null when the text is not valid UTF-16.
inline std::optional<std::string> Utf8Path(const CWideString& path) {
  return platform::Utf16ToUtf8(std::u16string_view(path.GetText(), size_t(path.GetLength())),
                               platform::OnInvalid::Fail);
}

} // namespace eos

// CWideString members that fill the narrow cache and take raw UTF-16 bytes.
#include "base/WideString.h"

#include "platform/CodePage.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

const char* CWideString::GetUtf8()
{
    return CacheNarrow(kUtf8Text);
}

const char* CWideString::CacheNarrow(int selector)
{
    FreeAnsi();
    const platform::CodePage page = selector == kUtf8Text ? platform::CodePage::Utf8 : platform::CodePage::Ansi;
    const std::u16string_view text(m_pszText, static_cast<std::size_t>(m_nLength));
    // The first call passes no output buffer and yields the byte count; the second fills a buffer
    // of that size. A zero or negative count skips the second call and gives an empty string, so
    // null means that malloc failed.
    long bytes = platform::Utf16ToMultiByte(page, text, {});
    if (bytes < 0)
        bytes = 0;
    m_pszAnsi = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes) + 1));
    if (!m_pszAnsi)
        return nullptr;
    const long written = bytes > 0 ? platform::Utf16ToMultiByte(page, text, {m_pszAnsi, static_cast<std::size_t>(bytes)})
                                   : 0;
    m_pszAnsi[written > 0 ? written : 0] = 0;
    return m_pszAnsi;
}

void CWideString::AssignUtf16Bytes(int32_t byteCount, const void* source)
{
    FreeAnsi();
    if (!source || byteCount < 2) {
        FreeText();
        return;
    }
    // An odd last byte is dropped: byteCount 5 gives length 2.
    const int32_t length = byteCount / 2;
    auto* block = static_cast<char16_t*>(std::calloc(static_cast<std::size_t>(length) + 1, sizeof(char16_t)));
    if (!block) {
        FreeText();
        return;
    }
    // The copy comes before FreeText so that source may lie inside the string's current text. The
    // extra zeroed unit from calloc is the terminator.
    std::memcpy(block, source, static_cast<std::size_t>(length) * sizeof(char16_t));
    FreeText();
    m_pszText = block;
    m_nLength = length;
}

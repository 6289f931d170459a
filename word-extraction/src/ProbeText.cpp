// Text services of the Word structure library.
#include "ProbeText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

namespace docinfo {
namespace {

// The options file, relative to a data folder.
constexpr char16_t kOptionsFile[] = u"Sysdata/OfficeAddinParam.ini";

// Cuts to fit and still terminates: "Folder" into 4 units gives "Fol". Without a buffer or room
// nothing is written.
void CopyOut(const std::u16string& text, char16_t* out, size_t units)
{
    if (!out || units == 0)
        return;
    const size_t n = std::min(text.size(), units - 1);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
}

}  // namespace

// The value is emptied first, so text that is not valid UTF-8 returns false and leaves it empty.
// Null or empty text is a success.
bool AssignFromUtf8(CWideString& value, const char* text)
{
    value.Empty();
    if (!text || !*text)
        return true;
    const auto wide = platform::Utf8ToUtf16(text, platform::OnInvalid::Fail);
    if (!wide)
        return false;
    value.AssignText(wide->c_str());
    return true;
}

const char* NarrowCopy(CWideString& value)
{
    return value.GetText() ? value.GetUtf8() : nullptr;
}

CWideString Concat(const CWideString& a, const CWideString& b)
{
    CWideString out(a);
    out += b;
    return out;
}

// A null `b` adds nothing and gives a copy of `a`.
CWideString Concat(const CWideString& a, const char16_t* b)
{
    CWideString out(a);
    if (b)
        out += b;
    return out;
}

// Stops at the first of three limits: `n` units, the capacity less one for the terminator, or the
// end of the source. "abcdef" with n = 10 and capacity 4 gives "abc" and returns 3. A null source
// gives an empty string and 0; -1 means there was no room even for the terminator.
int32_t CopyStringBounded(int32_t n, const char16_t* source, char16_t* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return -1;
    int32_t length = 0;
    while (source && length < n && length < capacity - 1 && source[length] != u'\0')
        ++length;
    if (length > 0)
        std::memcpy(buffer, source, size_t(length) * sizeof(char16_t));
    buffer[length] = u'\0';
    return length;
}

// The caller owns the result and frees it with delete[]. Null is returned for null input, for text
// that cannot be converted and when memory runs out.
char* WideToAnsi(const char16_t* text)
{
    if (!text)
        return nullptr;
    const auto ansi = platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
    char* out = ansi ? new (std::nothrow) char[ansi->size() + 1] : nullptr;
    if (out)
        std::memcpy(out, ansi->c_str(), ansi->size() + 1);
    return out;
}

// Same ownership and null results as WideToAnsi.
char16_t* AnsiToWide(const char* text)
{
    if (!text)
        return nullptr;
    const auto wide = platform::AnsiToUtf16(text, platform::OnInvalid::Fail);
    char16_t* out = wide ? new (std::nothrow) char16_t[wide->size() + 1] : nullptr;
    if (out)
        std::memcpy(out, wide->c_str(), (wide->size() + 1) * sizeof(char16_t));
    return out;
}

void GetUserDataFolder(char16_t* out, size_t units)
{
    CopyOut(::GetUserDataFolder(), out, units);
}

void GetOptionsIniPath(char16_t* out, size_t units)
{
    std::u16string copied;
    // A path that does not fit with its terminator is not copied at all, since a shortened path
    // would name another file; `out` then keeps its old content.
    if (CopyDataFileToUserFolder(kOptionsFile, copied) && copied.size() < units)
        CopyOut(copied, out, units);
}

}  // namespace docinfo

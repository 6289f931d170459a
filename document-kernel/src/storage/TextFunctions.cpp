/*
 * Copies and cuts short texts, takes extensions and parent folders out of paths, and buffers a
 * stream in memory. The functions share no state and can be called in any order.
 */
#include "storage/TextFunctions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/EosMemoryStream.h"
#include "base/EosStream.h"
#include "platform/CodePage.h"

namespace {

// The view need not end in a zero, since the terminator is added here.
char16_t* Duplicate(std::u16string_view text)
{
    auto* copy = new (std::nothrow) char16_t[text.size() + 1];
    if (!copy)
        return nullptr;
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    return copy;
}

}  // namespace

char16_t* AnsiToWideAlloc(const char* text)
{
    if (!text)
        return nullptr;
    auto wide = platform::AnsiToUtf16(text, platform::OnInvalid::Fail);
    return wide ? Duplicate(*wide) : nullptr;
}

char16_t* WideStrDupAlloc(const char16_t* text)
{
    return text ? Duplicate(text) : nullptr;
}

int32_t CopyWidePrefix(const char16_t* text, char16_t* buffer, int32_t size, int32_t maxChars)
{
    if (!buffer || size <= 0)
        return -1;
    int32_t i = 0;
    // One unit is kept for the terminator: size 5 and maxChars 10 turn "abcdef" into "abcd". Null
    // text gives an empty string.
    for (; text && i < maxChars && i < size - 1 && text[i]; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
    return 0;
}

int32_t CopyTag4(const char* text, char buffer[5])
{
    if (!buffer)
        return -1;
    int i = 0;
    for (; text && i < 4 && text[i]; ++i)
        buffer[i] = text[i];
    buffer[i] = 0;
    return 0;
}

void GetFileExtension(const CWideString& path, CWideString& out)
{
    std::u16string_view text(path.GetText(), size_t(path.GetLength()));
    size_t dot = text.rfind(u'.');
    // "a.tar.gz" gives "gz", and a trailing dot gives an empty string.
    if (dot != std::u16string_view::npos)
        out = CWideString(std::u16string(text.substr(dot + 1)).c_str());
}

void GetParentPath(CWideString& out, const CWideString& path)
{
    if (path.IsEmpty())
        return;
    std::u16string_view text(path.GetText(), size_t(path.GetLength()));
    // Both separators count, whichever comes last. The part is copied before the assignment, so
    // `out` may be the same object as `path`.
    size_t separator = text.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos)
        out = u"/";
    else
        out = CWideString(std::u16string(text.substr(0, separator + 1)).c_str());
}

IEosStream* CopyStreamToMemory(IEosStream* source)
{
    if (!source)
        return nullptr;
    std::unique_ptr<CEosDynamicMemoryStream> copy(new (std::nothrow) CEosDynamicMemoryStream());
    // The unique_ptr deletes the copy on each failing return; only success releases it to the
    // caller. The source stays the caller's.
    if (!copy || copy->Open(EOS_MODE_WRITE) != EOS_OK)
        return nullptr;
    // Reopened for reading: the copy is read, never written again.
    if (CopyEosStream(copy.get(), source, nullptr, EOS_SEEK_BEGIN, 0) != EOS_OK || copy->Open(EOS_MODE_READ) != EOS_OK)
        return nullptr;
    return copy.release();
}

/*
 * Converts text between UTF-16 and the ANSI or UTF-8 encodings into newly allocated,
 * zero-terminated buffers. Each conversion runs twice: once with an empty destination to measure,
 * then again to fill a buffer of that size. The caller owns the result and must free it with
 * delete[].
 */
#include "base/TextFormat.h"

#include "platform/CodePage.h"

#include <new>
#include <string>
#include <string_view>

namespace {

// Leaves room for the terminator, so that the size with it still fits in an int32_t.
constexpr long kMaxResult = INT32_MAX - 1;

}  // namespace

char* WideToAnsiAlloc(const char16_t* text)
{
    if (!text)
        return nullptr;
    const std::u16string_view units(text);
    const long bytes = platform::Utf16ToMultiByte(platform::CodePage::Ansi, units, {});
    if (bytes < 0 || bytes > kMaxResult)
        return nullptr;
    char* result = new (std::nothrow) char[static_cast<std::size_t>(bytes) + 1];
    if (!result)
        return nullptr;
    // Skipped for an empty result, since an empty destination would only measure again. A count
    // that differs from the first pass is treated as failure.
    if (bytes > 0 &&
        platform::Utf16ToMultiByte(platform::CodePage::Ansi, units, {result, static_cast<std::size_t>(bytes)}) != bytes) {
        delete[] result;
        return nullptr;
    }
    result[bytes] = 0;
    return result;
}

// A count of -1 means that `text` is zero-terminated; any other count is taken as given, and zeros
// inside are converted too. Returns the length without the terminator, or -1 with `*out` null.
// Empty text succeeds with 0 and a buffer that holds just the terminator.
int32_t WideToUtf8Alloc(const char16_t* text, int32_t count, char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!text || count < -1)
        return -1;
    const std::u16string_view units = count == -1 ? std::u16string_view(text)
                                                  : std::u16string_view(text, static_cast<std::size_t>(count));
    const long bytes = platform::Utf16ToMultiByte(platform::CodePage::Utf8, units, {});
    if (bytes < 0 || bytes > kMaxResult)
        return -1;
    char* result = new (std::nothrow) char[static_cast<std::size_t>(bytes) + 1];
    if (!result)
        return -1;
    if (bytes > 0 &&
        platform::Utf16ToMultiByte(platform::CodePage::Utf8, units, {result, static_cast<std::size_t>(bytes)}) != bytes) {
        delete[] result;
        return -1;
    }
    result[bytes] = 0;
    *out = result;
    return static_cast<int32_t>(bytes);
}

int32_t Utf8ToWideAlloc(const char* text, char16_t** out)
{
    return Utf8ToWideAllocN(text, -1, out);
}

// Follows the same rules as WideToUtf8Alloc, with `count` in bytes and the result in UTF-16 units.
int32_t Utf8ToWideAllocN(const char* text, int32_t count, char16_t** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!text || count < -1)
        return -1;
    const std::string_view bytes = count == -1 ? std::string_view(text)
                                               : std::string_view(text, static_cast<std::size_t>(count));
    const long units = platform::MultiByteToUtf16(platform::CodePage::Utf8, bytes, {});
    if (units < 0 || units > kMaxResult)
        return -1;
    char16_t* result = new (std::nothrow) char16_t[static_cast<std::size_t>(units) + 1];
    if (!result)
        return -1;
    if (units > 0 &&
        platform::MultiByteToUtf16(platform::CodePage::Utf8, bytes, {result, static_cast<std::size_t>(units)}) != units) {
        delete[] result;
        return -1;
    }
    // The extra unit allocated above holds this terminator, which the returned length leaves out.
    result[units] = 0;
    *out = result;
    return static_cast<int32_t>(units);
}

/*
 * Converts, searches and edits text held in CWideString objects or behind raw UTF-16 pointers.
 * Most conversions go through the platform code page helpers, while the GBK one drives iconv
 * directly. Functions that return a raw pointer allocate a new array for the caller and give null
 * on failure. The searches return an index in UTF-16 units, or -1. RemoveSpaces and MakeUpper do
 * their work on views and return a new string, which their CWideString forms assign back.
 */
#include "base/WideText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <new>
#include <optional>

#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace {

template <class T>
T* CopyToNewArray(const std::basic_string<T>& text)
{
    // The caller owns the array and must release it with delete[]. The nothrow form turns a failed
    // allocation into the null that callers already expect, and the extra element holds the
    // terminator.
    T* out = new (std::nothrow) T[text.size() + 1];
    if (out == nullptr)
        return nullptr;
    std::memcpy(out, text.data(), text.size() * sizeof(T));
    out[text.size()] = 0;
    return out;
}

std::u16string_view View(const char16_t* text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

char* WideToMultiByteAlloc(const char16_t* text, int32_t flag)
{
    if (text == nullptr)
        return nullptr;
    // Flag 1 selects UTF-8 and any other value the ANSI code page. A failed conversion returns
    // null.
    std::optional<std::string> out = flag == 1
        ? platform::Utf16ToUtf8(text, platform::OnInvalid::Fail)
        : platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
    return out ? CopyToNewArray(*out) : nullptr;
}

char* UnicodeToAnsi(const char16_t* text)
{
    return WideToMultiByteAlloc(text, 0);
}

char16_t* CP936ToWideAlloc(const char* text)
{
    if (text == nullptr)
        return nullptr;
    iconv_t converter = iconv_open("UTF-16LE", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    size_t inLeft = std::strlen(text);
    // GBK uses one or two bytes for a character that becomes one UTF-16 unit, so two output bytes
    // per input byte are enough. The input "AB" gets six bytes and uses four.
    std::string out(inLeft * 2 + 2, '\0');
    char* in = const_cast<char*>(text);
    char* to = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
    // Closing before the result is tested releases the converter on the failure path too.
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        return nullptr;
    size_t units = (out.size() - outLeft) / 2;
    std::u16string wide(units, u'\0');
    // Units are put together low byte first, whatever the byte order of the host: the bytes 2D 4E
    // become 0x4E2D.
    for (size_t i = 0; i < units; ++i)
        wide[i] = static_cast<char16_t>(static_cast<uint8_t>(out[2 * i]) | static_cast<uint8_t>(out[2 * i + 1]) << 8);
    return CopyToNewArray(wide);
}

std::string GetMultiByte(const CWideString& text, int32_t codePage)
{
    if (text.IsEmpty())
        return {};
    std::u16string_view view(text.GetText(), static_cast<size_t>(text.GetLength()));
    auto out = codePage == 1 ? platform::Utf16ToUtf8(view, platform::OnInvalid::Fail)
                             : platform::Utf16ToAnsi(view, platform::OnInvalid::Fail);
    // A failed conversion gives the same empty string as empty input, so callers can't tell the
    // two apart.
    return out.value_or(std::string());
}

bool ToUtf8Path(const char16_t* path, std::string& out)
{
    if (path == nullptr)
        return false;
    auto converted = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
    if (!converted)
        return false;
    // The output is assigned only after a successful conversion; on failure the caller's string
    // keeps its old value.
    out = std::move(*converted);
    return true;
}

std::u16string FromUtf8(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(std::u16string());
}

void FormatInt(int32_t value, CWideString& out)
{
    out.Format(u"%d", value);
}

void FormatAnsi(CWideString& out, const char* format, ...)
{
    char buffer[1024];
    int written;
    {
        // The inner block ends the life of cLocale right after the formatting, before the ANSI
        // conversion runs.
        platform::ScopedCLocale cLocale;
        va_list args;
        va_start(args, format);
        written = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    if (written < 0) {
        out.Empty();
        return;
    }
    auto wide = platform::AnsiToUtf16(buffer);
    out = wide ? wide->c_str() : u"";
}

void RemoveSpaces(CWideString& text)
{
    std::u16string stripped = RemoveSpaces(View(text.GetText()));
    text = stripped.c_str();
}

std::u16string RemoveSpaces(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != u' ')
            out.push_back(c);
    return out;
}

int32_t ReverseFind(const CWideString& text, char16_t c)
{
    for (int32_t i = text.GetLength() - 1; i >= 0; --i)
        if (text.GetText()[i] == c)
            return i;
    return -1;
}

int32_t ReverseFindAnsi(const CWideString& text, char c)
{
    char narrow[2] = {c, 0};
    auto wide = platform::AnsiToUtf16(narrow, platform::OnInvalid::Fail);
    // A byte that does not convert to exactly one unit on its own cannot be compared with a single
    // unit, so it counts as not found.
    if (!wide || wide->size() != 1)
        return -1;
    return ReverseFind(text, (*wide)[0]);
}

int32_t FindText(const CWideString& text, const char16_t* pattern, int32_t start)
{
    // A start equal to the length is allowed: with length 3 and start 3, an empty pattern is found
    // at 3 and any other gives -1.
    if (pattern == nullptr || start < 0 || start > text.GetLength())
        return -1;
    std::u16string_view view(text.GetText(), static_cast<size_t>(text.GetLength()));
    size_t at = view.find(pattern, static_cast<size_t>(start));
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t FindChar(const CWideString& text, char16_t c, int32_t start)
{
    const char16_t pattern[2] = {c, 0};
    // A zero unit would make the pattern empty, and FindText would then report a match at start.
    if (c == 0)
        return -1;
    return FindText(text, pattern, start);
}

CWideString Right(const CWideString& text, int32_t n)
{
    if (n <= 0)
        return CWideString();
    if (n >= text.GetLength())
        return text;
    // The tail runs to the terminator: with length 6 and n 2 the copy starts at index 4.
    return CWideString(text.GetText() + (text.GetLength() - n));
}

char16_t UpperChar(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    // 0x00F7 is the division sign, not a letter; subtracting 0x20 would turn it into the
    // multiplication sign.
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0xFF41 && c <= 0xFF5A)
        return static_cast<char16_t>(c - 0x20);
    return c;
}

void MakeUpper(CWideString& text)
{
    std::u16string upper = MakeUpper(View(text.GetText()));
    text = upper.c_str();
}

std::u16string MakeUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = UpperChar(c);
    return out;
}

int32_t CompareNoCase(const char16_t* left, const char16_t* right)
{
    // View maps null to empty text, so null and "" compare equal. The order is that of UTF-16
    // units after upper-casing, not a language's sort order.
    std::u16string a = MakeUpper(View(left));
    std::u16string b = MakeUpper(View(right));
    return a.compare(b);
}

size_t BoundedLength(const char16_t* text, size_t limit)
{
    if (text == nullptr)
        return 0;
    size_t n = 0;
    // The limit is tested before the unit is read, so a buffer without a terminator is not read
    // past its end.
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

size_t CopyBounded(char16_t* buffer, size_t units, std::u16string_view text)
{
    if (buffer == nullptr || units < 1)
        return 0;
    // The capacity includes the terminator: units 4 with "abcdef" copies and returns 3. The check
    // above keeps units - 1 from wrapping at zero.
    size_t n = text.size() < units - 1 ? text.size() : units - 1;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return n;
}

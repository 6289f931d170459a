/*
 * Adds narrow-character overloads, comparisons and in-place edits to the wide string. Narrow
 * arguments are first turned into UTF-16 through the ANSI code page by AnsiUnits or AnsiUnit, and
 * the work then passes to the char16_t versions. The in-place edits never lengthen the text: they
 * write into the existing block, and those that shorten it set a new terminator and m_nLength.
 * They leave without writing when nothing is to be removed, which protects the shared buffer of
 * empty strings.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>

#include "base/WideString.h"
#include "base/WideText.h"
#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace {

std::u16string AnsiUnits(const char* text)
{
    if (text == nullptr)
        return {};
    return platform::AnsiToUtf16(text).value_or(u"");
}

char16_t AnsiUnit(char character)
{
    const char text[2] = {character, 0};
    std::u16string unit = AnsiUnits(text);
    // A character without a conversion becomes '?', so the searches and edits built on this then
    // act on question marks.
    return unit.empty() ? u'?' : unit[0];
}

bool IsWideSpace(char16_t unit) { return std::iswspace(static_cast<wint_t>(unit)) != 0; }

}  // namespace

CWideString::CWideString(const char* text, int codePageFlag) : CWideString()
{
    if (text != nullptr && text[0] != 0)
        SetMultiByte(codePageFlag == 1 ? kUtf8Text : kAnsiText, text);
}

// Output beyond 1023 bytes is cut off, where Format would fail and leave the string empty.
// Arguments must not point into this string, since Empty frees its blocks before they are read.
void CWideString::FormatAnsi(const char* format, ...)
{
    Empty();
    if (format == nullptr)
        return;
    char buffer[1024];
    std::va_list args;
    va_start(args, format);
    int written;
    {
        // The inner block ends the "C" locale before AssignAnsi converts the bytes.
        platform::ScopedCLocale c;
        written = std::vsnprintf(buffer, sizeof buffer, format, args);
    }
    va_end(args);
    if (written < 0)
        return;
    AssignAnsi(buffer);
}

CWideString& CWideString::operator+=(char character)
{
    AppendChar(AnsiUnit(character));
    return *this;
}

// Returns -1, 0 or 1 by unit value, with null treated as empty. Reading 0 past m_nLength makes a
// prefix sort first, and the loop ends at the latest at the terminator of other.
int CWideString::Compare(const char16_t* text) const
{
    const char16_t* other = text != nullptr ? text : u"";
    for (int32_t i = 0;; ++i) {
        char16_t a = i < m_nLength ? m_pszText[i] : 0;
        char16_t b = other[i];
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

// The leading :: is required, as the member of the same name hides the free function.
int CWideString::CompareNoCase(const char16_t* text) const { return ::CompareNoCase(m_pszText, text); }

int32_t CWideString::Find(const char* text, uint32_t start) const
{
    // start is unsigned, so a negative value passed in becomes huge and ends here with -1.
    if (text == nullptr || start > static_cast<uint32_t>(m_nLength))
        return -1;
    std::u16string pattern = AnsiUnits(text);
    std::u16string_view all(m_pszText, static_cast<size_t>(m_nLength));
    // An empty pattern, which is also what a failed conversion leaves, matches at start.
    size_t at = all.find(pattern, start);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

int32_t CWideString::Find(char character, uint32_t start) const
{
    return Find(AnsiUnit(character), start);
}

int32_t CWideString::Find(char16_t unit, uint32_t start) const
{
    if (start > static_cast<uint32_t>(m_nLength))
        return -1;
    for (int32_t i = static_cast<int32_t>(start); i < m_nLength; ++i)
        if (m_pszText[i] == unit)
            return i;
    return -1;
}

int32_t CWideString::ReverseFind(char character) const { return ReverseFind(AnsiUnit(character)); }

void CWideString::SetAt(int32_t index, char16_t unit)
{
    // Indexes outside the text are ignored, so neither the terminator nor the shared empty buffer
    // can be overwritten.
    if (index >= 0 && index < m_nLength)
        m_pszText[index] = unit;
}

void CWideString::SetAt(int32_t index, char character) { SetAt(index, AnsiUnit(character)); }

void CWideString::MakeUpper()
{
    for (int32_t i = 0; i < m_nLength; ++i)
        m_pszText[i] = UpperChar(m_pszText[i]);
}

void CWideString::RemoveChar(char16_t unit)
{
    // Next place to write. It never passes i, so no unit is overwritten before it is read:
    // removing '-' from "a-b-" moves 'b' to index 1 and ends with kept at 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_nLength; ++i)
        if (m_pszText[i] != unit)
            m_pszText[kept++] = m_pszText[i];
    if (kept == m_nLength)
        return;
    m_pszText[kept] = 0;
    m_nLength = kept;
}

void CWideString::RemoveChar(char character) { RemoveChar(AnsiUnit(character)); }

void CWideString::TrimLeft()
{
    int32_t skip = 0;
    while (skip < m_nLength && IsWideSpace(m_pszText[skip]))
        ++skip;
    if (skip == 0)
        return;
    // The ranges overlap, hence memmove, and the extra unit brings the terminator along. For two
    // blanks and "ab", three units move and the length becomes 2.
    std::memmove(m_pszText, m_pszText + skip, static_cast<size_t>(m_nLength - skip + 1) * sizeof(char16_t));
    m_nLength -= skip;
}

void CWideString::TrimRight()
{
    int32_t end = m_nLength;
    while (end > 0 && IsWideSpace(m_pszText[end - 1]))
        --end;
    if (end == m_nLength)
        return;
    m_pszText[end] = 0;
    m_nLength = end;
}

CWideString operator+(const CWideString& left, const char* right)
{
    CWideString out(left);
    if (right != nullptr)
        out += right;
    return out;
}

CWideString operator+(const CWideString& left, char16_t right)
{
    CWideString out(left);
    out.AppendChar(right);
    return out;
}

bool operator!=(const CWideString& left, const char16_t* right)
{
    return !left.IsEqualTo(right != nullptr ? right : u"");
}

// Returns null for null text or when unit does not occur. The terminator is not searched, so a
// unit of 0 is not found. The result drops const, and writing through it is valid only if the text
// itself is writable.
char16_t* FindLastChar(const char16_t* text, char16_t unit)
{
    const char16_t* last = nullptr;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p)
        if (*p == unit)
            last = p;
    return const_cast<char16_t*>(last);
}

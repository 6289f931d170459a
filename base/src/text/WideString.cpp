/*
 * Implements the core of an owning UTF-16 string. m_pszText points either to a shared static empty
 * buffer or to a malloc block that ends in a zero unit, m_nLength counts the units before that
 * terminator, and m_pszAnsi holds a separate narrow copy. Changes of content mostly go through
 * Install, which builds a complete new block before it releases the old one. When an allocation or
 * conversion fails, the text becomes empty instead of keeping its former content. The free
 * functions below compare and join on top of these methods.
 */
#include "base/WideString.h"

#include "WideFormat.h"

#include "platform/CodePage.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

const char16_t g_emptyBuffer[1] = {0};

// Result of Format is limited to the 1024-unit work buffer, terminator included.
constexpr std::size_t kFormatLimit = 1023;

int64_t UnitCount(const char16_t* text)
{
    return text ? static_cast<int64_t>(std::char_traits<char16_t>::length(text)) : 0;
}

// The cast exists just so that m_pszText can point here. The buffer is const and shared by the
// empty strings, so code that writes through m_pszText must first make sure that the length is not
// 0.
char16_t* SharedEmpty()
{
    return const_cast<char16_t*>(g_emptyBuffer);
}

}  // namespace

const char16_t* CWideString::EmptyBuffer()
{
    return g_emptyBuffer;
}

CWideString::CWideString()
    : m_nLength(0), m_pszText(SharedEmpty()), m_pszAnsi(nullptr)
{
}

CWideString::CWideString(const char16_t* text)
    : CWideString()
{
    SetText(text);
}

// Delegating first gives the members a valid empty state, which Install needs because it ends by
// freeing the current text. If the allocation fails, the copy is empty.
CWideString::CWideString(const CWideString& other)
    : CWideString()
{
    Install(other.m_pszText, other.m_nLength, nullptr, 0);
}

CWideString::CWideString(CWideString&& other) noexcept
    : m_nLength(other.m_nLength), m_pszText(other.m_pszText), m_pszAnsi(other.m_pszAnsi)
{
    // The source gives up both blocks and goes back to the shared buffer, so its destructor frees
    // nothing that now belongs to this object.
    other.m_nLength = 0;
    other.m_pszText = SharedEmpty();
    other.m_pszAnsi = nullptr;
}

CWideString::~CWideString()
{
    FreeText();
    FreeAnsi();
}

CWideString& CWideString::operator=(const CWideString& other)
{
    // Two strings do not share an owned block, so equal pointers mean self-assignment or two
    // strings on the shared empty buffer. Either way the text is already right.
    if (m_pszText == other.m_pszText)
        return *this;
    FreeAnsi();
    Install(other.m_pszText, other.m_nLength, nullptr, 0);
    return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept
{
    // Without this test a self-move would free the very blocks it is about to take over.
    if (this == &other)
        return *this;
    FreeText();
    FreeAnsi();
    m_nLength = other.m_nLength;
    m_pszText = other.m_pszText;
    m_pszAnsi = other.m_pszAnsi;
    other.m_nLength = 0;
    other.m_pszText = SharedEmpty();
    other.m_pszAnsi = nullptr;
    return *this;
}

void CWideString::FreeText()
{
    // The pointer decides, not m_nLength: RemoveChar can leave an owned block with length 0, and
    // that block must still be freed.
    if (m_pszText != g_emptyBuffer)
        std::free(m_pszText);
    m_pszText = SharedEmpty();
    m_nLength = 0;
}

void CWideString::FreeAnsi()
{
    std::free(m_pszAnsi);
    m_pszAnsi = nullptr;
}

// Builds first + second in a new block of the exact size, then drops the old
// block; either part may point into the old block.
bool CWideString::Install(const char16_t* first, int32_t firstLength, const char16_t* second, int32_t secondLength)
{
    // Summed in 64 bits so that two large lengths cannot wrap. Lengths 3 and 2 allocate 6 units
    // and put the terminator at index 5. A sum of INT32_MAX or more is treated like a failed
    // allocation.
    const int64_t length = static_cast<int64_t>(firstLength) + secondLength;
    if (length <= 0) {
        FreeText();
        return length == 0;
    }
    char16_t* block = length < INT32_MAX
                          ? static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(length + 1) * sizeof(char16_t)))
                          : nullptr;
    if (!block) {
        // The old text is lost on failure, so a caller that wants to keep it must save a copy
        // beforehand, as Insert does.
        FreeText();
        return false;
    }
    if (firstLength > 0)
        std::memcpy(block, first, static_cast<std::size_t>(firstLength) * sizeof(char16_t));
    if (secondLength > 0)
        std::memcpy(block + firstLength, second, static_cast<std::size_t>(secondLength) * sizeof(char16_t));
    block[length] = 0;
    FreeText();
    m_pszText = block;
    m_nLength = static_cast<int32_t>(length);
    return true;
}

void CWideString::AssignText(const char16_t* text)
{
    // Assigning the string's own pointer changes nothing. A pointer further into the block is fine
    // too, since Install copies before it frees.
    if (text == m_pszText)
        return;
    if (!text) {
        Empty();
        return;
    }
    SetText(text);
}

void CWideString::AssignAnsi(const char* text)
{
    if (!text) {
        Empty();
        return;
    }
    SetMultiByte(kAnsiText, text);
}

bool CWideString::SetText(const char16_t* text)
{
    const int64_t length = UnitCount(text);
    if (length == 0) {
        Empty();
        return true;
    }
    if (length >= INT32_MAX) {
        FreeText();
        return false;
    }
    return Install(text, static_cast<int32_t>(length), nullptr, 0);
}

// Converts in two passes: the first, with an empty target, yields the number of units, and the
// second fills a block of that size. A second count that differs from the first is a failure.
// Selectors other than kUtf8Text mean the ANSI code page.
bool CWideString::SetMultiByte(int selector, const char* text)
{
    if (!text || !*text) {
        Empty();
        return true;
    }
    const platform::CodePage page = selector == kUtf8Text ? platform::CodePage::Utf8 : platform::CodePage::Ansi;
    const std::string_view bytes(text);
    const long units = platform::MultiByteToUtf16(page, bytes, {});
    if (units <= 0 || units >= INT32_MAX) {
        FreeText();
        return false;
    }
    char16_t* block = static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(units + 1) * sizeof(char16_t)));
    if (!block) {
        FreeText();
        return false;
    }
    const long converted = platform::MultiByteToUtf16(page, bytes, {block, static_cast<std::size_t>(units)});
    if (converted != units) {
        std::free(block);
        FreeText();
        return false;
    }
    block[units] = 0;
    FreeText();
    m_pszText = block;
    m_nLength = static_cast<int32_t>(units);
    return true;
}

void CWideString::Empty()
{
    FreeText();
    FreeAnsi();
}

void CWideString::AppendString(const CWideString& other)
{
    Append(other.m_pszText);
}

// Null or empty text leaves the string as it is. The text may be part of this string, because
// Install reads both parts before it frees the old block.
void CWideString::Append(const char16_t* text)
{
    const int64_t length = UnitCount(text);
    if (length == 0)
        return;
    if (length >= INT32_MAX) {
        FreeText();
        return;
    }
    Install(m_pszText, m_nLength, text, static_cast<int32_t>(length));
}

// Each call allocates and copies the whole text again, so building a long string this way costs
// quadratic time.
void CWideString::AppendChar(char16_t unit)
{
    Install(m_pszText, m_nLength, &unit, 1);
}

// Formats into a separate buffer and installs it last, so arguments may point into this string's
// own text. A result of 1023 units is kept; 1024 units, a bad format or a lack of memory leave the
// text empty.
void CWideString::Format(const char16_t* format, ...)
{
    std::u16string result;
    bool ok;
    va_list args;
    va_start(args, format);
    try {
        result.reserve(kFormatLimit + 1);
        ok = FormatWideV(result, kFormatLimit, format, args);
    } catch (const std::bad_alloc&) {
        // Caught here so that va_end below still runs.
        ok = false;
    }
    va_end(args);
    if (!ok) {
        FreeText();
        return;
    }
    Install(result.data(), static_cast<int32_t>(result.size()), nullptr, 0);
}

char16_t CWideString::GetAt(int32_t index) const
{
    return index >= 0 && index < m_nLength ? m_pszText[index] : 0;
}

CWideString CWideString::Left(int32_t count) const
{
    CWideString result;
    if (count > 0)
        result.Install(m_pszText, count < m_nLength ? count : m_nLength, nullptr, 0);
    return result;
}

// A start outside the text or a count of 0 or less gives an empty string. The count is compared
// with what is left rather than added to start, which could overflow: Mid(2, 10) on five units
// copies 3.
CWideString CWideString::Mid(int32_t start, int32_t count) const
{
    CWideString result;
    if (count > 0 && start >= 0 && start < m_nLength) {
        const int32_t available = m_nLength - start;
        result.Install(m_pszText + start, count < available ? count : available, nullptr, 0);
    }
    return result;
}

// A start equal to the length is allowed, and an empty pattern is found at start itself.
int32_t CWideString::Find(int32_t start, const char16_t* pattern) const
{
    if (!pattern || start < 0 || start > m_nLength)
        return -1;
    const std::u16string_view text(m_pszText, static_cast<std::size_t>(m_nLength));
    const std::size_t found = text.find(pattern, static_cast<std::size_t>(start));
    return found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found);
}

CWideString CWideString::Right(int32_t count) const
{
    CWideString result;
    if (count > 0)
        result.Install(count < m_nLength ? m_pszText + (m_nLength - count) : m_pszText,
                       count < m_nLength ? count : m_nLength, nullptr, 0);
    return result;
}

int32_t CWideString::ReverseFind(char16_t unit) const
{
    for (int32_t i = m_nLength - 1; i >= 0; --i)
        if (m_pszText[i] == unit)
            return i;
    return -1;
}

void CWideString::TrimRight(const char16_t* set)
{
    if (!set || m_nLength == 0)
        return;
    const std::u16string_view members(set);
    // Start of the run of set members that reaches up to i, or -1 if unit i is not in the set. For
    // "a b " and a blank, it becomes 1, is reset by the 'b' and ends as 3, where the text is cut.
    int32_t runStart = -1;
    for (int32_t i = 0; i < m_nLength; ++i) {
        if (members.find(m_pszText[i]) == std::u16string_view::npos)
            runStart = -1;
        else if (runStart < 0)
            runStart = i;
    }
    if (runStart < 0)
        return;
    if (runStart == 0) {
        FreeText();  // an empty string always uses the shared buffer
        return;
    }
    m_pszText[runStart] = 0;
    m_nLength = runStart;
}

const char* CWideString::GetAnsi()
{
    return CacheNarrow(kAnsiText);
}

bool CWideString::IsEqual(const CWideString& other) const
{
    if (m_nLength == 0 || other.m_nLength == 0)
        return m_nLength == other.m_nLength;
    // Both views end at the first zero unit, so units behind an embedded zero are not compared.
    return std::u16string_view(m_pszText) == std::u16string_view(other.m_pszText);
}

// Null counts as equal to an empty string.
bool CWideString::IsEqualTo(const char16_t* text) const
{
    if (m_nLength == 0)
        return !text || !*text;
    return text && std::u16string_view(m_pszText) == std::u16string_view(text);
}

bool CWideString::IsLess(const CWideString& other) const
{
    return other.m_pszText && WideTextLess(m_pszText, other.m_pszText);
}

// Orders by unit value, with null treated as empty. A prefix comes first: for "ab" and "abc" the
// loop stops at 0 against 'c'.
bool WideTextLess(const char16_t* left, const char16_t* right)
{
    const char16_t* l = left ? left : g_emptyBuffer;
    const char16_t* r = right ? right : g_emptyBuffer;
    while (*l && *l == *r) {
        ++l;
        ++r;
    }
    return *l < *r;
}

// Unlike WideTextLess, this places null before a non-null text, even an empty one. The result is
// the difference of the first unequal units: "a" against "C" gives 30, or -2 when case is ignored.
// Just A to Z are folded.
int CompareWideText(const char16_t* left, const char16_t* right, bool ignoreAsciiCase)
{
    if (left == right)
        return 0;
    if (!left)
        return -1;
    if (!right)
        return 1;
    auto fold = [ignoreAsciiCase](char16_t c) {
        return ignoreAsciiCase && c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    for (;; ++left, ++right) {
        const char16_t x = fold(*left), y = fold(*right);
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

CWideString MakeFragmentRef(const CWideString& fragment)
{
    return ConcatTextString(u"#", fragment);
}

// If the append runs out of memory the result is empty, not a copy of left.
CWideString ConcatStrings(const CWideString& left, const CWideString& right)
{
    CWideString result(left);
    result.AppendString(right);
    return result;
}

CWideString ConcatStringText(const CWideString& left, const char16_t* right)
{
    CWideString result(left);
    result.Append(right);
    return result;
}

CWideString ConcatTextString(const char16_t* left, const CWideString& right)
{
    CWideString result(left);
    result.AppendString(right);
    return result;
}

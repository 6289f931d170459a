// CWideString: the input, output and editing operations the document kernel adds.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/WideString.h"
#include "platform/CodePage.h"

// text must not be this string's own narrow block, for example a GetMultiByte result, because
// Empty frees that block before text is read.
void CWideString::AssignUtf8(const char* text)
{
    Empty();
    SetMultiByte(kUtf8Text, text);
}

// The returned block belongs to the string, and the next UTF-8 call frees it. Text that cannot be
// converted gives "", and a failed allocation gives null.
const char* CWideString::GetMultiByte(int selector)
{
    if (selector != kUtf8Text)
        return GetAnsi();
    FreeAnsi();
    auto utf8 = platform::Utf16ToUtf8(std::u16string_view(m_pszText, size_t(m_nLength)));
    std::string bytes = utf8.value_or(std::string());
    m_pszAnsi = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!m_pszAnsi)
        return nullptr;
    std::memcpy(m_pszAnsi, bytes.data(), bytes.size());
    m_pszAnsi[bytes.size()] = 0;
    return m_pszAnsi;
}

void CWideString::AssignChar(char16_t unit)
{
    Install(&unit, 1, nullptr, 0);
}

void CWideString::AppendAnsi(const char* text)
{
    if (!text || !*text)
        return;
    // A failed conversion yields no units, and Install then rebuilds the present text unchanged.
    std::u16string wide = platform::AnsiToUtf16(text).value_or(std::u16string());
    Install(m_pszText, m_nLength, wide.data(), int32_t(wide.size()));
}

// Tells equal (0) from different (1) and gives no order. It compares the full m_nLength units,
// embedded zeros included, and text must not be null.
int CWideString::CompareText(const char16_t* text) const
{
    std::u16string_view other(text);
    return std::u16string_view(m_pszText, size_t(m_nLength)) == other ? 0 : 1;
}

CWideString CWideString::ConcatSpace() const
{
    return ConcatStringText(*this, u" ");
}

// Words are numbered from 1 and split at every single blank, so in "a  b" word 2 is empty and word
// 3 is "b". An empty word still returns 0; a missing one returns -1 and leaves out unchanged.
int32_t CWideString::GetWord(int32_t n, CWideString& out) const
{
    if (n < 1)
        return -1;
    std::u16string_view text(m_pszText, size_t(m_nLength));
    size_t start = 0;
    for (int32_t i = 1; i < n; ++i) {
        size_t blank = text.find(u' ', start);
        if (blank == std::u16string_view::npos)
            return -1;
        start = blank + 1;
    }
    size_t end = text.find(u' ', start);
    std::u16string word(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (!out.Install(word.data(), int32_t(word.size()), nullptr, 0))
        return -1;
    return 0;
}

// Discards the old content: the string becomes n zero units with m_nLength equal to n. Zero or a
// negative n empties it.
void CWideString::SetLength(int32_t n)
{
    std::u16string zeros(size_t(n > 0 ? n : 0), u'\0');
    Install(zeros.data(), int32_t(zeros.size()), nullptr, 0);
}

// Returns the resulting length; a bad index or empty text changes nothing. Insert(1, "xy") on
// "abc" joins "a", "xy" and "bc" and returns 5.
int32_t CWideString::Insert(int32_t index, const char16_t* text)
{
    if (index < 0 || index > m_nLength || !text || !*text)
        return m_nLength;
    std::u16string joined(m_pszText, size_t(index));
    joined += text;
    joined.append(m_pszText + index, size_t(m_nLength - index));
    // Install empties the string when it fails, so this copy is what allows the attempt to put the
    // old text back.
    std::u16string old(m_pszText, size_t(m_nLength));
    if (!Install(joined.data(), int32_t(joined.size()), nullptr, 0))
        Install(old.data(), int32_t(old.size()), nullptr, 0);
    return m_nLength;
}

int32_t CWideString::Delete(int32_t index, int32_t count)
{
    if (index < 0 || index >= m_nLength || count <= 0)
        return m_nLength;
    // Comparing against the remaining units avoids overflow in index + count. On "abcde",
    // Delete(1, 2) has end 3 and keeps "ade"; Delete(3, 100) has end 5 and keeps "abc".
    int32_t end = count > m_nLength - index ? m_nLength : index + count;
    std::u16string kept(m_pszText, size_t(index));
    kept.append(m_pszText + end, size_t(m_nLength - end));
    Install(kept.data(), int32_t(kept.size()), nullptr, 0);
    return m_nLength;
}

void CWideString::TrimLeft(const char16_t* set)
{
    if (!set || m_nLength == 0)
        return;
    std::u16string_view members(set);
    int32_t skip = 0;
    while (skip < m_nLength && members.find(m_pszText[skip]) != std::u16string_view::npos)
        ++skip;
    if (skip > 0) {
        // The remainder is copied out and installed as a new block; if the whole text is trimmed,
        // Install gets length 0 and switches to the shared buffer.
        std::u16string rest(m_pszText + skip, size_t(m_nLength - skip));
        Install(rest.data(), int32_t(rest.size()), nullptr, 0);
    }
}

int32_t CWideString::FindChar(int32_t start, char16_t unit) const
{
    if (start < 0 || start > m_nLength)
        return -1;
    for (int32_t i = start; i < m_nLength; ++i)
        if (m_pszText[i] == unit)
            return i;
    return -1;
}

int32_t CWideString::FindAnsiChar(char character, int32_t start) const
{
    char narrow[2] = {character, 0};
    std::u16string wide = platform::AnsiToUtf16(narrow).value_or(std::u16string());
    // A character that does not convert to exactly one unit is reported as not found, whereas
    // Find(char, uint32_t) would search for '?'.
    return wide.size() == 1 ? FindChar(start, wide[0]) : -1;
}

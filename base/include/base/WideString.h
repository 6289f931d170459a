#pragma once
// CWideString: the text value of the kernel. Holds zero-terminated UTF-16 text
// in a block of exactly length + 1 units from the C allocator; every empty
// string points at one shared, read-only empty buffer (EmptyBuffer()).
// A plain value class: one thread at a time, no operation throws. When memory
// runs out an operation leaves the string empty.
//
// Format takes a printf-style char16_t format, formatted in the "C" locale:
//   %s, %ls   const char16_t*  (null prints "(null)")
//   %hs       const char*      UTF-8 text
//   %c, %lc   char16_t          (passed as int)
//   d i u o x X e E f F g G a A p with the usual flags, width, precision, '*'
//   and the length modifiers hh h l ll j z t L; %% a percent sign.
// %n, unknown conversions and results longer than 1023 units leave the string
// empty. Pass GetText(), never a CWideString, for %s.
#include <cstdint>

class CWideString
{
public:
    // Selectors of SetMultiByte: 1 reads UTF-8, any other value the ANSI code page.
    static constexpr int kAnsiText = 0;
    static constexpr int kUtf8Text = 1;

    CWideString();
    CWideString(const char16_t* text);
    CWideString(const CWideString& other);
    CWideString(CWideString&& other) noexcept;
    ~CWideString();

    CWideString& operator=(const CWideString& other);
    CWideString& operator=(CWideString&& other) noexcept;
    CWideString& operator=(const char16_t* text) { AssignText(text); return *this; }

    void AssignText(const char16_t* text);
    void AssignAnsi(const char* text);
    bool SetText(const char16_t* text);
    bool SetMultiByte(int selector, const char* text);
    void Empty();

    void AppendString(const CWideString& other);
    void Append(const char16_t* text);
    void AppendChar(char16_t unit);
    CWideString& operator+=(const CWideString& other) { AppendString(other); return *this; }
    CWideString& operator+=(const char16_t* text) { Append(text); return *this; }
    CWideString& operator+=(char16_t unit) { AppendChar(unit); return *this; }

    void Format(const char16_t* format, ...);

    int32_t GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    const char16_t* GetText() const { return m_pszText; }

    // Out-of-range or negative positions give 0, an empty string or -1.
    char16_t GetAt(int32_t index) const;
    CWideString Left(int32_t count) const;
    CWideString Mid(int32_t start, int32_t count) const;
    int32_t Find(int32_t start, const char16_t* pattern) const;
    // The last `count` units; the whole string when count >= length, empty for count <= 0.
    CWideString Right(int32_t count) const;
    // Index of the last `unit`, or -1.
    int32_t ReverseFind(char16_t unit) const;
    void TrimRight(const char16_t* set);

    // A fresh ANSI code page copy, owned by the string and valid until the
    // next change or the next call; null only when memory runs out.
    const char* GetAnsi();
    // A UTF-8 copy in the same narrow cache, with the same lifetime as GetAnsi's;
    // "" for an empty string, null only when memory runs out.
    const char* GetUtf8();

    // Sets the string to byteCount / 2 UTF-16 units read from `source` (any
    // alignment; zero units are kept as characters). Fewer than two bytes or a
    // null source empty the string. The narrow cache is dropped either way.
    void AssignUtf16Bytes(int32_t byteCount, const void* source);

    // Comparisons work on 16-bit units: no locale, no case folding.
    bool IsEqual(const CWideString& other) const;
    bool IsEqualTo(const char16_t* text) const;
    bool IsNotEqual(const CWideString& other) const { return !IsEqual(other); }
    bool IsLess(const CWideString& other) const;
    bool operator==(const CWideString& other) const { return IsEqual(other); }
    bool operator==(const char16_t* text) const { return IsEqualTo(text); }
    bool operator<(const CWideString& other) const { return IsLess(other); }

    static const char16_t* EmptyBuffer();

    // Input, output and editing operations of the document kernel
    // (WideStringEdit.cpp). Positions out of range leave the string as it is.
    void AssignUtf8(const char* text);
    // The cached narrow copy, UTF-8 for kUtf8Text, else the ANSI code page;
    // null when memory runs out.
    const char* GetMultiByte(int selector);
    void AssignChar(char16_t unit);
    void AppendAnsi(const char* text);
    // 0 when equal in length and units.
    int CompareText(const char16_t* text) const;
    CWideString ConcatSpace() const;
    // Word `n` (from 1), words split at every single blank: 0, or -1 when
    // there are fewer words (out untouched).
    int32_t GetWord(int32_t n, CWideString& out) const;
    // n zero units.
    void SetLength(int32_t n);
    // The new length; unchanged for an index beyond the length.
    int32_t Insert(int32_t index, const char16_t* text);
    int32_t Delete(int32_t index, int32_t count);
    void TrimLeft(const char16_t* set);
    void TrimLeftBracket() { TrimLeft(u"["); }
    void TrimRightBracket() { TrimRight(u"]"); }
    // First index at or after start, -1 when none or start beyond the length.
    int32_t FindChar(int32_t start, char16_t unit) const;
    int32_t FindAnsiChar(char character, int32_t start) const;

    // Members of the main program (WideStringExtras.cpp). Narrow text and
    // characters are in the ANSI code page; a code-page flag of 1 means UTF-8.
    CWideString(const char* text, int codePageFlag);
    // printf of a narrow format into at most 1023 bytes, the result read as
    // ANSI text; empty on a formatting error.
    void FormatAnsi(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CWideString& operator+=(const char* text) { AppendAnsi(text); return *this; }
    CWideString& operator+=(char character);
    // Ordinal comparison of 16-bit units: -1, 0 or 1; a prefix sorts first.
    int Compare(const char16_t* text) const;
    // <0, 0 or >0 without letter case.
    int CompareNoCase(const char16_t* text) const;
    // First index at or after start (-1 when none or start beyond the
    // length); an empty pattern is found at start.
    int32_t Find(const char* text, uint32_t start) const;
    int32_t Find(char character, uint32_t start) const;
    int32_t Find(char16_t unit, uint32_t start) const;
    int32_t ReverseFind(char character) const;
    // In place (the index must be below the length).
    void SetAt(int32_t index, char16_t unit);
    void SetAt(int32_t index, char character);
    void MakeUpper();
    void RemoveChar(char16_t unit);
    void RemoveChar(char character);
    // Leading or trailing white space (iswspace), in place.
    void TrimLeft();
    void TrimRight();
    const char16_t* c_str() const { return m_pszText; }
    // The same storage, writable: keep the terminator and the length.
    char16_t* GetBuffer() { return m_pszText; }

private:
    void FreeText();
    void FreeAnsi();
    // Replaces the narrow cache with a copy in the code page of `selector` (SetMultiByte's).
    const char* CacheNarrow(int selector);
    bool Install(const char16_t* first, int32_t firstLength, const char16_t* second, int32_t secondLength);

    int32_t m_nLength;
    char16_t* m_pszText;
    char* m_pszAnsi;
};

CWideString ConcatStrings(const CWideString& left, const CWideString& right);
CWideString ConcatStringText(const CWideString& left, const char16_t* right);
CWideString ConcatTextString(const char16_t* left, const CWideString& right);

// "#" followed by `fragment`.
CWideString MakeFragmentRef(const CWideString& fragment);

inline CWideString operator+(const CWideString& left, const CWideString& right) { return ConcatStrings(left, right); }
inline CWideString operator+(const CWideString& left, const char16_t* right) { return ConcatStringText(left, right); }
inline CWideString operator+(const char16_t* left, const CWideString& right) { return ConcatTextString(left, right); }
CWideString operator+(const CWideString& left, const char* right);
CWideString operator+(const CWideString& left, char16_t right);
// True when the lengths or any unit differ; null counts as empty.
bool operator!=(const CWideString& left, const char16_t* right);
// The last occurrence of the unit in the text, null when none (text not null).
char16_t* FindLastChar(const char16_t* text, char16_t unit);

// Strict unit order of two C strings (null counts as empty); key order of maps keyed by C strings.
bool WideTextLess(const char16_t* left, const char16_t* right);
// Unit order of two C strings, ASCII letters folded to lower case when asked: below 0, 0 or
// above 0 (the difference of the first units that differ); null sorts before any text.
int CompareWideText(const char16_t* left, const char16_t* right, bool ignoreAsciiCase);

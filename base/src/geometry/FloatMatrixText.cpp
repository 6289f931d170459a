// Text forms of CFloatMatrix and the blank-separated number lists of
// attribute values.
#include <charconv>
#include <string>

#include "base/FloatMatrix.h"
#include "base/NumberParse.h"
#include "base/TextFormat.h"

// Returns how many values were filled; the others stay untouched. Only the space character
// separates, and the rest of a word is skipped, so "1,2 3" fills two values.
int32_t ParseBlankSeparatedNumbers(const char16_t* text, double* values, int32_t count)
{
    if (!text)
        return 0;
    int32_t read = 0;
    const char16_t* p = text;
    while (read < count) {
        while (*p == u' ')
            ++p;
        if (!*p)
            break;
        values[read++] = ParseDoubleW(p);
        while (*p && *p != u' ')
            ++p;
        if (!*p)
            break;
    }
    return read;
}

void FormatShortReal(CWideString& text, double value)
{
    FormatDecimal(3, text, value);
    if (!text.IsEmpty())
        return;
    // Used when FormatDecimal leaves the text empty. The largest double needs 309 digits before
    // the point, so 400 characters are enough.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::string digits(buffer, result.ec == std::errc() ? result.ptr : buffer);
    // The three decimals are always written for a finite value, so trimming stops at the point at
    // the latest: 100.000 becomes 100, not 1.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (!digits.empty() && digits.back() == '.')
        digits.pop_back();
    text.AssignText(std::u16string(digits.begin(), digits.end()).c_str());
}

// Opening brackets are optional. With fewer than six numbers the result is null and out keeps its
// old value.
CFloatMatrix* CFloatMatrix::Parse(const char16_t* text, CFloatMatrix& out)
{
    if (!text)
        return nullptr;
    while (*text == u'[')
        ++text;
    double v[6];
    if (ParseBlankSeparatedNumbers(text, v, 6) < 6)
        return nullptr;
    out = CFloatMatrix(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
    return &out;
}

// Appends to what text already holds, with blanks only between numbers.
void AppendShortReals(CWideString& text, const double* values, int32_t count)
{
    CWideString number;
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            text.AppendChar(u' ');
        FormatShortReal(number, values[i]);
        text.AppendString(number);
    }
}

void CFloatMatrix::Format(CWideString& text, const CFloatMatrix& m)
{
    const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    text.AssignText(u"[");
    AppendShortReals(text, values, 6);
    text.AppendChar(u']');
}

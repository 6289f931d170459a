/*
 * Converts between the text of attribute and element values and flags, numbers, geometry, lists
 * and bytes. The functions keep no state between calls and write to an object the caller supplies.
 * Dash patterns are first read into a generic bracket list and then checked, while the other
 * parsers walk the text directly or leave that to base's number readers.
 */
#include "storage/ValueText.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/FloatMatrix.h"
#include "base/NumberParse.h"
#include "storage/BracketList.h"

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The text must not be null; callers test that first.
bool HasDigit(const char16_t* text)
{
    for (; *text; ++text)
        if (IsDigit(*text))
            return true;
    return false;
}

const char16_t* SkipBlanks(const char16_t* text)
{
    while (*text == u' ')
        ++text;
    return text;
}

// A hexadecimal digit's value; any other character counts 0.
int32_t HexValue(char16_t c)
{
    int32_t value = HexDigitValue(c);
    return value < 0 ? 0 : value;
}

// Dash lengths of a parsed list, as ParseDashPattern reads them.
bool ConvertDashList(const CBracketList& list, DashPattern& out)
{
    // Emptied first, so an early return leaves no lengths from an earlier pattern.
    out.Empty();
    int32_t items = list.GetCount();
    if (items == 0)
        return true;
    if (items < 2 || list.GetChild(0).GetKind() != CBracketList::kValue)
        return false;
    const CBracketList* lengths = &list;
    // A nested list in second place makes the first item the phase: "[3 [4 2]]" has phase 3 and
    // lengths 4 and 2, while "[4 2]" has phase 0 and the same lengths.
    if (list.GetChild(1).GetKind() == CBracketList::kList) {
        out.phase = ParseDoubleW(list.GetChild(0).GetText());
        lengths = &list.GetChild(1);
    }
    int32_t count = lengths->GetCount();
    // Fewer than two lengths mean a solid line, which is a success: "[3 [5]]" keeps phase 3 with
    // count 0.
    if (count <= 1)
        return true;
    std::unique_ptr<double[]> values(new double[size_t(count)]);
    for (int32_t i = 0; i < count; ++i) {
        const CBracketList& item = lengths->GetChild(i);
        // A nested list among the lengths or a negative length rejects the whole pattern. The
        // values stay in a local array until all have passed, so `out` never holds a partly filled
        // one.
        double value = item.GetKind() == CBracketList::kValue ? ParseDoubleW(item.GetText()) : -1.0;
        if (item.GetKind() != CBracketList::kValue || value < 0) {
            out.Empty();
            return false;
        }
        values[size_t(i)] = value;
    }
    out.lengths = std::move(values);
    out.count = count;
    return true;
}

}  // namespace

bool ParseBoolW(const char16_t* text)
{
    if (!text)
        return false;
    text = SkipBlanks(text);
    return *text == u'T' || *text == u't';
}

CGeoPoint* ParsePointW(const char16_t* text, CGeoPoint& out)
{
    double v[2];
    int32_t read = ParseBlankSeparatedNumbers(text, v, 2);
    if (read >= 1)
        out.x = v[0];
    if (read < 2)
        return nullptr;
    out.y = v[1];
    return &out;
}

CGeoRect* ParseBoxW(const char16_t* text, CGeoRect& out)
{
    double v[4];
    if (ParseBlankSeparatedNumbers(text, v, 4) < 4)
        return nullptr;
    // The text holds a size and the rectangle holds edges: "10 20 30 40" becomes (10, 20, 40, 60).
    // FormatBox does the reverse.
    out = CGeoRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    return &out;
}

void ParseIntArray(const char16_t* text, std::vector<int32_t>& out)
{
    out.clear();
    if (!text)
        return;
    while (*text == u'[')
        ++text;
    for (;;) {
        text = SkipBlanks(text);
        // "[]" is the empty list.
        if (!*text || *text == u']')
            return;
        out.push_back(ParseIntW(text));
        // A token runs to the next blank, so a bracket stuck to the last number is passed over
        // with it: "[1 2 3]" is read as "1", "2" and "3]".
        while (*text && *text != u' ')
            ++text;
        if (!*text)
            return;
    }
}

DashPattern* ParseDashPattern(DashPattern& out, const char16_t* text)
{
    CBracketList list;
    if (!ParseBracketList(list, text)) {
        out.Empty();
        return nullptr;
    }
    return ConvertDashList(list, out) ? &out : nullptr;
}

TimeValue* ParseTimeValue(const char16_t* text, TimeValue& out)
{
    if (!text)
        return nullptr;
    text = SkipBlanks(text);
    // Text without a digit must be exactly "indefinite" after the leading blanks; even a trailing
    // blank makes it fail.
    if (!HasDigit(text)) {
        if (std::u16string_view(text) != u"indefinite")
            return nullptr;
        out.value = 0.0;
        out.indefinite = true;
        return &out;
    }
    double value = ParseDoubleW(text);
    bool milliseconds = false;
    // The unit is whatever follows the digits, dots and digits, and only an exact "ms" prevents
    // the scaling: "1.5ms" gives 1.5 and "1.5s" gives 1500.
    if (IsDigit(*text)) {
        const char16_t* unit = text;
        while (IsDigit(*unit))
            ++unit;
        while (*unit == u'.')
            ++unit;
        while (IsDigit(*unit))
            ++unit;
        milliseconds = std::u16string_view(unit) == u"ms";
    }
    out.value = milliseconds ? value : value * 1000.0;
    out.indefinite = false;
    return &out;
}

TimeValue* ParseNumberOrIndefinite(const char16_t* text, TimeValue& out)
{
    if (!text)
        return nullptr;
    text = SkipBlanks(text);
    if (HasDigit(text)) {
        // Taken as it stands, without the scaling to milliseconds of ParseTimeValue: "2" gives 2
        // here and 2000 there.
        out.value = ParseDoubleW(text);
        out.indefinite = false;
        return &out;
    }
    if (std::u16string_view(text) != u"indefinite")
        return nullptr;
    out.value = 0.0;
    out.indefinite = true;
    return &out;
}

void UnescapeText(CWideString& text)
{
    std::u16string s(text.GetText(), size_t(text.GetLength()));
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\')
            continue;
        // A lone backslash at the end is dropped.
        if (i + 1 == s.size()) {
            s.erase(i);
            break;
        }
        // One backslash of the pair goes; the loop then steps past the other, so it cannot start a
        // new escape.
        if (s[i + 1] == u'\\') {
            s.erase(i, 1);
            continue;
        }
        // Five characters shrink to one: "\0041" becomes "A". The loop moves on behind it, so a
        // decoded backslash is not read as an escape.
        if (i + 4 < s.size()) {
            char16_t code = static_cast<char16_t>(HexValue(s[i + 1]) << 12 | HexValue(s[i + 2]) << 8 |
                                                  HexValue(s[i + 3]) << 4 | HexValue(s[i + 4]));
            s.replace(i, 5, 1, code);
            continue;
        }
        // With fewer than four characters left the escape is incomplete, and the text ends before
        // it.
        s.erase(i);
        break;
    }
    text.AssignText(s.c_str());
}

void SetBoolString(CWideString& text, bool flag)
{
    text.AssignText(flag ? u"true" : u"false");
}

CWideString FormatPoint(const CGeoPoint& point)
{
    CWideString text;
    text.Format(u"%.3f %.3f", point.x, point.y);
    return text;
}

void FormatBox(const CGeoRect& box, CWideString& out)
{
    const double values[4] = {box.left, box.top, box.right - box.left, box.bottom - box.top};
    out.Empty();
    AppendShortReals(out, values, 4);
}

void FormatHex16(const uint8_t* bytes, CWideString& out)
{
    out.Empty();
    if (!bytes)
        return;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t text[33];
    for (int i = 0; i < 16; ++i) {
        // The high half comes first, so 0x3F gives "3F". The input must have 16 readable bytes.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    text[32] = 0;
    out.AssignText(text);
}

void ParseHex16(const CWideString& text, uint8_t out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0;
    int32_t length = text.GetLength();
    // Only whole pairs count: 7 digits give 3 bytes and the last digit is ignored. A character
    // that is no hexadecimal digit counts as 0.
    int32_t bytes = length >= 32 ? 16 : length >= 2 ? length / 2 : 0;
    const char16_t* p = text.GetText();
    for (int32_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(HexValue(p[2 * i]) * 16 + HexValue(p[2 * i + 1]));
}

/*
 * Turns the text of CSS values into the fields of a style record. A shorthand parser cuts its
 * value with SplitValue, tries the small readers on each piece and, for the four-sided groups,
 * lets Distribute spread the results over the sides. Readers report a match by their return value,
 * so callers can try one reader after another on the same piece. Ranges only point into the style
 * text, which must outlive them; CopyRange is the step that makes a string of its own.
 */
#include "style/CssValues.h"

#include "style/Vocabulary.h"

#include "base/NumberParse.h"

#include <charconv>
#include <string>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Null ends and inverted ranges count as empty too, so the readers can test this once and then
// dereference begin.
bool Empty(const EKCharRange& range)
{
    return !range.begin || !range.end || range.begin >= range.end;
}

// Sides of a four-value group in the order left, top, right, bottom.
enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// Distributes 1 to 4 pieces over the sides as margin does: read(piece, side)
// stores a piece, copy(from, to) copies a side that was read.
template <typename Read, typename Copy>
void Distribute(const std::vector<EKCharRange>& pieces, Read read, Copy copy)
{
    // done records which sides were really read. A copy from a side whose piece failed is skipped,
    // so for "1em auto" top and bottom become 1em, while left and right keep what they held, auto
    // being no length.
    bool done[4] = {};
    auto put = [&](std::size_t piece, int side) { done[side] = read(pieces[piece], side); };
    auto from = [&](int source, int side) {
        if (done[source])
            copy(source, side);
    };
    switch (pieces.size()) {
    case 0: break;
    case 1:
        put(0, kTop);
        from(kTop, kRight);
        from(kTop, kLeft);
        from(kTop, kBottom);
        break;
    case 2:
        put(0, kTop);
        from(kTop, kBottom);
        put(1, kLeft);
        from(kLeft, kRight);
        break;
    // Three pieces mean top, both sides, bottom: "1px 2px 3px" gives top 1, left and right 2,
    // bottom 3.
    case 3:
        put(0, kTop);
        put(1, kLeft);
        from(kLeft, kRight);
        put(2, kBottom);
        break;
    // Four or more pieces run clockwise from the top; a fifth and later ones are ignored.
    default:
        put(0, kTop);
        put(1, kRight);
        put(2, kBottom);
        put(3, kLeft);
        break;
    }
}

// The array holds pointers to the members, so the returned reference is to the caller's group and
// stays valid after the array is gone. The order must match Side; side is not checked.
EKLength& EdgeAt(EKBoxEdges& edges, int side)
{
    EKLength* sides[4] = {&edges.left, &edges.top, &edges.right, &edges.bottom};
    return *sides[side];
}

EKBorderSide& SideAt(EKBorderGroup& group, int side)
{
    EKBorderSide* sides[4] = {&group.left, &group.top, &group.right, &group.bottom};
    return *sides[side];
}

}  // namespace

bool IsCssSpace(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

bool TrimRange(EKCharRange& range)
{
    if (Empty(range))
        return false;
    while (range.begin < range.end && IsCssSpace(*range.begin))
        ++range.begin;
    while (range.end > range.begin && IsCssSpace(range.end[-1]))
        --range.end;
    return range.begin < range.end;
}

bool TrimChar(EKCharRange& range, char16_t c)
{
    if (Empty(range))
        return false;
    while (range.begin < range.end && *range.begin == c)
        ++range.begin;
    while (range.end > range.begin && range.end[-1] == c)
        --range.end;
    return range.begin < range.end;
}

// The pieces point into the range and copy nothing. Groups do not nest: the first ")" ends one,
// and a "(" that is never closed makes the rest a single piece.
std::vector<EKCharRange> SplitValue(const EKCharRange& range, char16_t separator, bool grouping)
{
    std::vector<EKCharRange> pieces;
    if (Empty(range))
        return pieces;
    auto isSeparator = [separator](char16_t c) { return separator == u' ' ? IsCssSpace(c) : c == separator; };
    auto add = [&pieces](const char16_t* begin, const char16_t* end) {
        EKCharRange piece{begin, end};
        if (TrimRange(piece))
            pieces.push_back(piece);
    };
    const char16_t* start = range.begin;
    bool inGroup = false;
    for (const char16_t* p = range.begin; p < range.end; ++p) {
        if (inGroup) {
            if (*p == u')')
                inGroup = false;
            continue;
        }
        if (grouping && *p == u'(') {
            inGroup = true;
            continue;
        }
        // Only the first separator of a run splits. For "a,,b" the pieces are "a" and ",b"; the
        // comma left in front is why ParseFontFamilyList also trims commas. With blanks the
        // leftover disappears in TrimRange.
        if (!isSeparator(*p) || p == range.begin || isSeparator(p[-1]))
            continue;
        add(start, p);
        start = p + 1;
    }
    add(start, range.end);
    return pieces;
}

bool CopyRange(const EKCharRange& range, CWideString& out)
{
    if (Empty(range))
        return false;
    // A range has no terminating zero, so the temporary string supplies one for the constructor,
    // which takes a bare pointer.
    out = CWideString(std::u16string(range.begin, range.end).c_str());
    return true;
}

bool RangeIs(const EKCharRange& range, const char16_t* word)
{
    return !Empty(range) && CompareRangeNoCase(range, TextRange(word)) == 0;
}

bool IsNormal(const EKCharRange& range)
{
    return RangeIs(range, u"normal");
}

// Accepts a value by its first characters, cuts the unit off the end and converts what lies
// between. length is written only at the end, so a rejected value leaves it alone. "-.5em" gives
// unit 3 and value -0.5; "1.5" gives unit 2, a plain number.
bool ReadLength(const EKCharRange& range, EKLength& length)
{
    if (Empty(range))
        return false;
    const char16_t* p = range.begin;
    if (*p == u'-')
        ++p;
    if (p < range.end && *p == u'.')
        ++p;
    if (p >= range.end || !IsDigit(*p))
        return false;
    const char16_t* unit = range.end;
    // Walks back over letters and "%", but never onto the first character, so at least one
    // character is left for the number. "12px" stops at "px".
    while (unit - 1 > range.begin && (IsLetter(unit[-1]) || unit[-1] == u'%'))
        --unit;
    int32_t code = 2;
    // The code is set again after a failed lookup, so that an unknown unit ends as a plain number
    // whatever the lookup did to it.
    if (unit < range.end && !LookupCssWord(EKCharRange{unit, range.end}, EK_CSS_UNITS, &code))
        code = 2;
    // The number as the C library reads it, without the locale.
    std::string number;
    for (const char16_t* q = range.begin; q < unit && *q < 128; ++q)
        number += static_cast<char>(*q);
    double value = 0;
    const char* first = number.c_str();
    std::string withZero;
    if (number[0] == '.' || (number[0] == '-' && number.size() > 1 && number[1] == '.')) {
        // from_chars wants a digit before the point.
        withZero = number[0] == '-' ? "-0" + number.substr(1) : "0" + number;
        first = withZero.c_str();
    }
    // from_chars stops at the first character that does not belong to the number. If it cannot
    // convert, value keeps its 0 and the length is still accepted.
    std::from_chars(first, first + std::char_traits<char>::length(first), value);
    length.unit = code;
    length.value = value;
    return true;
}

bool ReadBorderStyle(const EKCharRange& range, int32_t& style)
{
    return LookupCssWord(range, EK_CSS_BORDER_STYLE, &style);
}

// Keywords start at 2 in their list, which leaves 1 free to say that the measure is in width. For
// a keyword, width is not touched.
bool ReadBorderWidth(const EKCharRange& range, int32_t& widthWord, EKLength& width)
{
    if (LookupCssWord(range, EK_CSS_BORDER_WIDTH, &widthWord))
        return true;
    if (!ReadLength(range, width))
        return false;
    widthWord = 1;
    return true;
}

// Absolute keywords get unit 12, a multiple of the base size, in steps of factor around medium.
// With 1.2, xx-small is 1 / 1.728, about 0.58, and xx-large is 1.728. A value that is no keyword
// goes to ReadLength.
bool ReadFontSize(EKLength& length, double factor, const EKCharRange& range)
{
    int32_t word = 0;
    if (!LookupCssWord(range, EK_CSS_FONT_SIZE, &word))
        return ReadLength(range, length);
    const double f = factor;
    switch (word) {
    case 2: length = {12, 1 / (f * f * f)}; break;
    case 3: length = {12, 1 / (f * f)}; break;
    case 4: length = {12, 1 / f}; break;
    case 5: length = {12, 1}; break;
    case 6: length = {12, f}; break;
    case 7: length = {12, f * f}; break;
    case 8: length = {12, f * f * f}; break;
    // larger and smaller are in em (unit 3), so they scale relative to a font size and not to the
    // base size.
    case 9: length = {3, f}; break;
    case 10: length = {3, 1 / f}; break;
    default: return false;
    }
    return true;
}

// True only says that there was a value; pieces that are no lengths leave their sides as they
// were.
bool ParseBoxShorthand(EKBoxEdges& group, const EKCharRange& value)
{
    if (Empty(value))
        return false;
    Distribute(
        SplitValue(value, u' ', true), [&](const EKCharRange& piece, int side) { return ReadLength(piece, EdgeAt(group, side)); },
        [&](int from, int to) { EdgeAt(group, to) = EdgeAt(group, from); });
    return true;
}

// One routine serves three properties: propertyId picks both the reader and the fields that copy
// moves. Copying a whole side instead would let border-color overwrite widths and styles set by
// earlier declarations.
bool ParseBorderShorthand(const EKCharRange& value, EKBorderGroup* group, int32_t propertyId)
{
    if (Empty(value) || !group || propertyId < 46 || propertyId > 48)
        return false;
    const CEKVocabulary* registry = Vocabulary();
    auto read = [&](const EKCharRange& piece, int side) {
        EKBorderSide& s = SideAt(*group, side);
        if (propertyId == 46)
            return ParseColour(piece, registry, s.color);
        if (propertyId == 47)
            return ReadBorderWidth(piece, s.widthWord, s.width);
        return ReadBorderStyle(piece, s.style);
    };
    auto copy = [&](int from, int to) {
        EKBorderSide& source = SideAt(*group, from);
        EKBorderSide& target = SideAt(*group, to);
        if (propertyId == 46) {
            target.color = source.color;
        } else if (propertyId == 47) {
            target.widthWord = source.widthWord;
            target.width = source.width;
        } else {
            target.style = source.style;
        }
    };
    Distribute(SplitValue(value, u' ', true), read, copy);
    return true;
}

// Each piece goes to the first of colour, width and style that is still open and accepts it. "1px
// solid red" fails as a colour and is read as a width, then solid as a style, then red as a
// colour. Pieces nobody accepts are skipped.
bool ParseBorderSide(EKBorderSide& side, const EKCharRange& value)
{
    if (Empty(value))
        return false;
    const CEKVocabulary* registry = Vocabulary();
    bool colourSet = false, widthSet = false, styleSet = false;
    for (const EKCharRange& piece : SplitValue(value, u' ', true)) {
        // The colourSet test must come first: ParseColour clears kind even when it fails, so
        // trying it again on a later piece would undo a colour already read.
        if (!colourSet && ParseColour(piece, registry, side.color))
            colourSet = true;
        else if (!widthSet && ReadBorderWidth(piece, side.widthWord, side.width))
            widthSet = true;
        else if (!styleSet && ReadBorderStyle(piece, side.style))
            styleSet = true;
    }
    return true;
}

// Replaces the list, even by an empty one when the value holds no names. Only a null or inverted
// range returns false and leaves the list alone.
bool ParseFontFamilyList(std::vector<CWideString>& list, const EKCharRange& value)
{
    if (!value.begin || value.end < value.begin)
        return false;
    list.clear();
    for (EKCharRange piece : SplitValue(value, u',', true)) {
        if (!TrimRange(piece) || !TrimChar(piece, u'"') || !TrimChar(piece, u','))
            continue;
        CWideString name;
        if (CopyRange(piece, name))
            list.push_back(name);
    }
    return true;
}

bool ParseHexPair(char16_t high, char16_t low, int32_t* value)
{
    const int h = HexDigitValue(high), l = HexDigitValue(low);
    if (h < 0 || l < 0)
        return false;
    *value = h * 16 + l;
    return true;
}

bool SetColourComponent(int32_t value, EKColor& colour, int index, bool isPercent)
{
    if (isPercent) {
        if (value < 0 || value > 100)
            return false;
        // Maps 1 to 100 % onto 1 to 255: 100 gives 256 - 1 = 255, 50 gives 128 - 1 = 127. Zero is
        // handled apart because the formula would give -1.
        value = value == 0 ? 0 : value * 256 / 100 - 1;
    } else if (value < 0 || value > 255) {
        return false;
    }
    int32_t* components[3] = {&colour.red, &colour.green, &colour.blue};
    if (index < 0 || index > 2)
        return false;
    *components[index] = value;
    return true;
}

// Tries the colour names, then "#" forms, then rgb(). kind is cleared first and becomes 2 only on
// success, so after a failure it is 0 even if the colour was set before.
bool ParseColour(const EKCharRange& token, const CEKVocabulary* registry, EKColor& colour)
{
    if (Empty(token))
        return false;
    colour.kind = 0;
    const std::ptrdiff_t length = token.end - token.begin;
    if (registry) {
        const auto found = registry->colours.find(token);
        if (found != registry->colours.end()) {
            colour = {2, found->second.alpha, found->second.red, found->second.green, found->second.blue};
            return true;
        }
    }
    const char16_t* t = token.begin;
    if (*t == u'#') {
        int32_t r = 0, g = 0, b = 0;
        if (length == 4) {
            const int x = HexDigitValue(t[1]), y = HexDigitValue(t[2]), z = HexDigitValue(t[3]);
            if (x < 0 || y < 0 || z < 0)
                return false;
            // Times 17 doubles a hex digit: f is 15 * 17 = 255, the same as ff.
            r = x * 17;
            g = y * 17;
            b = z * 17;
        } else if (length == 7) {
            if (!ParseHexPair(t[1], t[2], &r) || !ParseHexPair(t[3], t[4], &g) || !ParseHexPair(t[5], t[6], &b))
                return false;
        } else {
            return false;
        }
        colour = {2, 255, r, g, b};
        return true;
    }
    // The shortest form, "rgb(1,2,3)", has 10 characters; the length test also keeps t[3] and t[4]
    // inside the token.
    const bool rgb = length > 9 && t[0] == u'r' && t[1] == u'g' && t[2] == u'b' && (t[3] == u'(' || (t[3] == u'a' && t[4] == u'('));
    if (!rgb)
        return false;
    // No grouping here, since the commas to split at stand inside the parentheses.
    // "rgb(10,20%,30)" gives "rgb(10", "20%" and "30)"; the prefix and the ")" are cut off below,
    // and 20% becomes 51 - 1 = 50.
    std::vector<EKCharRange> pieces = SplitValue(token, u',', false);
    if (pieces.size() != 3)
        return false;
    const std::size_t prefix = t[3] == u'(' ? 4 : 5;
    if (pieces[0].end - pieces[0].begin < static_cast<std::ptrdiff_t>(prefix))
        return false;
    if (pieces[2].end - pieces[2].begin < 2 || pieces[2].end[-1] != u')')
        return false;
    pieces[0].begin += prefix;
    pieces[2].end -= 1;
    for (int i = 0; i < 3; ++i) {
        EKCharRange piece = pieces[static_cast<std::size_t>(i)];
        bool percent = false;
        if (piece.end - piece.begin > 1 && piece.end[-1] == u'%') {
            percent = true;
            --piece.end;
        }
        if (piece.begin >= piece.end)
            return false;
        // Digits only; stop before the number can outgrow any component.
        int32_t value = 0;
        // The test against 1000 runs before each digit is added, so value stays below 10010 and
        // cannot overflow; SetColourComponent then does the real range check.
        for (const char16_t* p = piece.begin; p < piece.end; ++p) {
            if (!IsDigit(*p) || value > 1000)
                return false;
            value = value * 10 + (*p - u'0');
        }
        if (!SetColourComponent(value, colour, i, percent))
            return false;
    }
    colour.kind = 2;
    return true;
}

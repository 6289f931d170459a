// The option pages' rules.
#include "OptionPageRules.h"

#include <cmath>
#include <cstdio>

#include "FieldChecks.h"
#include "settings/FontSizeTable.h"

namespace tpleditor {

bool ListsTwoVersions(int kind) { return kind == 1 || kind == 3; }

// Kinds 1 and 3 show versions 1 and 2 at positions 0 and 1. Version 0 counts as 1 and a negative
// version as 2, so -1 lands on position 1. Other kinds use the version as the position unchanged.
int VersionPosition(int kind, int version)
{
    if (!ListsTwoVersions(kind))
        return version;
    if (version < 0)
        version = 2;
    if (version == 0)
        version = 1;
    return version - 1;
}

// Undoes VersionPosition for versions 1 and 2. A 0 or negative version doesn't survive the round
// trip: 0 goes to position 0 and comes back as 1.
int VersionFromPosition(int kind, int position) { return ListsTwoVersions(kind) ? position + 1 : position; }

bool ShowsReadingGroup(int kind, int version) { return ListsTwoVersions(kind) && version == 2; }

bool StructureChecks::AnyAnalysis() const
{
    for (int b = ContentBox; b <= Vertical; ++b)
        if (checked[static_cast<std::size_t>(b)])
            return true;
    return false;
}

// Disables the boxes as well as unchecking them, so they stay greyed until Master is checked
// again.
void StructureChecks::ClearAnalysis()
{
    for (int b = ContentBox; b <= Vertical; ++b) {
        checked[static_cast<std::size_t>(b)] = false;
        enabled[static_cast<std::size_t>(b)] = false;
    }
}

// Expects checked to hold the clicked box's new state already; what follows brings the dependent
// boxes into line with it.
void StructureChecks::Clicked(Box box)
{
    auto& c = checked;
    if (box == Master) {
        if (c[Master]) {
            c[ContentBox] = c[Paragraph] = true;
            c[Table] = c[Contents] = c[Vertical] = false;
            for (int b = ContentBox; b <= Vertical; ++b)
                enabled[static_cast<std::size_t>(b)] = true;
        } else {
            ClearAnalysis();
        }
        return;
    }
    // Table, Contents and Vertical depend on Paragraph: unchecking Paragraph clears them, and
    // checking one of them below checks Paragraph.
    if (box == Paragraph && !c[Paragraph])
        c[Table] = c[Contents] = c[Vertical] = false;
    if ((box == Table || box == Contents || box == Vertical) && c[box] && !c[Paragraph])
        c[Paragraph] = true;
    // Master can't stay on with no analysis box checked. This must run after the dependency steps
    // above, since those can still change the boxes it looks at.
    if (!AnyAnalysis() && c[Master]) {
        c[Master] = false;
        for (int b = ContentBox; b <= Vertical; ++b)
            c[static_cast<std::size_t>(b)] = false;
        if (box == ContentBox || box == Paragraph) {
            for (int b = ContentBox; b <= Vertical; ++b)
                enabled[static_cast<std::size_t>(b)] = false;
        } else {
            enabled[ContentBox] = enabled[Paragraph] = enabled[Table] = false;
        }
    }
}

// Kind 2 numbers its types from 3, so its type 4 sits at position 1; ImageTypeFromPosition adds
// the 3 back.
int ImageTypePosition(int kind, int type) { return kind == 2 ? type - 3 : type; }
int ImageTypeFromPosition(int kind, int position) { return kind == 2 ? position + 3 : position; }

// Sizes are width and height in millimetres. Both tables keep the same order, so a position means
// the same paper in either language; entry 0 is the custom size and carries no dimensions.
const std::vector<PaperSize>& PageSizeTable(bool english)
{
    static const std::vector<PaperSize> tables[2] = {
        {{u"\u81ea\u5b9a\u4e49", 0, 0}, {u"Legal", 215, 355}, {u"Letter", 215, 279}, {u"A5", 148, 210},
         {u"B5", 182, 257}, {u"A4", 210, 297}, {u"B4", 257, 364}, {u"A3", 297, 420}, {u"B3", 364, 514},
         {u"A2", 420, 594}, {u"A1", 594, 840}},
        {{u"Custom", 0, 0}, {u"Legal", 215, 355}, {u"Letter", 215, 279}, {u"A5", 148, 210}, {u"B5", 182, 257},
         {u"A4", 210, 297}, {u"B4", 257, 364}, {u"A3", 297, 420}, {u"B3", 364, 514}, {u"A2", 420, 594},
         {u"A1", 594, 840}}};
    return tables[english ? 1 : 0];
}

namespace {

std::u16string AsciiText(const char* text)
{
    std::u16string out;
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // UTF-16 unit.
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

}  // namespace

std::u16string OneDecimal(double value)
{
    char buffer[64];
    // An infinite or NaN value is written as 0.0, so the text holds a number; snprintf cuts
    // whatever exceeds the buffer.
    std::snprintf(buffer, sizeof buffer, "%.1f", std::isfinite(value) ? value : 0.0);
    return AsciiText(buffer);
}

std::u16string LengthText(double mm, std::u16string_view unit)
{
    std::u16string text = OneDecimal(mm);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, u".0") == 0)
        text.resize(text.size() - 2);
    if (text == u"-0")
        text = u"0";
    return text + std::u16string(unit);
}

bool IsMarginText(std::u16string_view text, std::u16string_view unit) { return IsValidLengthText(text, unit); }

// With the Chinese names in front, a list position equals the FontSizeTable index. The English
// list starts at the point sizes, so its position 0 is table entry kFontSizeFirstPoint.
std::vector<std::u16string> FontSizeNames(bool english)
{
    static const char16_t* const chinese[kFontSizeFirstPoint] = {
        u"\u521d\u53f7", u"\u5c0f\u521d", u"\u4e00\u53f7", u"\u5c0f\u4e00", u"\u4e8c\u53f7", u"\u5c0f\u4e8c",
        u"\u4e09\u53f7", u"\u5c0f\u4e09", u"\u56db\u53f7", u"\u5c0f\u56db", u"\u4e94\u53f7", u"\u5c0f\u4e94",
        u"\u516d\u53f7", u"\u5c0f\u516d", u"\u4e03\u53f7", u"\u516b\u53f7"};
    std::vector<std::u16string> names;
    if (!english)
        names.assign(std::begin(chinese), std::end(chinese));
    for (std::size_t k = kFontSizeFirstPoint; k < FontSizeTable.size(); ++k) {
        char buffer[32];
        // The %g format drops trailing zeros: 12 prints as "12" and 10.5 as "10.5".
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(FontSizeTable[k]));
        names.push_back(AsciiText(buffer));
    }
    return names;
}

std::u16string IndentText(double value, std::u16string_view characters)
{
    return OneDecimal(value) + u" " + std::u16string(characters);
}

// Positions 0 to 4 stand for 0, 0.5, 1, 1.5 and 2, so 1.5 gives 3. The tolerance absorbs rounding
// errors; a value between the steps, such as 1.25, gives -1.
int LineSpacingPosition(double lineValue)
{
    for (int k = 0; k <= 4; ++k)
        if (std::fabs(lineValue - k * 0.5) <= 0.0001)
            return k;
    return -1;
}

// Everything from the first occurrence of the unit characters on is ignored, then trailing blanks
// are trimmed. Text that is empty after that is accepted.
bool ValidateNumberText(std::u16string_view text, std::u16string_view characters)
{
    if (!characters.empty()) {
        const std::size_t at = text.find(characters);
        if (at != std::u16string_view::npos)
            text = text.substr(0, at);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' ||
                             text.back() == u'\n'))
        text.remove_suffix(1);
    if (text.empty())
        return true;
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (!digit(text[0]) && text[0] != u'.' && text[0] != u'-')
        return false;
    // The loop starts at index 1, so a leading point has to be noted here or ".5.5" would pass.
    std::size_t point = text[0] == u'.' ? 0 : std::u16string_view::npos;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == u'.') {
            if (point != std::u16string_view::npos)
                return false;
            point = i;
        } else if (!digit(text[i])) {
            return false;
        }
    }
    // At most one decimal is allowed and it must be 0 or 5: "1.5" and "2." pass, "1.3" and "1.25"
    // don't.
    if (point != std::u16string_view::npos) {
        const std::size_t after = text.size() - point - 1;
        if (after > 1 || (after == 1 && text[point + 1] != u'0' && text[point + 1] != u'5'))
            return false;
    }
    return true;
}

double LeadingNumber(std::u16string_view text) { return ParseLeadingReal(text); }

}  // namespace tpleditor

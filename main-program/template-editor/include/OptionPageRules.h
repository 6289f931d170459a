#pragma once
// The rules of the template manager's five option pages without a window:
// list positions of the stored values, the structure check boxes of the
// general page, the paper sizes and length texts of the page options and the
// number texts of the advanced page.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tpleditor {

// The general page: QUIR versions 0 (1.0), 1 (1.1), 2 (1.2). Kinds 1 and 3
// list "QUIR 1.1" and "QUIR 1.2" only.
bool ListsTwoVersions(int kind);
int VersionPosition(int kind, int version);
int VersionFromPosition(int kind, int position);
// The reading group shows for kinds 1 and 3 at version 1.2.
bool ShowsReadingGroup(int kind, int version);

// The six structure check boxes of the general page and their enabled states.
struct StructureChecks {
    enum Box { Master, ContentBox, Paragraph, Table, Contents, Vertical, Count };
    std::array<bool, Count> checked{};
    std::array<bool, Count> enabled{true, true, true, true, true, true};
    bool AnyAnalysis() const;
    // After the user clicked `box` (its new state already in `checked`).
    void Clicked(Box box);
    // The master off: the five options cleared and disabled.
    void ClearAnalysis();
};

// The image page: colour and greyscale lists hold JPG high, medium, low,
// PNG, BMP, or PNG and BMP only for kind 2.
int ImageTypePosition(int kind, int type);
int ImageTypeFromPosition(int kind, int position);

// The page options page's paper sizes; position 0 is the custom size.
struct PaperSize {
    const char16_t* name;
    double width, height;
};
const std::vector<PaperSize>& PageSizeTable(bool english);
// Lengths in millimetres: one decimal, trailing zeros and point dropped, then the unit text.
std::u16string LengthText(double mm, std::u16string_view unit);
// The syntax of a margin text: the part before the unit (not at the start),
// first a digit or "-", at most one ".", digits otherwise.
bool IsMarginText(std::u16string_view text, std::u16string_view unit);

// The advanced page.
// The size list: Chinese the 37 names of the font size table, English the 21 point sizes.
std::vector<std::u16string> FontSizeNames(bool english);
// A number with one decimal ("13.0").
std::u16string OneDecimal(double value);
// The indent text: "<v with one decimal> <characters>".
std::u16string IndentText(double value, std::u16string_view characters);
// Line spacing entries 0..4 are 0, 0.5, 1, 1.5, 2 (LineValue); -1 for another value.
int LineSpacingPosition(double lineValue);
// The indent text check: the text before `characters`, trailing blanks
// removed; empty is valid; first a digit, "." or "-", then digits and one
// ".", and after the "." at most one "0" or "5".
bool ValidateNumberText(std::u16string_view text, std::u16string_view characters);

// The leading number of a text after blanks (none: 0), as the fields read it.
double LeadingNumber(std::u16string_view text);

}  // namespace tpleditor

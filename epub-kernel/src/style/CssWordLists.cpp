// The CSS word lists 0-31 (list 14, the tag names, comes with the tag table)
// and the colour names of the vocabulary registry.
#include "style/Vocabulary.h"

namespace {

// One row maps a word of one list to the number that the style code works with. Meaning hangs on
// the code and not on the row's position, so rows may be moved, but a changed code must be changed
// wherever that number is tested or stored.
struct CssWord {
    // Lists are separate name spaces, and a lookup has to name the right one. "left" is 1 for
    // text-align, 4 for page breaks, 5 for background-position, 7 for float and 2 for ruby-align.
    int list;
    // The whole word, with its "@" for at-rules. ReadLength cuts a unit out of letters and "%"
    // only, so a unit spelled with any other character would not be found by it.
    const char16_t* word;
    // Codes start at 1 or higher, so 0 is free to mean that no word applies; vertical-align uses
    // it when a length was given. Synonyms share a code: lower-latin and lower-alpha are both 10,
    // and lighter is the same 200 as the number.
    int32_t code;
};

// Several codes are tied to the readers. Property codes are the case labels of ReadProperty, and
// 49 to 60 must stay in runs of top, bottom, left, right because it subtracts the start of each
// run. Text-decoration codes are single bits that get OR-ed, so a new one must be a free power of
// two. Units start at 3 because ReadLength uses 2 for a plain number, and 12 is taken by
// ReadFontSize. Border widths start at 2 because 1 stands for a length. Background-position codes
// 3 to 6 choose the axis in ReadBackgroundPosition.
const CssWord kCssWords[] = {
    // 0: property names (EKCssProperty)
    {0, u"color", 1}, {0, u"background-color", 2}, {0, u"float", 3}, {0, u"page-break-before", 4},
    {0, u"page-break-after", 5}, {0, u"page-break-inside", 6}, {0, u"margin-top", 7}, {0, u"margin-bottom", 8},
    {0, u"margin-left", 9}, {0, u"margin-right", 10}, {0, u"margin", 11}, {0, u"padding-top", 12},
    {0, u"padding-bottom", 13}, {0, u"padding-left", 14}, {0, u"padding-right", 15}, {0, u"padding", 16},
    {0, u"width", 17}, {0, u"min-width", 18}, {0, u"max-width", 19}, {0, u"height", 20}, {0, u"min-height", 21},
    {0, u"max-height", 22}, {0, u"font-family", 23}, {0, u"font-weight", 24}, {0, u"font-style", 25},
    {0, u"font-size", 26}, {0, u"font-variant", 27}, {0, u"font", 28}, {0, u"text-align", 29},
    {0, u"text-decoration", 30}, {0, u"text-transform", 31}, {0, u"text-indent", 32}, {0, u"letter-spacing", 33},
    {0, u"word-spacing", 34}, {0, u"line-height", 35}, {0, u"background-image", 36},
    {0, u"background-repeat", 37}, {0, u"background-attachment", 38}, {0, u"background-position", 39},
    {0, u"background", 40}, {0, u"border", 41}, {0, u"border-left", 42}, {0, u"border-right", 43},
    {0, u"border-top", 44}, {0, u"border-bottom", 45}, {0, u"border-color", 46}, {0, u"border-width", 47},
    {0, u"border-style", 48}, {0, u"border-top-color", 49}, {0, u"border-bottom-color", 50},
    {0, u"border-left-color", 51}, {0, u"border-right-color", 52}, {0, u"border-top-width", 53},
    {0, u"border-bottom-width", 54}, {0, u"border-left-width", 55}, {0, u"border-right-width", 56},
    {0, u"border-top-style", 57}, {0, u"border-bottom-style", 58}, {0, u"border-left-style", 59},
    {0, u"border-right-style", 60}, {0, u"outline", 61}, {0, u"outline-style", 62}, {0, u"outline-width", 63},
    {0, u"outline-color", 64}, {0, u"outline-offset", 65}, {0, u"display", 66}, {0, u"white-space", 67},
    {0, u"direction", 68}, {0, u"unicode-bidi", 69}, {0, u"vertical-align", 70}, {0, u"list-style", 71},
    {0, u"list-style-type", 72}, {0, u"list-style-position", 73}, {0, u"list-style-image", 74},
    {0, u"border-collapse", 75}, {0, u"border-spacing", 76}, {0, u"caption-side", 77}, {0, u"empty-cells", 78},
    {0, u"table-layout", 79}, {0, u"src", 80}, {0, u"ruby-position", 81}, {0, u"ruby-align", 82},
    // 1: text-align
    {1, u"left", 1}, {1, u"right", 2}, {1, u"center", 3}, {1, u"justify", 4},
    // 2: font-size keywords
    {2, u"xx-small", 2}, {2, u"x-small", 3}, {2, u"small", 4}, {2, u"medium", 5}, {2, u"large", 6},
    {2, u"x-large", 7}, {2, u"xx-large", 8}, {2, u"larger", 9}, {2, u"smaller", 10},
    // 3: font-weight
    {3, u"normal", 400}, {3, u"bold", 700}, {3, u"bolder", 900}, {3, u"lighter", 200}, {3, u"100", 100},
    {3, u"200", 200}, {3, u"300", 300}, {3, u"400", 400}, {3, u"500", 500}, {3, u"600", 600}, {3, u"700", 700},
    {3, u"800", 800}, {3, u"900", 900},
    // 4: font-style
    {4, u"normal", 1}, {4, u"italic", 2}, {4, u"oblique", 3},
    // 5: at-rules
    {5, u"@font-face", 1}, {5, u"@page", 2}, {5, u"@media", 3}, {5, u"@import", 4}, {5, u"@important", 4},
    {5, u"@charset", 5}, {5, u"@namespace", 6},
    // 6: page breaks
    {6, u"auto", 1}, {6, u"always", 2}, {6, u"avoid", 3}, {6, u"left", 4}, {6, u"right", 5}, {6, u"null", 6},
    // 7: text-decoration bits
    {7, u"underline", 1}, {7, u"blink", 2}, {7, u"overline", 4}, {7, u"line-through", 8}, {7, u"none", 16},
    // 8: background-position
    {8, u"none", 2}, {8, u"top", 3}, {8, u"bottom", 4}, {8, u"left", 5}, {8, u"right", 6}, {8, u"center", 7},
    // 9: text-transform
    {9, u"none", 1}, {9, u"capitalize", 2}, {9, u"uppercase", 3}, {9, u"lowercase", 4},
    // 10: font-variant
    {10, u"normal", 1}, {10, u"small-caps", 2},
    // 11: background-repeat
    {11, u"repeat", 1}, {11, u"no-repeat", 2}, {11, u"repeat-x", 3}, {11, u"repeat-y", 4},
    // 12: background-attachment
    {12, u"scroll", 1}, {12, u"fixed", 2},
    // 13: border and outline styles
    {13, u"none", 1}, {13, u"hidden", 2}, {13, u"dotted", 3}, {13, u"dashed", 4}, {13, u"solid", 5},
    {13, u"double", 6}, {13, u"groove", 7}, {13, u"ridge", 8}, {13, u"inset", 9}, {13, u"outset", 10},
    // 15: display
    {15, u"inline", 1}, {15, u"none", 2}, {15, u"block", 3}, {15, u"inline-block", 4}, {15, u"list-item", 5},
    {15, u"run-in", 6}, {15, u"compact", 7}, {15, u"marker", 8}, {15, u"table", 9}, {15, u"inline-table", 10},
    {15, u"table-row-group", 11}, {15, u"table-header-group", 12}, {15, u"table-footer-group", 13},
    {15, u"table-row", 14}, {15, u"table-column-group", 15}, {15, u"table-column", 16}, {15, u"table-cell", 17},
    {15, u"table-caption", 18}, {15, u"inherit", 19},
    // 16: white-space
    {16, u"normal", 1}, {16, u"pre", 2}, {16, u"nowrap", 3}, {16, u"pre-wrap", 4}, {16, u"pre-line", 5},
    // 17: direction
    {17, u"ltr", 1}, {17, u"rtl", 2},
    // 18: float and positioning words
    {18, u"static", 1}, {18, u"relative", 2}, {18, u"absolute", 3}, {18, u"fixed", 4}, {18, u"top", 5},
    {18, u"bottom", 6}, {18, u"left", 7}, {18, u"right", 8},
    // 19: border width keywords
    {19, u"thin", 2}, {19, u"medium", 3}, {19, u"thick", 4},
    // 20: unicode-bidi
    {20, u"normal", 1}, {20, u"embed", 2}, {20, u"bidi-override", 3},
    // 21: length units (the unit codes of EKLength)
    {21, u"em", 3}, {21, u"px", 4}, {21, u"ex", 5}, {21, u"%", 6}, {21, u"pt", 7}, {21, u"in", 8},
    {21, u"cm", 9}, {21, u"mm", 10}, {21, u"pc", 11},
    // 22: generic font families
    {22, u"serif", 1}, {22, u"sans-serif", 2}, {22, u"cursive", 3}, {22, u"fantasy", 4}, {22, u"monospace", 5},
    // 23: vertical-align
    {23, u"baseline", 1}, {23, u"top", 2}, {23, u"middle", 3}, {23, u"bottom", 4}, {23, u"sub", 5},
    {23, u"super", 6}, {23, u"text-top", 7}, {23, u"text-bottom", 8},
    // 24: list-style-type
    {24, u"none", 1}, {24, u"disc", 2}, {24, u"circle", 3}, {24, u"square", 4}, {24, u"decimal", 5},
    {24, u"decimal-leading-zero", 6}, {24, u"lower-roman", 7}, {24, u"upper-roman", 8}, {24, u"lower-greek", 9},
    {24, u"lower-latin", 10}, {24, u"upper-latin", 11}, {24, u"lower-alpha", 10}, {24, u"upper-alpha", 11},
    {24, u"armenian", 12}, {24, u"georgian", 13},
    // 25: list-style-position
    {25, u"inside", 1}, {25, u"outside", 2},
    // 26-31: tables and ruby
    {26, u"separate", 1}, {26, u"collapse", 2},
    {27, u"top", 1}, {27, u"bottom", 2},
    {28, u"hide", 1}, {28, u"show", 2},
    {29, u"auto", 1}, {29, u"fixed", 2},
    {30, u"above", 1}, {30, u"inline", 2},
    {31, u"auto", 1}, {31, u"left", 2}, {31, u"center", 3}, {31, u"right", 4}, {31, u"distribute-letter", 5},
    {31, u"distribute-space", 6}, {31, u"line-edge", 7},
};

// One named colour, without alpha: FillColourNames adds the same full alpha for each row. Two
// names may share their values, as Cyan and Aqua do; each still needs a row, since the table is
// searched by name.
struct ColourName {
    // Spelled in mixed case in places. The spelling serves as the key only and never reaches a
    // style record, which gets the numbers.
    const char16_t* name;
    // On the scale of 0 to 255 that SetColourComponent also produces, so a named colour and a
    // numeric one compare alike. Nothing checks the range of these rows. LightPink comes out of
    // ParseColour as kind 2, alpha 255, red 255, green 182, blue 193, just as "#ffb6c1" does.
    int32_t red, green, blue;
};

// The extended colour keywords, in the list's order.
const ColourName kColours[] = {
    {u"LightPink", 255, 182, 193},
    {u"Pink", 255, 192, 203},
    {u"Crimson", 220, 20, 60},
    {u"LavenderBlush", 255, 240, 245},
    {u"PaleVioletRed", 219, 112, 147},
    {u"HotPink", 255, 105, 180},
    {u"DeepPink", 255, 20, 147},
    {u"MediumVioletRed", 199, 21, 133},
    {u"Orchid", 218, 112, 214},
    {u"Thistle", 216, 191, 216},
    {u"plum", 221, 160, 221},
    {u"Violet", 238, 130, 238},
    {u"Magenta", 255, 0, 255},
    {u"Fuchsia", 255, 0, 255},
    {u"DarkMagenta", 139, 0, 139},
    {u"Purple", 128, 0, 128},
    {u"MediumOrchid", 186, 85, 211},
    {u"darkviolet", 148, 0, 211},
    {u"DarkOrchid", 153, 50, 204},
    {u"Indigo", 75, 0, 130},
    {u"BlueViolet", 138, 43, 226},
    {u"MediumPurple", 147, 112, 219},
    {u"MediumSlateBlue", 123, 104, 238},
    {u"SlateBlue", 106, 90, 205},
    {u"DarkSlateBlue", 72, 61, 139},
    {u"Lavender", 230, 230, 250},
    {u"GhostWhite", 248, 248, 255},
    {u"Blue", 0, 0, 255},
    {u"MediumBlue", 0, 0, 205},
    {u"MidnightBlue", 25, 25, 112},
    {u"DarkBlue", 0, 0, 139},
    {u"Navy", 0, 0, 128},
    {u"RoyalBlue", 65, 105, 225},
    {u"CornflowerBlue", 100, 149, 237},
    {u"LightSteelBlue", 176, 196, 222},
    {u"LightSlateGray", 119, 136, 153},
    {u"SlateGray", 112, 128, 144},
    {u"dodgerblue", 30, 144, 255},
    {u"AliceBlue", 240, 248, 255},
    {u"SteelBlue", 70, 130, 180},
    {u"LightSkyBlue", 135, 206, 250},
    {u"SkyBlue", 135, 206, 235},
    {u"DeepSkyBlue", 0, 191, 255},
    {u"LightBLue", 173, 216, 230},
    {u"PowDerBlue", 176, 224, 230},
    {u"CadetBlue", 95, 158, 160},
    {u"Azure", 240, 255, 255},
    {u"LightCyan", 224, 255, 255},
    {u"PaleTurquoise", 175, 238, 238},
    {u"Cyan", 0, 255, 255},
    {u"Aqua", 0, 255, 255},
    {u"DarkTurquoise", 0, 206, 209},
    {u"DarkSlateGray", 47, 79, 79},
    {u"DarkCyan", 0, 139, 139},
    {u"Teal", 0, 128, 128},
    {u"MediumTurquoise", 72, 209, 204},
    {u"LightSeaGreen", 32, 178, 170},
    {u"Turquoise", 64, 224, 208},
    {u"aquamarine", 127, 255, 212},
    {u"MediumAquamarine", 102, 205, 170},
    {u"MediumSpringGreen", 0, 250, 154},
    {u"MintCream", 245, 255, 250},
    {u"SpringGreen", 0, 255, 127},
    {u"SeaGreen", 46, 139, 87},
    {u"Honeydew", 240, 255, 240},
    {u"LightGreen", 144, 238, 144},
    {u"PaleGreen", 152, 251, 152},
    {u"DarkSeaGreen", 143, 188, 143},
    {u"LimeGreen", 50, 205, 50},
    {u"Lime", 0, 255, 0},
    {u"ForestGreen", 34, 139, 34},
    {u"Green", 0, 128, 0},
    {u"DarkGreen", 0, 100, 0},
    {u"Chartreuse", 127, 255, 0},
    {u"LawnGreen", 124, 252, 0},
    {u"GreenYellow", 173, 255, 47},
    {u"OliveDrab", 107, 142, 35},
    {u"Beige", 245, 245, 220},
    {u"LightGoldenrodYellow", 250, 250, 210},
    {u"Ivory", 255, 255, 240},
    {u"LightYellow", 255, 255, 224},
    {u"Yellow", 255, 255, 0},
    {u"Olive", 128, 128, 0},
    {u"DarkKhaki", 189, 183, 107},
    {u"LemonChiffon", 255, 250, 205},
    {u"palegoldenrod", 238, 232, 170},
    {u"Khaki", 240, 230, 140},
    {u"Gold", 255, 215, 0},
    {u"cornsilk", 255, 248, 220},
    {u"GoldEnrod", 218, 165, 32},
    {u"FloralWhite", 255, 250, 240},
    {u"OldLace", 253, 245, 230},
    {u"Wheat", 245, 222, 179},
    {u"Moccasin", 255, 228, 181},
    {u"Orange", 255, 165, 0},
    {u"PapayaWhip", 255, 239, 213},
    {u"BlanchedAlmond", 255, 235, 205},
    {u"NavajoWhite", 255, 222, 173},
    {u"AntiqueWhite", 250, 235, 215},
    {u"Tan", 210, 180, 140},
    {u"burlywood", 222, 184, 135},
    {u"Bisque", 255, 228, 196},
    {u"DarkOrange", 255, 140, 0},
    {u"Linen", 250, 240, 230},
    {u"Peru", 205, 133, 63},
    {u"PeachPuff", 255, 218, 185},
    {u"SandyBrown", 244, 164, 96},
    {u"Chocolate", 210, 105, 30},
    {u"SaddleBrown", 139, 69, 19},
    {u"SeaShell", 255, 245, 238},
    {u"Sienna", 160, 82, 45},
    {u"LightSalmon", 255, 160, 122},
    {u"Coral", 255, 127, 80},
    {u"OrangeRed", 255, 69, 0},
    {u"DarkSalmon", 233, 150, 122},
    {u"Tomato", 255, 99, 71},
    {u"MistyRose", 255, 228, 225},
    {u"Salmon", 250, 128, 114},
    {u"Snow", 255, 250, 250},
    {u"LightCoral", 240, 128, 128},
    {u"RosyBrown", 188, 143, 143},
    {u"IndianRed", 205, 92, 92},
    {u"Red", 255, 0, 0},
    {u"Brown", 165, 42, 42},
    {u"FireBrick", 178, 34, 34},
    {u"DarkRed", 139, 0, 0},
    {u"Maroon", 128, 0, 0},
    {u"White", 255, 255, 255},
    {u"WhiteSmoke", 245, 245, 245},
    {u"Gainsboro", 220, 220, 220},
    {u"LightGrey", 211, 211, 211},
    {u"Silver", 192, 192, 192},
    {u"DarkGray", 169, 169, 169},
    {u"Gray", 128, 128, 128},
    {u"DimGray", 105, 105, 105},
    {u"Black", 0, 0, 0},
};
// Stops the build when a row is lost or added by accident; whoever changes the table on purpose
// must change this count with it. It counts rows, not distinct names, so a name entered twice
// passes.
static_assert(sizeof(kColours) / sizeof(kColours[0]) == 136);

}  // namespace

// Hands the rows to the registry one by one; registry must not be null. This has to run before
// values are read: a property name that is not found makes ReadDeclarations drop the whole
// declaration, and an unknown unit makes ReadLength take the value as a plain number.
void FillCssWordLists(CEKVocabulary* registry)
{
    // The number of rows comes from the array itself, so a new word needs only its row, plus a
    // reader that knows its code.
    for (const CssWord& word : kCssWords)
        registry->SetCssWord(word.list, word.word, word.code);
}

// Fills the table that ParseColour searches before it looks at the "#" and rgb() forms. Until this
// has run, a named colour is rejected there while numeric ones still work. registry must not be
// null.
void FillColourNames(CEKVocabulary* registry)
{
    // The name handed over is a string literal, which lasts as long as the program, so nothing has
    // to be kept alive for the key. Assigning through the index means that a repeated name would
    // keep its last row, and that a second call would write the same entries again. 255 is full
    // alpha, the value "#" colours get as well.
    for (const ColourName& colour : kColours)
        registry->colours[TextRange(colour.name)] = EKColourEntry{255, colour.red, colour.green, colour.blue};
}

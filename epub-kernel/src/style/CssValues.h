#pragma once
// Readers of CSS values over ranges of the style text: splitting, trimming,
// lengths, border widths and styles, font sizes, and the value parsers of the
// box and border shorthands, border sides, font-family lists and colours.
#include "base/WideString.h"
#include "style/StyleRecord.h"
#include "text/TextCompare.h"

#include <cstdint>
#include <vector>

class CEKVocabulary;

// The C locale's white space (blank, tab, line feed, vertical tab, form feed, carriage return).
bool IsCssSpace(char16_t c);
// Pieces split at `separator` (a blank splits at any white space); with
// grouping, separators between "(" and the next ")" do not split. Pieces are
// trimmed; empty ones are dropped. A separator at the start or right after
// another separator starts the next piece instead of splitting.
std::vector<EKCharRange> SplitValue(const EKCharRange& range, char16_t separator, bool grouping);
// White space off both ends; true when something is left.
bool TrimRange(EKCharRange& range);
// Any number of `c` off both ends; true when something is left.
bool TrimChar(EKCharRange& range, char16_t c);
bool CopyRange(const EKCharRange& range, CWideString& out);
bool RangeIs(const EKCharRange& range, const char16_t* word);  // ignoring the case of A-Z
bool IsNormal(const EKCharRange& range);

// [-][.]digit..., an optional unit of the units list (another unit reads as a number).
bool ReadLength(const EKCharRange& range, EKLength& length);
bool ReadBorderStyle(const EKCharRange& range, int32_t& style);
// thin, medium, thick give 2, 3, 4; a length gives 1 and the length.
bool ReadBorderWidth(const EKCharRange& range, int32_t& widthWord, EKLength& width);
// Font-size keywords (absolute ones as multiples of the base size), or a length.
bool ReadFontSize(EKLength& length, double factor, const EKCharRange& range);

// margin and padding.
bool ParseBoxShorthand(EKBoxEdges& group, const EKCharRange& value);
// border-color (46), border-width (47), border-style (48).
bool ParseBorderShorthand(const EKCharRange& value, EKBorderGroup* group, int32_t propertyId);
// Width, style and colour in any order.
bool ParseBorderSide(EKBorderSide& side, const EKCharRange& value);
bool ParseFontFamilyList(std::vector<CWideString>& list, const EKCharRange& value);
// Names, #rgb, #rrggbb and rgb() with three components (digits, or digits and "%").
bool ParseColour(const EKCharRange& token, const CEKVocabulary* registry, EKColor& colour);
bool ParseHexPair(char16_t high, char16_t low, int32_t* value);
bool SetColourComponent(int32_t value, EKColor& colour, int index, bool isPercent);

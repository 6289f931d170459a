#pragma once
// EKStyleRecord: a declaration block, a matched style or a computed style.
// Thirteen property groups, each allocated only when something set it; every
// field has its own encoding of unset so that merges can tell set values from
// defaults.
#include "base/WideString.h"
#include "style/StyleValues.h"

#include <cstdint>
#include <vector>

struct EKFontFace;
struct ManifestItem;

struct EKFontGroup {
    std::vector<CWideString> families;
    int32_t style = 0;    // normal 1, italic 2, oblique 3
    int32_t weight = 0;   // 100-900
    EKLength size;
    int32_t variant = 0;  // normal 1, small-caps 2
    EKColor color;
    EKLength lineHeight;
    std::vector<EKFontFace*> faces;  // entries belong to the book's face registry
};

struct EKTextGroup {
    int32_t align = -1;       // left 1, right 2, center 3, justify 4; -1 unset
    int32_t decoration = 0;   // bits: underline 1, blink 2, overline 4, line-through 8, none 16
    int32_t transform = 0;
    EKLength indent;
    EKLength wordSpacing;
    EKLength letterSpacing;
    int32_t whiteSpace = 0;
    int32_t direction = 0;
    int32_t bidi = 0;
};

struct EKListGroup {
    int32_t type = 0;
    int32_t position = 0;
    CWideString image;
    ManifestItem* imageEntry = nullptr;  // not owned
};

struct EKTableGroup {
    int32_t collapse = 0;
    EKLength spacingX;
    EKLength spacingY;
    int32_t captionSide = 0;
    int32_t emptyCells = 0;
    int32_t layout = 0;
};

// Four lengths in the order left, top, right, bottom (padding, margin, reserved).
struct EKBoxEdges {
    EKLength left, top, right, bottom;
};
using EKReservedGroup = EKBoxEdges;

struct EKBoxGroup {
    int32_t display = 0;
    int32_t floating = 0;
    int32_t verticalAlign = -1;  // a word of the vertical-align list; 0 for a length; -1 unset
    EKLength verticalOffset;
    EKLength width, minWidth, maxWidth;
    EKLength height, minHeight, maxHeight;
};

struct EKBackgroundGroup {
    EKColor color;
    CWideString image;
    ManifestItem* imageEntry = nullptr;  // not owned
    int32_t repeat = 0;
    int32_t attachment = 0;
    EKLength positionX;
    EKLength positionY;
};

struct EKBorderGroup {
    EKBorderSide left, top, right, bottom;
};

struct EKOutlineGroup {
    EKBorderSide side;
    EKLength offset;
};

struct EKPageBreakGroup {
    int32_t before = 0, inside = 0, after = 0;
};

struct EKRubyGroup {
    int32_t position = 0, align = 0;
};

struct EKStyleRecord {
    int32_t id = 0;
    std::vector<int32_t> key;
    uint16_t flags = 0;
    EKFontGroup* font = nullptr;
    EKTextGroup* text = nullptr;
    EKListGroup* list = nullptr;
    EKTableGroup* table = nullptr;
    EKReservedGroup* reserved = nullptr;
    EKBoxGroup* box = nullptr;
    EKBoxEdges* padding = nullptr;
    EKBoxEdges* margin = nullptr;
    EKBackgroundGroup* background = nullptr;
    EKBorderGroup* border = nullptr;
    EKOutlineGroup* outline = nullptr;
    EKPageBreakGroup* pageBreak = nullptr;
    EKRubyGroup* ruby = nullptr;
    // The record whose groups this one may point to without owning them.
    EKStyleRecord* shared = nullptr;
};

enum class EKMergeMode { Override, Fill };

// A new record with `id`, an empty key and deep copies of the source's groups;
// null when the record cannot be allocated. Delete it with DeleteStyle.
EKStyleRecord* CloneStyle(const EKStyleRecord* source, int32_t id);
// All thirteen groups; false only when source is null.
bool MergeStyle(EKStyleRecord* target, const EKStyleRecord* source, EKMergeMode mode);
// Font, text, list and table only; with resolveFontSize the font size combines
// relative sizes with the ancestor's instead of being copied.
bool MergeInheritedGroups(EKStyleRecord* target, const EKStyleRecord* source, EKMergeMode mode,
                          bool resolveFontSize);
// Releases the groups the record owns (not those of its shared record) and the key.
void DestroyStyle(EKStyleRecord* record);
// DestroyStyle, then frees the record.
void DeleteStyle(EKStyleRecord* record);

// The record of the CSS initial values; null when memory runs out.
EKStyleRecord* BuildInitialStyle();

// The kernel's two shared records (null before the kernel is initialised).
EKStyleRecord* EmptyStyle();
EKStyleRecord* InitialStyle();

#pragma once
// The annotation entries of a page, read once from its Annots array: kind
// (by Subtype), rectangle, flags, the normal appearance stream (N, or N's
// entry for AS) and, for links, the parsed target. Hidden annotations (flag
// bit 2) are not entries. Rectangles are the page's default user space
// (y up), normalised: left <= right, bottom <= top; CDLPage::GetBaseMatrix
// maps them to the device space of the page data.
#include <cstdint>
#include <string>

#include "hul/PdfAction.h"
#include "hul/PdfValue.h"

// Kinds by Subtype; 0 for a Subtype not listed.
enum PdfAnnotKind : int32_t {
    PDFANNOT_UNKNOWN = 0,
    PDFANNOT_TEXT = 1,
    PDFANNOT_POPUP = 2,
    PDFANNOT_LINK = 3,
    PDFANNOT_FREETEXT = 4,
    PDFANNOT_HIGHLIGHT = 5,
    PDFANNOT_UNDERLINE = 6,
    PDFANNOT_SQUIGGLY = 7,
    PDFANNOT_STRIKEOUT = 8,
    PDFANNOT_CARET = 9,
    PDFANNOT_STAMP = 10,
    PDFANNOT_INK = 11,
    PDFANNOT_LINE = 12,
    PDFANNOT_FILEATTACHMENT = 13,
    PDFANNOT_SOUND = 14,
    PDFANNOT_MOVIE = 15,
    PDFANNOT_SCREEN = 16,
    PDFANNOT_WATERMARK = 17,
    PDFANNOT_POLYGON = 18,
    PDFANNOT_POLYLINE = 19,
    PDFANNOT_SQUARE = 20,
    PDFANNOT_CIRCLE = 21,
};

// The kind of a Subtype name; 0 when it is not one of the table.
int32_t PdfAnnotKindOf(const char* subtype);

// Annotation flags (F) the page reads.
constexpr int32_t kPdfAnnotHidden = 2;

class CPdfAnnotEntry {
public:
    CPdfAnnotEntry() = default;
    ~CPdfAnnotEntry() { delete target; }
    CPdfAnnotEntry(const CPdfAnnotEntry&) = delete;
    CPdfAnnotEntry& operator=(const CPdfAnnotEntry&) = delete;

    // Fills the entry from an annotation dictionary; false when it is not a
    // dictionary with a Subtype name. Links parse Dest (or, without one, A)
    // into target.
    bool Read(const CHULObjectHandle& annotation, CDLDoc* doc);

    CHULObjectHandle dict;              // the annotation dictionary (empty when made)
    CPdfLinkTarget* target = nullptr;   // a link's destination or action, owned (null when made)
    int32_t flags = 0;                  // F (0 when made)
    int32_t kind = PDFANNOT_UNKNOWN;
    std::string subtype;
    double rect[4] = {0, 0, 0, 0};      // left, top, right, bottom
    CHULObjectHandle appearance;        // the normal appearance stream, or none
    std::string appearanceState;        // AS, when given
    // As a record of the document's change list (CDLDoc::AddChange): 1
    // changed, 2 new, 3 removed, with dict the changed value (0 otherwise).
    int32_t change = 0;
};

// The one rectangle test of hit tests: left <= x <= right and bottom <= y <=
// top (rect: left, top, right, bottom).
inline bool PdfAnnotRectContains(const double rect[4], const double point[2])
{
    return rect[0] <= point[0] && point[0] <= rect[2] && rect[3] <= point[1] && point[1] <= rect[1];
}

// True when the entry is of the kind asked (3 for links) and the point (user
// space) lies in its rectangle, edges included; the rectangle is then
// copied to outRect (left, top, right, bottom; may be null).
bool PdfAnnotHitTest(const CPdfAnnotEntry* annotation, const double point[2], double outRect[4], int32_t kind);

// The matrix that places an appearance stream on its annotation: BBox
// through Matrix, the box this gives mapped onto the rectangle, so
// Matrix x that mapping. False when the stream has no BBox, or BBox or
// rectangle give no finite, invertible placement.
bool PdfAppearanceMatrix(const CHULObjectHandle& stream, const double rect[4], double out[6]);

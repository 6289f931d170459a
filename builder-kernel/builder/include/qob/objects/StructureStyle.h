#pragma once
// Piece styles give reflowable pieces and paragraphs their text appearance:
// colour, alignment, indent, line gap, paragraph spacing, fonts, background
// and margins. IQOBStyleTable: the styles of a document, owned by its
// structure root (IQOBStructureRoot::GetStyleTable) and written as the part
// "StyleTable.xml"; it owns its styles, and a table that is written holds at
// least one. Pieces and paragraphs refer to a style by its object ID.
//
// Setters store (records are copied); a save checks. One thread at a time
// per document.
#include <cstdint>

#include "qob/QOBTypes.h"

// Font encodings of PieceStyleFont.
enum QOBPieceFontEncoding : int32_t {
    QOB_PIECE_FONT_SYMBOL = 0,
    QOB_PIECE_FONT_UCS2 = 1,
    QOB_PIECE_FONT_SHIFT_JIS = 2,
    QOB_PIECE_FONT_PRC = 3,
    QOB_PIECE_FONT_BIG5 = 4,
    QOB_PIECE_FONT_NONE = 5,  // version 1.2
};

// A font of a piece style; the style copies it (and the name).
struct PieceStyleFont {
    const char16_t* name;  // required
    double size;           // above 0
    int32_t encoding;      // QOBPieceFontEncoding
    int32_t style;         // 0 normal, 1 italic
    int32_t weight;        // 0 normal, 1 bold
};

class IQOBPieceStyle
{
public:
    virtual void SetName(const char16_t* name) = 0;
    // 1 (the default) in every version; in 1.0 and 1.1 also the piece types
    // 2-4, 7-14, 17 and 18.
    virtual void SetType(int32_t type) = 0;
    // The style this one is based on: its ID, 0 for null.
    virtual void SetBaseStyle(IQOBPieceStyle* base) = 0;
    // Three integers: red, green, blue (black by default).
    virtual void SetTextColor(const int32_t* rgb) = 0;
    // 0 none, 1 right, 2 center, 3 justify.
    virtual void SetAlign(int32_t align) = 0;
    // 2 by default; not negative.
    virtual void SetIndent(double indent) = 0;
    // 1 by default; not negative.
    virtual void SetLineGap(double gap) = 0;
    // 0 by default; not negative.
    virtual void SetParaSpacing(double spacing) = 0;
    // Appends a copy; null is ignored.
    virtual void AddFont(const PieceStyleFont* font) = 0;
    // Background colour (white by default): five doubles alpha, C, M, Y, K;
    // four doubles C, M, Y, K; four integers A, R, G, B; three integers R, G, B.
    virtual void SetBgColorACMYK(const double* acmyk) = 0;
    virtual void SetBgColorCMYK(const double* cmyk) = 0;
    virtual void SetBgColorARGB(const int32_t* argb) = 0;
    virtual void SetBgColorRGB(const int32_t* rgb) = 0;
    // Replaces the background image (name = the file extension) with a
    // copy and returns it; null (and no image) for null or when memory runs out.
    virtual const QOBNamedBuffer* SetBgImage(const QOBNamedBuffer* image) = 0;
    // Not negative; 0 by default.
    virtual void SetMargin(double left, double right, double top, double bottom) = 0;
    virtual ~IQOBPieceStyle() = default;
};

class IQOBStyleTable
{
public:
    // A new style with the document's next object ID, appended; null when
    // the document is gone or memory runs out.
    virtual IQOBPieceStyle* AddPieceStyle() = 0;
    virtual ~IQOBStyleTable() = default;
};

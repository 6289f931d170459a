// Piece styles and the style table.
#include <new>

#include "kernel/Registry.h"
#include "objects/StructureStyleObjects.h"

// Starts with a white background, the value the writer compares against, so a style whose
// background is never set gets no "Background" element.
CQOBPieceStyle::CQOBPieceStyle(QOBDocumentKey key, int32_t id) : m_documentKey(key), m_id(id)
{
    m_bgColor.SetRGB(255, 255, 255);
}

void CQOBPieceStyle::SetName(const char16_t* name)
{
    if (name == nullptr)
        m_name.Empty();
    else
        m_name = name;
}

void CQOBPieceStyle::SetBaseStyle(IQOBPieceStyle* base)
{
    m_baseId = PieceStyleIdOf(base);
}

// Reads three values. Null keeps the current color, unlike SetName, where null clears the name.
void CQOBPieceStyle::SetTextColor(const int32_t* rgb)
{
    if (rgb == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        m_textColor[i] = rgb[i];
}

// Appends a copy, so fonts are written in the order they were added. A null name is accepted here
// and recorded in hasName; WriteFont later refuses such a font, which fails the save.
void CQOBPieceStyle::AddFont(const PieceStyleFont* font)
{
    if (font == nullptr)
        return;
    try {
        PieceStyleFontCopy copy;
        copy.hasName = font->name != nullptr;
        if (copy.hasName)
            copy.name = font->name;
        copy.size = font->size;
        copy.encoding = font->encoding;
        copy.style = font->style;
        copy.weight = font->weight;
        m_fonts.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
    }
}

// Reads five values; the CMYK and ARGB setters read four and the RGB setter three. They all set
// the same m_bgColor, so the last call wins, and null changes nothing.
void CQOBPieceStyle::SetBgColorACMYK(const double* acmyk)
{
    if (acmyk != nullptr)
        m_bgColor.SetACMYK(acmyk[0], acmyk[1], acmyk[2], acmyk[3], acmyk[4]);
}

void CQOBPieceStyle::SetBgColorCMYK(const double* cmyk)
{
    if (cmyk != nullptr)
        m_bgColor.SetCMYK(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

void CQOBPieceStyle::SetBgColorARGB(const int32_t* argb)
{
    if (argb != nullptr)
        m_bgColor.SetARGB(argb[0], argb[1], argb[2], argb[3]);
}

void CQOBPieceStyle::SetBgColorRGB(const int32_t* rgb)
{
    if (rgb != nullptr)
        m_bgColor.SetRGB(rgb[0], rgb[1], rgb[2]);
}

// Replaces the image with a copy and returns that copy. Null removes the current image and returns
// null, the same result as a failed copy.
const QOBNamedBuffer* CQOBPieceStyle::SetBgImage(const QOBNamedBuffer* image)
{
    m_bgImage.Reset();
    if (image == nullptr || !m_bgImage.Assign(image))
        return nullptr;
    return m_bgImage.get();
}

// The order left, right, top, bottom must match kSides in WritePieceStyle, which pairs names and
// values by index.
void CQOBPieceStyle::SetMargin(double left, double right, double top, double bottom)
{
    m_margins[0] = left;
    m_margins[1] = right;
    m_margins[2] = top;
    m_margins[3] = bottom;
}

IQOBPieceStyle* CQOBStyleTable::AddPieceStyle()
{
    if (LookupDocument(m_documentKey) == nullptr)
        return nullptr;
    // Room is reserved before an ID is taken, so the push_back below can't run out of memory and
    // lose a style whose ID is already used up.
    try {
        m_styles.reserve(m_styles.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::unique_ptr<CQOBPieceStyle> style(new (std::nothrow) CQOBPieceStyle(m_documentKey, 0));
    if (!style)
        return nullptr;
    // The counter advances only for a style that is made.
    style->AssignId(TakeNextObjectId(m_documentKey));
    m_styles.push_back(std::move(style));
    return m_styles.back().get();
}

// The cast relies on every IQOBPieceStyle being a CQOBPieceStyle. The writers leave out a
// reference whose ID is 0.
int32_t PieceStyleIdOf(IQOBPieceStyle* style)
{
    return style != nullptr ? static_cast<CQOBPieceStyle*>(style)->GetID() : 0;
}

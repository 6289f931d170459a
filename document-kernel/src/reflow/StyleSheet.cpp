// The style table as one CSS style sheet: a rule per style, named after its ID.
#include "model/QuirStructure.h"
#include "reflow/StyleSheet.h"
#include "zem/ZemResult.h"

#include <algorithm>
#include <new>

namespace {

// Appends `piece`, with one blank before it unless it is the first.
void AppendCssPiece(CWideString& part, bool& first, const CWideString& piece)
{
    // An empty piece still gets its blank, so a declaration that is left out shows up as an extra
    // blank, which CSS ignores.
    if (!first)
        part.AppendChar(u' ');
    part.AppendString(piece);
    first = false;
}

CWideString CssParagraphPart(const CQuirStyleText& text)
{
    static const char16_t* const alignments[] = {u"left", u"right", u"center", u"justify"};
    CWideString part;
    bool first = true;
    CWideString piece;
    uint32_t rgb = text.Color.GetPacked();
    // Takes red, green and blue from bits 16, 8 and 0 and drops the bits above them: 0xFF112233
    // becomes #112233.
    piece.Format(u"color: #%02X%02X%02X;", (rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
    AppendCssPiece(part, first, piece);
    // An alignment outside 0 to 3 leaves the piece empty, so the rule has no text-align and the
    // table of names is not read out of range.
    piece.Empty();
    if (text.Align >= 0 && text.Align < 4) {
        piece = u"text-align: ";
        piece.Append(alignments[text.Align]);
        piece.AppendChar(u';');
    }
    AppendCssPiece(part, first, piece);
    piece.Format(u"text-indent: %.1fem;", text.Indent);
    AppendCssPiece(part, first, piece);
    piece.Format(u"line-height: %.1fem;", text.LineGap);
    AppendCssPiece(part, first, piece);
    return part;
}

// The family as a CSS string body: quotes and backslashes escaped, control
// characters dropped.
CWideString CssFamilyString(const CWideString& family)
{
    CWideString escaped;
    for (int32_t i = 0; i < family.GetLength(); ++i) {
        char16_t unit = family.GetAt(i);
        // Drops 0x00-0x1F and 0x7F-0x9F. Surrogate halves lie far above these ranges, so
        // characters outside the basic plane pass through unit by unit.
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0))
            continue;
        if (unit == u'"' || unit == u'\\')
            escaped.AppendChar(u'\\');
        escaped.AppendChar(unit);
    }
    return escaped;
}

CWideString CssFontPart(const CQuirStyleFont& font)
{
    CWideString part;
    bool first = true;
    CWideString piece;
    if (!font.Name.IsEmpty()) {
        piece = u"font-family: \"";
        piece.AppendString(CssFamilyString(font.Name));
        piece.Append(u"\";");
    }
    AppendCssPiece(part, first, piece);
    piece.Format(u"font-size: %.1fpt;", font.Size);
    AppendCssPiece(part, first, piece);
    // The piece still holds the font size here; without emptying it, a style other than 1 would
    // write the size a second time. The same goes for the weight below.
    piece.Empty();
    if (font.Style == 1)
        piece = u"font-style: italic;";
    AppendCssPiece(part, first, piece);
    piece.Empty();
    if (font.Weight == 1)
        piece = u"font-weight: bold;";
    AppendCssPiece(part, first, piece);
    return part;
}

CWideString CssMarginPart(const CQuirMargin& margin, double unit)
{
    CWideString part;
    CWideString piece;
    // `unit` is millimetres per document unit: a margin of 200 with unit 0.1 gives 20.0mm. Each
    // piece carries its own trailing blank, so AppendCssPiece is not needed.
    piece.Format(u"margin-left: %.1fmm; ", margin.Left * unit);
    part.AppendString(piece);
    piece.Format(u"margin-right: %.1fmm; ", margin.Right * unit);
    part.AppendString(piece);
    piece.Format(u"margin-top: %.1fmm; ", margin.Top * unit);
    part.AppendString(piece);
    piece.Format(u"margin-bottom: %.1fmm; ", margin.Bottom * unit);
    part.AppendString(piece);
    return part;
}

void AppendStyleRules(const CQuirPieceStyle& style, double unit, CWideString& out)
{
    CWideString head;
    head.Format(u".style%d { ", style.ID);
    out.AppendString(head);
    // The parts are joined without a blank between them; the semicolon that ends each declaration
    // keeps them apart. Of the fonts, just the first one is used.
    if (style.Text)
        out.AppendString(CssParagraphPart(*style.Text));
    if (!style.Font.empty() && style.Font[0])
        out.AppendString(CssFontPart(*style.Font[0]));
    if (style.Margin)
        out.AppendString(CssMarginPart(*style.Margin, unit));
    out.Append(u"}\n");
    if (!style.Text)
        return;
    // Paragraph spacing goes into a rule for a paragraph that directly follows another. Its
    // selector is more specific than the plain class, so it overrides the margin-top written
    // above.
    double spacing = style.Text->ParaSpacing;
    double lineGap = style.Text->LineGap;
    // Raises the spacing to the line gap less one line. Spacing 0.2 with line gap 1.5 becomes 0.5,
    // while spacing 0.8 stays, as 1.8 is not below 1.5.
    if (spacing + 1 < lineGap)
        spacing = lineGap - 1;
    if (spacing >= 0.1) {
        CWideString sibling;
        sibling.Format(u"p + p.style%d { margin-top: %.1fem; }\n", style.ID, spacing);
        out.AppendString(sibling);
    }
}

}  // namespace

int32_t CQuirStyleTable::BuildCSS(CWideString& out, double unit) const
{
    if (PieceStyle.empty())
        return ZEM_E_FAIL;
    // A unit of zero, below zero or close to it would wipe out or reverse the margins, so 0.1 mm
    // takes its place.
    if (unit < 0.0001)
        unit = 0.1;
    out.Empty();
    for (const auto& style : PieceStyle)
        if (style)
            AppendStyleRules(*style, unit, out);
    return ZEM_OK;
}

int32_t CQuirStyleTable::GetCSS(char16_t** out, double unit) const
{
    if (!out)
        return ZEM_E_INVALID_ARG;
    CWideString sheet;
    // The result is not checked: an empty table leaves the sheet empty, and the caller then
    // receives an empty string with ZEM_OK. The caller owns the array, which comes from new[].
    BuildCSS(sheet, unit);
    char16_t* copy = new (std::nothrow) char16_t[static_cast<size_t>(sheet.GetLength()) + 1];
    if (!copy)
        return ZEM_E_NO_MEMORY;
    std::copy(sheet.GetText(), sheet.GetText() + sheet.GetLength(), copy);
    copy[sheet.GetLength()] = 0;
    *out = copy;
    return ZEM_OK;
}

// Writing the style table: one "PieceStyle" element per style, checked for
// the version of the save.
#include <cmath>

#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/ObjectXml.h"
#include "objects/StructureStyleObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadType = 4270;
// Covers the whole "Text" element: an alignment out of range as well as a negative indent, line
// gap or paragraph spacing.
constexpr int32_t kBadText = 4271;
constexpr int32_t kBadMargin = 4272;
constexpr int32_t kBadFont = 4273;
constexpr int32_t kNoStyle = 4274;

bool Near(double value, double initial)
{
    return std::fabs(value - initial) <= kTolerance;
}

// The zero test of spacing and margins: strictly inside the tolerance.
bool StyleNearZero(double value)
{
    return value > -kTolerance && value < kTolerance;
}

// Takes over exactly where StyleNearZero ends: a value of -kTolerance is not near zero and counts
// as negative.
bool IsNegative(double value)
{
    return value <= -kTolerance;
}

// Gives the name for a style type, or null when it can't be written. For QOB_VERSION_12 every type
// is refused, so a style saved for it must stay at type 1. For other versions 5, 6, 15 and 16 are
// refused, the same types that PieceTypeName keeps for QOB_VERSION_12.
const char16_t* TypeName(int32_t type, int32_t version)
{
    if (version == QOB_VERSION_12)
        return nullptr;
    switch (type) {
    case 2: return u"Graph";
    case 3: return u"Image";
    case 4: return u"Table";
    case 7: return u"Header";
    case 8: return u"Footer";
    case 9: return u"FootNote";
    case 10: return u"TableNote";
    case 11: return u"FigureNote";
    case 12: return u"Formula";
    case 13: return u"Quote";
    case 14: return u"Link";
    case 17: return u"SubParagraph";
    case 18: return u"Ruby";
    default: return nullptr;
    }
}

// Compares exactly, with no tolerance. The counts are matched first, so one index serves both
// arrays in the loop.
bool SameColor(const CQuirValueArray& a, const CQuirValueArray& b)
{
    if (a.GetType() != b.GetType() || a.GetPacked() != b.GetPacked() || a.GetCount() != b.GetCount())
        return false;
    const int32_t* ai = a.GetIntValues();
    const int32_t* bi = b.GetIntValues();
    const double* ar = a.GetRealValues();
    const double* br = b.GetRealValues();
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        if (ai != nullptr && bi != nullptr && ai[i] != bi[i])
            return false;
        if (ar != nullptr && br != nullptr && ar[i] != br[i])
            return false;
    }
    return true;
}

// The comparison includes type, packed value and count, so a color counts as white only if it is
// stored just as SetRGB(255, 255, 255) stores it.
bool IsWhite(const CQuirValueArray& color)
{
    CQuirValueArray white;
    white.SetRGB(255, 255, 255);
    return SameColor(color, white);
}

// One of Indent, LineGap, ParaSpacing: written when not at its initial value.
int32_t WriteSpacing(IXmlWriter* writer, const char16_t* name, double value, double initial)
{
    // Tested before the initial value, so a negative spacing is an error and is not skipped as a
    // default.
    if (IsNegative(value))
        return kBadText;
    // An Indent of 2.0 matches its initial value and writes nothing, while 3.5 is written. For an
    // initial value of 0 the strict zero test applies, which fits the bound used by IsNegative.
    bool atInitial = initial == 0.0 ? StyleNearZero(value) : Near(value, initial);
    if (atInitial)
        return QOB_OK;
    return WriteDoubleElement(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

// Makes all its checks before opening "Font", so a refused font leaves no partial element behind.
int32_t WriteFont(IXmlWriter* writer, const PieceStyleFontCopy& font, int32_t version)
{
    static const char16_t* const kEncodings[] = {u"Symbol", u"UCS-2", u"ShiftJIS", u"PRC", u"Big5"};
    // The negated comparison also refuses a size that is not a number, which "size <= 0" would let
    // through.
    if (!font.hasName || font.name.IsEmpty() || !(font.size > 0))
        return kBadFont;
    const bool encodingWritten = font.encoding >= 0 && font.encoding <= 4;
    // Encodings 0 to 4 index kEncodings. QOB_PIECE_FONT_NONE is accepted for QOB_VERSION_12 only,
    // and the "Encoding" element is then left out.
    if (!encodingWritten && !(font.encoding == QOB_PIECE_FONT_NONE && version == QOB_VERSION_12))
        return kBadFont;
    if ((font.style != 0 && font.style != 1) || (font.weight != 0 && font.weight != 1))
        return kBadFont;
    if (writer->StartElement(u"Font") != 0 || WriteTextElement(writer, u"Name", font.name) != 0 ||
        WriteDoubleElement(writer, u"Size", font.size) != 0)
        return QOB_E_FAIL;
    if (encodingWritten && WriteTextElement(writer, u"Encoding", kEncodings[font.encoding]) != 0)
        return QOB_E_FAIL;
    if (font.style == 1 && WriteTextElement(writer, u"Style", u"Italic") != 0)
        return QOB_E_FAIL;
    if (font.weight == 1 && WriteTextElement(writer, u"Weight", u"Bold") != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"Font") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

// Writes the attributes, then "Text", "Font", "Background" and "Margin", leaving out what is still
// at its initial value. Checks are spread along the way, so an error can come after part of the
// style has been written; the first code ends the work.
int32_t WritePieceStyle(IXmlWriter* writer, CQOBPieceStyle* style, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (style == nullptr)
        return QOB_E_FAIL;
    // The ID is always written, because pieces, paragraphs and derived styles refer to a style by
    // this number.
    if (WriteAttrLong(writer, u"ID", style->m_id) != 0)
        return QOB_E_FAIL;
    if (!style->m_name.IsEmpty() && WriteAttributeString(writer, u"Name", style->m_name) != 0)
        return QOB_E_FAIL;
    if (style->m_type != 1) {
        const char16_t* type = TypeName(style->m_type, version);
        if (type == nullptr)
            return kBadType;
        if (WriteAttrWord(writer, u"Type", type) != 0)
            return QOB_E_FAIL;
    }
    if (style->m_baseId != 0 && WriteAttrLong(writer, u"Base", style->m_baseId) != 0)
        return QOB_E_FAIL;

    const int32_t* rgb = style->m_textColor;
    const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    // The element is opened only when at least one of its values will be written. These tests must
    // agree with those inside WriteSpacing, or a changed value would be lost or an empty "Text"
    // written.
    if (!black || style->m_align != 0 || !Near(style->m_indent, 2.0) || !Near(style->m_lineGap, 1.0) ||
        !StyleNearZero(style->m_paraSpacing)) {
        static const char16_t* const kAligns[] = {u"Right", u"Center", u"Justify"};
        // Checking inside the block is enough, since any nonzero alignment leads here: 4 enters
        // and gives kBadText, and 3 reads kAligns[2], "Justify".
        if (style->m_align < 0 || style->m_align > 3)
            return kBadText;
        if (writer->StartElement(u"Text") != 0)
            return QOB_E_FAIL;
        if (!black && (writer->StartElement(u"Color") != 0 || writer->WriteColorRGB(rgb[0], rgb[1], rgb[2]) != 0 ||
                       writer->EndElement(u"Color") != 0))
            return QOB_E_FAIL;
        if (style->m_align != 0 && WriteTextElement(writer, u"Align", kAligns[style->m_align - 1]) != 0)
            return QOB_E_FAIL;
        int32_t code = WriteSpacing(writer, u"Indent", style->m_indent, 2.0);
        if (code == QOB_OK)
            code = WriteSpacing(writer, u"LineGap", style->m_lineGap, 1.0);
        if (code == QOB_OK)
            code = WriteSpacing(writer, u"ParaSpacing", style->m_paraSpacing, 0.0);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Text") != 0)
            return QOB_E_FAIL;
    }

    for (const PieceStyleFontCopy& font : style->m_fonts) {
        int32_t code = WriteFont(writer, font, version);
        if (code != QOB_OK)
            return code;
    }

    const bool white = IsWhite(style->m_bgColor);
    const QOBNamedBuffer* image = style->m_bgImage.get();
    // An image alone also opens the element; "BgColor" is then left out if the color is white.
    if (!white || image != nullptr) {
        if (writer->StartElement(u"Background") != 0)
            return QOB_E_FAIL;
        if (!white) {
            CWideString color;
            style->m_bgColor.FormatColor(color);
            if (WriteTextElement(writer, u"BgColor", color) != 0)
                return QOB_E_FAIL;
        }
        if (image != nullptr) {
            // The buffer's name serves as the file extension, so it is checked before it becomes
            // part of a stored file name.
            if (!IsPlainExtension(image->name))
                return QOB_E_INVALID_INPUT;
            CWideString name;
            // The style ID keeps the names of different styles apart: ID 12 with the name "png"
            // gives "PieceStyle_12_BgImage.png". The same name goes into the element and to the
            // stored file, which ties the two together.
            name.Format(u"PieceStyle_%d_BgImage.%s", style->m_id, image->name);
            if (WriteTextElement(writer, u"BgImage", name) != 0)
                return QOB_E_FAIL;
            int32_t code = StoreBufferForDocument(name.GetText(), style->m_documentKey, image->data, image->count);
            if (code != QOB_OK)
                return code;
        }
        if (writer->EndElement(u"Background") != 0)
            return QOB_E_FAIL;
    }

    bool anyMargin = false;
    // All four margins are checked before "Margin" is opened. With a top margin of 5 and the
    // others 0, the element holds only "Top".
    for (double margin : style->m_margins) {
        if (IsNegative(margin))
            return kBadMargin;
        anyMargin = anyMargin || !StyleNearZero(margin);
    }
    if (anyMargin) {
        static const char16_t* const kSides[] = {u"Left", u"Right", u"Top", u"Bottom"};
        if (writer->StartElement(u"Margin") != 0)
            return QOB_E_FAIL;
        for (int i = 0; i < 4; ++i) {
            if (!StyleNearZero(style->m_margins[i]) && WriteDoubleElement(writer, kSides[i], style->m_margins[i]) != 0)
                return QOB_E_FAIL;
        }
        if (writer->EndElement(u"Margin") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

// A table without styles is refused just like a null one, so a table that was created must get at
// least one style before the save. Styles are written in the order they were added, and the first
// that fails ends the table.
int32_t WriteStyleTable(IXmlWriter* writer, CQOBStyleTable* table, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (table == nullptr || table->GetStyles().empty())
        return kNoStyle;
    for (const auto& style : table->GetStyles()) {
        if (writer->StartElement(u"PieceStyle") != 0)
            return QOB_E_FAIL;
        int32_t code = WritePieceStyle(writer, style.get(), version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"PieceStyle") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

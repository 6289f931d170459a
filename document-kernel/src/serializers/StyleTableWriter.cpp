// Writing the style table: each piece style with its paragraph, font,
// background and margin records.
#include "serializers/StyleTableWriter.h"

#include "model/QuirStructure.h"
#include "schema/SchemaItems.h"
#include "schema/Vocabularies.h"
#include "serializers/XmlOut.h"

namespace {

// The number is the element's text, so it goes straight to the writer and not through an attribute
// call. The Ok test keeps it from being written when the start tag failed, and a writer error of
// any kind is reported as 1.
void WriteStyleDouble(CQuirXmlOut& out, const char16_t* name, double value)
{
    out.Start(name);
    if (out.Ok() && out.writer->WriteDouble(value) != 0)
        out.Fail(ZEM_E_FAIL);
    out.End(name);
}

// A colour that formats to an empty text is left out, so no empty element appears.
void WriteStyleColor(CQuirXmlOut& out, const char16_t* name, const CQuirValueArray& color)
{
    CWideString text;
    color.FormatColor(text);
    if (!text.IsEmpty())
        out.TextElement(name, text);
}

// A value without a word in the vocabulary writes no element and is not an error.
void WriteStyleWord(CQuirXmlOut& out, const char16_t* name, QuirVocabulary vocabulary, int32_t value)
{
    if (const char16_t* word = VocabularyWordOf(vocabulary, value))
        out.WordElement(name, word);
}

// ID, Name, Type and Base are attributes and must be written before the first record. Each record
// is optional: a null one writes nothing, while a present one writes its element even if none of
// its optional children follow.
void WritePieceStyle(CQuirXmlOut& out, const CQuirPieceStyle& style, int32_t version)
{
    out.Start(u"PieceStyle");
    out.Int(u"ID", style.ID);
    if (style.Name)
        out.Text(u"Name", *style.Name);
    // Type needs 1.1 or later as well as a known word; otherwise the style is written without it.
    if (version >= kQuirVersion11 && style.Type != 0)
        if (const char16_t* word = VocabularyWordOf(QUIR_VOCAB_PIECE_TYPE, style.Type))
            out.Word(u"Type", word);
    if (style.Base != 0)
        out.Int(u"Base", style.Base);
    if (const CQuirStyleText* text = style.Text.get()) {
        out.Start(u"Text");
        WriteStyleColor(out, u"Color", text->Color);
        WriteStyleWord(out, u"Align", QUIR_VOCAB_TEXT_ALIGNMENT, text->Align);
        // The three distances are written even when they are 0, unlike the words and the colour,
        // which can be left out.
        WriteStyleDouble(out, u"Indent", text->Indent);
        WriteStyleDouble(out, u"LineGap", text->LineGap);
        WriteStyleDouble(out, u"ParaSpacing", text->ParaSpacing);
        out.End(u"Text");
    }
    for (const auto& font : style.Font) {
        if (!font)
            continue;
        out.Start(u"Font");
        out.TextElement(u"Name", font->Name);
        WriteStyleDouble(out, u"Size", font->Size);
        // Below 1.2 the element is written even with an empty encoding; from 1.2 on an empty one
        // is left out.
        if (version < kQuirVersion12 || !font->Encoding.IsEmpty())
            out.TextElement(u"Encoding", font->Encoding);
        WriteStyleWord(out, u"Style", QUIR_VOCAB_FONT_STYLE, font->Style);
        WriteStyleWord(out, u"Weight", QUIR_VOCAB_FONT_WEIGHT, font->Weight);
        out.End(u"Font");
    }
    if (const CQuirStyleBackground* background = style.Background.get()) {
        out.Start(u"Background");
        WriteStyleColor(out, u"BgColor", background->BgColor);
        if (!background->BgImage.IsEmpty())
            out.TextElement(u"BgImage", background->BgImage);
        out.End(u"Background");
    }
    if (const CQuirMargin* margin = style.Margin.get()) {
        out.Start(u"Margin");
        WriteStyleDouble(out, u"Left", margin->Left);
        WriteStyleDouble(out, u"Right", margin->Right);
        WriteStyleDouble(out, u"Top", margin->Top);
        WriteStyleDouble(out, u"Bottom", margin->Bottom);
        out.End(u"Margin");
    }
    out.End(u"PieceStyle");
}

}  // namespace

int32_t WriteStyleTableElement(IXmlWriter* writer, const CQuirStyleTable& table, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    out.Start(u"StyleTable");
    // Null entries are skipped, and a table without styles still gives an empty StyleTable element
    // and result 0.
    for (const auto& style : table.PieceStyle)
        if (style)
            WritePieceStyle(out, *style, version);
    out.End(u"StyleTable");
    return out.code;
}

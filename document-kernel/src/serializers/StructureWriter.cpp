// Writing the structure part: stories, sections, paragraphs and the pieces,
// markers and ruby groups of their fragments.
#include "serializers/StructureWriter.h"

#include "model/QuirStructure.h"
#include "schema/SchemaItems.h"
#include "schema/Vocabularies.h"
#include "serializers/XmlOut.h"

namespace {

// "[4 9 12]": the bracketed array form; "[]" for no IDs.
CWideString IdListText(const std::vector<int32_t>& ids)
{
    CWideString text(u"[");
    CWideString number;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The space belongs to the later numbers, so 4, 9 and 12 are added as "4", " 9" and " 12"
        // and no blank has to be trimmed before the bracket.
        number.Format(i == 0 ? u"%d" : u" %d", ids[i]);
        text.AppendString(number);
    }
    text += u"]";
    return text;
}

// A value the vocabulary has no word for leaves the attribute out and is not an error, so callers
// need not check the value first.
void WriteVocabularyAttribute(CQuirXmlOut& out, const char16_t* name, QuirVocabulary vocabulary, int32_t value)
{
    if (const char16_t* word = VocabularyWordOf(vocabulary, value))
        out.Word(name, word);
}

// The ReferenceObj elements of a list: 1 for a list without entries.
int32_t WriteReferenceList(CQuirXmlOut& out, const CQuirReferenceObjList& list)
{
    if (list.ReferenceObj.empty())
        return out.Stop(ZEM_E_FAIL);
    for (const auto& object : list.ReferenceObj) {
        out.Start(u"ReferenceObj");
        // An entry without a style loses the attribute, but RefIDList is written even when it
        // holds no IDs, as "[]".
        if (object->StyleID > 0)
            out.Int(u"StyleID", object->StyleID);
        out.Text(u"RefIDList", IdListText(object->RefIDList));
        out.End(u"ReferenceObj");
    }
    return out.code;
}

void WriteListElement(CQuirXmlOut& out, const char16_t* name, const CQuirReferenceObjList& list)
{
    // The element's body runs as a callback whose result reaches `out`, so an empty list inside it
    // fails the whole write with 1.
    out.Element(name, [&] { return WriteReferenceList(out, list); });
}

// Piece kinds a version below 1.2 does not name.
bool IsNewPieceKind(int32_t type) { return type == 4 || type == 5 || type == 14 || type == 15; }

// Attributes come first, then AdvAttr, then one reference element. The order matters because the
// writer emits as it is called, and XML takes no attribute once a child has begun.
int32_t WriteStructurePiece(CQuirXmlOut& out, const CQuirPiece& piece, int32_t version)
{
    out.Start(u"Piece");
    if (piece.Name)
        out.Text(u"Name", *piece.Name);
    // An older target loses the attribute and keeps the piece: type 14 below 1.2 gives a Piece
    // without Type.
    if (piece.Type != 0 && (version >= kQuirVersion12 || !IsNewPieceKind(piece.Type)))
        WriteVocabularyAttribute(out, u"Type", QUIR_VOCAB_PIECE_TYPE, piece.Type);
    if (piece.StyleID > 0)
        out.Int(u"StyleID", piece.StyleID);
    // Written for hidden pieces alone, so a Piece without the attribute stands for a visible one.
    if (!piece.Visible)
        out.Word(u"Visible", u"false");
    if (piece.Align != 0)
        WriteVocabularyAttribute(out, u"Align", QUIR_VOCAB_PIECE_ALIGNMENT, piece.Align);
    if (piece.Alternative > 0)
        out.Int(u"Alternative", piece.Alternative);
    if (piece.AlternativeText && !piece.AlternativeText->IsEmpty() && version >= kQuirVersion12)
        out.Text(u"AlternativeText", *piece.AlternativeText);
    if (const CQuirAdvAttr* adv = piece.AdvAttr.get()) {
        out.Start(u"AdvAttr");
        // Unlike Align above, 0 is a value worth writing here. Any value but 0 and 2 leaves the
        // attribute out.
        if (adv->Wrapping == 0 || adv->Wrapping == 2)
            WriteVocabularyAttribute(out, u"Wrapping", QUIR_VOCAB_WRAPPING, adv->Wrapping);
        if (version >= kQuirVersion12) {
            // 1000 is the value that the absence of the attribute stands for.
            if (adv->Ascent != 1000)
                out.Int(u"Ascent", adv->Ascent);
            if (adv->CombineLines) {
                out.Start(u"CombineLines");
                out.Int(u"LineCount", adv->CombineLines->LineCount);
                out.End(u"CombineLines");
            }
            if (adv->HorizontalInVertical) {
                out.Start(u"HorizontalInVertical");
                out.Word(u"FitLine", adv->HorizontalInVertical->FitLine ? u"true" : u"false");
                out.End(u"HorizontalInVertical");
            }
        }
        out.End(u"AdvAttr");
    }
    // The object list wins from 1.2 on, and the block list is then not written. Below 1.2 the
    // block list is the one carrier, so a piece with both keeps its blocks and a piece with the
    // object list alone fails. A list that is present but empty does not fall back to the blocks:
    // WriteReferenceList refuses it.
    if (piece.ReferenceObjList && version >= kQuirVersion12) {
        WriteListElement(out, u"ReferenceObjList", *piece.ReferenceObjList);
    } else if (piece.ReferenceBlockList && !piece.ReferenceBlockList->empty()) {
        out.TextElement(u"ReferenceBlockList", IdListText(*piece.ReferenceBlockList));
    } else {
        // A piece must reference page blocks or page objects.
        return out.Stop(ZEM_E_FAIL);
    }
    out.End(u"Piece");
    return out.code;
}

// 1 for an unknown type, 1192 for a Value out of range.
int32_t WriteMarker(CQuirXmlOut& out, const CQuirMarker& marker)
{
    if (marker.Type < 1 || marker.Type > 5)
        return out.Stop(ZEM_E_FAIL);
    const bool counted = marker.Type == 1 || marker.Type == 2;
    // Types 1 and 2 take any value from 0 up, types 3 to 5 take 0 or 1 as a flag. Type 1 with 7
    // passes, type 3 with 7 gives 1192, and so does type 2 with -1. The test stands before Start,
    // so a refused marker opens no element.
    if (counted ? marker.Value < 0 : marker.Value != 0 && marker.Value != 1)
        return out.Stop(1192);
    out.Start(u"Marker");
    WriteVocabularyAttribute(out, u"Type", QUIR_VOCAB_MARKER_TYPE, marker.Type);
    out.Int(u"Value", marker.Value);
    out.End(u"Marker");
    return out.code;
}

// 1 for a group without rubies.
int32_t WriteRubyGroup(CQuirXmlOut& out, const CQuirRubyGroup& group)
{
    if (group.Ruby.empty())
        return out.Stop(ZEM_E_FAIL);
    out.Start(u"RubyGroup");
    // An alignment outside 1 to 4 or a position other than 1 drops just its attribute; the group
    // is still written.
    if (group.Align >= 1 && group.Align <= 4)
        WriteVocabularyAttribute(out, u"Align", QUIR_VOCAB_RUBY_ALIGNMENT, group.Align);
    if (group.Position == 1)
        WriteVocabularyAttribute(out, u"Position", QUIR_VOCAB_RUBY_POSITION, group.Position);
    // Both lists of a ruby need at least one entry, as WriteReferenceList refuses an empty one.
    for (const auto& ruby : group.Ruby) {
        out.Start(u"Ruby");
        WriteListElement(out, u"GuideText", ruby->GuideText);
        WriteListElement(out, u"Base", ruby->Base);
        out.End(u"Ruby");
    }
    out.End(u"RubyGroup");
    return out.code;
}

// 1 for a fragment without PageID.
int32_t WriteFragment(CQuirXmlOut& out, const CQuirParagraphFragment& fragment, int32_t version)
{
    if (fragment.PageID == 0)
        return out.Stop(ZEM_E_FAIL);
    out.Start(u"Fragment");
    if (fragment.Name && !fragment.Name->IsEmpty())
        out.Text(u"Name", *fragment.Name);
    out.Int(u"PageID", fragment.PageID);
    // Items keep their order, since it is the reading order of the fragment's content. Below 1.2 a
    // ruby group matches no branch and is skipped without an error.
    for (const auto& item : fragment.Items) {
        if (!out.Ok())
            break;
        // A piece whose members all left it (page structure index)
        // references nothing: it is left out.
        if (const auto* piece = dynamic_cast<const CQuirPiece*>(item.get())) {
            // An object list counts by being present, a block list by having entries. The version
            // is not looked at here, so a piece with the object list alone passes this test below
            // 1.2 and is then refused in WriteStructurePiece.
            if (piece->ReferenceObjList || (piece->ReferenceBlockList && !piece->ReferenceBlockList->empty()))
                WriteStructurePiece(out, *piece, version);
        }
        else if (const auto* marker = dynamic_cast<const CQuirMarker*>(item.get()))
            WriteMarker(out, *marker);
        else if (const auto* group = dynamic_cast<const CQuirRubyGroup*>(item.get()); group && version >= kQuirVersion12)
            WriteRubyGroup(out, *group);
    }
    out.End(u"Fragment");
    return out.code;
}

// The result of WriteFragment is not looked at: a failure stays in out.code, which
// WriteStructureRootElement returns at the end.
void WriteParagraph(CQuirXmlOut& out, const CQuirParagraph& paragraph, int32_t version)
{
    out.Start(u"Paragraph");
    if (paragraph.Name && !paragraph.Name->IsEmpty())
        out.Text(u"Name", *paragraph.Name);
    if (paragraph.StyleID != 0 && version >= kQuirVersion12)
        out.Int(u"StyleID", paragraph.StyleID);
    for (const auto& fragment : paragraph.Fragment)
        WriteFragment(out, *fragment, version);
    out.End(u"Paragraph");
}

// The caller gives the element name because nesting changes it: the outermost level is a Section,
// and each level below it a SubSection with the same content. Paragraphs come before subsections.
// Name is written even when it is empty.
void WriteSection(CQuirXmlOut& out, const char16_t* name, const CQuirSection& section, int32_t version)
{
    out.Start(name);
    out.Text(u"Name", section.Name);
    // Types past Reference (4) came with 1.2.
    if (section.Type != 0 && (section.Type <= 4 || version >= kQuirVersion12))
        WriteVocabularyAttribute(out, u"Type", QUIR_VOCAB_SECTION_TYPE, section.Type);
    for (const auto& paragraph : section.Paragraph)
        WriteParagraph(out, *paragraph, version);
    for (const auto& sub : section.SubSection)
        WriteSection(out, u"SubSection", *sub, version);
    out.End(name);
}

}  // namespace

int32_t WriteStructureRootElement(IXmlWriter* writer, const CQuirStructureRoot& root, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // One `out` serves the whole tree, so the void functions below it need no results of their
    // own. The loops run on after a failure and the code is handed back once, at the end.
    CQuirXmlOut out{writer};
    out.Start(u"StructureRoot");
    if (!root.Styles.IsEmpty())
        out.TextElement(u"Styles", root.Styles);
    for (const auto& story : root.Story) {
        out.Start(u"Story");
        out.Text(u"Name", story->Name);
        for (const auto& section : story->Section)
            WriteSection(out, u"Section", *section, version);
        out.End(u"Story");
    }
    out.End(u"StructureRoot");
    return out.code;
}

// Writing the reflow structure: StructureRoot.xml's content and the style
// table part it names.
#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "kernel/XmlPart.h"
#include "objects/ObjectXml.h"
#include "objects/StructureContentObjects.h"
#include "objects/StructureStyleObjects.h"
#include "objects/StructureObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Returned by WriteParagraph when a paragraph carries a style id but the version being written is
// not QOB_VERSION_12.
constexpr int32_t kParagraphStyleVersion = 4021;
constexpr int32_t kNoStoryName = 4250;
constexpr int32_t kNoSectionName = 4255;
constexpr int32_t kBadSectionType = 4256;
constexpr int32_t kBadSectionChild = 4257;
constexpr int32_t kNoFragmentPage = 4261;
constexpr int32_t kBadFragmentChild = 4262;

// Gives the "Type" word for a 1-based section type, or nullptr when the type is outside 1 to 20 or
// does not belong to the version. Type 1 reads index 0, "Heading"; type 20 reads index 19,
// "TitlePage". The order of kNames is therefore tied to the numeric types, and a new name needs
// the upper bound raised with it.
const char16_t* SectionTypeName(int32_t type, int32_t version)
{
    static const char16_t* const kNames[] = {
        u"Heading",      u"List",     u"Table",    u"Reference",     u"Acknowledgements",
        u"Bibliography", u"Colophon", u"CopyrightPage", u"Cover",    u"Dedication",
        u"Epigraph",     u"Foreword", u"Glossary", u"Index",         u"ListOfIllustrations",
        u"ListOfTables", u"Notes",    u"Preface",  u"TableOfContents", u"TitlePage"};
    if (type < 1 || type > 20)
        return nullptr;
    // Types from QOB_SECTION_ACKNOWLEDGEMENTS up are accepted only with QOB_VERSION_12, and the
    // types below it only with other versions; a mismatch yields nullptr, which WriteSection turns
    // into kBadSectionType.
    const bool newest = type >= QOB_SECTION_ACKNOWLEDGEMENTS;
    if (newest != (version == QOB_VERSION_12))
        return nullptr;
    return kNames[type - 1];
}

// Wraps body in a start and end tag of the same name. A failing body's code is passed on
// unchanged, so the specific codes of nested writers reach the caller. The element is then left
// open, which means the output after a failure is incomplete and must not be used.
template <class Body>
int32_t InElement(IXmlWriter* writer, const char16_t* name, Body body)
{
    if (writer->StartElement(name) != 0)
        return QOB_E_FAIL;
    int32_t code = body();
    if (code != QOB_OK)
        return code;
    return writer->EndElement(name) != 0 ? QOB_E_FAIL : QOB_OK;
}

// "StyleTable.xml": a part of its own, stored in the current folder.
int32_t WriteStyleTablePart(CQOBStyleTable* table, QOBDocumentKey key, int32_t subset, int32_t version)
{
    // The part has a writer of its own, so the table can be written while the caller is still in
    // the middle of the root's element.
    CXmlPart part;
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    code = InElement(part.Writer(), u"StyleTable", [&] { return WriteStyleTable(part.Writer(), table, version); });
    if (code != QOB_OK)
        return code;
    // The part is ended before its stream is handed over, so that what gets stored is the finished
    // XML.
    if (part.End() != 0)
        return QOB_E_FAIL;
    return WriteDocumentPart(u"StyleTable.xml", part.Stream(), key, subset, false);
}

}  // namespace

// Fills an element the caller has open: first the reference to the style table, then the stories
// in their order. The first failing step ends the writing and its code is returned.
int32_t WriteStructureRoot(IXmlWriter* writer, CQOBStructureRoot* root, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (root == nullptr)
        return QOB_E_FAIL;
    // The style table is optional. Without one, neither the "Styles" element nor the separate part
    // is produced.
    if (CQOBStyleTable* table = root->GetStyleTableIfAny()) {
        if (WriteTextElement(writer, u"Styles", u"StyleTable.xml") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteStyleTablePart(table, root->GetDocumentKey(), subset, version);
        if (code != QOB_OK)
            return code;
    }
    // The spill holds recorded writer calls for paragraphs that were already written out. Those
    // calls depend on the version used when recording, so they can only be replayed into a
    // document of the same version.
    StructureSpill* spill = &root->Spill();
    if (spill->IsOn() && spill->version != version)
        return QOB_E_FAIL;  // the paragraphs written out are those of another version
    for (const auto& story : root->GetStories()) {
        int32_t code = InElement(writer, u"Story", [&] { return WriteStory(writer, story.get(), version, spill); });
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

// Fills an open "Story" element. The name is required and goes out first, because an attribute has
// to be written before the element's first child.
int32_t WriteStory(IXmlWriter* writer, CQOBStory* story, int32_t version, StructureSpill* spill)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (story->GetName().IsEmpty())
        return kNoStoryName;
    if (WriteAttributeString(writer, u"Name", story->GetName()) != 0)
        return QOB_E_FAIL;
    for (const auto& section : story->GetSections()) {
        int32_t code =
            InElement(writer, u"Section", [&] { return WriteSection(writer, section.get(), version, spill); });
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

// Fills an open "Section" or "SubSection" element and calls itself for nested sections, so the
// call depth follows the nesting of the structure. The same spill is handed down, since spilled
// paragraphs can sit at any level.
int32_t WriteSection(IXmlWriter* writer, CQOBSection* section, int32_t version, StructureSpill* spill)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (section->GetName().IsEmpty())
        return kNoSectionName;
    if (WriteAttributeString(writer, u"Name", section->GetName()) != 0)
        return QOB_E_FAIL;
    // A type of 0 means none was set; the section is then written without a "Type" attribute.
    if (section->GetType() != 0) {
        const char16_t* type = SectionTypeName(section->GetType(), version);
        if (type == nullptr)
            return kBadSectionType;
        if (WriteAttrWord(writer, u"Type", type) != 0)
            return QOB_E_FAIL;
    }
    // Children keep their order: a spilled run is replayed at the place its node holds among
    // subsections and paragraphs.
    for (const auto& child : section->GetChildren()) {
        int32_t code;
        if (child == nullptr)
            return kBadSectionChild;
        switch (child->GetKind()) {
        case QOB_NODE_SECTION:
            code = InElement(writer, u"SubSection", [&] {
                return WriteSection(writer, static_cast<CQOBSection*>(child.get()), version, spill);
            });
            break;
        case CQOBSpilledParagraphs::kKind: {
            // A node standing for paragraphs already recorded. If the node carries an error code,
            // that code is returned here; otherwise the recorded calls from start, length of them,
            // are played into the writer. They already include the "Paragraph" tags, written by
            // SpillParagraph, so no InElement is needed.
            const auto* spilled = static_cast<const CQOBSpilledParagraphs*>(child.get());
            if (spilled->code != QOB_OK)
                code = spilled->code;
            else if (spill == nullptr)
                code = QOB_E_FAIL;
            else
                code = spill->calls.Play(*writer, spilled->start, spilled->length) != 0 ? QOB_E_FAIL : QOB_OK;
            break;
        }
        case QOB_NODE_PARAGRAPH:
            code = InElement(writer, u"Paragraph", [&] {
                return WriteParagraph(writer, static_cast<CQOBParagraph*>(child.get()), version);
            });
            break;
        default:
            code = kBadSectionChild;
            break;
        }
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

// Fills an open "Paragraph" element. Unlike a story or section, a paragraph may be unnamed; a
// style id of 0 means no style and writes no attribute.
int32_t WriteParagraph(IXmlWriter* writer, CQOBParagraph* paragraph, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (!paragraph->GetName().IsEmpty() && WriteAttributeString(writer, u"Name", paragraph->GetName()) != 0)
        return QOB_E_FAIL;
    if (paragraph->GetStyleId() != 0) {
        if (version != QOB_VERSION_12)
            return kParagraphStyleVersion;
        if (WriteAttrLong(writer, u"StyleID", paragraph->GetStyleId()) != 0)
            return QOB_E_FAIL;
    }
    for (const auto& fragment : paragraph->GetFragments()) {
        int32_t code = InElement(writer, u"Fragment", [&] { return WriteFragment(writer, fragment.get(), version); });
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

// Records a paragraph instead of writing it, through the same WriteParagraph used for direct
// output, so a later replay makes the same calls. The version is the spill's own, which is why
// WriteStructureRoot compares it with the one it is asked for.
int32_t SpillParagraph(StructureSpill& spill, CQOBParagraph* paragraph)
{
    IXmlWriter* recorder = spill.calls.Recorder();
    if (recorder == nullptr)
        return QOB_E_FAIL;
    return InElement(recorder, u"Paragraph", [&] { return WriteParagraph(recorder, paragraph, spill.version); });
}

// Fills an open "Fragment" element. The name is optional, but a page id of 0 is refused with
// kNoFragmentPage.
int32_t WriteFragment(IXmlWriter* writer, CQOBFragment* fragment, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (!fragment->GetName().IsEmpty() && WriteAttributeString(writer, u"Name", fragment->GetName()) != 0)
        return QOB_E_FAIL;
    if (fragment->GetPageId() == 0)
        return kNoFragmentPage;
    if (WriteAttrLong(writer, u"PageID", fragment->GetPageId()) != 0)
        return QOB_E_FAIL;
    for (const auto& child : fragment->GetChildren()) {
        if (child == nullptr)
            return QOB_E_FAIL;
        int32_t code;
        switch (child->GetKind()) {
        case QOB_ITEM_PIECE:
            code = InElement(writer, u"Piece",
                             [&] { return WritePiece(writer, static_cast<CQOBPiece*>(child.get()), version); });
            break;
        case QOB_ITEM_MARKER:
            code = InElement(writer, u"Marker",
                             [&] { return WriteMarker(writer, static_cast<CQOBMarker*>(child.get()), version); });
            break;
        case QOB_ITEM_RUBY_GROUP:
            // Ruby groups exist only in QOB_VERSION_12; for other versions they are refused like
            // an unknown child, before any tag is written for them.
            if (version != QOB_VERSION_12)
                return kBadFragmentChild;
            code = InElement(writer, u"RubyGroup", [&] {
                return WriteRubyGroup(writer, static_cast<CQOBRubyGroup*>(child.get()), version);
            });
            break;
        default:
            return kBadFragmentChild;
        }
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

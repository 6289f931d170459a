/*
 * Writes the root XML part of a document to a stream: common data, the page tree, then the outline
 * and the optional parts. WriteDocumentRoot creates the writer and opens the main elements, and
 * the other functions fill them in. The target subset and version, the latter in hexadecimal form
 * such as 0x101 for 1.1, travel down the calls and decide which elements appear and how they are
 * worded. A failure returns at once, so the stream may then hold an unfinished document.
 */
#include "serializers/DocumentRootWriter.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "parts/PageDirectory.h"
#include "parts/Resources.h"
#include "serializers/OutlineWriter.h"
#include "serializers/PartNaming.h"
#include "serializers/PageExtrasWriters.h"
#include "serializers/XmlOut.h"
#include "schema/Vocabularies.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// Deleter for the unique_ptr in WriteDocumentRoot, so that each of its many early returns also
// destroys the writer.
struct RootWriterCloser {
    void operator()(IXmlWriter* writer) const { delete writer; }
};

bool SameRect(const CGeoRect& a, const CGeoRect& b)
{
    return std::fabs(a.left - b.left) <= 0.0001 && std::fabs(a.top - b.top) <= 0.0001 &&
           std::fabs(a.right - b.right) <= 0.0001 && std::fabs(a.bottom - b.bottom) <= 0.0001;
}

// The Chinese numeral styles are named per version: 1.2 names them lower and
// upper case, earlier versions simple and traditional.
const char16_t* PageNumberStyleWord(int32_t style, int32_t version)
{
    // Styles 1 and 4 share one word and 2 and 3 the other, so the difference within a pair is not
    // kept in the output. Style 1 gives "LowercaseChineseNumeral" for 0x102 and
    // "SimpleChineseNumeral" for 0x101. Styles of 0 or below give null, and those above 4 come
    // from the vocabulary.
    switch (style) {
    case 1:
    case 4:
        return version >= 0x102 ? u"LowercaseChineseNumeral" : u"SimpleChineseNumeral";
    case 2:
    case 3:
        return version >= 0x102 ? u"UppercaseChineseNumeral" : u"TraditionalChineseNumeral";
    default:
        return style > 4 ? VocabularyWordOf(QUIR_VOCAB_PAGE_NUMBER_STYLE, style) : nullptr;
    }
}

// Writes the attributes and items of a set whose start tag is already open. Nested sets are opened
// and closed in the loop, with a recursive call in between, so the output has the same depth as
// the model.
int32_t WritePageSet(IXmlWriter* writer, const CQuirPageSet& set, int32_t version)
{
    // The count is written as the model holds it; it is not worked out from the items, so whoever
    // changes the items has to keep it up to date.
    if (WriteAttributeInt(writer, u"Count", set.Count) != 0)
        return 1;
    if (set.Template && !set.Template->empty() && version > 0x100) {
        // What is written depends on the version: with templates 12 and 15, 0x102 gets both IDs,
        // 0x101 only the first, 12, and 0x100 no attribute.
        if (version > 0x101) {
            CWideString list;
            FormatIntArray(*set.Template, list);
            if (WriteAttributeString(writer, u"Template", list) != 0)
                return 1;
        } else if (WriteAttrLong(writer, u"Template", set.Template->front()) != 0) {
            return 1;
        }
    }
    for (const auto& item : set.Items) {
        if (!item)
            continue;
        int32_t result = 0;
        // Kind 1 is a nested set; every other kind is treated as a page reference by the unchecked
        // cast below.
        if (item->GetItemKind() == 1) {
            if ((result = writer->StartElement(u"PageSet")) != 0)
                return result;
            if ((result = WritePageSet(writer, static_cast<const CQuirPageSet&>(*item), version)) != 0)
                return result;
            if ((result = writer->EndElement(u"PageSet")) != 0)
                return result;
            continue;
        }
        const auto& page = static_cast<const CQuirPageRef&>(*item);
        // A page needs both a nonzero ID and a location. The ID is tested before the tag is
        // opened, the location only while the attributes are written.
        if (page.ID == 0)
            return 1;
        if ((result = writer->StartElement(u"Page")) != 0)
            return result;
        if (WriteAttrLong(writer, u"ID", page.ID) != 0 || page.BaseLoc.IsEmpty() ||
            WriteAttributeString(writer, u"BaseLoc", page.BaseLoc) != 0)
            return 1;
        if ((result = writer->EndElement(u"Page")) != 0)
            return result;
    }
    return 0;
}

// Not a pure write: it folds the temporary IDs of the file context, which is why the context is
// not const. MaxUnitID has to be read after that step.
int32_t WriteCommonData(IXmlWriter* writer, const CQuirCommonData& common, CQuirFileContext& context,
                        CQuirResourceContainer* resources, const std::u16string& rootFolder, int32_t subset,
                        int32_t version)
{
    // 0.1 is the default unit and is left out when matched within 0.0001.
    if (std::fabs(common.DefaultUnit - 0.1) > 0.0001) {
        CWideString text;
        FormatDecimal(5, text, common.DefaultUnit);
        if (WriteTextElement(writer, u"DefaultUnit", text) != 0)
            return 1;
    }
    // Temporary IDs were written as MaxUnitID - ID: the counter passes them
    // for every target version, so no later session hands them out again.
    context.FoldTemporaryIDs();
    if (WriteLongElement(writer, u"MaxUnitID", context.GetMaxUnitID()) != 0)
        return 1;
    // The conditions run from left to right and stop at the first failure, so the order inside the
    // test is the order of the output.
    if (writer->StartElement(u"PageArea") != 0 || WritePageBoxes(writer, common.PageArea, version) != 0 ||
        writer->EndElement(u"PageArea") != 0)
        return 1;
    // One PublicRes is written per resource part, with its path made relative to the root folder.
    // Without a container there are none.
    if (resources) {
        for (int32_t i = 0; i < resources->GetPartCount(); ++i)
            if (WriteTextElement(writer, u"PublicRes",
                                 PathRelativeToFolder(resources->PartAt(i)->GetPartPath(), rootFolder).c_str()) != 0)
                return 1;
    }
    if (version >= 0x101) {
        for (const auto& templatePage : common.TemplatePage) {
            if (!templatePage)
                continue;
            if (writer->StartElement(u"TemplatePage") != 0 || WriteAttrLong(writer, u"ID", templatePage->ID) != 0 ||
                WriteAttributeString(writer, u"BaseLoc", templatePage->BaseLoc) != 0)
                return 1;
            if (!templatePage->Name.IsEmpty() && WriteAttributeString(writer, u"Name", templatePage->Name) != 0)
                return 1;
            // ZOrderType is written for each template page, with any nonzero value counted as
            // "Background", while an empty name is left out.
            if (WriteAttributeText(writer, u"ZOrderType", templatePage->ZOrderType ? u"Background" : u"Foreground") !=
                    0 ||
                writer->EndElement(u"TemplatePage") != 0)
                return 1;
        }
    }
    // An ID of 0 means that no default was chosen, so no element is written.
    if (common.DefaultCS != 0 && WriteLongElement(writer, u"DefaultCS", common.DefaultCS) != 0)
        return 1;
    const CQuirPreferredReadingMode* reading = common.PreferredReadingMode.get();
    // The reading mode needs version 1.2 or later and a subset other than 1; otherwise it is
    // dropped without an error.
    if (reading && version >= 0x102 && subset != 1) {
        if (writer->StartElement(u"PreferredReadingMode") != 0 ||
            WriteAttributeText(writer, u"DefaultType", reading->DefaultType == 1 ? u"Reflow" : u"Fixed") != 0)
            return 1;
        for (const CQuirReadingMode& mode : reading->ReadingMode) {
            // Any screen size other than 0 and 1 becomes "Large", and any type other than 1
            // becomes "Fixed", so unknown values do not fail.
            const char16_t* size = mode.ScreenSize == 0 ? u"Small" : mode.ScreenSize == 1 ? u"Medium" : u"Large";
            if (writer->StartElement(u"ReadingMode") != 0 || WriteAttributeText(writer, u"ScreenSize", size) != 0 ||
                WriteAttributeText(writer, u"Type", mode.Type == 1 ? u"Reflow" : u"Fixed") != 0 ||
                writer->EndElement(u"ReadingMode") != 0)
                return 1;
        }
        if (writer->EndElement(u"PreferredReadingMode") != 0)
            return 1;
    }
    return 0;
}

}  // namespace

// The five texts are attributes and must come before the Data child element. They are written even
// when empty, and any failure is reported as 1, whatever code `out` holds.
int32_t WriteExtPartAttributes(IXmlWriter* writer, const CQuirExtPart& part)
{
    if (!writer)
        return 5;
    CQuirXmlOut out{writer};
    out.Text(u"PartID", part.PartID);
    out.Text(u"Name", part.Name);
    out.Text(u"Version", part.Version);
    out.Text(u"Author", part.Author);
    out.Text(u"Company", part.Company);
    out.TextElement(u"Data", part.Data.Name());
    return out.Ok() ? 0 : 1;
}

int32_t WriteExtensionElement(IXmlWriter* writer, const CQuirExtension& extension)
{
    CQuirXmlOut out{writer};
    out.Start(u"Extension");
    for (const auto& part : extension.ExtPart) {
        if (!part || !out.Ok())
            continue;
        out.Start(u"ExtPart");
        // The callee records errors in a CQuirXmlOut of its own, which `out` here does not see, so
        // its result is tested and returned directly.
        if (out.Ok() && WriteExtPartAttributes(writer, *part) != 0)
            return 1;
        out.End(u"ExtPart");
    }
    out.End(u"Extension");
    return out.code;
}

// An empty physical box means that there is no area to write, which counts as success.
// WriteCommonData skips this test by calling WritePageBoxes itself, so the document's PageArea is
// always written.
int32_t WritePageAreaElement(IXmlWriter* writer, const CQuirPageArea& area, int32_t version)
{
    if (area.PhysicalBox.IsEmpty())
        return 0;
    return writer->StartElement(u"Area") != 0 || WritePageBoxes(writer, area, version) != 0 ||
                   writer->EndElement(u"Area") != 0
               ? 1
               : 0;
}

int32_t WritePageBoxes(IXmlWriter* writer, const CQuirPageArea& area, int32_t version)
{
    if (WriteRectElement(writer, u"PhysicalBox", area.PhysicalBox) != 0 ||
        WriteRectElement(writer, u"ApplicationBox", area.ApplicationBox) != 0)
        return 1;
    // From version 1.2 on, a content box equal to the application box is left out; earlier
    // versions get it in every case.
    if (!(version >= 0x102 && SameRect(area.ContentBox, area.ApplicationBox)) &&
        WriteRectElement(writer, u"ContentBox", area.ContentBox) != 0)
        return 1;
    // Both dimensions have to vanish: a box of width 0 and height 10 does not count as collapsed.
    const bool bleedCollapsed = std::fabs(area.BleedBox.left - area.BleedBox.right) <= 0.0001 &&
                                std::fabs(area.BleedBox.top - area.BleedBox.bottom) <= 0.0001;
    // Unlike the content box, this rule does not depend on the version: a bleed box that is
    // collapsed or equals the application box is left out for all of them.
    if (!SameRect(area.BleedBox, area.ApplicationBox) && !bleedCollapsed &&
        WriteRectElement(writer, u"BleedBox", area.BleedBox) != 0)
        return 1;
    return 0;
}

// Writes the optional page sections and then the page set, inside a Pages element opened by the
// caller.
int32_t WritePageDirectory(IXmlWriter* writer, const CQuirPageDirectory& directory, int32_t subset, int32_t version)
{
    if (!writer)
        return 5;
    const CQuirPageSections* sections = directory.GetSections();
    const CQuirPages* pages = directory.GetModel();
    // Tested before anything is written, so a directory without a page tree adds no output.
    if (!pages || !pages->PageSet)
        return 1;
    if (subset != 1 && version > 0x100 && sections && !sections->PageSection.empty()) {
        CQuirXmlOut out{writer};
        out.Start(u"PageSections");
        // A single section with a number below 1, for example a PageSeqBegin of 0, makes the whole
        // directory fail instead of being skipped.
        for (const CQuirPageSection& section : sections->PageSection) {
            // Pages and shown numbers start at 1.
            if (section.PageSeqBegin <= 0 || section.PageSeqEnd <= 0 || section.PageNumBegin <= 0)
                return 1;
            out.Start(u"PageSection");
            out.Text(u"Title", section.Title);
            out.Int(u"PageSeqBegin", section.PageSeqBegin);
            out.Int(u"PageSeqEnd", section.PageSeqEnd);
            // 1 is the default first number and is left out; a section starting at 5 gets the
            // attribute.
            if (section.PageNumBegin != 1)
                out.Int(u"PageNumBegin", section.PageNumBegin);
            // A null word, as for style 0, leaves the attribute out.
            if (const char16_t* word = PageNumberStyleWord(section.NumberStyle, version))
                out.Word(u"NumberStyle", word);
            if (!section.Prefix.IsEmpty())
                out.Text(u"Prefix", section.Prefix);
            if (!section.Suffix.IsEmpty())
                out.Text(u"Suffix", section.Suffix);
            out.End(u"PageSection");
        }
        out.End(u"PageSections");
        // The calls below go straight to the writer and do not look at `out`, so its failure has
        // to be returned here.
        if (!out.Ok())
            return out.code;
    }
    int32_t result = writer->StartElement(u"PageSet");
    if (result != 0)
        return result;
    if ((result = WritePageSet(writer, *pages->PageSet, version)) != 0)
        return result;
    return writer->EndElement(u"PageSet");
}

// Takes the document as non-const because writing it also updates the ID counter of its file
// context.
int32_t WriteDocumentRoot(IEosStream* stream, CQuirDocument& document, int32_t subset, int32_t version)
{
    if (!stream)
        return 5;
    CQuirFileContext* context = document.GetFileContext();
    const CQuirCommonData* common = document.GetCommonData();
    if (!context || !common)
        return 1;
    const CQuirOutlineElem* outline = document.GetOutlineModel();
    std::unique_ptr<IXmlWriter, RootWriterCloser> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return 8;
    if (writer->StartDocument(nullptr) != 0 || writer->StartElement(u"Document") != 0 ||
        writer->StartElement(u"CommonData") != 0)
        return 1;
    int32_t result =
        WriteCommonData(writer.get(), *common, *context, document.GetResourceContainer(),
                        document.GetRootFolder().GetText(), subset, version);
    if (result != 0)
        return result;
    if (writer->EndElement(u"CommonData") != 0)
        return 1;
    // This test comes after CommonData, so a document without a page directory fails with part of
    // the XML already written.
    if (!document.GetPageDirectory())
        return 1;
    if (writer->StartElement(u"Pages") != 0)
        return 1;
    if ((result = WritePageDirectory(writer.get(), *document.GetPageDirectory(), subset, version)) != 0)
        return result;
    if (writer->EndElement(u"Pages") != 0)
        return 1;
    // An outline without entries gives no Outlines element.
    if (outline && !outline->OutlineElem.empty()) {
        if (writer->StartElement(u"Outlines") != 0)
            return 1;
        if ((result = WriteOutlineChildren(writer.get(), *outline, *context, document.GetRootPath().GetText(), subset,
                                           version)) != 0)
            return result;
        if (writer->EndElement(u"Outlines") != 0)
            return 1;
    }
    // Subset 1 ends with the outline: forms, actions, structure root and extension are written for
    // the other subsets only.
    if (subset != 1) {
        // Forms needs every condition at once: subset 16, version 1.1 or later, a stored path and
        // at least one form. If one is missing, the element is left out without an error.
        if (subset == 16 && version >= 0x101 && !document.GetFormsPath().IsEmpty() && document.GetFormsObject() &&
            document.GetFormsObject()->GetFormCount() > 0 &&
            WriteTextElement(writer.get(), u"Forms", document.GetFormsPath()) != 0)
            return 1;
        if (const CQuirActions* actions = document.GetActionsModel()) {
            if ((result = WriteDocumentActionsElement(writer.get(), *actions, *context,
                                                      document.GetRootPath().GetText(), subset, version)) != 0)
                return result;
        }
        if (version >= 0x101) {
            if (!document.GetStructureRootPath().IsEmpty()) {
                // Stored beside the root part's folder as it was read.
                const CWideString& path = document.GetStructureRootPath();
                const CWideString& folder = document.GetRootFolder();
                CWideString stored = path;
                // Cuts the folder off the front of the path: with folder "Doc/" and path
                // "Doc/S.xml", Mid(4, 5) leaves "S.xml". The path must be longer than the folder,
                // so the result is never empty; a path outside the folder is written unchanged.
                if (!folder.IsEmpty() && path.GetLength() > folder.GetLength() &&
                    path.Left(folder.GetLength()).IsEqual(folder))
                    stored = path.Mid(folder.GetLength(), path.GetLength() - folder.GetLength());
                if (WriteTextElement(writer.get(), u"StructureRoot", stored) != 0)
                    return 1;
            } else if (subset == 8) {
                // Subset 8 requires a structure root from version 1.1 on, so its absence is a
                // failure; for other subsets the element is just omitted.
                return 1;
            }
        }
        const CQuirExtension* extension = document.GetExtensionForEdit(false);
        // The result is assigned only when there is at least one extension part; otherwise the &&
        // stops early and no Extension element is written.
        if (extension && !extension->ExtPart.empty() && (result = WriteExtensionElement(writer.get(), *extension)) != 0)
            return result;
    }
    if (writer->EndElement(u"Document") != 0)
        return 1;
    return writer->EndDocument() != 0 ? 1 : 0;
}

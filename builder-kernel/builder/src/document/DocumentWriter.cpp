// Document.xml: the common data, the pages list and the structure references
// of a document, each built as a fragment and copied into the part.
#include <cmath>
#include <cstdio>
#include <string>

#include "base/GeoRect.h"
#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Resource.h"
#include "document/TreeRoots.h"
#include "kernel/ItemStore.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "kernel/XmlPart.h"
#include "objects/Attachments.h"
#include "platform/CLocale.h"
#include "qob/QOBEstimate.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Two values this close count as equal: a default unit of 0.10005 differs from 0.1 by 0.00005 and
// is treated as the default.
constexpr double kTolerance = 0.0001;
constexpr double kDefaultUnit = 0.1;

// The difference is taken as an absolute amount, not relative to size, so the same 0.0001 applies
// to page boxes and to the default unit. The limit itself still counts as near.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= kTolerance;
}

bool BoxNear(const QOBPageBox& a, const QOBPageBox& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.width, b.width) && Near(a.height, b.height);
}

// A box holds a corner and a size, while the rectangle takes two corners: x 10, y 20, width 100,
// height 50 becomes 10, 20, 110, 70.
CGeoRect RectOfBox(const QOBPageBox& box)
{
    return CGeoRect(box.x, box.y, box.x + box.width, box.y + box.height);
}

// Returns null for a type other than 0 or 1, which WriteReadingModes turns into
// QOB_E_READING_MODE, so an unknown number is not written out.
const char16_t* ReadingTypeWord(int32_t type)
{
    return type == 0 ? u"Fixed" : type == 1 ? u"Reflow" : nullptr;
}

const char16_t* ScreenSizeWord(int32_t size)
{
    static const char16_t* const kWords[] = {u"Small", u"Medium", u"Large"};
    // The range is tested before the table is indexed. A negative size or one above 2 gives null,
    // and the caller refuses it.
    return size >= 0 && size <= 2 ? kWords[size] : nullptr;
}

// Builds a fragment with `fill` and leaves its text in `part`.
template <typename Fill>
int32_t BuildFragment(CXmlPart& part, Fill fill)
{
    // Fragments pass true here, whereas the parts written in plain form as files of their own pass
    // false. The caller must keep `part` alive until its stream has been copied into the document.
    int32_t code = part.Begin(true);
    if (code != QOB_OK)
        return code;
    // When `fill` fails the part is left without End, so its stream must not be used;
    // WriteDocumentXml returns on the error before it copies a fragment.
    code = fill(part.Writer());
    if (code != QOB_OK)
        return code;
    return part.End() != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

// Looks the writer up by the document's key at each call rather than keeping a pointer. The result
// can be null, so callers test it before use.
CPackageWriter* CQOBDocument::PackageWriter() const
{
    return LookupPackageWriter(m_key.get());
}

// Makes the current folder the document folder (from the root), then `sub`
// below it when given.
int32_t CQOBDocument::EnterFolder(CPackageWriter* package, const CWideString& folder, const char16_t* sub)
{
    package->SetCurrentFolder(nullptr);
    // Starting from the root makes the result independent of the folder left by earlier work;
    // without the reset, a second call would look for the document folder below the current one.
    int32_t code = package->SetCurrentFolder(folder.GetText());
    if (code == QOB_OK && sub != nullptr)
        code = package->SetCurrentFolder(sub);
    return code;
}

int32_t CQOBDocument::WriteDefaultUnit(IXmlWriter* writer)
{
    // The default unit is left out of the XML when it is within the tolerance of 0.1.
    if (Near(m_defaultUnit, kDefaultUnit))
        return QOB_OK;
    CWideString text;
    FormatDecimal(5, text, m_defaultUnit);
    // An empty text means FormatDecimal gave nothing for this value, and the number is then
    // printed here with the same five decimals.
    if (text.IsEmpty()) {
        char narrow[512];
        {
            // The locale is held only for the print. Under a locale with a decimal comma the text
            // would hold no point, and the trimming below would not find one.
            platform::ScopedCLocale locale;
            std::snprintf(narrow, sizeof narrow, "%.5f", m_defaultUnit);
        }
        std::string trimmed(narrow);
        // Zeros are cut only from a text with a point, since otherwise 100 would shrink to 1. With
        // it, 0.25000 becomes 0.25, and 2.00000 becomes first "2." and then 2.
        if (trimmed.find('.') != std::string::npos) {
            trimmed.erase(trimmed.find_last_not_of('0') + 1);
            if (!trimmed.empty() && trimmed.back() == '.')
                trimmed.pop_back();
        }
        text.SetMultiByte(CWideString::kUtf8Text, trimmed.c_str());
    }
    return WriteTextElement(writer, u"DefaultUnit", text) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t CQOBDocument::WritePublicResources(IXmlWriter* writer, const WriteContext& context)
{
    // Absent or empty resources leave neither the PublicRes element nor the part, so the document
    // does not refer to a file that was not written.
    if (!m_publicRes || m_publicRes->IsEmpty())
        return QOB_OK;
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    if (WriteTextElement(writer, u"PublicRes", u"PublicRes.xml") != 0)
        return QOB_E_FAIL;
    package->ReserveItem(u"PublicRes.xml");
    // The resources go into a part of their own while `writer` keeps building the common data. The
    // two writers are independent, so the open CommonData fragment is not disturbed.
    CXmlPart part;
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Res") != 0)
        return QOB_E_FAIL;
    code = m_publicRes->Write(part.Writer(), context.subset, context.version);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Res") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    // The part is stored under a bare file name, so the document folder has to be current at this
    // point, whatever folder was current while the resources were written.
    code = EnterFolder(package, context.folder, nullptr);
    if (code != QOB_OK)
        return code;
    return WriteDocumentPart(u"PublicRes.xml", part.Stream(), m_key.get(), context.subset, false);
}

int32_t CQOBDocument::WriteTemplatePages(IXmlWriter* writer, const WriteContext& context)
{
    CPackageWriter* package = PackageWriter();
    for (const auto& templatePage : m_templates) {
        // The test sits inside the loop, so a document without template pages succeeds even when
        // there is no package writer.
        if (package == nullptr)
            return QOB_E_FAIL;
        if (writer->StartElement(u"TemplatePage") != 0)
            return QOB_E_FAIL;
        CWideString folderName;
        // The folder comes from the page's ID and not its position: ID 7 gives Template_7. The
        // page is told the name before it is written.
        folderName.Format(u"Template_%d", templatePage->GetID());
        templatePage->SetFolderName(folderName);
        int32_t code = EnterFolder(package, context.folder, folderName.GetText());
        if (code == QOB_OK)
            code = WriteTemplatePage(templatePage.get(), writer, context.subset, context.version);
        // The document folder is restored even when the page failed, so the next step does not run
        // inside the template's folder. The page's own error is returned ahead of an error from
        // the way back.
        int32_t back = EnterFolder(package, context.folder, nullptr);
        if (code != QOB_OK)
            return code;
        if (back != QOB_OK)
            return back;
        if (writer->EndElement(u"TemplatePage") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

int32_t CQOBDocument::WriteReadingModes(IXmlWriter* writer, const WriteContext& context)
{
    if (!m_hasReadingModes)
        return QOB_OK;
    // The version is tested before the subset: a document with reading modes is refused below
    // QOB_VERSION_12 even in subset A, while from that version on subset A just leaves them out.
    if (context.version < QOB_VERSION_12)
        return QOB_E_READING_MODE;
    if (context.subset == QOB_SUBSET_A)
        return QOB_OK;
    const char16_t* preferred = ReadingTypeWord(m_preferredReadingMode);
    if (preferred == nullptr)
        return QOB_E_READING_MODE;
    if (writer->StartElement(u"PreferredReadingMode") != 0 ||
        WriteAttributeString(writer, u"DefaultType", CWideString(preferred)) != 0)
        return QOB_E_FAIL;
    // An unknown size or type ends the save with an error after the outer element has been opened.
    // That is harmless to the output, because the caller drops the whole fragment on an error.
    for (const ReadingModeEntry& mode : m_readingModes) {
        const char16_t* size = ScreenSizeWord(mode.screenSize);
        const char16_t* type = ReadingTypeWord(mode.type);
        if (size == nullptr || type == nullptr)
            return QOB_E_READING_MODE;
        if (writer->StartElement(u"ReadingMode") != 0 || WriteAttributeString(writer, u"ScreenSize", CWideString(size)) != 0 ||
            WriteAttributeString(writer, u"Type", CWideString(type)) != 0 || writer->EndElement(u"ReadingMode") != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"PreferredReadingMode") != 0 ? QOB_E_FAIL : QOB_OK;
}

// The elements are written in a fixed order: page boxes, public resources, template pages, default
// colour space, reading modes. The first failure skips the steps after it. DefaultUnit and
// MaxUnitID are not here; WriteDocumentXml puts them in front of this fragment.
int32_t CQOBDocument::WriteCommonData(IXmlWriter* writer, const WriteContext& context)
{
    const QOBPageBox& application = m_boxes[QOB_BOX_APPLICATION];
    const QOBPageBox& bleed = m_boxes[QOB_BOX_BLEED];
    if (writer->StartElement(u"PageArea") != 0 ||
        WriteRectElement(writer, u"PhysicalBox", RectOfBox(m_boxes[QOB_BOX_PHYSICAL])) != 0 ||
        WriteRectElement(writer, u"ApplicationBox", RectOfBox(application)) != 0 ||
        WriteRectElement(writer, u"ContentBox", RectOfBox(m_boxes[QOB_BOX_CONTENT])) != 0)
        return QOB_E_FAIL;
    // The bleed box is written only when it adds something: one that matches the application box,
    // or whose four values are all near zero, is left out.
    if (!BoxNear(bleed, application) && !BoxNear(bleed, QOBPageBox{0, 0, 0, 0}) &&
        WriteRectElement(writer, u"BleedBox", RectOfBox(bleed)) != 0)
        return QOB_E_FAIL;
    if (writer->EndElement(u"PageArea") != 0)
        return QOB_E_FAIL;

    int32_t code = WritePublicResources(writer, context);
    if (code == QOB_OK)
        code = WriteTemplatePages(writer, context);
    // A default colour space of 0 means none is set, and no element is written for it.
    if (code == QOB_OK && m_defaultColorSpace != 0 && WriteLongElement(writer, u"DefaultCS", m_defaultColorSpace) != 0)
        code = QOB_E_FAIL;
    if (code == QOB_OK)
        code = WriteReadingModes(writer, context);
    return code;
}

// Goes from what every subset takes to what few take: outlines first, then actions, then the
// structure root. Each early return with QOB_OK drops all that follows, so a new item must be
// placed with regard to the subset and version tests around it.
int32_t CQOBDocument::WriteStructureRefs(IXmlWriter* writer, const WriteContext& context)
{
    if (m_outlines && m_outlines->HasItems()) {
        if (writer->StartElement(u"Outlines") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteOutlineRoot(writer, m_outlines.get(), context.subset, context.version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Outlines") != 0)
            return QOB_E_FAIL;
    }
    // Subset A takes the outlines and nothing after them.
    if (context.subset == QOB_SUBSET_A)
        return QOB_OK;
    if (m_actions) {
        if (writer->StartElement(u"Actions") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteActionList(writer, m_actions.get(), context.subset, context.version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Actions") != 0)
            return QOB_E_FAIL;
    }
    // Subset M must have a structure, so this test has to come before the next one, which would
    // let a missing structure pass quietly.
    if (context.subset == QOB_SUBSET_M && !m_structure)
        return QOB_E_NO_MEMORY;
    // Version 1.0 has no StructureRoot reference; for the remaining cases a document without a
    // structure simply omits it.
    if (context.version == QOB_VERSION_10 || !m_structure)
        return QOB_OK;

    if (WriteTextElement(writer, u"StructureRoot", u"StructureRoot.xml") != 0)
        return QOB_E_FAIL;
    // Coded as it is written (its text never made), the spilled paragraphs
    // played in their places.
    CXmlPart part;
    int32_t code = part.BeginCoded(DocumentPartSchema(m_key.get(), context.subset), false, true);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"StructureRoot") != 0)
        return QOB_E_FAIL;
    code = WriteStructureRoot(part.Writer(), m_structure.get(), context.subset, context.version);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"StructureRoot") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    return WriteDocumentPart(u"StructureRoot.xml", part, m_key.get(), context.subset, false);
}

// Builds the page's content in `part` without storing it; StorePagePart does that as a second
// step. The caller makes the page's folder current first and goes back to the document folder in
// between.
int32_t CQOBDocument::WritePagePart(CQOBPage* page, int32_t number, int32_t subset, int32_t version, CXmlPart& part)
{
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    int32_t code = part.BeginCoded(DocumentPartSchema(m_key.get(), subset), package->BesideCoding());
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Page") != 0)
        return QOB_E_FAIL;
    package->SetCurrentPage(number);
    code = WritePage(page, part.Writer(), subset, version);
    package->SetCurrentPage(0);
    // The page number is already back to 0 when the result is looked at, so a failed page does not
    // stay the package's current page.
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Page") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

// `name` includes the page's folder, as in Page_3/Content.xml, so the document folder must be
// current. The page number is set again around the store, as it was while the content was written,
// and cleared on failure too.
int32_t CQOBDocument::StorePagePart(const char16_t* name, int32_t number, int32_t subset, CXmlPart& part)
{
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    package->SetCurrentPage(number);
    int32_t code = WriteDocumentPart(name, part, m_key.get(), subset, true);
    package->SetCurrentPage(0);
    return code;
}

int32_t CQOBDocument::WritePagesInline(IXmlWriter* writer, const WriteContext& context)
{
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    const int32_t count = static_cast<int32_t>(m_pages.size());
    if (writer->StartElement(u"PageSet") != 0 || WriteAttributeInt(writer, u"Count", count) != 0)
        return QOB_E_FAIL;
    float fraction = context.progressStart;
    // Each page gets an equal share of the document's range: from 0.0 to 0.5 with five pages, 0.1
    // each. The test on count avoids a division by zero when there are no pages.
    const float increment = count > 0 ? (context.progressEnd - context.progressStart) / static_cast<float>(count) : 0;
    // Numbering starts at 1, so m_pages[0] goes to Page_1. PagesFragment's other mode uses the
    // same numbering, and the two must stay in step.
    for (int32_t i = 1; i <= count; ++i) {
        CQOBPage* page = m_pages[i - 1].page;
        // This mode needs every page object in memory, and a null one ends the save.
        if (page == nullptr)
            return QOB_E_FAIL;
        CWideString pageFolder;
        pageFolder.Format(u"Page_%d", i);
        CWideString baseLoc = pageFolder + u"/Content.xml";
        if (writer->StartElement(u"Page") != 0 || WriteAttrLong(writer, u"ID", page->GetID()) != 0 ||
            WriteAttributeString(writer, u"BaseLoc", baseLoc) != 0)
            return QOB_E_FAIL;
        package->ReserveItem(baseLoc.GetText());
        // The page is written with its own folder current, then stored from the document folder
        // because baseLoc already starts with Page_n. Staying in the page folder would put Page_n
        // below itself.
        int32_t code = EnterFolder(package, context.folder, pageFolder.GetText());
        CXmlPart part;
        if (code == QOB_OK)
            code = WritePagePart(page, i, context.subset, context.version, part);
        // Runs whether or not the page succeeded, and its result counts only when the page had no
        // error of its own.
        int32_t back = EnterFolder(package, context.folder, nullptr);
        if (code == QOB_OK)
            code = back;
        if (code == QOB_OK)
            code = StorePagePart(baseLoc.GetText(), i, context.subset, part);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Page") != 0)
            return QOB_E_FAIL;
        if (context.progress != nullptr) {
            fraction += increment;
            context.progress->SetFraction(fraction);
        }
    }
    return writer->EndElement(u"PageSet") != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t CQOBDocument::WritePagesFragment(IXmlWriter* writer, const WriteContext& context, PagesMode mode)
{
    if (writer->StartElement(u"Pages") != 0)
        return QOB_E_FAIL;
    if (m_sections) {
        // Page sections need at least version 1.1 and are refused below it in every subset. From
        // 1.1 on, subset A leaves them out without an error.
        if (context.version < QOB_VERSION_11)
            return QOB_E_PAGE_SECTIONS;
        if (context.subset != QOB_SUBSET_A) {
            if (writer->StartElement(u"PageSections") != 0)
                return QOB_E_FAIL;
            int32_t code = WritePageSections(writer, m_sections.get(), context.subset, context.version);
            if (code != QOB_OK)
                return code;
            if (writer->EndElement(u"PageSections") != 0)
                return QOB_E_FAIL;
        }
    }
    if (mode == PagesMode::Inline) {
        int32_t code = WritePagesInline(writer, context);
        if (code != QOB_OK)
            return code;
    } else {
        // This branch writes only the references. It uses the id kept in the list entry and does
        // not touch the page pointer, so the page objects may be gone; the page parts themselves
        // are not written here.
        if (writer->StartElement(u"PageSet") != 0 ||
            WriteAttrLong(writer, u"Count", static_cast<int32_t>(m_pages.size())) != 0)
            return QOB_E_FAIL;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            CWideString baseLoc;
            baseLoc.Format(u"Page_%d/Content.xml", static_cast<int32_t>(i + 1));
            if (writer->StartElement(u"Page") != 0 || WriteAttrLong(writer, u"ID", m_pages[i].id) != 0 ||
                WriteAttributeString(writer, u"BaseLoc", baseLoc) != 0 || writer->EndElement(u"Page") != 0)
                return QOB_E_FAIL;
        }
        if (writer->EndElement(u"PageSet") != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"Pages") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Builds three fragments first and joins them afterwards, because building them also stores the
// parts they refer to. Document.xml is therefore stored last, after its resources, templates and,
// in the inline mode, its pages.
int32_t CQOBDocument::WriteDocumentXml(const WriteContext& context, PagesMode mode)
{
    // Zero or a negative unit is refused before any fragment is built, so this error leaves no
    // parts of the document behind.
    if (!Near(m_defaultUnit, kDefaultUnit) && m_defaultUnit <= 0)
        return QOB_E_DEFAULT_UNIT;

    CXmlPart common;
    CXmlPart structure;
    CXmlPart pages;
    // The build order is common data, structure, pages, while the document below takes common
    // data, pages, structure. An error in one fragment keeps the later ones from being built.
    int32_t code = BuildFragment(common, [&](IXmlWriter* writer) { return WriteCommonData(writer, context); });
    if (code == QOB_OK)
        code = BuildFragment(structure, [&](IXmlWriter* writer) { return WriteStructureRefs(writer, context); });
    if (code == QOB_OK)
        code = BuildFragment(pages, [&](IXmlWriter* writer) { return WritePagesFragment(writer, context, mode); });
    if (code != QOB_OK)
        return code;

    CXmlPart document;
    code = document.Begin(false);
    if (code != QOB_OK)
        return code;
    IXmlWriter* writer = document.Writer();
    if (writer->StartElement(u"Document") != 0 || writer->StartElement(u"CommonData") != 0)
        return QOB_E_FAIL;
    code = WriteDefaultUnit(writer);
    if (code != QOB_OK)
        return code;
    // GetLastId is read after the fragments are built, so an ID handed out during that work is
    // still covered by MaxUnitID.
    if (WriteLongElement(writer, u"MaxUnitID", GetLastId()) != 0 || writer->WriteStream(common.Stream()) != 0 ||
        writer->EndElement(u"CommonData") != 0 || writer->WriteStream(pages.Stream()) != 0 ||
        writer->WriteStream(structure.Stream()) != 0 || writer->EndElement(u"Document") != 0 || document.End() != 0)
        return QOB_E_FAIL;

    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    // Building the fragments moves the current folder about, so the document folder is entered
    // again before Document.xml is stored under its bare name.
    code = EnterFolder(package, context.folder, nullptr);
    if (code != QOB_OK)
        return code;
    return WriteDocumentPart(u"Document.xml", document.Stream(), m_key.get(), context.subset, true);
}

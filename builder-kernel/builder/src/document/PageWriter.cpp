// The page part, the template part and the page sections.
#include <algorithm>
#include <memory>
#include <new>

#include "base/GeoRect.h"
#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "document/Page.h"
#include "document/ObjectFactory.h"
#include "document/PagesAlone.h"
#include "document/ReleasedObjects.h"
#include "document/Resource.h"
#include "kernel/FamilyHooks.h"
#include "kernel/ItemStore.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "kernel/XmlPart.h"
#include "objects/Attachments.h"
#include "qob/QOBResource.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr double kBoxTolerance = 0.0001;

// Turns origin and size into two corners: x 10, y 20, width 100, height 50 gives 10, 20, 110, 70.
CGeoRect RectOfBox(const QOBPageBox& box)
{
    return CGeoRect(box.x, box.y, box.x + box.width, box.y + box.height);
}

bool BoxesNearlyEqual(const QOBPageBox& a, const QOBPageBox& b)
{
    auto near = [](double x, double y) { return x - y <= kBoxTolerance && y - x <= kBoxTolerance; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

// A bleed box is written only when it says something the application box
// does not.
bool IsDistinctBleed(const QOBPageBox& bleed, const QOBPageBox& application)
{
    // An all-zero bleed box counts as not set. Beside an application box of 0, 0, 210, 297, a
    // bleed box with the same values is dropped, while -3, -3, 216, 303 is written.
    return !BoxesNearlyEqual(bleed, application) && !BoxesNearlyEqual(bleed, QOBPageBox{0, 0, 0, 0});
}

// What the version can express decides the form: 1.0 refuses a page with any template, 1.1 takes
// exactly one and writes its ID as a number, and later versions write the whole list into the same
// attribute. A page without templates writes nothing and succeeds in every version.
int32_t WriteTemplates(IXmlWriter* writer, const std::vector<int32_t>& templates, int32_t version)
{
    if (templates.empty())
        return QOB_OK;
    if (version == QOB_VERSION_10 || (version == QOB_VERSION_11 && templates.size() > 1))
        return QOB_E_PAGE_TEMPLATE;
    if (version == QOB_VERSION_11)
        return WriteAttrLong(writer, u"Template", templates.front()) != 0 ? QOB_E_FAIL : QOB_OK;
    CWideString list;
    FormatIntArray(templates, list);
    return WriteAttributeString(writer, u"Template", list) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteArea(IXmlWriter* writer, const CQOBPage& page, int32_t version)
{
    const auto& physical = page.GetBox(QOB_BOX_PHYSICAL);
    const auto& application = page.GetBox(QOB_BOX_APPLICATION);
    const auto& content = page.GetBox(QOB_BOX_CONTENT);
    const auto& bleed = page.GetBox(QOB_BOX_BLEED);
    // A bleed box alone does not bring about an "Area": without the three other boxes it is
    // silently left out.
    if (!physical && !application && !content)
        return QOB_OK;
    // Once one of the three is set, the physical and application boxes are both required. The
    // content box may be missing from 1.2 on, so physical plus application passes at 1.2 but gives
    // QOB_E_PAGE_BOX at 1.1.
    if (!physical || !application || (version < QOB_VERSION_12 && !content))
        return QOB_E_PAGE_BOX;
    if (writer->StartElement(u"Area") != 0 ||
        WriteRectElement(writer, u"PhysicalBox", RectOfBox(*physical)) != 0 ||
        WriteRectElement(writer, u"ApplicationBox", RectOfBox(*application)) != 0)
        return QOB_E_FAIL;
    if (content && WriteRectElement(writer, u"ContentBox", RectOfBox(*content)) != 0)
        return QOB_E_FAIL;
    // Dereferencing the application box is sound here because the check above has already refused
    // a page without it.
    if (bleed && IsDistinctBleed(*bleed, *application) &&
        WriteRectElement(writer, u"BleedBox", RectOfBox(*bleed)) != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"Area") != 0 ? QOB_E_FAIL : QOB_OK;
}

// A page resource part: the "Res" element and the container's objects.
// alone: written without the package writer (CQOBResource::WriteAlone).
int32_t WritePageResourcePart(CXmlPart& part, CQOBResource& container, const SchemaRef* schema, bool beside,
                              bool alone, int32_t subset, int32_t version)
{
    // Every early return leaves the part unfinished, so a caller may store it only after QOB_OK,
    // which is returned once End has succeeded.
    int32_t code = part.BeginCoded(schema, beside);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Res") != 0)
        return QOB_E_FAIL;
    code = alone ? container.WriteAlone(part.Writer(), subset, version)
                 : container.Write(part.Writer(), subset, version);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Res") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

// One page resource container: the "PageRes" element naming its part, and
// the part itself in the page's folder. With `deferred` the part is left
// there for the package writer's thread, which reserves and stores it.
int32_t WritePageResource(IXmlWriter* writer, CQOBResource* container, int32_t index, QOBDocumentKey key,
                          int32_t subset, int32_t version, DeferredPageParts* deferred)
{
    if (container == nullptr)
        return QOB_E_NO_MEMORY;
    CWideString name;
    // The number is the container's place in the page, counted from 1, so the first part is
    // "PageRes_1.xml". It is unique only within the page's folder, which must be the current one
    // when the part is stored.
    name.Format(u"PageRes_%d.xml", index);
    if (WriteTextElement(writer, u"PageRes", name) != 0)
        return QOB_E_FAIL;
    // The deferred path returns before any use of the package writer, because it may run on
    // another thread than the one that owns the package. The name is kept with the part so that it
    // can be reserved and stored later.
    if (deferred != nullptr) {
        try {
            deferred->parts.push_back({name, std::make_unique<CXmlPart>(), {}});
        } catch (const std::bad_alloc&) {
            return QOB_E_NO_MEMORY;
        }
        DeferredPageParts::Part& kept = deferred->parts.back();
        const DeferredItemsScope items(&kept.items);
        int32_t code = WritePageResourcePart(*kept.part, *container, deferred->schema, false, true, subset, version);
        // The entry stays in the list with its name but a null part, so the code must be checked
        // before the parts are stored.
        if (code != QOB_OK)
            kept.part.reset();
        return code;
    }
    // The name is reserved before any content is made, so a refused reservation ends the work
    // early.
    int32_t code = ReserveItemForDocument(name.GetText(), key);
    if (code != QOB_OK)
        return code;
    CXmlPart part;
    // The package is looked up only to learn whether coding runs beside the caller; without a
    // package it does not, and the part is built all the same.
    const CPackageWriter* package = LookupPackageWriter(key);
    code = WritePageResourcePart(part, *container, DocumentPartSchema(key, subset),
                                 package != nullptr && package->BesideCoding(), false, subset, version);
    if (code != QOB_OK)
        return code;
    return WriteDocumentPart(name.GetText(), part, key, subset, true);
}

// Gives the word for a style, or null when the version has none. Styles 1 and 2 exist only before
// 1.2, 3 and 4 only at 1.2 itself, and 5 to 8 in every version. So style 1 at 1.2 is refused by
// WriteSection instead of being mapped to a similar word.
const char16_t* NumberStyleWord(int32_t style, int32_t version)
{
    switch (style) {
    case 1: return version < QOB_VERSION_12 ? u"SimpleChineseNumeral" : nullptr;
    case 2: return version < QOB_VERSION_12 ? u"TraditionalChineseNumeral" : nullptr;
    case 3: return version == QOB_VERSION_12 ? u"UppercaseChineseNumeral" : nullptr;
    case 4: return version == QOB_VERSION_12 ? u"LowercaseChineseNumeral" : nullptr;
    case 5: return u"UppercaseRomanNumeral";
    case 6: return u"LowercaseRomanNumeral";
    case 7: return u"UppercaseLetter";
    case 8: return u"LowercaseLetter";
    default: return nullptr;
    }
}

int32_t WriteSection(IXmlWriter* writer, const PageSection& section, int32_t version)
{
    if (writer->StartElement(u"PageSection") != 0)
        return QOB_E_FAIL;
    // Checked with the element already open: after this or any later error the output is
    // incomplete and must be dropped. Page numbers count from 1, so the zeros of an unfilled
    // section are refused.
    if (section.title.IsEmpty() || section.firstPage <= 0 || section.lastPage <= 0 || section.firstPageNumber <= 0)
        return QOB_E_PAGE_SECTION_VALUE;
    if (WriteAttributeString(writer, u"Title", section.title) != 0 ||
        WriteAttributeInt(writer, u"PageSeqBegin", section.firstPage) != 0 ||
        WriteAttributeInt(writer, u"PageSeqEnd", section.lastPage) != 0)
        return QOB_E_FAIL;
    // A start number of 1 is left implicit; a section for pages 5 to 9 that starts at 1 gets only
    // "PageSeqBegin" and "PageSeqEnd", while a start at 3 adds "PageNumBegin".
    if (section.firstPageNumber != 1 && WriteAttributeInt(writer, u"PageNumBegin", section.firstPageNumber) != 0)
        return QOB_E_FAIL;
    // Style 0 means none was chosen and writes no attribute; any other value must have a word in
    // this version.
    if (section.numberStyle != 0) {
        const char16_t* word = NumberStyleWord(section.numberStyle, version);
        if (word == nullptr)
            return QOB_E_PAGE_SECTION_STYLE;
        if (WriteAttributeString(writer, u"NumberStyle", CWideString(word)) != 0)
            return QOB_E_FAIL;
    }
    if (!section.prefix.IsEmpty() && WriteAttributeString(writer, u"Prefix", section.prefix) != 0)
        return QOB_E_FAIL;
    if (!section.suffix.IsEmpty() && WriteAttributeString(writer, u"Suffix", section.suffix) != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"PageSection") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Time lines exist from version 1.2 on; subset A leaves them out.
int32_t WriteTimeLine(IXmlWriter* writer, IQOBTimeLine* timeLine, int32_t subset, int32_t version)
{
    // The version is tested before the subset, so a time line at 1.1 fails even in subset A, while
    // at 1.2 subset A skips it and succeeds.
    if (version < QOB_VERSION_12)
        return QOB_E_TIME_LINE;
    if (subset == QOB_SUBSET_A)
        return QOB_OK;
    if (writer->StartElement(u"TimeLine") != 0)
        return QOB_E_FAIL;
    int32_t code = WriteTimeLineElement(writer, timeLine, subset, version);
    if (code != QOB_OK)
        return code;
    return writer->EndElement(u"TimeLine") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

// Runs the steps in a fixed order and carries the first error in `code`, which makes the later
// steps skip themselves. The caller has opened the "Page" element and closes it, so on failure the
// elements opened so far stay open and the part is not usable.
int32_t WritePage(CQOBPage* page, IXmlWriter* writer, int32_t subset, int32_t version, DeferredPageParts* deferred)
{
    if (writer == nullptr || page == nullptr)
        return QOB_E_INVALID_INPUT;
    // Comes first because it writes an attribute of the open "Page" element, which has to precede
    // the child elements.
    int32_t code = WriteTemplates(writer, page->GetTemplates(), version);
    if (code == QOB_OK)
        code = WriteArea(writer, *page, version);
    const auto& resources = page->GetPageResources();
    // The containers' order fixes the part numbers, and the loop stops at the first container that
    // fails.
    for (size_t i = 0; code == QOB_OK && i < resources.size(); ++i)
        code = WritePageResource(writer, resources[i].get(), static_cast<int32_t>(i + 1), page->GetDocumentKey(),
                                 subset, version, deferred);
    // Uses the getter that makes nothing: GetContent would create an empty layer list, and the
    // page would gain a "Content" element nobody asked for.
    if (code == QOB_OK && page->GetContentIfAny() != nullptr) {
        if (writer->StartElement(u"Content") != 0)
            return QOB_E_FAIL;
        code = WriteLayerList(writer, page->GetContentIfAny(), subset, version);
        if (code == QOB_OK && writer->EndElement(u"Content") != 0)
            code = QOB_E_FAIL;
    }
    if (code == QOB_OK && page->GetActionsIfAny() != nullptr) {
        if (writer->StartElement(u"Actions") != 0)
            return QOB_E_FAIL;
        code = WriteActionList(writer, page->GetActionsIfAny(), subset, version);
        if (code == QOB_OK && writer->EndElement(u"Actions") != 0)
            code = QOB_E_FAIL;
    }
    if (code == QOB_OK && page->GetTimeLineIfAny() != nullptr)
        code = WriteTimeLine(writer, page->GetTimeLineIfAny(), subset, version);
    return code;
}

int32_t WriteTemplatePage(CQOBTemplatePage* templatePage, IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr || templatePage == nullptr)
        return QOB_E_INVALID_INPUT;
    // ID 0 stands for no template here as in CQOBPage::AddTemplate, which never refers to such a
    // page.
    if (templatePage->GetID() == 0)
        return QOB_E_FAIL;
    if (WriteAttrLong(writer, u"ID", templatePage->GetID()) != 0)
        return QOB_E_FAIL;
    if (!templatePage->GetName().IsEmpty() && WriteAttributeString(writer, u"Name", templatePage->GetName()) != 0)
        return QOB_E_FAIL;
    // Order type 1 is the default of a new template and is left implicit, 0 is written as
    // "Foreground", and other values are refused.
    if (templatePage->GetZOrderType() == 0) {
        if (WriteAttributeString(writer, u"ZOrderType", CWideString(u"Foreground")) != 0)
            return QOB_E_FAIL;
    } else if (templatePage->GetZOrderType() != 1) {
        return QOB_E_TEMPLATE_Z_ORDER;
    }
    if (templatePage->GetPage() == nullptr)
        return QOB_E_TEMPLATE_NO_PAGE;

    CWideString partName;
    partName.Format(u"TemplatePage_%d.xml", templatePage->GetID());
    CPackageWriter* package = LookupPackageWriter(templatePage->GetDocumentKey());
    if (package == nullptr)
        return QOB_E_NO_MEMORY;
    package->ReserveItem(partName.GetText());
    // The folder name must have been set by now, as it becomes the first half of the location:
    // folder "T" and ID 7 give "T/TemplatePage_7.xml". The part itself is stored under its bare
    // name, relative to the current folder.
    CWideString baseLoc = templatePage->GetFolderName();
    baseLoc += u"/";
    baseLoc += partName;
    if (WriteAttributeString(writer, u"BaseLoc", baseLoc) != 0)
        return QOB_E_FAIL;

    CXmlPart part;
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Page") != 0)
        return QOB_E_FAIL;
    // Passes no deferred parts, so the resource parts of a template's page are stored during this
    // call, before the template's own part.
    code = WritePage(templatePage->GetPage(), part.Writer(), subset, version);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Page") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    // Reached only with a finished part, so a template page that fails is never stored half
    // written.
    return WriteDocumentPart(partName.GetText(), part.Stream(), templatePage->GetDocumentKey(), subset, true);
}

int32_t WritePageSections(IXmlWriter* writer, const CQOBPageSections* sections, int32_t subset, int32_t version)
{
    if (writer == nullptr || sections == nullptr)
        return QOB_E_INVALID_INPUT;
    // Page sections need at least 1.1 and are refused in subset A, unlike a time line, which
    // subset A skips without an error.
    if (subset == QOB_SUBSET_A || version < QOB_VERSION_11)
        return QOB_E_FAIL;
    if (sections->GetSections().empty())
        return QOB_E_NO_PAGE_SECTION;
    for (const PageSection& section : sections->GetSections()) {
        int32_t code = WriteSection(writer, section, version);
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

namespace {

// Lets the page's containers and content go and destroys the page: the
// objects they held, each once, in address order.
std::vector<IQOBObject*> ReleasePageObjects(CQOBPage* page)
{
    // May hold an object several times while collecting, since containers and content can share
    // it.
    std::vector<IQOBObject*> objects;
    for (const auto& container : page->GetPageResources()) {
        std::vector<IQOBObject*> released = container->ReleaseAll();
        objects.insert(objects.end(), released.begin(), released.end());
    }
    // The objects must be collected before the page goes, because its destructor destroys the
    // layer list.
    if (page->GetContentIfAny() != nullptr)
        CollectLayerListObjects(page->GetContentIfAny(), objects);
    delete page;
    // Sorting brings equal pointers together so that unique can drop them. A repeat left in would
    // be handed to the factory again after its first removal had deleted it.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    return objects;
}

}  // namespace

void RemovePageObjects(IQOBObjectFactory* factory, CQOBPage* page)
{
    if (page == nullptr)
        return;
    const std::vector<IQOBObject*> objects = ReleasePageObjects(page);
    // The page is already destroyed here even without a factory; only the removal of its objects
    // is skipped.
    if (factory == nullptr)
        return;
    // An object that something else still holds has a reference count above 0, so the factory
    // keeps it registered.
    for (IQOBObject* object : objects)
        factory->RemoveObject(object);
}

void RemovePageObjects(CQOBObjectFactory* factory, CQOBPage* page, CReleasedObjects* beside)
{
    if (beside == nullptr || factory == nullptr) {
        // The cast picks the plain overload, which also copes with a null factory or page and
        // deletes everything within this call.
        RemovePageObjects(static_cast<IQOBObjectFactory*>(factory), page);
        return;
    }
    if (page == nullptr)
        return;
    for (IQOBObject* object : ReleasePageObjects(page)) {
        // Objects that cannot be deleted alone are removed right here. The others leave the
        // factory now but are deleted later through `beside`; when TakeObject refuses one, the
        // factory still owns it, and adding it would have it deleted twice.
        if (!DeletesAlone(object))
            factory->RemoveObject(object);
        else if (factory->TakeObject(object))
            beside->Add(object);
    }
}

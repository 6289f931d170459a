/*
 * Writes the settings of an example book and then the content of its pages. FillDocument has to
 * run before FillPage on the same document, because it registers the fonts and the pen that
 * AddFamilyPage later looks up by document. Both leave out features that the requested version or
 * subset does not take, and both end by handing over to the family and rich content writers.
 */
#include "BookContent.h"

#include "FamilyContent.h"
#include "RichContent.h"

#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"

namespace {

const QOBPageBox kA4{0, 0, 210, 297};
// A4 in millimetres with a margin of 20 on each side: 210 - 2 * 20 = 170 wide and 297 - 2 * 20 =
// 257 high.
const QOBPageBox kText{20, 20, 170, 257};

}  // namespace

void FillDocument(IQOBDoc* doc, int32_t subset, int32_t version)
{
    doc->SetDefaultUnit(1.0);
    doc->SetPageBox(QOB_BOX_PHYSICAL, kA4);
    doc->SetPageBox(QOB_BOX_APPLICATION, kA4);
    doc->SetPageBox(QOB_BOX_CONTENT, kText);

    IQOBDocInfo* info = doc->GetDocInfo();
    info->SetTitle(u"Two hundred pages & more");
    info->SetAuthor(u"示例作者");
    info->SetSubject(u"Builder example");
    info->SetKeywords(u"example; pages");
    info->SetCreator(CreatorRecord{u"qob_book_example", u"2024-05-01", u"1.0", nullptr});
    info->SetModDate(u"2024-05-02");
    info->SetDocType(QOB_DOC_BOOK);
    if (version >= QOB_VERSION_11) {
        info->AddCustomInfo(u"Publisher", u"Example House");
        info->AddCustomInfo(u"Edition", u"1");
    }
    if (version >= QOB_VERSION_11 && subset != QOB_SUBSET_A) {
        IQOBPageSections* sections = doc->CreatePageSections();
        sections->AddPageSection(PageSectionInfo{u"Front matter", 1, 4, 1, QOB_NUMBER_LOWER_ROMAN, nullptr, nullptr});
        sections->AddPageSection(PageSectionInfo{u"Body", 5, 200, 1, QOB_NUMBER_ARABIC, u"p. ", nullptr});
    }
    if (version == QOB_VERSION_12) {
        doc->SetDefaultReadingMode(0);
        doc->AddReadingMode(ReadingModeEntry{1, 0});
    }
    if (subset == QOB_SUBSET_M)
        doc->GetStructureRoot();
    AddFamilyResources(doc, subset, version);
    AddRichResources(doc, subset, version);
}

void FillPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t subset, int32_t version)
{
    page->SetPageBox(QOB_BOX_PHYSICAL, kA4);
    page->SetPageBox(QOB_BOX_APPLICATION, kA4);
    page->SetPageBox(QOB_BOX_CONTENT, kText);

    // A frame around the text area, carrying a custom object where the
    // version has them.
    auto* frame = static_cast<IQOBPath*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_PATH));
    // Without a frame the page ends here, so the family and rich content are left out as well.
    if (frame == nullptr)
        return;
    frame->AddRect(kText.x, kText.y, kText.width, kText.height);
    if (version >= QOB_VERSION_11) {
        IQOBCustomObject* custom = frame->AddCustomObject();
        custom->SetAppName(u"qob_book_example");
        custom->SetAppVersion(u"1.0");
        custom->AddProperty(u"page", number % 2 == 0 ? u"even" : u"odd");
    }
    page->AddPageRes()->AddObject(frame);

    auto* placed = static_cast<IQOBGraphicRef*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_GRAPHIC_REF));
    placed->SetGraphicUnit(frame);
    // A page box holds a corner with width and height, but this rectangle takes two corners: 20 +
    // 170 = 190 and 20 + 257 = 277, so it runs from (20, 20) to (190, 277).
    placed->SetBoundary(QOBRect{kText.x, kText.y, kText.x + kText.width, kText.y + kText.height});
    page->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    AddFamilyPage(doc, page, number, version);
    AddRichPage(doc, page, number, subset, version);
}

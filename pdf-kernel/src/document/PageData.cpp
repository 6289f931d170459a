// The page's parse into data objects.
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"
#include "writer/ContentResourceRef.h"

bool CDLPage::GetPageData(CHULDataObjs* objects, CHULFontResMap* fonts, CHULImageResMap* images)
{
    std::lock_guard run(m_runLock);
    m_dataCollector.reset();
    m_dataGraphicList.reset();
    auto collector = std::make_unique<CPdfContentResources>();
    collector->SetImageBitmaps(images != nullptr);
    auto graphicList = std::make_unique<CPdfContentResourceRef>();
    CHULObjectHandle contents;
    {
        RWLockScope lock(m_lock, RWLockExclusive);
        if (m_content == nullptr)
            m_content = std::make_unique<CSLContentStream>();
        m_content->SetGraphicList(graphicList.get());
        m_content->SetContentResources(collector.get());
        contents = m_dict.DictGetResolvedByName("Contents");
    }
    const CSLState base(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    // A page without Contents is empty, not broken.
    const bool empty = contents.IsNone() || contents.IsNull();
    const bool ok = empty || m_content->RunContent(m_doc, contents, m_resources, base, RUN_DATA_OBJECTS, nullptr);
    m_content->SetGraphicList(nullptr);
    m_content->SetContentResources(nullptr);
    m_content->Reset();
    if (!ok && CSLContentStream::PageWorkExceeded()) {
        // A page past the bound on its work keeps nothing of its run: its
        // records may stand for more than the bound (forms placed again).
        collector = std::make_unique<CPdfContentResources>();
        collector->SetImageBitmaps(images != nullptr);
        graphicList = std::make_unique<CPdfContentResourceRef>();
    }
    // The annotations' appearances follow the page content ("AnnotContent").
    RunAnnotAppearances(RUN_DATA_OBJECTS, nullptr, collector.get(), graphicList.get());
    if (ok)
        m_ready = true;
    m_doc->RegisterTextGlyphs(CHULDataObjs(&collector->GetDataObjects()));
    m_dataCollector = std::move(collector);
    m_dataGraphicList = std::move(graphicList);
    if (objects != nullptr)
        *objects = CHULDataObjs(&m_dataCollector->GetDataObjects());
    if (fonts != nullptr)
        *fonts = CHULFontResMap(&m_dataCollector->GetAllFonts());
    if (images != nullptr)
        *images = CHULImageResMap(&m_dataCollector->GetAllImages());
    return ok;
}

void CDLPage::ReleasePageData()
{
    std::lock_guard run(m_runLock);
    RWLockScope lock(m_lock, RWLockExclusive);
    m_dataCollector.reset();
    m_dataGraphicList.reset();
    m_annotContent.clear();  // its ranges counted the records just freed
    m_content.reset();
    m_ready = false;
    std::vector<uint8_t>().swap(m_decodedImage);
    m_lentImage.reset();
}

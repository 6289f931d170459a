// The page's content runs and the document's delivery of the fonts it made.
#include "content/ContentStream.h"
#include "content/DocObjectCache.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"

// Lends the caller's sinks to the page's kept content stream, runs it and takes them back.
// m_runLock is held throughout, so runs on one page take turns, while m_lock covers just the setup
// and is free during the long part.
bool CDLPage::RunContent(int32_t mode, ISLGroupSink* groups, CPdfContentResourceRef* graphicList,
                         CSLTextCollector* textCollector, CPdfContentResources* collector)
{
    std::lock_guard run(m_runLock);
    CHULObjectHandle contents;
    {
        // Exclusive, because the content stream may be created here and its sinks are changed.
        RWLockScope lock(m_lock, RWLockExclusive);
        if (m_content == nullptr)
            m_content = std::make_unique<CSLContentStream>();
        // Each sink is attached only in the modes listed for it. In another mode the argument is
        // ignored and null is set.
        m_content->SetGraphicList(mode == RUN_GRAPHIC_OPS || mode == RUN_DATA_OBJECTS ? graphicList : nullptr);
        m_content->SetTextCollector(mode == RUN_TEXT_CAPTURE ? textCollector : nullptr);
        m_content->SetContentResources(mode == RUN_GRAPHIC_OPS || mode == RUN_DATA_OBJECTS ? collector : nullptr);
        contents = m_dict.DictGetResolvedByName("Contents");
    }
    const CSLState base(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    const bool ok = m_content->RunContent(m_doc, contents, m_resources, base, mode, groups);
    // The stream outlives this call but the sinks are the caller's, so no pointer to them may stay
    // behind, even after a failed run.
    m_content->SetGraphicList(nullptr);
    m_content->SetTextCollector(nullptr);
    m_content->SetContentResources(nullptr);
    // Drawing runs show the annotations' appearances after the page content.
    if (ok && mode == RUN_DISPLAY && groups != nullptr)
        RunAnnotAppearances(mode, groups, nullptr, nullptr);
    // Only these two modes mark the page ready, so a text or font run leaves m_ready as it was.
    if (ok && (mode == RUN_DISPLAY || mode == RUN_DATA_OBJECTS))
        m_ready = true;
    return ok;
}

// Follows the same steps as RunContent with a text run list as the sink, but runs no annotation
// appearances and does not touch m_ready.
bool CDLPage::RunTextRuns(CPdfTextRunList* list)
{
    std::lock_guard run(m_runLock);
    CHULObjectHandle contents;
    {
        RWLockScope lock(m_lock, RWLockExclusive);
        if (m_content == nullptr)
            m_content = std::make_unique<CSLContentStream>();
        m_content->SetTextRunList(list);
        contents = m_dict.DictGetResolvedByName("Contents");
    }
    const CSLState base(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    const bool ok = m_content->RunContent(m_doc, contents, m_resources, base, RUN_TEXT_RUNS, nullptr);
    m_content->SetTextRunList(nullptr);
    return ok;
}

bool CDLPage::RunRewrite(CSLContentReEmitter* reEmitter)
{
    if (reEmitter == nullptr)
        return false;
    std::lock_guard run(m_runLock);
    CHULObjectHandle contents;
    {
        // A shared lock is enough, as the rewrite uses a stream of its own and changes neither
        // m_content nor the page's state.
        RWLockScope lock(m_lock, RWLockShared);
        contents = m_dict.DictGetResolvedByName("Contents");
    }
    const CSLState base(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    CSLContentStream rewrite;
    rewrite.SetReEmitter(reEmitter);
    return rewrite.RunContent(m_doc, contents, m_resources, base, RUN_REEMIT, nullptr);
}

void CDLPage::ResetContent()
{
    // Waits for a run in progress, so the content is not reset while it is being read.
    std::lock_guard run(m_runLock);
    if (m_content != nullptr)
        m_content->Reset();
    m_appearanceRuns.reset();
    m_ready = false;
}

void CDLPage::GetBaseMatrix(double out[6]) const
{
    // Built from the same rotation and box as the runs, with the media box standing in when there
    // is no crop box, so the matrix matches their coordinates.
    const CSLState base(m_rotate, m_hasCropBox ? m_cropBox : m_mediaBox);
    std::copy_n(base.GetBaseMatrix(), 6, out);
}

int32_t CDLDoc::GetNewFontList(int32_t pageNumber, std::vector<CPdfDocFontEntry>* out)
{
    if (m_objectCache == nullptr)
        return 0;
    // Asking for page 1 starts the delivery over.
    if (pageNumber == 1)
        m_objectCache->ResetDelivered();
    // Until the last page has been asked for, each call runs its page in preload mode and then
    // drops the content, so that the page's fonts are made before they are taken.
    if (!m_allFontPagesAsked) {
        if (CDLPage* page = GetPage(pageNumber)) {
            page->RunContent(RUN_FONT_PRELOAD, nullptr, nullptr);
            page->ResetContent();
        }
        // In a document of 3 pages, the call for page 3 sets this. Later calls run no content, and
        // those for pages other than 1 get an empty list.
        if (pageNumber >= GetPageCount())
            m_allFontPagesAsked = true;
    } else if (pageNumber != 1) {
        if (out != nullptr)
            out->clear();
        return m_objectCache->TakeNewFonts(nullptr);
    }
    return m_objectCache->TakeNewFonts(out);
}

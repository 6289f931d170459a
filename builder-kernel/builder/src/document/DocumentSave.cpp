// The save steps of a document: prepared for a progressive save, pages
// flushed, finished; or saved in one go.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/ObjectFactory.h"
#include "document/Page.h"
#include "document/PagesAlone.h"
#include "document/Resource.h"
#include "document/SecurityObjects.h"
#include "kernel/ItemStore.h"
#include "kernel/PackageWriter.h"
#include "kernel/XmlPart.h"
#include "objects/FontObject.h"
#include "qob/QOBEstimate.h"
#include "qob/QOBReturnCodes.h"

namespace {

// "Cannot save QUIR v1.0 file with local security."
constexpr int32_t kLocalSecurityVersionCode = 53;

// The embedded font clusters of the public resources are complete once the
// save's last steps begin, and often at a flush before: their items are coded
// on threads of their own while the pages and the parts before them are
// stored. A cluster that grows after a flush drops its coded bytes.
void PrepareFontClusterItems(CQOBResource* resources)
{
    if (resources == nullptr)
        return;
    for (IQOBObject* object : resources->GetGroup(CQOBResource::FontPackages))
        if (auto* package = FinalCast<CQOBFontPackage>(object))
            package->PrepareItem();
}

}  // namespace

class CQOBDocument::KeyScope
{
public:
    KeyScope(CPackageWriter* package, CQOBSecurity* security)
        : m_package(package), m_previous(package->GetKeySource())
    {
        m_package->SetKeySource(security);
    }
    ~KeyScope() { m_package->SetKeySource(m_previous); }
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

private:
    CPackageWriter* m_package;
    IQOBPartKeySource* m_previous;
};

int32_t CQOBDocument::PrepareKeys(int32_t subset, int32_t version)
{
    if (!m_security)
        return QOB_OK;
    // A save that cannot take the security part derives no keys and
    // encrypts no page.
    if (subset == QOB_SUBSET_A)
        return QOB_E_SECURITY_IN_A;
    if (version == QOB_VERSION_10)
        return kLocalSecurityVersionCode;
    int32_t code = m_security->PrepareSecurityKeys(subset, version);
    if (code == QOB_OK && m_save)
        m_save->keysPrepared = true;
    return code;
}

int32_t CQOBDocument::PrepareDocumentSave(const CWideString& folder, int32_t subset, int32_t version,
                                          IDKEstimateEngine* progress)
{
    if (folder.IsEmpty())
        return QOB_E_INVALID_INPUT;
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    EnterFolder(package, folder, nullptr);
    int32_t code = package->ReserveItem(u"Document.xml");
    package->SetCurrentFolder(nullptr);
    if (code != QOB_OK)
        return code;
    if (m_save)
        return QOB_E_FAIL;
    m_save.reset(new (std::nothrow) SaveSettings);
    if (!m_save)
        return QOB_E_NO_MEMORY;
    m_save->path = folder;
    m_save->subset = subset;
    m_save->version = version;
    m_save->progress = progress;
    SpillStructure();
    return QOB_OK;
}

struct CQOBDocument::FlushProgress {
    bool report = false;
    float fraction = 0;
    float increment = 0;
    std::vector<std::pair<int32_t, size_t>> verdictMarks;  // page, kept verdicts once it was stored
};

int32_t CQOBDocument::FlushPagesImpl(int32_t count, bool finalSave, bool leaveRunning, bool prepareClusters)
{
    CPackageWriter* package = PackageWriter();
    if (!m_save || package == nullptr)
        return QOB_E_FAIL;
    KeyScope keys(package, m_security.get());
    int32_t prepared = PrepareKeys(m_save->subset, m_save->version);
    if (prepared != QOB_OK)
        return prepared;
    // A cluster complete before the last flush (the engine embedded its fonts
    // first) is coded beside it.
    if (prepareClusters)
        PrepareFontClusterItems(m_publicRes.get());

    const int32_t pageCount = static_cast<int32_t>(m_pages.size());
    int32_t last = pageCount;
    if (count >= 0 && count < pageCount)
        last = count;
    // Pages that write alone after those left running join their run, which
    // its writers go on with: nothing waits.
    if (leaveRunning && m_running.run && AppendRunningPages(last))
        return QOB_OK;
    // Pages an earlier flush left running are stored first, whatever the count.
    if (m_running.run)
        last = std::max(last, m_running.last);
    int32_t first = m_save->pagesWritten < 0 ? 1 : m_save->pagesWritten + 1;

    FlushProgress progress;
    progress.report = finalSave;
    progress.fraction = m_save->progressStart;
    if (finalSave) {
        int32_t steps = std::max(last - first + 2, 1);
        progress.increment = (m_save->progressEnd - m_save->progressStart) / static_cast<float>(steps);
    }

    // Runs of pages that write alone are written on several threads, each
    // part coded where it is written; the last run of a flush beside the
    // caller is left to the writers, even a single page, as the caller goes
    // on meanwhile. The other pages are written here: when there are several,
    // their large parts are coded beside this loop (one page alone would wait
    // for its own); the verdicts are awaited before the call answers, and a
    // page counts as written once every part of it was accepted.
    const auto runEnd = [&](int32_t number) {
        int32_t end = number;
        while (!finalSave && end <= last && m_pages[end - 1].page != nullptr && PageWritesAlone(*m_pages[end - 1].page))
            ++end;
        return end;
    };
    const auto isRun = [&](int32_t number, int32_t end) {
        return end - number > 1 || (leaveRunning && end > last && end > number);
    };
    int32_t inPlace = 0;
    for (int32_t number = m_running.run ? m_running.last + 1 : std::max(m_save->pagesWritten + 1, 1);
         number <= last && inPlace < 2;) {
        const int32_t end = runEnd(number);
        if (isRun(number, end)) {
            number = end;
        } else {
            ++inPlace;
            ++number;
        }
    }
    package->SetBesideCoding(inPlace > 1);
    int32_t code = StoreRunningPages(*package, progress);
    for (int32_t number = std::max(m_save->pagesWritten + 1, 1); code == QOB_OK && number <= last;) {
        const int32_t end = runEnd(number);
        if (isRun(number, end)) {
            const bool besideRun = leaveRunning && end > last;
            code = FlushPagesAlone(*package, number, end - 1, progress, besideRun);
            number = end;
        } else {
            code = FlushPage(*package, number, progress);
            ++number;
        }
    }
    package->SetBesideCoding(false);
    size_t accepted = 0;
    if (const int32_t verdict = package->AwaitVerdicts(&accepted)) {
        m_save->pagesWritten = first - 1;
        for (const auto& [number, verdicts] : progress.verdictMarks)
            if (verdicts <= accepted)
                m_save->pagesWritten = number;
        if (code == QOB_OK)
            code = verdict;
    }
    // A failed flush leaves nothing running: the pages after the last one
    // written stay for the next flush, as the pages after a failing one do.
    if (code != QOB_OK)
        StopRunningPages();
    package->SetCurrentFolder(nullptr);
    return code;
}

int32_t CQOBDocument::FlushPage(CPackageWriter& package, int32_t number, FlushProgress& progress)
{
    PageSlot& slot = m_pages[number - 1];
    if (slot.page == nullptr)
        return QOB_E_FAIL;
    CWideString pageFolder;
    pageFolder.Format(u"Page_%d", number);
    int32_t code = EnterFolder(&package, m_save->path, pageFolder.GetText());
    if (code == QOB_OK)
        code = package.ReserveItem(u"Content.xml");
    CXmlPart part;
    if (code == QOB_OK)
        code = WritePagePart(slot.page, number, m_save->subset, m_save->version, part);
    if (code == QOB_OK)
        code = StorePagePart(u"Content.xml", number, m_save->subset, part);
    if (code != QOB_OK)
        return code;
    PageStored(package, number, progress);
    ReleaseStoredPage(number, progress);
    return QOB_OK;
}

void CQOBDocument::PageStored(const CPackageWriter& package, int32_t number, FlushProgress& progress)
{
    m_save->pagesWritten = number;
    progress.verdictMarks.emplace_back(number, package.KeptVerdicts());
}

void CQOBDocument::ReleaseStoredPage(int32_t number, FlushProgress& progress)
{
    PageSlot& slot = m_pages[number - 1];
    GetObjectFactory();
    // With page writers their next run deletes the objects, up to a bound.
    const bool beside = m_save->pageWriters != nullptr && m_save->pageWriters->Threads() > 0 &&
                        m_released.Count() < kReleasedObjectsWaiting;
    RemovePageObjects(m_factory.get(), slot.page, beside ? &m_released : nullptr);
    slot.page = nullptr;
    if (progress.report && m_save->progress != nullptr) {
        progress.fraction += progress.increment;
        m_save->progress->SetFraction(progress.fraction);
    }
}

int32_t CQOBDocument::FinishDocument(float progressStart, float progressEnd)
{
    CPackageWriter* package = PackageWriter();
    if (!m_save || package == nullptr)
        return QOB_E_FAIL;
    m_save->progressStart = progressStart;
    m_save->progressEnd = progressEnd;
    KeyScope keys(package, m_security.get());
    PrepareFontClusterItems(m_publicRes.get());
    // The save's last flush writes its pages here: the page writers end
    // while the document's part is written, before the settings go.
    if (m_save->pageWriters)
        m_save->pageWriters->EndThreads();

    int32_t code = FlushPagesImpl(-1, true);
    if (code == QOB_OK && m_save->pagesWritten < static_cast<int32_t>(m_pages.size()))
        code = QOB_E_FAIL;
    if (code == QOB_OK)
        code = EnterFolder(package, m_save->path, nullptr);
    if (code == QOB_OK)
        code = package->SelectItemGroup(u"Document.xml");
    if (code == QOB_OK) {
        WriteContext context{m_save->path, m_save->subset, m_save->version, m_save->progress, progressStart,
                             progressEnd};
        code = WriteDocumentXml(context, PagesMode::Flushed);
    }
    if (code == QOB_OK && progressEnd > 0 && m_save->progress != nullptr)
        m_save->progress->SetFraction(progressEnd);

    package->SetCurrentFolder(nullptr);
    package->ResetItemGroup();
    // Nothing is left running once the save is over, failed or not.
    StopRunningPages();
    m_save.reset();
    return code;
}

int32_t CQOBDocument::SaveDocument(const CWideString& folder, int32_t subset, int32_t version,
                                   IDKEstimateEngine* progress, float progressStart, float progressEnd)
{
    if (folder.IsEmpty())
        return QOB_E_INVALID_INPUT;
    CPackageWriter* package = PackageWriter();
    if (package == nullptr)
        return QOB_E_FAIL;
    KeyScope keys(package, m_security.get());
    int32_t code = PrepareKeys(subset, version);
    if (code == QOB_OK)
        PrepareFontClusterItems(m_publicRes.get());
    if (code == QOB_OK)
        code = EnterFolder(package, folder, nullptr);
    if (code == QOB_OK)
        package->ReserveItem(u"Document.xml");
    if (code == QOB_OK) {
        WriteContext context{folder, subset, version, progress, progressStart, progressEnd};
        code = WriteDocumentXml(context, PagesMode::Inline);
    }
    package->SetCurrentFolder(nullptr);
    return code;
}

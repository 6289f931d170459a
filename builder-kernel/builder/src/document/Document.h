#pragma once
// CQOBDocument: the document object. It owns its key (the GUID buffer whose
// address the registries use), its pages and template pages, its document
// information, public resources, object factory and ID counter, and the
// document-wide objects made on request. Destroying it takes its key out of
// the kernel's registries.
//
// Saving: SaveDocument writes everything at once (IQOBFile::Save); a
// progressive save calls PrepareDocumentSave, FlushPages as the caller
// likes, and FinishDocument (IQOBFile::BeginSave .. EndSave).
#include <array>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "document/ReleasedObjects.h"
#include "document/SaveSettings.h"
#include "qob/QOBDoc.h"

class CPackageWriter;
class CPageRun;
class CQOBDocInfo;
class CQOBObjectFactory;
class CQOBOutlineRoot;
class CQOBPage;
class CQOBPageSections;
class CQOBResource;
class CQOBSecurity;
class CQOBStructureRoot;
class CQOBTemplatePage;
class CXmlPart;
class IXmlWriter;

class CQOBDocument final : public IQOBDoc
{
public:
    CQOBDocument();
    ~CQOBDocument() override;
    CQOBDocument(const CQOBDocument&) = delete;
    CQOBDocument& operator=(const CQOBDocument&) = delete;

    // Makes the key, the document information and the counter. False when
    // memory runs out or the GUID generator fails.
    bool Initialise(const CWideString& workFolder);

    IQOBObjectFactory* GetObjectFactory() override;
    void SetDefaultUnit(double unit) override { m_defaultUnit = unit; }
    void SetPageBox(int32_t type, const QOBPageBox& box) override;
    IQOBDocInfo* GetDocInfo() override;
    IQOBPage* AddPage() override;
    void RemovePage(IQOBPage* page) override;
    IQOBTemplatePage* AddTemplatePage() override;
    IQOBOutlineRoot* GetOutlines() override;
    IQOBResource* GetPublicRes() override;
    IQOBSecurity* GetSecurity() override;
    IQOBActionList* GetActions() override;
    IQOBStructureRoot* GetStructureRoot() override;
    IQOBPageSections* CreatePageSections() override;
    int32_t FlushPages(int32_t count) override;
    int32_t FlushPagesBeside(int32_t count) override;
    int32_t StoreWrittenPages() override;
    void LimitPageWriters(int32_t count) override;
    int32_t GetWrittenPageCount() override;
    void SetDefaultColorSpace(IQOBColorSpace* colorSpace) override;
    void SetDefaultReadingMode(int32_t type) override;
    void AddReadingMode(const ReadingModeEntry& mode) override;

    QOBDocumentKey GetKey() const { return m_key.get(); }
    CQOBDocInfo* GetInfo() const { return m_info.get(); }
    int32_t TakeNextId() { return m_nextId++; }
    int32_t GetLastId() const { return m_nextId - 1; }
    bool IsSecured() const { return m_security != nullptr; }
    CQOBSecurity* GetSecurityObject() const { return m_security.get(); }
    size_t GetPageCount() const { return m_pages.size(); }

    int32_t PrepareDocumentSave(const CWideString& folder, int32_t subset, int32_t version,
                                IDKEstimateEngine* progress);
    int32_t FinishDocument(float progressStart, float progressEnd);
    // Ends a progressive save that failed before this document was finished.
    void DiscardSaveSettings();
    int32_t SaveDocument(const CWideString& folder, int32_t subset, int32_t version, IDKEstimateEngine* progress,
                         float progressStart, float progressEnd);

private:
    struct PageSlot {
        int32_t id;
        CQOBPage* page;
    };
    enum class PagesMode { Flushed, Inline };
    struct WriteContext {
        CWideString folder;
        int32_t subset;
        int32_t version;
        IDKEstimateEngine* progress;
        float progressStart;
        float progressEnd;
    };

    // What a flush carries from page to page.
    struct FlushProgress;
    // finalSave: FinishDocument's flush, which reports progress and writes
    // every page in place. Each flush first stores the pages an earlier one
    // left running; leaveRunning: this one leaves its last run of pages
    // that write alone to the page writers, if it ends with one.
    // prepareClusters: the public font clusters complete by now are coded
    // beside the flush (not when it only stores the pages left running).
    int32_t FlushPagesImpl(int32_t count, bool finalSave, bool leaveRunning = false, bool prepareClusters = true);
    // Writes and stores page `number` in place (WritePagePart).
    int32_t FlushPage(CPackageWriter& package, int32_t number, FlushProgress& progress);
    // Writes pages first..last, each PageWritesAlone, on the page writers and
    // this thread at once, and stores them in page order as FlushPage would.
    // leaveRunning: the writers start on them and the call answers at once,
    // the pages kept in m_running (stored by StoreRunningPages).
    int32_t FlushPagesAlone(CPackageWriter& package, int32_t first, int32_t last, FlushProgress& progress,
                            bool leaveRunning);
    // Stores the pages of a run in page order as their writers finish them
    // (writing those nobody took), joins the writers and lets the stored
    // pages go. 0 or the first failure; the pages after it stay unwritten.
    int32_t StorePageRun(CPackageWriter& package, CPageRun& pages, int32_t first, int32_t last,
                         FlushProgress& progress);
    // The pages a flush left running, stored (0 when there are none).
    int32_t StoreRunningPages(CPackageWriter& package, FlushProgress& progress);
    // Appends the pages after those left running, up to page `last`, to
    // their run when every one writes alone and the run has room for them:
    // false (nothing appended) otherwise.
    bool AppendRunningPages(int32_t last);
    // Sets the page writers on a run: how many started (0: none, the caller
    // writes its pages).
    size_t StartPageWriters(CPageRun& pages);
    // Stops the writers of the pages left running and forgets the run: its
    // pages stay unwritten. Before the pages or the save settings go.
    void StopRunningPages();
    // After page `number` was stored: it counts as written.
    void PageStored(const CPackageWriter& package, int32_t number, FlushProgress& progress);
    // Lets a stored page's objects go and reports the progress.
    // At most this many released objects wait for the page writers; past it
    // a page's objects are deleted in place.
    static constexpr size_t kReleasedObjectsWaiting = size_t(1) << 16;
    void ReleaseStoredPage(int32_t number, FlushProgress& progress);
    int32_t WritePagePart(CQOBPage* page, int32_t number, int32_t subset, int32_t version, CXmlPart& part);
    // Stores a page's content part under the page's own key.
    int32_t StorePagePart(const char16_t* name, int32_t number, int32_t subset, CXmlPart& part);
    int32_t WriteDocumentXml(const WriteContext& context, PagesMode mode);
    int32_t WriteDefaultUnit(IXmlWriter* writer);
    int32_t WriteCommonData(IXmlWriter* writer, const WriteContext& context);
    int32_t WritePublicResources(IXmlWriter* writer, const WriteContext& context);
    int32_t WriteTemplatePages(IXmlWriter* writer, const WriteContext& context);
    int32_t WriteReadingModes(IXmlWriter* writer, const WriteContext& context);
    int32_t WriteStructureRefs(IXmlWriter* writer, const WriteContext& context);
    int32_t WritePagesFragment(IXmlWriter* writer, const WriteContext& context, PagesMode mode);
    int32_t WritePagesInline(IXmlWriter* writer, const WriteContext& context);
    CPackageWriter* PackageWriter() const;
    int32_t EnterFolder(CPackageWriter* package, const CWideString& folder, const char16_t* sub);
    // Parts written while the guard lives are encrypted with this document's
    // keys when it is secured, and not at all otherwise.
    class KeyScope;
    // Derives the keys of a secured document before its first part is
    // stored; 0 for an unsecured one.
    int32_t PrepareKeys(int32_t subset, int32_t version);
    // During a progressive save the structure's closed paragraphs leave memory (StructureObjects.h).
    void SpillStructure();

    std::unique_ptr<QOBDocumentGuid> m_key;
    double m_defaultUnit = 0.1;
    std::array<QOBPageBox, 4> m_boxes{};
    std::unique_ptr<CQOBDocInfo> m_info;
    std::unique_ptr<CQOBResource> m_publicRes;
    std::unique_ptr<CQOBOutlineRoot> m_outlines;
    std::vector<PageSlot> m_pages;
    std::vector<PageSlot> m_removedPages;
    std::vector<std::unique_ptr<CQOBTemplatePage>> m_templates;
    std::unique_ptr<CQOBObjectFactory> m_factory;
    int32_t m_nextId = 1;
    std::unique_ptr<CQOBSecurity> m_security;
    std::unique_ptr<IQOBActionList> m_actions;
    std::unique_ptr<CQOBStructureRoot> m_structure;
    std::unique_ptr<CQOBPageSections> m_sections;
    std::vector<ReadingModeEntry> m_readingModes;
    int32_t m_preferredReadingMode = 0;
    bool m_hasReadingModes = false;
    int32_t m_defaultColorSpace = 0;
    CWideString m_workFolder;
    std::unique_ptr<SaveSettings> m_save;
    int32_t m_pageWriterLimit = -1;  // LimitPageWriters; -1: by the cores
    // The run of pages a flush beside the caller left to the page writers.
    struct RunningPages {
        std::unique_ptr<CPageRun> run;
        int32_t first = 0;
        int32_t last = 0;
    } m_running;
    // Objects of stored pages taken out of the factory, for the writers of
    // the next run to delete (deleted here when the save stops or ends).
    CReleasedObjects m_released;
};

// The document key as 32 upper-case hexadecimal digits, byte by byte.
CWideString FormatDocumentId(QOBDocumentKey key);

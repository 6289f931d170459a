#pragma once
// CZemPaginator: cuts a reflow story into pages of one size on a worker
// thread. Sections end at blocks that end with a page break; a page is a
// range of story positions, its end exclusive. Counts are given for
// complete sections only, section and total counts once the run is done.
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "reflow/StoryPosition.h"

class CQuirReflowStory;

// Progress of a pagination run, called on the worker thread (and on the
// caller's thread by Reset and a failed Start).
class IZemPaginationSink {
public:
    virtual ~IZemPaginationSink() = default;
    virtual void OnReset() = 0;
    virtual void OnSectionStarted(int32_t section) = 0;
    virtual void OnPagesAdded(int32_t section, int32_t pageCount) = 0;
    virtual void OnSectionDone(int32_t section) = 0;
    virtual void OnFinished() = 0;
    virtual void OnAborted() = 0;
};

struct ZemPageRange {
    StoryPosition start;
    StoryPosition end;
};

class CZemPaginator {
public:
    explicit CZemPaginator(CQuirReflowStory* story);
    // Sets cancel and waits for the worker.
    ~CZemPaginator();
    CZemPaginator(const CZemPaginator&) = delete;
    CZemPaginator& operator=(const CZemPaginator&) = delete;

    void GetPageSize(double* width, double* height) const;
    // The setters stop a running worker and reset the sections.
    void SetPageSize(double width, double height);
    double GetZoom() const { return m_zoom; }
    void SetZoom(double zoom);
    int32_t GetResolution() const { return m_resolution; }
    void SetResolution(int32_t resolution);
    void SetSink(IZemPaginationSink* sink);
    void Start();
    bool IsDone() const { return m_done.load(); }
    // Waits for the worker: true when it finished (or there was none).
    bool Wait();
    void Reset();

    int32_t SectionCount() const;
    int32_t PageCountOfSection(int32_t section) const;
    int32_t TotalPageCount() const;
    // Page n (1-based over all sections): 0, 1 until done, 5 past the total.
    int32_t FindPage(int32_t page, int32_t* section, int32_t* pageOfSection) const;
    // Page p (1-based) of a section: 0, or 1 for a page not complete.
    int32_t GetPageRange(int32_t section, int32_t page, StoryPosition* start, StoryPosition* end) const;
    // 0 found, 1 not.
    int32_t FindPageOfPosition(StoryPosition position, int32_t* section, int32_t* page) const;

private:
    struct Section {
        std::vector<ZemPageRange> pages;
        bool complete = false;
        int32_t startBlock = 0;
        int32_t blocksConsumed = 0;
    };

    void Stop();
    void Paginate();
    bool LayoutSection(Section& section, int32_t index);

    mutable std::shared_mutex m_lock;
    CQuirReflowStory* m_story;
    IZemPaginationSink* m_sink = nullptr;
    std::thread m_thread;
    double m_width = 0.0, m_height = 0.0, m_zoom = 1.0;
    int32_t m_resolution = 96;
    std::vector<std::unique_ptr<Section>> m_sections;
    std::atomic<bool> m_done{true};
    std::atomic<bool> m_cancel{false};
    bool m_finished = true;  // the worker's outcome, read after it joined
};

/*
 * Divides a reflow story into pages on a worker thread, section by section, and answers which page
 * holds what. Start runs Paginate, which has LayoutSection fill each section's list of page
 * ranges. The setters, Reset and Start first stop a running worker, so the page settings never
 * change beneath it. The section records are shared with the lookups under m_lock, and the totals
 * wait for m_done as well. The sink is called without that lock held, mostly from the worker, so
 * it may use the lookups.
 */
#include "parts/StoryPaginator.h"

#include <mutex>
#include <system_error>

#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/PageContext.h"
#include "zem/ZemResult.h"

CZemPaginator::CZemPaginator(CQuirReflowStory* story) : m_story(story) {}

CZemPaginator::~CZemPaginator() { Stop(); }

// Must not run on the worker itself, for instance from a sink call, because a thread cannot join
// itself. The flag is cleared after the join so that the next run does not begin cancelled.
void CZemPaginator::Stop()
{
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join();
    }
    m_cancel = false;
}

void CZemPaginator::GetPageSize(double* width, double* height) const
{
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
}

void CZemPaginator::SetPageSize(double width, double height)
{
    // The worker reads the width and height without a lock, so it has to be gone before they are
    // written. Zoom, resolution and sink follow the same rule.
    Stop();
    m_width = width;
    m_height = height;
    Reset();
}

void CZemPaginator::SetZoom(double zoom)
{
    Stop();
    m_zoom = zoom;
    Reset();
}

void CZemPaginator::SetResolution(int32_t resolution)
{
    Stop();
    m_resolution = resolution;
    Reset();
}

void CZemPaginator::SetSink(IZemPaginationSink* sink)
{
    Stop();
    m_sink = sink;
}

// Empties the sections but keeps their records with their start blocks, so the next run lays out
// the known sections again instead of searching for them.
void CZemPaginator::Reset()
{
    Stop();
    {
        std::unique_lock<std::shared_mutex> hold(m_lock);
        for (auto& section : m_sections) {
            section->pages.clear();
            section->complete = false;
        }
    }
    if (m_sink)
        m_sink->OnReset();
}

void CZemPaginator::Start()
{
    Stop();
    m_done = false;
    try {
        m_thread = std::thread([this] { Paginate(); });
    } catch (const std::system_error&) {
        // Without a thread no Paginate will report the end, so the abort is signalled and m_done
        // set here.
        if (m_sink)
            m_sink->OnAborted();
        m_done = true;
    }
}

// True when there is no thread left to join, otherwise whether the run got to its end; m_finished
// is read only after the join.
bool CZemPaginator::Wait()
{
    if (!m_thread.joinable())
        return true;
    m_thread.join();
    return m_finished;
}

void CZemPaginator::Paginate()
{
    m_finished = false;
    bool firstRun;
    {
        std::shared_lock<std::shared_mutex> hold(m_lock);
        firstRun = m_sections.empty();
    }
    // With no sections known, their boundaries are found while laying out, each section starting
    // where the one before ended. Later runs keep these boundaries and only redo the pages.
    if (firstRun) {
        auto section = std::make_unique<Section>();
        while (LayoutSection(*section, static_cast<int32_t>(m_sections.size()))) {
            // Taken before the move below empties `section`. A start block of 4 with 3 blocks
            // consumed gives 7.
            const int32_t next = section->startBlock + section->blocksConsumed;
            {
                std::unique_lock<std::shared_mutex> hold(m_lock);
                // A section joins the list only once it is completely laid out, so on a first run
                // the lookups see no half-filled record.
                m_sections.push_back(std::move(section));
            }
            if (m_cancel) {
                if (m_sink)
                    m_sink->OnAborted();
                m_done = true;
                return;
            }
            if (!m_story->HasBlock(next))
                break;
            section = std::make_unique<Section>();
            section->startBlock = next;
        }
    } else {
        for (size_t i = 0; i < m_sections.size(); ++i) {
            Section& section = *m_sections[i];
            {
                // These records are already visible to other threads; clearing `complete` hides
                // the section from the lookups while its pages are rebuilt.
                std::unique_lock<std::shared_mutex> hold(m_lock);
                section.pages.clear();
                section.complete = false;
            }
            if (!LayoutSection(section, static_cast<int32_t>(i))) {
                if (m_sink)
                    m_sink->OnSectionDone(static_cast<int32_t>(i));
                std::unique_lock<std::shared_mutex> hold(m_lock);
                section.complete = true;
            }
            if (m_cancel) {
                if (m_sink)
                    m_sink->OnAborted();
                m_done = true;
                return;
            }
        }
    }
    m_finished = true;
    m_done = true;
    if (m_sink)
        m_sink->OnFinished();
}

// Builds the pages of one section from its start block. For each page it collects just enough
// blocks to fill the box, lays them out, stores the range and goes on from where the page ended.
// True only when the section's last page is stored; bad settings, missing blocks, a failed layout
// or a cancel give false.
bool CZemPaginator::LayoutSection(Section& section, int32_t index)
{
    CZemFlowLayout* layout = m_story ? m_story->GetLayout() : nullptr;
    if (!layout || !(m_zoom > 0.0001) || m_resolution < 1 || !(m_width > 0.0001) || !(m_height > 0.0001))
        return false;
    layout->Reset();
    layout->SetBox(m_width, m_height, m_zoom, m_resolution);
    if (m_sink)
        m_sink->OnSectionStarted(index);
    StoryPosition current{section.startBlock, 0};
    // The number of characters to collect before trying a page. It starts at 1, so the first try
    // takes little more than the first block, and grows when that does not fill the page.
    int64_t budget = 1;
    // Pages of this thread's own, kept for the section: its text is measured
    // in the fonts the story's drawings use.
    CQuirPageContext pages(m_story->GetDocument());
    CQuirLayoutContext load(nullptr);
    load.Pages = &pages;
    for (;;) {
        if (!m_story->HasBlock(current.block))
            return false;
        // The blocks that cover the budget, up to the end of the section.
        int32_t last = current.block;
        // Counts only what is left from the current offset. With blocks of 100 and 50 characters,
        // offset 30 and a budget of 90, the first block gives 70, so the second is added for 120.
        int64_t available = m_story->GetBlockLength(last) - current.offset;
        bool end = false;
        for (;;) {
            if (m_story->EndsSection(last) || !m_story->HasBlock(last + 1)) {
                end = true;
                break;
            }
            if (available >= budget)
                break;
            ++last;
            available += m_story->GetBlockLength(last);
        }
        CQuirReflowItemList pieces;
        if (!m_story->CollectPieces(current.block, last, pieces) || pieces.empty())
            return false;
        int32_t placed = 0;
        bool full = false;
        if (layout->LayoutPage(&load, &pieces, current.offset, &placed, &full) != ZEM_OK)
            return false;
        if (!full && !end) {
            // The page has room left and the section has more text, so the same page is tried
            // again with more blocks. From 70 available at offset 30 the budget becomes 200; being
            // larger than what was available, it brings in at least one more block or reaches the
            // section's end.
            budget = 2 * (available + current.offset);
            continue;
        }
        // A full page that takes nothing would repeat for ever.
        if (full && placed <= 0)
            return false;
        StoryPosition next{last + 1, 0};
        if (full) {
            // `placed` counts from the current offset but PositionOf from the block's start, hence
            // the sum: 80 characters placed from offset 30 end 110 characters after the start of
            // the block. A result beyond the collected blocks is dropped in favour of the block
            // after them.
            const StoryPosition inside = m_story->PositionOf(current.block, int64_t{current.offset} + placed);
            if (!inside.IsEnd() && inside.block <= last)
                next = inside;
        }
        int32_t pageCount;
        {
            std::unique_lock<std::shared_mutex> hold(m_lock);
            section.pages.push_back({current, next});
            // The count is read under the lock and kept, so that the sink can be called after the
            // lock is released.
            pageCount = static_cast<int32_t>(section.pages.size());
        }
        if (m_sink)
            m_sink->OnPagesAdded(index, pageCount);
        // The page just filled is the estimate for the next one, which spares most of the growing
        // from 1.
        budget = placed;
        current = next;
        // A page that is not full can only be the last of the section here, as the other case has
        // gone back to collect more. `next` is then the block after the section: start 4 and last
        // 6 give 3 blocks consumed.
        if (!full) {
            {
                std::unique_lock<std::shared_mutex> hold(m_lock);
                section.complete = true;
                section.blocksConsumed = next.block - section.startBlock;
            }
            if (m_sink)
                m_sink->OnSectionDone(index);
            return true;
        }
        // Looked at once per stored page, so Stop waits for the page in progress to be finished.
        if (m_cancel) {
            if (m_sink)
                m_sink->OnAborted();
            return false;
        }
    }
}

int32_t CZemPaginator::SectionCount() const
{
    if (!m_done)
        return 0;
    std::shared_lock<std::shared_mutex> hold(m_lock);
    return static_cast<int32_t>(m_sections.size());
}

// Does not wait for m_done, so a completed section can be counted while later ones are still being
// laid out; an incomplete or unknown one gives 0.
int32_t CZemPaginator::PageCountOfSection(int32_t section) const
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return 0;
    const Section& record = *m_sections[static_cast<size_t>(section)];
    return record.complete ? static_cast<int32_t>(record.pages.size()) : 0;
}

int32_t CZemPaginator::TotalPageCount() const
{
    if (!m_done)
        return 0;
    std::shared_lock<std::shared_mutex> hold(m_lock);
    int32_t total = 0;
    for (const auto& section : m_sections)
        if (section->complete)
            total += static_cast<int32_t>(section->pages.size());
    return total;
}

// Pages count from 1, both overall and within the section, while sections count from 0. With
// sections of 3 and 4 pages, page 5 leaves 2 after the first section and is found as section 1,
// page 2. Pages past the total give ZEM_E_INVALID_ARG, and a run still going gives ZEM_E_FAIL.
int32_t CZemPaginator::FindPage(int32_t page, int32_t* section, int32_t* pageOfSection) const
{
    if (!m_done)
        return ZEM_E_FAIL;
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (page < 1)
        return ZEM_E_INVALID_ARG;
    int32_t remaining = page;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& record = *m_sections[i];
        const int32_t count = record.complete ? static_cast<int32_t>(record.pages.size()) : 0;
        if (remaining <= count) {
            if (section)
                *section = static_cast<int32_t>(i);
            if (pageOfSection)
                *pageOfSection = remaining;
            return ZEM_OK;
        }
        remaining -= count;
    }
    return ZEM_E_INVALID_ARG;
}

// Takes a section from 0 and a page from 1, as FindPage returns them. The end is exclusive, being
// the position where the following page begins.
int32_t CZemPaginator::GetPageRange(int32_t section, int32_t page, StoryPosition* start, StoryPosition* end) const
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return ZEM_E_FAIL;
    const Section& record = *m_sections[static_cast<size_t>(section)];
    if (!record.complete || page < 1 || static_cast<size_t>(page) > record.pages.size())
        return ZEM_E_FAIL;
    const ZemPageRange& range = record.pages[static_cast<size_t>(page - 1)];
    if (start)
        *start = range.start;
    if (end)
        *end = range.end;
    return ZEM_OK;
}

int32_t CZemPaginator::FindPageOfPosition(StoryPosition position, int32_t* section, int32_t* page) const
{
    std::shared_lock<std::shared_mutex> hold(m_lock);
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& record = *m_sections[i];
        if (!record.complete)
            continue;
        for (size_t p = 0; p < record.pages.size(); ++p) {
            const ZemPageRange& range = record.pages[p];
            // Ranges include their start but not their end, so a position where one page ends and
            // the next starts belongs to the later page alone.
            if (!(position < range.start) && position < range.end) {
                if (section)
                    *section = static_cast<int32_t>(i);
                if (page)
                    *page = static_cast<int32_t>(p + 1);
                return ZEM_OK;
            }
        }
    }
    return ZEM_E_FAIL;
}

// A reflow story's page laid out by its layout driver and drawn on a
// buffer through the raster device.
#include <cmath>
#include <memory>
#include <new>

#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/PageContext.h"
#include "render/RenderDevice.h"
#include "zem/ZemResult.h"

// Lays out whole blocks from the one holding `start`; `end` only decides which block is the last.
// The pieces and the layout stay in members, where DrawLayout finds them.
int32_t CQuirReflowStory::LayoutPage(StoryPosition start, StoryPosition end, double width, double height, double zoom,
                                     int32_t resolution)
{
    if (start.IsEnd() || start.block < 0 || start.offset < 0 || (!end.IsEnd() && !(start < end)))
        return ZEM_E_INVALID_ARG;
    // The negated comparisons also refuse NaN, which would slip through a plain "width <= 0.0001".
    if (!(width > 0.0001) || !(height > 0.0001) || !(zoom > 0.0001) || resolution < 1 || !std::isfinite(width)
        || !std::isfinite(height) || !std::isfinite(zoom))
        return ZEM_E_INVALID_ARG;
    // In a block of 5 characters offset 4 is accepted and 5 refused. Offset 0 is always let
    // through, so an empty block can start a page.
    if (start.offset >= GetBlockLength(start.block) && start.offset > 0)
        return ZEM_E_INVALID_ARG;
    CZemFlowLayout* layout = GetLayout();
    if (!layout)
        return ZEM_E_NO_MEMORY;
    // The last block that holds characters of the range.
    int32_t last = start.block;
    if (end.IsEnd() || end.block >= GetBlockCount())
        last = GetBlockCount() - 1;
    else
        last = end.offset > 0 ? end.block : end.block - 1;
    // The reset comes before the collecting, which clears the very piece list that the previous
    // layout was given.
    layout->Reset();
    if (!CollectLayoutWindow(start.block, last))
        return ZEM_E_INVALID_ARG;
    layout->SetBox(width, height, zoom, resolution);
    ForgetPages();
    CQuirLayoutContext load(nullptr);
    load.Pages = Pages();
    return layout->LayoutRegion(&load, &m_layoutPieces, start.offset, true, 0.0);
}

void CQuirReflowStory::ForgetPages() { m_pages.reset(); }

// Made on first use and then kept until ForgetPages, so a layout and the drawings after it share
// one page context. Null when memory runs out.
CQuirPageContext* CQuirReflowStory::Pages()
{
    if (!m_pages)
        m_pages.reset(new (std::nothrow) CQuirPageContext(m_document));
    return m_pages.get();
}

// Also records at which character of the window each block starts: blocks of 5, 0 and 7 characters
// get 0, 5 and 5. False for an empty range or when the pieces cannot be collected.
bool CQuirReflowStory::CollectLayoutWindow(int32_t first, int32_t last)
{
    m_layoutPieces.clear();
    m_layoutBlockStarts.clear();
    m_layoutBlock = first;
    if (last < first || !CollectPieces(first, last, m_layoutPieces))
        return false;
    int32_t characters = 0;
    for (int32_t block = first; block <= last; ++block) {
        m_layoutBlockStarts.push_back(characters);
        if (const CQuirReflowItemList* items = GetBlockItems(block))
            characters += CountReflowCharacters(*items);
    }
    return true;
}

// Needs a layout that already holds pieces, as LayoutPage leaves it, and returns ZEM_E_FAIL
// otherwise.
int32_t CQuirReflowStory::DrawLayout(const RenderTarget* target, double dx, double dy)
{
    if (!target || !std::isfinite(dx) || !std::isfinite(dy))
        return ZEM_E_INVALID_ARG;
    CZemFlowLayout* layout = m_layout.get();
    if (!layout || !layout->Pieces())
        return ZEM_E_FAIL;
    // An empty layout counts as drawn; this also keeps the last line index below from becoming -1.
    if (layout->Lines().empty())
        return ZEM_OK;
    std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, target));
    if (!device || !device->Attach(ZEM_TARGET_BUFFER, target, false, 0))
        return ZEM_E_FAIL;
    device->SetRenderFlags(RF_ANTIALIAS | RF_FILTER_BITMAPS);
    CQuirLayoutContext load(nullptr);
    load.Pages = Pages();
    const int32_t result
        = layout->DrawGlyphs(0, 0, &load, device.get(), static_cast<int32_t>(layout->Lines().size()) - 1, dx, dy);
    // Reached whether or not the drawing succeeded, so the target is detached before the device is
    // destroyed.
    device->Detach();
    return result;
}

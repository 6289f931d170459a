// The page's text object: result lists, the probes at a point and the
// searches with wide-text patterns.
#include "content/TextPage.h"

#include <cstring>
#include <new>

#include "hul/Document.h"
#include "hul/PdfCodeConverter.h"

// Keeps the result lists that queries fill and answers the page's probes at a point. Text tests
// and searches go to the collector, whose lists are handed on without being copied, while image
// and link probes go to the page and report 0 unless it exists and is ready. Search patterns are
// turned from wide text into Unicode values before the collector sees them. Images drawn upside
// down get their rows from a cache of reversed copies that lives as long as the text page.
const CHULTextRect* CHULTextRects::GetAt(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_rects[index].get() : nullptr;
}

CHULTextRect* CHULTextRects::Add()
{
    // Room grows eight entries at a time. Only the owning pointers move when it does, so a
    // rectangle returned earlier keeps its address until Clear.
    if (m_rects.size() == m_rects.capacity())
        m_rects.reserve(m_rects.size() + 8);
    m_rects.push_back(std::make_unique<CHULTextRect>());
    return m_rects.back().get();
}

const uint8_t* CPdfReversedRowsCache::Get(const void* image, const uint8_t* rows, int32_t width, int32_t height,
                                          int32_t bitsPerPixel)
{
    if (rows == nullptr || width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return nullptr;
    // Copies are keyed by the image pointer alone. Map nodes stay put, so rows handed out earlier
    // remain valid while copies for other images are added.
    auto found = m_copies.find(image);
    if (found != m_copies.end())
        return found->second.data();
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes. Widening before the multiplication keeps width x bitsPerPixel from
    // overflowing.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint64_t total = rowBytes * static_cast<uint64_t>(height);
    // A copy of exactly 1 GiB is still made; anything larger is refused before allocating.
    if (total > (uint64_t{1} << 30))
        return nullptr;
    std::vector<uint8_t> copy;
    try {
        copy.resize(total);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // With three rows, row 0 takes source row 2, row 1 takes row 1 and row 2 takes row 0.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(copy.data() + rowBytes * row, rows + rowBytes * (height - 1 - row), rowBytes);
    return m_copies.emplace(image, std::move(copy)).first->second.data();
}

// Appends without clearing, so callers can gather several lines in one string; a count of zero or
// less adds nothing.
void AppendTextValues(const int32_t* values, int32_t count, std::u16string& text)
{
    for (int32_t i = 0; i < count; ++i) {
        const char32_t value = static_cast<char32_t>(values[i]);
        CPdfCodeConverter::AppendUnicodeValues(&value, 1, text);
    }
}

CHULTextPage::~CHULTextPage() = default;

void CHULTextPage::Destroy(int32_t)
{
    m_collector.Clear();
    // The object must have come from new, and no member may be touched after this.
    delete this;
}

CHULTextPage* CHULTextPage::Cast(int32_t id) { return id == 0 || id == 4 ? this : nullptr; }

int32_t CHULTextPage::HitTestRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return m_collector.HitTestRect(x0, y0, x1, y1) ? 1 : 0;
}

double CHULTextPage::SelectionOrientation(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Mode 1 is the drag selection. The list belongs to the collector, so it is not freed here.
    const CHULTextRects* rects = m_collector.Select(x0, y0, x1, y1, 1);
    const CHULTextRect* first = rects != nullptr ? rects->GetAt(0) : nullptr;
    return first != nullptr ? first->orientation : 0;
}

int32_t CHULTextPage::HitTestPoint(int32_t x, int32_t y) { return m_collector.HitTestPoint(x, y) ? 1 : 0; }

int32_t CHULTextPage::HasImageAt(int32_t x, int32_t y)
{
    CDLPageImageHit hit;
    return m_page != nullptr && m_page->IsReady() && m_page->FindImageAt(x, y, &hit) ? 1 : 0;
}

int32_t CHULTextPage::GetImageAt(int32_t x, int32_t y, HULTextPageImage* out)
{
    CDLPageImageHit hit;
    if (out == nullptr || m_page == nullptr || !m_page->IsReady() || !m_page->FindImageAt(x, y, &hit))
        return 0;
    std::memcpy(out->rect, hit.rect, sizeof out->rect);
    out->header = hit.header;
    out->rows = hit.rows;
    // A placement that turns the image upside down gets a reversed copy; the
    // image's rows stay as the drawing uses them.
    if (hit.yScale < 0) {
        // The fields of out are already filled here, so when the copy fails they hold values
        // although 0 is returned; callers may read them only after a 1.
        const uint8_t* rows = m_reversedRows.Get(hit.image, hit.rows, hit.width, hit.height, hit.bitsPerPixel);
        if (rows == nullptr)
            return 0;
        out->rows = rows;
    }
    return 1;
}

int32_t CHULTextPage::GetLinkAt(int32_t x, int32_t y, HULTextPageLink* out)
{
    CDLPageLinkHit hit;
    if (out == nullptr || m_page == nullptr || !m_page->IsReady() || !m_page->FindLinkAt(x, y, &hit))
        return 0;
    out->kind = 3;
    out->flag = 1;
    std::memcpy(out->rect, hit.rect, sizeof out->rect);
    // The destination may be null here, whereas GetLinkActionAt returns 0 for such a link and
    // leaves its out untouched.
    out->destination = hit.destination;
    return 1;
}

int32_t CHULTextPage::GetLinkActionAt(int32_t x, int32_t y, int32_t, const void** out)
{
    CDLPageLinkHit hit;
    if (out == nullptr || m_page == nullptr || !m_page->IsReady() || !m_page->FindLinkAt(x, y, &hit) ||
        hit.destination == nullptr)
        return 0;
    *out = hit.destination;
    return 1;
}

namespace {

std::vector<int32_t> PatternValues(std::u16string_view pattern)
{
    // A Unicode value takes at least one UTF-16 unit, so one slot per unit is enough; the resize
    // then cuts the buffer to the count the converter returns.
    std::vector<char32_t> values(pattern.size());
    values.resize(CPdfCodeConverter::ToUnicodeValues(pattern, values.size(), values.data()));
    return std::vector<int32_t>(values.begin(), values.end());
}

}  // namespace

CHULTextRects* CHULTextPage::FindText(std::u16string_view pattern, bool matchCase, bool wholeWord, bool anyWord,
                                      int32_t startLine, int32_t startChar, int32_t context, int32_t variantMode)
{
    // The converted values live only for this call, so the collector gets a pointer it may not
    // keep.
    const std::vector<int32_t> values = PatternValues(pattern);
    return m_collector.FindText(values.data(), static_cast<int32_t>(values.size()), matchCase, wholeWord, anyWord,
                                startLine, startChar, context, variantMode);
}

CHULTextRects* CHULTextPage::FindTextInRegion(std::u16string_view pattern, bool fromPageStart, bool toPageEnd,
                                              bool findLast, bool matchCase, bool wholeWord, double startX,
                                              double endY, double endX, double startY, int32_t context,
                                              int32_t variantMode)
{
    const std::vector<int32_t> values = PatternValues(pattern);
    return m_collector.FindTextInRegion(values.data(), static_cast<int32_t>(values.size()), fromPageStart,
                                        toPageEnd, findLast, matchCase, wholeWord, startX, endY, endX, startY,
                                        context, variantMode);
}

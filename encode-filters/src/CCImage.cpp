// Connected components of a bilevel page by union-find over runs.
#include "pixelcodec/CCImage.h"

#include <algorithm>

namespace pixelcodec {

// Derives the size limits from the resolution, held between 200 and 900. At 300 dpi m_largesize is
// 300, m_smallsize 2 and m_tinysize 90000 / 20000 - 1 = 3; at 600 dpi they are 500, 4 and 17. Runs
// and components of an earlier page are dropped.
void CCImage::Init(int32_t width, int32_t height, int32_t dpi) {
    m_runs.clear();
    m_ccs.clear();
    m_nregular = 0;
    m_width = width;
    m_height = height;
    dpi = std::clamp(dpi, 200, 900);
    m_largesize = std::min(500, dpi);
    m_smallsize = std::max(2, dpi / 150);
    m_tinysize = std::max(0, dpi * dpi / 20000 - 1);
}

// Expects one byte per pixel with rows exactly width bytes apart, any nonzero byte being ink. Run
// ends are inclusive: the row 0 1 1 0 1 gives the runs 1..2 and 4..4, shifted by x0. Runs come out
// by ascending y, then x, the order MakeIdsByAnalysis relies on, so a further bitmap must not
// begin above rows already added if that analysis follows.
void CCImage::AddBitmapRuns(const uint8_t* bitmap, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t id) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bitmap + static_cast<size_t>(y) * width;
        int32_t x = 0;
        while (x < width) {
            while (x < width && row[x] == 0)
                ++x;
            if (x >= width)
                break;
            const int32_t start = x;
            while (x < width && row[x] != 0)
                ++x;
            m_runs.push_back({y + y0, start + x0, x - 1 + x0, id});
        }
    }
}

// Labels connected runs in one pass with union-find. m[k] is the parent of label k and is never
// larger than k, so a label that is its own parent is a root. Existing ccid values are
// overwritten.
void CCImage::MakeIdsByAnalysis() {
    std::vector<int32_t> m;
    const size_t n = m_runs.size();
    size_t p = 0;
    auto root = [&m](int32_t k) {
        while (m[static_cast<size_t>(k)] < k)
            k = m[static_cast<size_t>(k)];
        return k;
    };
    for (size_t r = 0; r < n; ++r) {
        const int32_t y = m_runs[r].y;
        // Widening the run by one pixel on both sides makes diagonal neighbours count as touching
        // (8-connectivity).
        const int32_t x1 = m_runs[r].x1 - 1, x2 = m_runs[r].x2 + 1;
        int32_t id = static_cast<int32_t>(m.size());
        // p only moves forward, to the first run not above the previous row, so the search does
        // not restart for each run. This works only while m_runs is sorted by y.
        while (p < r && m_runs[p].y < y - 1)
            ++p;
        for (size_t q = p; q < r && m_runs[q].y == y - 1 && m_runs[q].x1 <= x2; ++q) {
            if (m_runs[q].x2 < x1)
                continue;
            const int32_t oid = root(m_runs[q].ccid);
            // An id equal to m.size() means that no neighbour has been found yet, so the run
            // simply takes over the first neighbour's root. Later neighbours with other roots are
            // merged, the smaller label staying the root.
            if (id == static_cast<int32_t>(m.size())) {
                id = oid;
            } else if (id < oid) {
                m[static_cast<size_t>(oid)] = id;
            } else {
                m[static_cast<size_t>(id)] = oid;
                id = oid;
            }
            // Storing the merged label in the neighbour as well shortens later root searches.
            m_runs[q].ccid = id;
            // This neighbour reaches past the right end, so the next run on its row starts too far
            // right to touch.
            if (m_runs[q].x2 >= x2)
                break;
        }
        m_runs[r].ccid = id;
        if (id == static_cast<int32_t>(m.size()))
            m.push_back(id);
    }
    // Replaces each label by its root. The surviving ids can have gaps, which
    // MakeComponentsFromIds closes.
    for (Run& run : m_runs) {
        const int32_t k = root(run.ccid);
        m[static_cast<size_t>(run.ccid)] = k;
        run.ccid = k;
    }
}

// Rebuilds m_ccs from the ccid of the runs: drops runs with a negative id, renumbers the rest
// without gaps in ascending order of the old ids, and sorts the runs so that each component owns
// the range from frun to frun + nrun.
void CCImage::MakeComponentsFromIds() {
    // Starting at m_nregular - 1 keeps the lookup of the last regular id below inside the renumber
    // table, even if no run uses that id any more.
    int32_t maxid = m_nregular - 1;
    for (const Run& r : m_runs)
        maxid = std::max(maxid, r.ccid);
    std::vector<int32_t> renumber(static_cast<size_t>(std::max(maxid + 1, 0)), -1);
    for (const Run& r : m_runs)
        if (r.ccid >= 0)
            renumber[static_cast<size_t>(r.ccid)] = 0;
    int32_t count = 0;
    for (int32_t& v : renumber)
        if (v == 0)
            v = count++;
    // Finds the last regular id still in use and converts the count to new numbers. With ids 0, 2
    // and 5 in use and m_nregular 4, id 3 is unused, id 2 becomes 1, and m_nregular ends as 2.
    if (m_nregular > 0) {
        while (m_nregular > 0 && renumber[static_cast<size_t>(m_nregular - 1)] < 0)
            --m_nregular;
        if (m_nregular > 0)
            m_nregular = renumber[static_cast<size_t>(m_nregular - 1)] + 1;
    }
    // Runs grouped by component, keeping their order within one.
    std::vector<CC> ccs(static_cast<size_t>(count));
    std::vector<Run> kept;
    kept.reserve(m_runs.size());
    for (const Run& r : m_runs)
        if (r.ccid >= 0) {
            kept.push_back(r);
            kept.back().ccid = renumber[static_cast<size_t>(r.ccid)];
            ccs[static_cast<size_t>(kept.back().ccid)].nrun++;
        }
    int32_t at = 0;
    for (CC& cc : ccs) {
        cc.frun = at;
        at += cc.nrun;
    }
    std::vector<int32_t> fill(static_cast<size_t>(count), 0);
    std::vector<Run> sorted(kept.size());
    for (const Run& r : kept) {
        const size_t c = static_cast<size_t>(r.ccid);
        sorted[static_cast<size_t>(ccs[c].frun + fill[c]++)] = r;
    }
    m_runs = std::move(sorted);
    for (CC& cc : ccs) {
        if (cc.nrun == 0)
            continue;
        cc.xmin = cc.ymin = INT32_MAX;
        cc.xmax = cc.ymax = INT32_MIN;
        cc.npix = 0;
        for (int32_t i = cc.frun; i < cc.frun + cc.nrun; ++i) {
            const Run& r = m_runs[static_cast<size_t>(i)];
            cc.xmin = std::min(cc.xmin, r.x1);
            cc.ymin = std::min(cc.ymin, r.y);
            // xmax and ymax are exclusive, while the x2 of a run is inclusive.
            cc.xmax = std::max(cc.xmax, r.x2 + 1);
            cc.ymax = std::max(cc.ymax, r.y + 1);
            cc.npix += r.x2 - r.x1 + 1;
        }
    }
    m_ccs = std::move(ccs);
}

// Only marks the runs with -1 and empties the component. Its entry and box stay in m_ccs, so the
// other indices remain valid until MakeComponentsFromIds removes the leftovers.
void CCImage::EraseTinyComponents() {
    for (CC& cc : m_ccs) {
        if (cc.npix > m_tinysize)
            continue;
        for (int32_t i = cc.frun; i < cc.frun + cc.nrun; ++i)
            m_runs[static_cast<size_t>(i)].ccid = -1;
        cc.nrun = 0;
        cc.npix = 0;
    }
}

// Regular components keep their index as id. Very small ones are gathered, and very large ones cut
// up, by square page cells of m_largesize pixels; cell ids start at c, so they sort behind all
// regular components and m_nregular can separate the two groups.
void CCImage::MergeAndSplitComponents() {
    const int32_t c = static_cast<int32_t>(m_ccs.size());
    if (c == 0)
        return;
    m_nregular = c;
    const int32_t large = m_largesize;
    const int32_t columns = (m_width + large - 1) / large;
    for (int32_t k = 0; k < c; ++k) {
        const CC cc = m_ccs[static_cast<size_t>(k)];
        if (cc.nrun == 0)
            continue;
        const int32_t w = cc.xmax - cc.xmin, h = cc.ymax - cc.ymin;
        if (w <= m_smallsize && h <= m_smallsize) {
            // The sum of both edges over twice the cell size gives the cell of the box's centre,
            // so specks with their centres in the same cell become one component.
            const int32_t row = (cc.ymin + cc.ymax) / (2 * large);
            const int32_t col = (cc.xmin + cc.xmax) / (2 * large);
            for (int32_t i = cc.frun; i < cc.frun + cc.nrun; ++i)
                m_runs[static_cast<size_t>(i)].ccid = c + row * columns + col;
        } else if (w >= large || h >= large) {
            for (int32_t i = cc.frun; i < cc.frun + cc.nrun; ++i) {
                // A copy is needed, because push_back below can reallocate m_runs. The added runs
                // go to the end and leave the frun ranges of the other components intact.
                Run r = m_runs[static_cast<size_t>(i)];
                const int32_t row = r.y / large;
                int32_t col = r.x1 / large;
                const int32_t id = c + row * columns + col;
                m_runs[static_cast<size_t>(i)].ccid = id;
                // Cut at each further column boundary.
                const int32_t end = r.x2;
                // With cells of 300 pixels a run 250..650 becomes 250..299, 300..599 and 600..650.
                // No vertical cut is needed, as a run covers a single row.
                int32_t boundary = (col + 1) * large;
                if (end >= boundary)
                    m_runs[static_cast<size_t>(i)].x2 = boundary - 1;
                while (end >= boundary) {
                    ++col;
                    const int32_t next = boundary + large;
                    m_runs.push_back({r.y, boundary, std::min(end, next - 1), c + row * columns + col});
                    boundary = next;
                }
            }
        }
    }
    MakeComponentsFromIds();
}

// Orders the regular components line by line, left to right. Larger y counts as higher on the
// page. Cell components behind m_nregular stay where they are, so nothing happens before
// MergeAndSplitComponents has set that count.
void CCImage::SortInReadingOrder() {
    const size_t n = static_cast<size_t>(m_nregular);
    if (n < 2)
        return;
    std::vector<CC> cc(m_ccs.begin(), m_ccs.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<int32_t> oldIndex(n);
    for (size_t i = 0; i < n; ++i)
        oldIndex[i] = static_cast<int32_t>(i);
    // Keep the old positions beside the components while they are sorted.
    std::vector<std::pair<CC, int32_t>> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {cc[i], static_cast<int32_t>(i)};
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (a.first.ymax != b.first.ymax)
            return a.first.ymax > b.first.ymax;
        if (a.first.xmin != b.first.xmin)
            return a.first.xmin < b.first.xmin;
        // frun differs between nonempty components, which makes the order definite although
        // std::sort is not stable.
        return a.first.frun < b.first.frun;
    });
    const int32_t maxtopchange = std::max(m_width / 40, 32);
    size_t ccno = 0;
    while (ccno < n) {
        const int32_t top = items[ccno].first.ymax - 1;
        int32_t bottom = items[ccno].first.ymin;
        std::vector<int32_t> bottoms = {bottom};
        size_t next = ccno + 1;
        // Collects candidates for one text line: their top must reach the lowest bottom so far and
        // lie at most maxtopchange below the first top.
        while (next < n && items[next].first.ymax - 1 >= bottom && items[next].first.ymax - 1 >= top - maxtopchange) {
            bottoms.push_back(items[next].first.ymin);
            bottom = std::min(bottom, items[next].first.ymin);
            ++next;
        }
        if (next - ccno > 1) {
            std::sort(bottoms.begin(), bottoms.end(), std::greater<int32_t>());
            // The median bottom keeps one deep component from pulling the next line in. Bottoms
            // 100, 98, 90 and 60 give 98, and only the leading components whose top reaches 98
            // form the line; the others start the next round, still sorted by top.
            const int32_t lineBottom = bottoms[(bottoms.size() - 1) / 2];
            size_t end = ccno + 1;
            while (end < next && items[end].first.ymax - 1 >= lineBottom)
                ++end;
            std::sort(items.begin() + static_cast<std::ptrdiff_t>(ccno), items.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const auto& a, const auto& b) {
                          if (a.first.xmin != b.first.xmin)
                              return a.first.xmin < b.first.xmin;
                          if (a.first.ymax != b.first.ymax)
                              return a.first.ymax > b.first.ymax;
                          return a.first.frun < b.first.frun;
                      });
            next = end;
        }
        ccno = next;
    }
    std::vector<int32_t> newIndex(n);
    for (size_t i = 0; i < n; ++i) {
        m_ccs[i] = items[i].first;
        newIndex[static_cast<size_t>(items[i].second)] = static_cast<int32_t>(i);
    }
    // The runs themselves do not move, so frun stays valid; only their component numbers have to
    // follow the new order.
    for (Run& r : m_runs)
        if (r.ccid >= 0 && r.ccid < m_nregular)
            r.ccid = newIndex[static_cast<size_t>(r.ccid)];
}

// Cuts the component out with one byte per pixel, 1 for ink, row 0 being ymin. An index out of
// range throws, and an empty box gives an empty bitmap.
CCBitmap CCImage::GetBitmapForComponent(size_t index) const {
    const CC& cc = m_ccs.at(index);
    CCBitmap b;
    b.width = cc.xmax - cc.xmin;
    b.height = cc.ymax - cc.ymin;
    if (b.width <= 0 || b.height <= 0)
        return CCBitmap{};
    b.pixels.assign(static_cast<size_t>(b.width) * static_cast<size_t>(b.height), 0);
    for (int32_t i = cc.frun; i < cc.frun + cc.nrun; ++i) {
        const Run& r = m_runs[static_cast<size_t>(i)];
        const int32_t y = r.y - cc.ymin;
        if (y < 0 || y >= b.height)
            throw std::runtime_error("Internal error (y bounds)");
        if (r.x1 < cc.xmin || r.x2 - cc.xmin >= b.width)
            throw std::runtime_error("Internal error (x bounds)");
        std::fill_n(b.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * b.width + (r.x1 - cc.xmin)),
                    r.x2 - r.x1 + 1, 1);
    }
    return b;
}

// Flag 2 marks the components from m_nregular on, those made from page cells; x and y are the
// minimum corner of the box. A blank page gives an empty list, but runs without components throw.
std::vector<CCShape> CCImage::GetShapes() const {
    if (!m_runs.empty() && m_ccs.empty())
        throw std::runtime_error("Must first perform a cc analysis");
    std::vector<CCShape> shapes;
    shapes.reserve(m_ccs.size());
    for (size_t i = 0; i < m_ccs.size(); ++i) {
        CCShape s;
        s.bitmap = GetBitmapForComponent(i);
        s.flag = static_cast<int32_t>(i) >= m_nregular ? 2 : 0;
        s.x = m_ccs[i].xmin;
        s.y = m_ccs[i].ymin;
        shapes.push_back(std::move(s));
    }
    return shapes;
}

CCBitmap CCImage::Render() const {
    CCBitmap b;
    b.width = m_width;
    b.height = m_height;
    b.pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    for (const Run& r : m_runs) {
        // Erased runs (ccid -1) are left out, and runs not wholly on the page are skipped rather
        // than clipped.
        if (r.ccid < 0 || r.y < 0 || r.y >= m_height || r.x1 < 0 || r.x2 >= m_width || r.x1 > r.x2)
            continue;
        std::fill_n(b.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(r.y) * m_width + r.x1),
                    r.x2 - r.x1 + 1, 1);
    }
    return b;
}

}  // namespace pixelcodec

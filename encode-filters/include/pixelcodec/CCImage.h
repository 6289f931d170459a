#pragma once
// The connected-component analysis of a bilevel page before JB2 coding: the
// black pixels cut into 8-connected components, tiny ones erased, small ones
// merged and large ones split along a grid, the regular components put in
// reading order, and one shape with its placement per component.
//
// Rows count from the bottom (row 0 is the bottom row), as in DjVu.
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pixelcodec {

// A bitmap of one byte a pixel (1 = black), row 0 at the bottom.
struct CCBitmap {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One shape of the JB2 image and where it is placed.
struct CCShape {
    CCBitmap bitmap;
    int32_t flag = 0;  // 2 for a grid component (merged or cut), 0 for a regular one
    int32_t x = 0, y = 0;
};

class CCImage {
public:
    struct Run {
        int32_t y;
        int32_t x1, x2;  // inclusive
        int32_t ccid;    // -1 after erasure
    };
    struct CC {
        int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // maximum bounds exclusive
        int32_t npix = 0;
        int32_t nrun = 0;
        int32_t frun = 0;
    };

    virtual ~CCImage() = default;

    void Init(int32_t width, int32_t height, int32_t dpi);
    // Appends the runs of every maximal stretch of non-zero bytes of a
    // bitmap (width x height bytes, row 0 at the bottom) placed at (x0, y0).
    void AddBitmapRuns(const uint8_t* bitmap, int32_t width, int32_t height, int32_t x0 = 0, int32_t y0 = 0,
                       int32_t id = 0);
    void MakeIdsByAnalysis();
    void MakeComponentsFromIds();
    void EraseTinyComponents();
    void MergeAndSplitComponents();
    void SortInReadingOrder();
    // One shape per component in order; throws std::runtime_error when there
    // are runs but no components.
    std::vector<CCShape> GetShapes() const;
    CCBitmap GetBitmapForComponent(size_t index) const;
    // The page drawn from the runs that are left (row 0 at the bottom).
    CCBitmap Render() const;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const std::vector<Run>& runs() const { return m_runs; }
    const std::vector<CC>& components() const { return m_ccs; }
    int32_t regularCount() const { return m_nregular; }
    int32_t largeSize() const { return m_largesize; }
    int32_t smallSize() const { return m_smallsize; }
    int32_t tinySize() const { return m_tinysize; }

private:
    int32_t m_height = 0, m_width = 0;
    std::vector<Run> m_runs;
    std::vector<CC> m_ccs;
    int32_t m_nregular = 0;
    int32_t m_largesize = 0, m_smallsize = 0, m_tinysize = 0;
};

}  // namespace pixelcodec

// Embedded fonts of hostile books through the font cache: the first byte
// chooses an embedded font cluster ("!EFC", whose magic is set so that
// reading gets past it; every entry is loaded with its code map) or a bare
// font file; each face is selected, mapped (vertical forms included),
// measured, drawn and walked as an outline, then dropped.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/EosMemoryStream.h"
#include "base/FloatMatrix.h"
#include "fonts/FontCache.h"
#include "package/ResCluster.h"

namespace {

// Discards the path, so CharOutline walks the whole glyph without anything being stored.
class NullSink : public IZemPathSink {
public:
    void CloseFigure() override {}
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void QuadraticTo(double, double, double, double) override {}
    void CubicTo(double, double, double, double, double, double) override {}
};

// Expects a face already loaded under id and removes it at the end. The cache outlives the input,
// so a face left behind would still be there when the next input uses the same id.
void Exercise(CZemFontCache& cache, int32_t id, const std::vector<uint32_t>& codes)
{
    ZemFontRequest request;
    request.fontId = id;
    request.size = 18;
    NullSink sink;
    size_t n = 0;
    for (uint32_t code : codes) {
        // Only the first eight codes are tried, which bounds the time spent on a large code map.
        if (++n > 8)
            break;
        bool substituted = false;
        cache.GetGlyphIndex(request, code, &substituted);
        ZemGlyphImage image;
        if (cache.RenderChar(request, code, CFloatMatrix(), true, true, 0, &image, nullptr, nullptr) == 0)
            ReleaseGlyphImage(image);
        // The second drawing uses a styled, heavy, slanted request and a matrix that turns by 45
        // degrees and scales by about 0.71. Only style is reset afterwards; the weight and angle
        // stay set for the calls and codes that follow.
        request.style = 3;
        request.weight = 700;
        request.italicAngle = 12;
        if (cache.RenderChar(request, code, CFloatMatrix(0.5f, 0.5f, -0.5f, 0.5f, 0, 0), false, false, 0, &image,
                             nullptr, nullptr) == 0)
            ReleaseGlyphImage(image);
        request.style = 0;
        cache.CharOutline(request, code, &sink, CFloatMatrix(), true, false);
        ostral::GlyphMetrics metrics;
        cache.GetCharMetrics(request, code, CFloatMatrix(), true, metrics);
        // Each code is paired with the first one in the list, so the first is paired with itself.
        double kerning = 0;
        cache.GetKerning(request, code, codes.front(), &kerning);
    }
    cache.RemoveFont(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and kept for the life of the process, so every input shares one cache.
    static CZemFontCache* cache = [] {
        auto* made = new CZemFontCache;
        made->Init();
        return made;
    }();
    if (size < 2)
        return 0;
    // Held by a shared pointer because LoadFaceMemory is given the owner along with the bare data
    // pointer.
    auto item = std::make_shared<std::vector<uint8_t>>(data + 1, data + size);
    if ((data[0] & 1) != 0) {
        if (cache->LoadFaceMemory(1, u"Bare", item, item->data(), item->size(), nullptr) == 0)
            Exercise(*cache, 1, {'A', 0x4E2D, 0x3001, 0x2026, 0x20});
        return 0;
    }
    if (item->size() >= 4)
        std::memcpy(item->data(), "!EFC", 4);
    CEosMemoryStream stream(item->data(), int64_t(item->size()), int64_t(item->size()));
    auto store = std::make_shared<CFontClusterStore>();
    if (store->Read(&stream) != 0)
        return 0;
    for (size_t i = 1; i <= store->GetDirCount() && i <= 4; ++i) {
        CFontClusterStore::EntryView entry{};
        if (store->GetEntry(int32_t(i), entry) != 0 || !entry.fontData || entry.fontLength <= 0)
            continue;
        // The code map is copied out of the entry. Clamping the count at zero keeps a negative one
        // from placing the end of the range before its start.
        const std::vector<std::pair<int32_t, int32_t>> map(entry.pairs, entry.pairs + std::max(entry.pairCount, 0));
        std::vector<uint32_t> codes;
        for (const auto& pair : map)
            codes.push_back(uint32_t(pair.first));
        // Without a code the loop in Exercise would do nothing and the face would be loaded but
        // not drawn.
        if (codes.empty())
            codes.push_back('A');
        // Entries 1 to 4 take ids 2 to 5, apart from id 1, which the bare font uses.
        const int32_t id = int32_t(i) + 1;
        // This shared pointer points at the font bytes but shares ownership of the store, so the
        // bytes stay valid for as long as the cache holds on to it.
        if (cache->LoadFaceMemory(id, u"Entry", std::shared_ptr<const void>(store, entry.fontData), entry.fontData,
                                  size_t(entry.fontLength), &map) == 0)
            Exercise(*cache, id, codes);
    }
    return 0;
}

// The Font resource's operations over its document's font cache and clusters.
#include "fonts/FontResources.h"

#include <algorithm>
#include <new>

#include "base/FloatMatrix.h"
#include "base/RWLock.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "platform/BmpFile.h"
#include "zem/ZemResult.h"

int32_t CQuirFont::GetCodeMap(int32_t* codes, int32_t& count)
{
    if (!EmbeddedFont || !EmbeddedFont->FontFile.IsEmpty() || !EmbeddedFont->FontFileEx.Cluster)
        return ZEM_E_FAIL;
    ZemEmbeddedFace face;
    if (LoadEmbeddedFace(this, face) != 0 || !face.hasCodeMap)
        return ZEM_E_FAIL;
    const int32_t total = int32_t(face.codeMap.size());
    if (!codes) {
        count = total;
        return 0;
    }
    const int32_t n = std::max(0, std::min(count, total));
    for (int32_t i = 0; i < n; ++i)
        codes[i] = face.codeMap[size_t(i)].first;
    count = n;
    return 0;
}

int32_t CQuirFont::RenderTextBitmap(uint32_t code, double size, uint32_t textColor, uint32_t backColor,
                                    bool antialias, GdiBitmapInfoHeader** header, uint8_t** pixels)
{
    if (!header || !pixels)
        return ZEM_E_INVALID_ARG;
    *header = nullptr;
    *pixels = nullptr;
    if (!(size > 0))
        return ZEM_E_INVALID_ARG;
    CQuirFileContext* context = GetFileContext();
    CZemFontCache* cache = context ? context->GetFontCache() : nullptr;
    if (!cache)
        return ZEM_E_FAIL;
    ZemFontRequest request;
    MakeFontRequest(request, this);
    request.size = size;
    ZemGlyphImage image;
    int32_t result;
    {
        RWLockScope lock(cache->GetLock(), RWLockExclusive);
        result = cache->SelectFont(request) == 0
                     ? cache->RenderChar(request, code, CFloatMatrix(), antialias, false, 0, &image, nullptr, nullptr)
                     : ZEM_E_FAIL;
    }
    if (result != 0 || image.width <= 0 || image.rows <= 0) {
        ReleaseGlyphImage(image);
        return ZEM_E_FAIL;
    }
    const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
    auto* made = new (std::nothrow) GdiBitmapInfoHeader{40, image.width, image.rows, 1, 24, 0, 0, 0, 0, 0, 0};
    auto* bits = new (std::nothrow) uint8_t[stride * size_t(image.rows)]();
    if (!made || !bits) {
        delete made;
        delete[] bits;
        ReleaseGlyphImage(image);
        return ZEM_E_NO_MEMORY;
    }
    const auto blend = [](uint32_t c, uint32_t text, uint32_t back) {
        return uint8_t((c * text + back * (255 - c)) / 255);
    };
    for (int32_t y = 0; y < image.rows; ++y) {
        const uint8_t* from = image.buffer + ptrdiff_t(image.rows - 1 - y) * image.pitch;
        uint8_t* to = bits + size_t(y) * stride;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t c = from[x];
            to[3 * x] = blend(c, textColor & 0xFF, backColor & 0xFF);
            to[3 * x + 1] = blend(c, (textColor >> 8) & 0xFF, (backColor >> 8) & 0xFF);
            to[3 * x + 2] = blend(c, (textColor >> 16) & 0xFF, (backColor >> 16) & 0xFF);
        }
    }
    ReleaseGlyphImage(image);
    *header = made;
    *pixels = bits;
    return 0;
}

int32_t CQuirFont::RenderTextBitmapOnWhite(uint32_t code, double size, uint32_t textColor, bool antialias,
                                           GdiBitmapInfoHeader** header, uint8_t** pixels)
{
    return RenderTextBitmap(code, size, textColor, 0xFFFFFFFFu, antialias, header, pixels);
}

void CQuirFont::FreeTextBitmap(GdiBitmapInfoHeader* header, uint8_t* pixels)
{
    delete header;
    delete[] pixels;
}

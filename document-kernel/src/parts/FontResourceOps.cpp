// The Font resource's operations over its document's font cache and clusters.
#include "fonts/FontResources.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "base/FloatMatrix.h"
#include "base/RWLock.h"
#include "fonts/FontTempFile.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/FontBinding.h"
#include "platform/BmpFile.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "serializers/PartNaming.h"
#include "fonts/truetype/TrueTypeReader.h"
#include "zem/QuirTypes.h"
#include "zem/ZemResult.h"

namespace {

// A cluster entry written out as a TrueType file of its own: the entry's
// face subset through its code map (codes and their glyphs), so the entry's
// glyph numbering is kept and the file carries a character map.
int32_t StandAloneClusterFace(const ZemEmbeddedFace& face, std::vector<uint8_t>& out)
{
    // The reader opens and writes files by path, so the face bytes go out through one temporary
    // file and the subset comes back through a second one.
    QuirFontTempFile input, output;
    int fd = -1;
    if (!input.Make(&fd))
        return ZEM_E_FAIL;
    const bool written = WriteFontTempBytes(fd, face.data, face.size);
    ::close(fd);
    if (!written || !output.Make())
        return ZEM_E_FAIL;
    std::vector<uint32_t> codes, glyphs;
    try {
        codes.reserve(face.codeMap.size());
        glyphs.reserve(face.codeMap.size());
        for (const auto& [code, glyph] : face.codeMap) {
            // A negative code or glyph would turn into a huge number in the unsigned casts, so the
            // pair is dropped from both lists; codes[i] and glyphs[i] must stay partners.
            if (code < 0 || glyph < 0)
                continue;
            codes.push_back(uint32_t(code));
            glyphs.push_back(uint32_t(glyph));
        }
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    ttf::CTTFReader reader;
    reader.omitCmap = 0;
    const std::optional<std::u16string> inputPath = platform::Utf8ToUtf16(input.path, platform::OnInvalid::Fail);
    const std::optional<std::u16string> outputPath = platform::Utf8ToUtf16(output.path, platform::OnInvalid::Fail);
    if (!inputPath || !outputPath || reader.OpenFont(*inputPath) != 0)
        return ZEM_E_FAIL;
    reader.SetOutputPath(*outputPath);
    reader.AddGlyphs(codes.data(), glyphs.data(), codes.size());
    if (reader.WriteSubset() != 0 || !ReadFontTempFile(output.path, out) || out.empty())
        return ZEM_E_FAIL;
    return 0;
}

// Gives the caller a heap copy of its own, to be released through FreeFontFileData. On failure
// `out` is left as it was, and the format field is never touched here.
int32_t HandOutBytes(const uint8_t* data, size_t size, QuirItemData& out)
{
    // The item's size field is a signed 32-bit number, so a larger buffer could not be described
    // by it.
    if (size == 0 || size > size_t(INT32_MAX))
        return ZEM_E_FAIL;
    auto* copy = new (std::nothrow) uint8_t[size];
    if (!copy)
        return ZEM_E_NO_MEMORY;
    std::copy(data, data + size, copy);
    out.data = copy;
    out.size = int32_t(size);
    return 0;
}

}  // namespace

// Work that can fail comes first: the bytes are copied, and a new embedded font waits in `made`
// until its item has a name. A failure on the way therefore leaves a font without an embedded font
// as it was.
int32_t CQuirFont::SetFontFileData(const QuirItemData& source, CQuirFileContext* owner)
{
    if (!owner || !source.data || source.size <= 0)
        return ZEM_E_INVALID_ARG;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::unique_ptr<CQuirEmbeddedFont> made;
    try {
        bytes = std::make_shared<std::vector<uint8_t>>(source.data, source.data + source.size);
        if (!EmbeddedFont)
            made = std::make_unique<CQuirEmbeddedFont>();
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    CQuirEmbeddedFont* embedded = made ? made.get() : EmbeddedFont.get();
    // A font that already names a file item keeps that name, and the new bytes replace the old
    // ones under it. Only a font without one asks for a name in the "Res/" folder below the
    // registry's base folder.
    if (embedded->FontFile.IsEmpty()) {
        CQuirPartNameRegistry* namer = owner->GetPartNamer();
        if (!namer)
            return ZEM_E_FAIL;
        CWideString folder = namer->GetBaseFolder();
        folder += u"Res/";
        CWideString name;
        const int32_t named = NameFontItem(*namer, folder.GetText(), ID, u"ttf", name);
        if (named != 0)
            return named;
        embedded->FontFile = name;
    }
    if (made)
        EmbeddedFont = std::move(made);
    // A font already bound to a context stays with it, even when `owner` is another one.
    if (!GetFileContext())
        SetFileContext(owner);
    EmbeddedFont->FileData = std::move(bytes);
    EmbeddedFont->Modified = true;
    // The new bytes are the font's face from now on: it leaves its cluster
    // entry, and the save stores the file item and names it.
    EmbeddedFont->FontFileEx = CQuirFontFileEx();
    return 0;
}

// A font file item of the font's own wins over a cluster entry. Only the cluster branch has to
// build a file, and only it fills in the format.
int32_t CQuirFont::GetFontFileData(QuirItemData& out)
{
    if (!EmbeddedFont)
        return ZEM_E_FAIL;
    if (!EmbeddedFont->FontFile.IsEmpty()) {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        const int32_t result = ReadFontFile(bytes);
        return result != 0 ? result : HandOutBytes(bytes->data(), bytes->size(), out);
    }
    ZemEmbeddedFace face;
    if (!EmbeddedFont->FontFileEx.Cluster || LoadEmbeddedFace(this, face) != 0 || !face.data || face.size == 0)
        return ZEM_E_FAIL;
    std::vector<uint8_t> file;
    const int32_t result = StandAloneClusterFace(face, file);
    if (result != 0)
        return result;
    const int32_t handed = HandOutBytes(file.data(), file.size(), out);
    // Four units are the three letters and the terminating null.
    if (handed == 0)
        std::copy_n(u"ttf", 4, out.format);
    return handed;
}

// The array delete matches the array new in HandOutBytes. The cleared pointer makes a second call
// on the same item do nothing.
void CQuirFont::FreeFontFileData(QuirItemData& data)
{
    delete[] data.data;
    data.data = nullptr;
    data.size = 0;
}

// Meant to be called twice: with null `codes` it reports the number of entries, then `count` gives
// the room in the array and returns the number written. With 5 entries and a count of 3, the first
// 3 codes are written and count stays 3; a negative count writes none and becomes 0.
int32_t CQuirFont::GetCodeMap(int32_t* codes, int32_t& count)
{
    // A font with a file item is refused even if a cluster is set, since GetFontFileData would
    // also take the file in that case.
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

// Draws one character into a 24-bit bitmap whose header and pixels are two separate allocations,
// both released by the caller through FreeTextBitmap. Both outputs are cleared early and set only
// at the end, so they are null after a failed drawing.
int32_t CQuirFont::RenderTextBitmap(uint32_t code, double size, uint32_t textColor, uint32_t backColor,
                                    bool antialias, GdiBitmapInfoHeader** header, uint8_t** pixels)
{
    if (!header || !pixels)
        return ZEM_E_INVALID_ARG;
    *header = nullptr;
    *pixels = nullptr;
    // Written as a negation so that a NaN size is refused too.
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
        // Selecting the font and drawing with it happen under one exclusive lock, so no other
        // holder of the lock can change the cache between the two.
        RWLockScope lock(cache->GetLock(), RWLockExclusive);
        result = cache->SelectFont(request) == 0
                     ? cache->RenderChar(request, code, CFloatMatrix(), antialias, false, 0, &image, nullptr, nullptr)
                     : ZEM_E_FAIL;
    }
    // A character that yields no pixels counts as a failure, so a caller never gets a bitmap of
    // zero width or height.
    if (result != 0 || image.width <= 0 || image.rows <= 0) {
        ReleaseGlyphImage(image);
        return ZEM_E_FAIL;
    }
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 +
    // 3) & ~3 gives 16.
    const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
    auto* made = new (std::nothrow) GdiBitmapInfoHeader{40, image.width, image.rows, 1, 24, 0, 0, 0, 0, 0, 0};
    auto* bits = new (std::nothrow) uint8_t[stride * size_t(image.rows)]();
    // Either allocation may have failed alone; deleting the null one does nothing.
    if (!made || !bits) {
        delete made;
        delete[] bits;
        ReleaseGlyphImage(image);
        return ZEM_E_NO_MEMORY;
    }
    // Mixes the two colours by coverage: 255 gives the text value, 0 the background. Coverage 128
    // with text 0 and background 255 gives 255 * 127 / 255 = 127.
    const auto blend = [](uint32_t c, uint32_t text, uint32_t back) {
        return uint8_t((c * text + back * (255 - c)) / 255);
    };
    for (int32_t y = 0; y < image.rows; ++y) {
        // A positive height in the header means that the bottom row is stored first, so the glyph
        // is read from its last row up: with 10 rows, y = 0 takes row 9.
        const uint8_t* from = image.buffer + ptrdiff_t(image.rows - 1 - y) * image.pitch;
        uint8_t* to = bits + size_t(y) * stride;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t c = from[x];
            // Pixels are stored blue, green, red, so the lowest byte of a colour is its blue part.
            // The top byte is ignored.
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

// The header was made as a single object and the pixels as an array, hence the two forms of
// delete. Null is accepted for both.
void CQuirFont::FreeTextBitmap(GdiBitmapInfoHeader* header, uint8_t* pixels)
{
    delete header;
    delete[] pixels;
}

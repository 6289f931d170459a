// The cover of a printed book from its page 1, through the document kernel.
#include "PrintCover.h"

#include <algorithm>
#include <vector>

#include "PrintEnv.h"
#include "platform/ImageLibrary.h"
#include "platform/Registry.h"
#include "quircore/ZemKernelLoader.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"
#include "zem/QuirPage.h"
#include "zem/ZEMKernel.h"

namespace printcap {

namespace {

constexpr char kPrintCaptureKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\PrintCapture";
constexpr int32_t kCoverNoEntry = 20225;
constexpr int32_t kCoverNoPage = 20226;
constexpr int32_t kCoverFailed = 1;
constexpr int32_t kCoverNoInterface = 8;
// A cover larger than this on a side is not drawn.
constexpr int32_t kMaxCoverSide = 16384;

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// 32-bit B, G, R, A rows (top first) as a 24-bit bottom-up bitmap file.
std::vector<uint8_t> CoverBitmapFile(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t image = stride * size_t(height);
    std::vector<uint8_t> bytes(54 + image, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, uint32_t(width));
    Put32(bytes, 22, uint32_t(height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, 24);
    Put32(bytes, 34, uint32_t(image));
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* source = pixels.data() + size_t(height - 1 - y) * size_t(width);
        uint8_t* row = bytes.data() + 54 + size_t(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint8_t(source[x]);
            row[size_t(x) * 3 + 1] = uint8_t(source[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(source[x] >> 16);
        }
    }
    return bytes;
}

// The bitmap file coded as JPEG at the image library's default quality,
// by libjpeg alone: the bytes the image library gives, without mapping it
// and its codecs for one picture.
std::vector<uint8_t> EncodeCoverJpeg(const std::vector<uint8_t>& bitmap)
{
    std::vector<uint8_t> jpeg;
    if (!platform::EncodeBitmapRowsJpeg(bitmap.data() + 14, bitmap.data() + 54, 0, jpeg))
        jpeg.clear();
    return jpeg;
}

// Draws page 1 and replaces the entry's cover; the kernel's code. The
// commit appends the cover and the book information to the saved book as
// one more directory (the builder's bytes are not written again); a commit
// that fails gives the file back its length and links.
int32_t DrawAndStoreCover(IQuirFile* file, IQuirDocument* document, IQuirDocInfo* entry)
{
    IQuirPage* page = document->GetPage(1);
    if (!page)
        return kCoverNoPage;
    QuirRect physical {}, application {};
    page->GetBox(0, &physical);
    page->GetBox(1, &application);
    QuirRect area {std::max(physical.left, application.left), std::max(physical.top, application.top),
                   std::min(physical.right, application.right), std::min(physical.bottom, application.bottom)};
    if (!(area.right > area.left && area.bottom > area.top))
        area = QuirRect {};
    // The boxes come in document units (millimetres times the unit).
    const int32_t dpi = CoverScreenDpi();
    const double inchesPerUnit = double(document->GetUnit()) / 25.4;
    const int32_t width = CoverPixels(dpi, (area.right - area.left) * inchesPerUnit);
    const int32_t height = CoverPixels(dpi, (area.bottom - area.top) * inchesPerUnit);
    int32_t result = 0;
    std::vector<uint32_t> pixels;
    if (width > 0 && height > 0 && width <= kMaxCoverSide && height <= kMaxCoverSide)
        pixels.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
    else
        result = kCoverFailed;
    if (result == 0) {
        RenderTarget target = OpaqueBufferTarget(pixels.data(), width, height, dpi);
        QuirRenderRecord record {1, ZEM_DEVICE_RASTER, &target, area, 0.5, 0.5, 0.0, 14, 1.0, 0};
        result = document->RenderPage(&record, nullptr);
    }
    document->ReleasePage(1);
    document->ReleasePageObject(page);
    std::vector<uint8_t> jpeg;
    if (result == 0 && (jpeg = EncodeCoverJpeg(CoverBitmapFile(pixels, width, height))).empty())
        result = kCoverFailed;
    auto* coverEdit = result == 0 ? static_cast<IQuirDocInfoEdit*>(entry->CastTo(109)) : nullptr;
    if (result == 0 && !coverEdit)
        result = kCoverNoInterface;
    if (result == 0) {
        coverEdit->RemoveCover();
        QuirItemData cover {{u'j', u'p', u'g'}, int32_t(jpeg.size()), jpeg.data()};
        result = coverEdit->SetCover(&cover);
    }
    auto* saver = result == 0 ? static_cast<IQuirFileSave*>(file->CastTo(100)) : nullptr;
    if (result == 0)
        result = saver ? saver->Commit() : kCoverNoInterface;
    return result;
}

}  // namespace

int32_t CoverScreenDpi()
{
    const std::optional<uint32_t> dpi = platform::RegistryReadDword(kPrintCaptureKey, "ScreenDpi");
    return dpi && *dpi >= 24 && *dpi <= 1200 ? int32_t(*dpi) : 96;
}

int32_t CoverPixels(int32_t dpi, double inches)
{
    const double pixels = double(dpi) * inches * 0.5 + 0.5;
    return pixels > 0 && pixels < double(kMaxCoverSide) * 4 ? int32_t(pixels) : 0;
}

int32_t MakeCoverFromFirstPage(const std::u16string& book)
{
    if (!FileExists(book))
        return 0;
    // The document kernel is loaded for the cover only: a job that names its
    // cover file never maps it (nor its script engine).
    const quircore::ZemKernelExports* kernel = quircore::LoadZemKernel();
    if (!kernel || kernel->initialize(nullptr, nullptr) != 0)
        return kCoverFailed;
    IQuirFile* file = nullptr;
    int32_t result = kernel->createFile(&file);
    if (result == 0 && !file)
        result = kCoverFailed;
    if (result == 0)
        result = file->Open(book.c_str(), 0);
    IQuirDocument* document = nullptr;
    if (result == 0)
        result = file->GetDocument(&document, 0, nullptr);
    if (result == 0 && !document)
        result = kCoverFailed;
    IQuirDocInfo* entry = result == 0 ? file->GetDocumentEntry(0) : nullptr;
    if (result == 0 && !entry)
        result = kCoverNoEntry;
    if (result == 0) {
        QuirItemData present {};
        if (entry->GetCover(&present) == 0)
            entry->FreeCoverData(&present);
        else
            result = DrawAndStoreCover(file, document, entry);
    }
    if (document)
        file->ReleaseDocument(document);
    if (file) {
        file->Close();
        kernel->destroyFile(file);
    }
    kernel->destroy();
    return result;
}

}  // namespace printcap

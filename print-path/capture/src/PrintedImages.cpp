// Printed images of a page: stored once per document by digest, coded in the
// template's format into the image store, placed by a scaled reference.
#include "PrintedImages.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "PrintEnv.h"
#include "FlowRegions.h"
#include "PrnQUIRPage.h"
#include "platform/BmpFile.h"
#include "platform/ImageLibrary.h"
#include "platform/RegularFile.h"
#include "qob/GLADataPackage.h"
#include "qob/QOBResource.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "settings/ParaTPLX.h"

namespace printcap {

namespace {

// Every accepted depth is 32 bits or less, so rows padded to 4 bytes take at most 4 bytes a pixel.
// This cap therefore keeps the rows within 2^30 bytes, and the sizes still fit the 32-bit fields
// of a BMP file.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;
constexpr int64_t kSmallImageBytes = 4096;

ImageFormatChoice Jpeg(int32_t quality)
{
    return {platform::kImageJpeg, quality, 1};
}

// Settings 0, 1 and 2 are JPEG at falling quality and 4 is BMP. Setting 3 and any unknown value
// end at PNG, so a template with an odd number still gets a lossless image.
ImageFormatChoice ByDepthSetting(int32_t setting)
{
    switch (setting) {
    case 0:
        return Jpeg(99);
    case 1:
        return Jpeg(60);
    case 2:
        return Jpeg(30);
    case 4:
        return {platform::kImageBmp, 0, 0};
    default:
        return {platform::kImagePng, 0, 2};
    }
}

}  // namespace

// The result is filled only after the last check, so a false return leaves it empty. It borrows
// the record's pointers and is usable only as long as the record's header and bits are.
bool CheckImageBitmap(const ImageRecord& record, RecordBitmap& out)
{
    out = RecordBitmap();
    if (record.kind != kImageDataBitmap || !record.header || !record.bits || record.headerLength < 40 ||
        record.bitsLength <= 0)
        return false;
    GdiBitmapInfoHeader header;
    // Copied out because the record's header is a plain byte pointer with no promised alignment.
    // The length check above makes the read fit.
    std::memcpy(&header, record.header, sizeof header);
    const int32_t bits = header.bitCount;
    if (header.size < 40 || int64_t(header.size) > record.headerLength || header.compression != 0 ||
        header.planes > 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    // A height of INT32_MIN has no positive 32-bit counterpart, and the row count is later
    // narrowed to 32 bits.
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN)
        return false;
    const int64_t width = header.width;
    // A negative height marks rows stored top-down. Only the count matters here, and it is widened
    // before the sign is changed.
    const int64_t height = header.height < 0 ? -int64_t(header.height) : int64_t(header.height);
    if (width * height > kMaxImagePixels)
        return false;
    // A palette of at most 256 entries, which the header's bytes must hold.
    int64_t colours = header.colorsUsed;
    // A zero colour count at 8 bits or less means a full palette: 2 entries at 1 bit, 16 at 4
    // bits, 256 at 8 bits.
    if (colours == 0 && bits <= 8)
        colours = int64_t(1) << bits;
    // Above 8 bits no colour table is accepted, so there the header's own size is all that
    // precedes the rows in a file.
    if (colours > 256 || (bits > 8 && header.colorsUsed != 0))
        return false;
    // Each palette entry takes 4 bytes: an 8-bit bitmap with a 40-byte header and a full palette
    // needs 40 + 4 * 256 = 1064 bytes.
    const int64_t headerBytes = int64_t(header.size) + 4 * colours;
    if (headerBytes > record.headerLength)
        return false;
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes rather than 30.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    // Bits longer than needed are accepted; rowBytes then covers just the rows, and the surplus is
    // never copied.
    if (stride * height > int64_t(record.bitsLength))
        return false;
    out.header = record.header;
    out.headerBytes = headerBytes;
    out.rows = record.bits;
    out.rowBytes = stride * height;
    out.rowCount = height;
    out.width = header.width;
    out.bitCount = bits;
    return true;
}

// Needs a bitmap that passed CheckImageBitmap, since sizes and pointers are used here unchecked.
// For 10 x 10 pixels of 24 bits the file has 14 + 40 + 320 = 374 bytes and its rows start at
// offset 54. The reserved bytes 6 to 9 stay zero from the vector's initialisation.
std::vector<uint8_t> BitmapFileBytes(const RecordBitmap& bitmap)
{
    const int64_t total = 14 + bitmap.headerBytes + bitmap.rowBytes;
    std::vector<uint8_t> file(static_cast<size_t>(total));
    const uint32_t size = uint32_t(total), offset = uint32_t(14 + bitmap.headerBytes);
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &size, 4);
    std::memcpy(&file[10], &offset, 4);
    std::memcpy(&file[14], bitmap.header, size_t(bitmap.headerBytes));
    std::memcpy(&file[size_t(14 + bitmap.headerBytes)], bitmap.rows, size_t(bitmap.rowBytes));
    return file;
}

// The limit is strict. A 24-bit bitmap of 36 x 36 has rows of 108 bytes, 3888 in all, and with its
// 40-byte header makes 3928, which is small. At 37 x 37 the rows alone take 112 * 37 = 4144 bytes,
// which is not.
bool CheckImageSmall(int32_t bitCount, int64_t totalBytes)
{
    return (bitCount == 1 || bitCount == 24) && totalBytes < kSmallImageBytes;
}

ImageFormatChoice ChooseImageFormat(CParaTPLX* tpl, int32_t bitsPerPixel)
{
    if (!tpl)
        return {platform::kImagePng, 0, 2};
    // This file type overrides the image settings for every depth, 1-bit images included, so it
    // must be tested before they are read.
    if (tpl->GetGeneralOptions()->QUIRFileType == 2 && tpl->GetNormalOptions()->QUIRVersion > 0)
        return Jpeg(60);
    const QuirImageOptions& options = *tpl->GetImageOptions();
    // The mono setting has its own numbering: BMP is 3 here but 4 in ByDepthSetting, so the two
    // switches cannot be merged.
    if (bitsPerPixel == 1) {
        switch (options.MonoImageType) {
        case 0:
            return {platform::kImageTiff, platform::kImageTiffCcittG3, 3};
        case 1:
            return {platform::kImageTiff, platform::kImageTiffCcittG4, 3};
        case 3:
            return {platform::kImageBmp, 0, 0};
        default:
            return {platform::kImagePng, 0, 2};
        }
    }
    // Only 8 bits counts as grey; 4, 16, 24 and 32 bits all follow the colour setting.
    return ByDepthSetting(bitsPerPixel == 8 ? options.GrayImageType : options.ColorImageType);
}

// Each extension must keep exactly three characters, because StoreImageData copies three.
const char16_t* StoreExtension(int32_t store)
{
    switch (store) {
    case 0:
        return u"bmp";
    case 1:
        return u"jpg";
    case 3:
        return u"tif";
    default:
        return u"png";
    }
}

}  // namespace printcap

namespace {

constexpr size_t kMaxClipRects = size_t(1) << 20;
// A bitmap file named by a record is read up to this size.
constexpr size_t kMaxBitmapFileBytes = size_t(1) << 31;

// The coded bytes into the image store (its items numbered in the order the
// images were made), else inline.
void StoreImageData(CPrnQUIRDoc* document, IQOBImage* image, const std::vector<uint8_t>& bytes, int32_t store)
{
    CGLADataPackage* images = document->ImageStore();
    // Without an image store the item number is 0, which takes the same inline way as a store that
    // returns no positive number.
    const int32_t item = images ? images->AddItem(bytes.data(), int32_t(bytes.size()), store) : 0;
    if (item > 0) {
        image->SetImageData(images, item);
        return;
    }
    QOBNamedBuffer inline_ {};
    std::u16string_view(printcap::StoreExtension(store)).copy(inline_.name, 3);
    inline_.count = uint32_t(bytes.size());
    inline_.data = const_cast<uint8_t*>(bytes.data());
    image->SetImageData(&inline_);
}

void GiveImageData(CPrnQUIRDoc* document, IQOBImage* image, const std::vector<uint8_t>& bytes, int32_t store)
{
    // Images made before this one and coded beside the page loop come first.
    document->ImageCodings().Finish();
    StoreImageData(document, image, bytes, store);
}

// What coding a record's bitmap in place does when its format fails: a BMP
// of the image library, else the record's own bitmap as a BMP file, logged.
bool GiveBitmapInstead(CPrnQUIRDoc* document, IQOBImage* image, const printcap::RecordBitmap& bitmap)
{
    // Needed here because a queued JPEG leaves EncodeImage before the library is started there.
    platform::StartImageLibrary();
    std::vector<uint8_t> bytes;
    const auto decoded = platform::DecodedImage::FromBitmapRows(bitmap.header, bitmap.rows);
    if (decoded && decoded->Encode(platform::kImageBmp, 0, bytes)) {
        StoreImageData(document, image, bytes, 0);
        return true;
    }
    // Last resort when the library cannot decode or encode the bitmap: the file is put together
    // from the record's own bytes, without the library.
    bytes = printcap::BitmapFileBytes(bitmap);
    if (bytes.empty())
        return false;
    StoreImageData(document, image, bytes, 0);
    document->Log().Write("*--BuildImageData保存图像失败！保存为bmp, 文件大小：%d.  --*", int(bytes.size()));
    document->Log().keepLog = 1;
    return true;
}

}  // namespace

void CPrnQUIRPage::AddImage(const ImageRecord* image)
{
    if (!image || m_ended)
        return;
    // Set before placing, so the page counts as having received something even when the image then
    // fails.
    m_received = true;
    // Pending text is flushed first, so that text which arrived before the image does not land
    // after it.
    if (m_text)
        m_text->Flush();
    const int32_t result = PlaceImage(*image);
    // A missing template is the one failure that is not logged; every other code is written with
    // its number and the page goes on.
    if (result != 0 && result != kPrintNoTemplate)
        m_document->Log().Write("图像未写入，错误ID：%d", int(result));
}

// Differs from AddImage only in passing on an owner that keeps the record's memory alive, which
// lets QueueHeldJpeg put off the coding. With an empty owner it behaves like AddImage.
void CPrnQUIRPage::AddImageHeld(const ImageRecord* image, std::shared_ptr<const void> owner)
{
    if (!image || m_ended)
        return;
    m_received = true;
    if (m_text)
        m_text->Flush();
    const int32_t result = PlaceImage(*image, owner);
    if (result != 0 && result != kPrintNoTemplate)
        m_document->Log().Write("图像未写入，错误ID：%d", int(result));
}

// Deep-copies each record of the chain, so the queue holds its own header, bits and clips. The
// count limit also ends a chain that loops back on itself.
void CPrnQUIRPage::QueueImages(const ImageRecord* first)
{
    if (!first || m_ended)
        return;
    m_received = true;
    size_t n = 0;
    for (const ImageRecord* r = first; r && n < kMaxQueuedImages; r = r->next, ++n) {
        auto copy = std::make_unique<QueuedImage>();
        copy->record = *r;
        copy->record.next = nullptr;
        if (r->header && r->headerLength > 0)
            copy->header.assign(r->header, r->header + r->headerLength);
        if (r->bits && r->bitsLength > 0)
            copy->bits.assign(r->bits, r->bits + r->bitsLength);
        size_t clips = 0;
        for (const ClipRect* c = r->clip; c && clips < kMaxQueuedImages; c = c->next, ++clips)
            copy->clips.push_back(*c);
        // The links are set only once the vector has stopped growing, since push_back may move its
        // elements and leave earlier pointers dangling.
        for (size_t k = 0; k < copy->clips.size(); ++k)
            copy->clips[k].next = k + 1 < copy->clips.size() ? &copy->clips[k + 1] : nullptr;
        // The record now points at the copies. They live in a heap object that the queue entry
        // owns, so moving the entry does not disturb these pointers.
        copy->record.header = copy->header.empty() ? nullptr : copy->header.data();
        copy->record.bits = copy->bits.empty() ? nullptr : copy->bits.data();
        copy->record.clip = copy->clips.empty() ? nullptr : copy->clips.data();
        // Kind 1 marks an image in the shared queue; QueuePaths uses 2 for paths.
        QueuedRecord entry{1, nullptr, nullptr, nullptr};
        entry.image = std::move(copy);
        m_queue.push_back(std::move(entry));
    }
}

// Finds or builds the image for the record's digest, puts a reference to it in the right block,
// then gives that reference its clip and matrix. The image is shared by digest; position, scale,
// flip and clip belong to the reference.
int32_t CPrnQUIRPage::PlaceImage(const ImageRecord& record, const std::shared_ptr<const void>& rowsOwner)
{
    if (!m_document->Template())
        return kPrintNoTemplate;
    if (!m_page || !m_resources)
        return kPrintNoPage;
    IQOBObjectFactory* factory = m_document->Factory();
    if (!factory)
        return kPrintNoBuilderFile;
    // Rejects NaN, infinities and huge coordinates before they reach the sizes and the float
    // matrix below.
    for (double v : record.rect)
        if (!std::isfinite(v) || std::fabs(v) > 1e8)
            return kPrintNoImage;
    const double x0 = record.rect[0], y0 = record.rect[1];
    const double w = record.rect[2] - x0, h = record.rect[3] - y0;
    // Counted from 1 because 0 in firstPage already means that the image is public.
    const int32_t pageNumber = m_index + 1;
    // The bitmap file a record names is the printer side's handover: it goes
    // once the record is placed, whether or not it was read.
    struct NamedFile {
        std::string path;
        // As a destructor this runs on every return from here on, failures included, and only
        // after EncodeImage has had its chance to read the file. When the digest is already known,
        // the file goes unread.
        ~NamedFile()
        {
            if (!path.empty())
                ::unlink(path.c_str());
        }
    } named{printcap::NarrowPath(printcap::FieldText(record.bitmapPath, kPrintTextUnits))};

    printcap::ImageDigestMap& digests = m_document->ImageDigests();
    std::array<uint8_t, 16> key;
    std::memcpy(key.data(), record.digest, 16);
    // On a hit the record's pixels and opacity are not looked at: what the first record with this
    // digest stored is reused.
    auto found = digests.find(key);
    if (found == digests.end()) {
        auto* image = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        if (!image)
            return kPrintNoImage;
        // An opacity that is not finite counts as fully opaque; other values are clamped to 0 to
        // 1.
        image->SetAlpha(std::isfinite(record.opacity) ? std::clamp(record.opacity, 0.0, 1.0) : 1.0);
        // On failure no map entry is made, so a later record with the same digest tries again.
        const int32_t built = BuildImageData(record, image, rowsOwner);
        if (built != 0)
            return built;
        found = digests.emplace(key, printcap::ImageDigestEntry{image, pageNumber, m_resources, w, h}).first;
    } else if (found->second.firstPage > 0 && found->second.firstPage != pageNumber) {
        // Used on a second page: the image becomes a public resource.
        if (found->second.firstResources)
            found->second.firstResources->RemoveObject(found->second.image);
        // The image has just been taken out of the first page's resources, so it is listed in one
        // place only.
        if (IQOBResource* shared = m_document->PublicResources())
            shared->AddObject(found->second.image);
        // Zero keeps later pages out of this branch. An image first used on page 2 moves when page
        // 5 uses it; page 7 then only adds a reference.
        found->second.firstPage = 0;
        found->second.firstResources = nullptr;
    }
    const printcap::ImageDigestEntry entry = found->second;

    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return kPrintNoObject;
    if (m_document->QUIRVersion() == 0)
        reference->SetBoundary(QOBRect{0, 0, 0, 0});
    reference->SetGraphicUnit(entry.image);
    bool placed = false;
    // With Word areas the image goes to the area that holds it; inside a
    // table or formula frame it is drawn from the frame's origin.
    double origin[2] = {0, 0};
    // A null area, or no flow at all, falls through to the page's ordinary blocks with the origin
    // left to the flow's answer.
    IQOBPageBlock* area = m_flow ? m_flow->ImageBlock(x0, y0, x0 + w, y0 + h, record.keepAsBitmap ? 1 : 0,
                                                      m_imageBlockNumber, origin)
                                 : nullptr;
    if (area) {
        // The number advances once for each keepAsBitmap record that gets this far, in this branch
        // or the next, so the following one asks for a new block.
        if (record.keepAsBitmap)
            ++m_imageBlockNumber;
        placed = area->AddPageObject(reference);
    } else if (record.keepAsBitmap) {
        IQOBPageBlock* block = m_content ? m_content->InsertPageBlock(m_imageBlockNumber) : nullptr;
        ++m_imageBlockNumber;
        placed = block && block->AddPageObject(reference);
    } else {
        IQOBPageBlock* block = Block(true);
        placed = block && block->AddPageObject(reference);
    }
    if (!placed)
        return kPrintNoLayer;
    if (record.clip) {
        auto* clip = static_cast<IQOBClip*>(factory->CreateObject(QOB_KIND_CLIP));
        auto* path = clip ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
        if (!path)
            return kPrintNoPath;
        path->SetFill(true);
        path->SetStroke(false);
        bool first = true;
        size_t n = 0;
        for (const ClipRect* c = record.clip; c && n < kMaxClipRects; c = c->next, ++n) {
            // A rectangle that is not finite is skipped without using up the start, so the first
            // good one still opens the path.
            if (!std::isfinite(c->x0) || !std::isfinite(c->y0) || !std::isfinite(c->x1) || !std::isfinite(c->y1))
                continue;
            if (first)
                path->AddStart(c->x0, c->y0);
            else
                path->AddMove(c->x0, c->y0);
            first = false;
            path->AddLine(c->x0, c->y1);
            path->AddLine(c->x1, c->y1);
            path->AddLine(c->x1, c->y0);
            path->AddClose(true);
        }
        // The path is referred to by the clip, so it is registered with the page's resources like
        // any other object.
        m_resources->AddObject(path);
        // Clips lie in page space, as those of paths do.
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        clip->AddGraphicUnit(QOB_CLIP_JOIN, path, identity, nullptr);
        reference->SetClip(clip);
    }
    // The image keeps the unit size of its first use, so later uses scale against it: stored 200
    // wide and now printed 100 wide gives 0.5. A zero size falls back to 1 instead of dividing.
    const double sx = entry.width != 0 ? std::fabs(w / entry.width) : 1.0;
    double sy = entry.height != 0 ? std::fabs(h / entry.height) : 1.0;
    double ty = y0;
    // Mirrors vertically about the rectangle: with y0 = 50, h = 30 and a scale of 1, ty becomes 80
    // and sy -1, so image y 0 lands at 80 and y 30 at 50.
    if (record.flip) {
        ty += h;
        sy = -sy;
    }
    // The translation is relative to the frame: x0 = 120 in a frame whose origin is 100 gives 20.
    // Outside frames the origin is 0.
    const float matrix[6] = {float(sx), 0, 0, float(sy), float(x0 - origin[0]), float(ty - origin[1])};
    reference->SetCTM(matrix);
    return 0;
}

int32_t CPrnQUIRPage::BuildImageData(const ImageRecord& record, IQOBImage* image,
                                     const std::shared_ptr<const void>& rowsOwner)
{
    int32_t result = EncodeImage(record, image, rowsOwner);
    // Only a failed encoding is retried as a raw bitmap; unreadable input keeps its own code and
    // is returned below.
    if (result == kPrintNoEncoding) {
        // Stored as the raw bitmap instead.
        printcap::RecordBitmap bitmap;
        std::vector<uint8_t> bytes;
        // A record without a valid bitmap of its own, such as a JPEG one, leaves the bytes empty,
        // and the encoding error stands.
        if (printcap::CheckImageBitmap(record, bitmap)) {
            const auto* header = reinterpret_cast<const GdiBitmapInfoHeader*>(bitmap.header);
            image->SetWidth(header->width);
            image->SetHeight(int32_t(bitmap.rowCount));
            bytes = printcap::BitmapFileBytes(bitmap);
        }
        if (bytes.empty())
            return kPrintNoEncoding;
        // Set again here because EncodeImage may have returned before setting any size, when
        // nothing could decode the bitmap.
        image->SetUnitWidth(std::fabs(record.rect[2] - record.rect[0]));
        image->SetUnitHeight(std::fabs(record.rect[3] - record.rect[1]));
        GiveImageData(m_document, image, bytes, 0);
        m_document->Log().Write("*--BuildImageData保存图像失败！保存为bmp, 文件大小：%d.  --*", int(bytes.size()));
        m_document->Log().keepLog = 1;
        result = 0;
    }
    if (result != 0)
        return result;
    // Registered only after success. For a queued JPEG this happens before its data is given.
    m_resources->AddObject(image);
    return 0;
}

// Returning false leaves the image untouched, so EncodeImage can go on in place. True means that
// sizes are set and the data will follow through the document's codings.
bool CPrnQUIRPage::QueueHeldJpeg(const ImageRecord& record, IQOBImage* image,
                                 const std::shared_ptr<const void>& rowsOwner)
{
    printcap::RecordBitmap bitmap;
    if (!rowsOwner || record.kind != kImageDataBitmap || record.keepAsBitmap ||
        !printcap::FieldText(record.bitmapPath, kPrintTextUnits).empty() || !printcap::CheckImageBitmap(record, bitmap) ||
        bitmap.bitCount != 24)
        return false;
    GdiBitmapInfoHeader header;
    std::memcpy(&header, bitmap.header, sizeof header);
    // What coding in place makes of it: the image library's 40-byte header,
    // no palette; small bitmaps stay raw.
    if (header.height <= 0 || printcap::CheckImageSmall(24, 40 + bitmap.rowBytes))
        return false;
    const printcap::ImageFormatChoice format = printcap::ChooseImageFormat(m_document->Template(), 24);
    // The flags must be a bare quality from 0 to 127; any higher bit, or a negative value, goes to
    // coding in place.
    if (format.library != platform::kImageJpeg || (format.flags & ~0x7F) != 0)
        return false;
    image->SetWidth(header.width);
    image->SetHeight(header.height);
    image->SetUnitWidth(std::fabs(record.rect[2] - record.rect[0]));
    image->SetUnitHeight(std::fabs(record.rect[3] - record.rect[1]));
    // The rows stay with their owner until the coding is done: coded beside
    // the page loop, given in the order the images were made.
    CPrnQUIRDoc* document = m_document;
    // Plain copies for the callbacks, which capture neither the page nor the record, as both may
    // be gone when they run.
    const int32_t quality = format.flags, store = format.store;
    document->ImageCodings().Add(
        [bitmap, quality](std::vector<uint8_t>& out) {
            // Reads through borrowed pointers, so the owner must keep the record's header alive as
            // well as its rows.
            return platform::EncodeBitmapRowsJpeg(bitmap.header, bitmap.rows, quality, out);
        },
        rowsOwner, size_t(bitmap.rowBytes),
        [document, image, store, bitmap](std::vector<uint8_t>& bytes, bool coded) {
            // EncodeImage has long since reported success by now, so a failure must be dealt with
            // here: first a BMP, and if that fails too, a log line in place of a return code.
            if (coded)
                StoreImageData(document, image, bytes, store);
            else if (!GiveBitmapInstead(document, image, bitmap))
                document->Log().Write("图像未写入，错误ID：%d", int(kPrintNoEncoding));
        });
    return true;
}

// The return code steers BuildImageData: kPrintNoImage means the input is missing or invalid and
// is final, while kPrintNoEncoding lets it store the raw bitmap.
int32_t CPrnQUIRPage::EncodeImage(const ImageRecord& record, IQOBImage* image,
                                  const std::shared_ptr<const void>& rowsOwner)
{
    // A held 24-bit JPEG never maps the image library.
    if (QueueHeldJpeg(record, image, rowsOwner))
        return 0;
    platform::StartImageLibrary();
    std::unique_ptr<platform::DecodedImage> decoded;
    // Stays 0 for JPEG records, whose depth is then taken from the decoded image.
    int32_t recordBits = 0;
    printcap::RecordBitmap bitmap;
    const std::string named = printcap::NarrowPath(printcap::FieldText(record.bitmapPath, kPrintTextUnits));
    // A named file takes precedence over the record's kind and bits; if it cannot be read or
    // parsed, the record's bits are not tried instead.
    if (!named.empty()) {
        std::string file;
        BmpFileView view;
        if (platform::ReadRegularFile(named, file, kMaxBitmapFileBytes) != platform::RegularFileStatus::Ok ||
            !ParseBmpFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), view))
            return kPrintNoImage;
        recordBits = view.header.bitCount;
        decoded = platform::DecodedImage::FromBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                                    platform::kImageBmp);
    } else if (record.kind == kImageDataJpeg) {
        if (!record.bits || record.bitsLength <= 0)
            return kPrintNoImage;
        decoded = platform::DecodedImage::FromBytes(record.bits, size_t(record.bitsLength), platform::kImageJpeg);
        // A JPEG that does not decode has no raw bitmap to fall back on, so this is not reported
        // as an encoding failure.
        if (!decoded)
            return kPrintNoImage;
    } else if (record.kind == kImageDataBitmap) {
        if (!printcap::CheckImageBitmap(record, bitmap))
            return kPrintNoImage;
        recordBits = bitmap.bitCount;
        // The record's rows outlive the coding: bottom-up ones are not copied.
        decoded = platform::DecodedImage::FromBitmapRows(bitmap.header, bitmap.rows);
        // Tried from cheapest to most costly: the rows in place, then the library's other bitmap
        // entry, then a complete BMP file in memory.
        if (!decoded)
            decoded = platform::DecodedImage::FromBitmap(bitmap.header, bitmap.rows);
        if (!decoded) {
            // Depths the image library does not take directly go as a BMP file.
            const std::vector<uint8_t> file = printcap::BitmapFileBytes(bitmap);
            decoded = platform::DecodedImage::FromBytes(file.data(), file.size(), platform::kImageBmp);
        }
    } else {
        return kPrintNoImage;
    }
    if (!decoded)
        return kPrintNoEncoding;
    image->SetWidth(decoded->Width());
    image->SetHeight(decoded->Height());
    image->SetUnitWidth(std::fabs(record.rect[2] - record.rect[0]));
    image->SetUnitHeight(std::fabs(record.rect[3] - record.rect[1]));

    size_t headerBytes = 0, rowBytes = 0;
    const uint8_t* header = decoded->Header(headerBytes);
    const uint8_t* rows = decoded->Rows(rowBytes);
    // Judged by what the library decoded, not by the record. A small image given directly takes no
    // item of the image store, so earlier codings need not be finished first.
    const bool small = printcap::CheckImageSmall(decoded->BitsPerPixel(), int64_t(headerBytes + rowBytes));
    if (small) {
        // Small bitmaps go to the builder as they are.
        if (image->SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(header), rows) == 0)
            return 0;
    }
    printcap::ImageFormatChoice format{platform::kImageBmp, 0, 0};
    // Records to be kept as bitmaps, and small ones the builder refused, stay BMP. The record's
    // own depth is preferred, so a 1-bit record follows the mono setting even if the library
    // reports another depth.
    if (!record.keepAsBitmap && !small)
        format = printcap::ChooseImageFormat(m_document->Template(), recordBits ? recordBits : decoded->BitsPerPixel());
    std::vector<uint8_t> bytes;
    if (!decoded->Encode(format.library, format.flags, bytes)) {
        // The whole choice is replaced, not just the library format, so that the store code
        // matches the bytes written.
        format = {platform::kImageBmp, 0, 0};
        if (!decoded->Encode(format.library, 0, bytes))
            return kPrintNoEncoding;
    }
    GiveImageData(m_document, image, bytes, format.store);
    return 0;
}

/*
 * Turns one raster image into one book page, from a file on disk or from bytes already in memory.
 * Convert loads the picture, derives the page rectangle and calls AddImagePage, which reduces,
 * encodes and places in one go. PreparePage and AddPreparedPage split the same work: the first
 * fills a PreparedPage without touching the builder, the second places it. Both routes end in
 * PlaceCoded, which hands the stored bytes to the page. KeepsSourceFile is asked at several steps
 * and must answer alike each time, because a kept image may have only its header loaded.
 */
#include "engines/ImageEngine.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/ConvertContext.h"
#include "core/CoreStreams.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "core/ImageReduce.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "core/ProductSettings.h"
#include "base/WideText.h"
#include "engines/JpegHeader.h"
#include "engines/PagePicture.h"
#include "engines/RasterBitmap.h"
#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// A JPEG kept as it is must show its end-of-image marker this near its end.
constexpr size_t kJpegTailBytes = 64 * 1024;

// Whether the last bytes of an image hold a JPEG end-of-image marker.
bool TailEndsLikeJpeg(const uint8_t* tail, size_t size)
{
    // Searches backwards, since the marker is normally at the very end and bytes may follow it.
    // The loop stops at i == 2, which looks at tail[0] and tail[1], so the unsigned index never
    // wraps and a size of 0 or 1 gives false.
    for (size_t i = size; i >= 2; --i)
        if (tail[i - 2] == 0xFF && tail[i - 1] == 0xD9)
            return true;
    return false;
}

bool EndsLikeJpeg(const char16_t* path)
{
    std::string narrow;
    if (!ToUtf8Path(path, narrow))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(narrow.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    // A 100000-byte file gives from = 34464, so exactly the last 65536 bytes are read; a shorter
    // file is read from 0. If ftell fails it returns -1, which the size < 2 test below turns into
    // false before the vector is sized.
    long size = std::ftell(file.get());
    long from = size > long(kJpegTailBytes) ? size - long(kJpegTailBytes) : 0;
    if (size < 2 || std::fseek(file.get(), from, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> tail(size_t(size - from));
    if (std::fread(tail.data(), 1, tail.size(), file.get()) != tail.size())
        return false;
    return TailEndsLikeJpeg(tail.data(), tail.size());
}

bool EndsLikeJpeg(const std::vector<uint8_t>& bytes)
{
    // A buffer shorter than the tail limit is searched whole; the subtraction is made only when it
    // cannot go below zero.
    size_t from = bytes.size() > kJpegTailBytes ? bytes.size() - kJpegTailBytes : 0;
    return bytes.size() >= 2 && TailEndsLikeJpeg(bytes.data() + from, bytes.size() - from);
}


// The header of a JPEG from its bytes, or from the start of its file.
bool ReadKeptJpegHeader(const char16_t* path, const std::vector<uint8_t>* bytes, JpegHeader& header)
{
    // When bytes are given the path is not opened. Otherwise only the head of the file is read,
    // and a header that does not end within it counts as not readable here.
    if (bytes)
        return ReadPlainJpegHeader(bytes->data(), bytes->size(), header);
    std::vector<uint8_t> head;
    return ReadJpegFileHead(path, head) && ReadPlainJpegHeader(head.data(), head.size(), header);
}

// The warning for a JPEG cut short, naming the file, as ANSI text.
std::string TruncatedJpegText(const char16_t* path)
{
    const std::u16string pattern = ReadUiLanguage() == 1
                                       ? u"The JPEG file is cut short; its missing part is filled with grey: "
                                       : u"JPEG文件不完整，缺少的部分以灰色填充：";
    return platform::Utf16ToAnsi(pattern + path).value_or(std::string());
}

}  // namespace

double CImage2QUIREngine::Unit() const
{
    return builder ? builder->GetUnit() : 0.1;
}

// The decision rests on the extension in the path, not on the detected format, so an image held in
// memory still needs its real name passed along.
bool CImage2QUIREngine::KeepsSourceFile(const char16_t* path) const
{
    return (GetNoReCompressLossyImage(options) && HasExtension(path, u"JPG")) ||
           (GetUnchangeImage(options) && options->QUIRFileType == kSubsetA);
}

BitmapPtr CImage2QUIREngine::LoadPageImage(const char16_t* path, int32_t format,
                                           const std::vector<uint8_t>* bytes) const
{
    // A kept image is loaded by header alone, so missing pixel data would go unnoticed; the end
    // marker is therefore checked first. A JPEG that is to be encoded anew skips this check and
    // goes to the decoder, and Convert then warns about the missing end.
    bool kept = KeepsSourceFile(path);
    if (kept && format == kImageFormatJpeg && !(bytes ? EndsLikeJpeg(*bytes) : EndsLikeJpeg(path)))
        return nullptr;
    if (bytes)
        return LoadBitmapFromMemory(bytes->data(), bytes->size(), format, kept);
    return LoadBitmap(path, format, kept);
}

void CImage2QUIREngine::SetDefaultPageBoxes(const QOBRect& rect)
{
    IQOBDoc* document = builder ? builder->GetDocument() : nullptr;
    if (!document)
        return;
    // The box takes a width and height while the rectangle holds edges: left 10, top 20, right
    // 110, bottom 220 becomes 10, 20, 100, 200. The three box types get the same area.
    QOBPageBox box{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        document->SetPageBox(type, box);
}

int32_t CImage2QUIREngine::Convert(ConvertContext* context)
{
    if (!context || !context->SourcePath)
        return QUIR_E_SOURCE;
    // An image has a single page, so a range that starts later asks for nothing and is not an
    // error.
    if (context->FirstPage > 1)
        return QUIR_OK;
    if (options && options->QUIRFileType == kSubsetM && builder)
        builder->EnsureStructureRoot();

    int32_t format = ImageFormatFromExtension(context->SourcePath);
    BitmapPtr bitmap = LoadPageImage(context->SourcePath, format);
    if (!bitmap) {
        ReportTableMessage(kMsgImageFileError, QUIR_MESSAGE_ERROR);
        return QUIR_E_SOURCE;
    }
    // The decoder pads a JPEG cut short with grey: the page is made, with a word.
    if (format == kImageFormatJpeg && !EndsLikeJpeg(context->SourcePath))
        ReportMessage(TruncatedJpegText(context->SourcePath).c_str(), QUIR_MESSAGE_WARNING);
    // The whole conversion counts as one step of full weight. The step begun here is ended in
    // AddImagePage after the picture is placed.
    if (estimator) {
        const float weight[1] = {1.0f};
        estimator->AddSubPhases(1, weight);
        estimator->AddSubPhases(1, weight);
        estimator->BeginStep();
    }
    QOBRect rect = ComputePageRect(bitmap.get(), Unit());
    SetDefaultPageBoxes(rect);
    return AddImagePage(context->SourcePath, bitmap, format, rect, context->FirstPageNumber);
}

// Returns the page already held under this number, or builds and registers a new one. Null comes
// back only with the failure code of Initialize in `code`. An existing page keeps its boxes here;
// PlaceCoded sets them later.
CZulPageBuilder* CImage2QUIREngine::PageFor(int32_t pageNumber, const QOBRect& rect, int32_t& code)
{
    code = QUIR_OK;
    if (CZulPageBuilder* page = GetPageBuilder(pageNumber))
        return page;
    // The unique_ptr frees the page if Initialize fails. The raw pointer is taken before
    // release(), which empties `fresh` and hands the page over, and the number is set first so
    // that the builder receives a page that already carries it.
    auto fresh = std::make_unique<CZulPageBuilder>();
    if ((code = fresh->Initialize(builder)) != QUIR_OK)
        return nullptr;
    fresh->PageNumber = pageNumber;
    CZulPageBuilder* page = fresh.get();
    builder->AddPage(fresh.release());
    page->SetPageBoxes(rect);
    return page;
}

int32_t CImage2QUIREngine::AddImagePage(const char16_t* path, BitmapPtr& bitmap, int32_t format, const QOBRect& rect,
                                        int32_t pageNumber, const std::vector<uint8_t>* bytes)
{
    int32_t code = QUIR_OK;
    CZulPageBuilder* page = PageFor(pageNumber, rect, code);
    if (!page)
        return code;
    // A null result from ReduceBitmap means the bitmap stays as it is. The rectangle was computed
    // before this step, so reducing the pixels does not shrink the page. A kept source is left
    // alone because its own bytes are what gets stored.
    if (!KeepsSourceFile(path))
        if (BitmapPtr reduced = ReduceBitmap(bitmap.get(), rect, options))
            bitmap = std::move(reduced);

    // The page event and the end of the progress step follow even when placing fails; the failure
    // code is returned after them.
    int32_t result = PlaceImage(bitmap.get(), page, path, format, rect, bytes);
    SendPageEvent(pageNumber);
    if (estimator)
        estimator->EndStep();
    return result;
}

// Tries the cheapest way first: a kept JPEG from its header, then a JPEG streamed into PNG, then a
// full load. `out` should come in freshly constructed, because an image that cannot be loaded
// simply returns and leaves `loaded` as it was. Running out of memory is reported through a flag,
// as the method is noexcept.
void CImage2QUIREngine::PreparePage(const char16_t* path, int32_t format, const std::vector<uint8_t>* bytes,
                                    double unit, PreparedPage& out, bool shareBytes) const noexcept
{
    try {
        // A true result with out.loaded still false means the JPEG was judged unusable, so the
        // method returns without a page instead of trying the other ways.
        if (format == kImageFormatJpeg && KeepsSourceFile(path) && PrepareKeptJpeg(path, bytes, unit, out)) {
            if (out.loaded && shareBytes && bytes)
                out.key = PictureKeyOfBytes(*bytes, out.storedFormat, out.width, out.height);
            return;
        }
        // The streamed result is PNG data in out.stored, so the key is made from that and not from
        // the JPEG's bytes.
        if (format == kImageFormatJpeg && PrepareStreamedJpeg(path, bytes, unit, out)) {
            if (shareBytes)
                out.key = PictureKeyOfBytes(out.stored, out.storedFormat, out.width, out.height);
            return;
        }
        BitmapPtr bitmap = LoadPageImage(path, format, bytes);
        if (!bitmap)
            return;
        out.rect = ComputePageRect(bitmap.get(), unit);
        if (!KeepsSourceFile(path))
            if (BitmapPtr reduced = ReduceBitmap(bitmap.get(), out.rect, options))
                bitmap = std::move(reduced);
        CodePicture(bitmap.get(), path, format, out);
        // A source kept as it is and read at placement has no bytes here: not shared.
        const std::vector<uint8_t>* placed = out.encoded ? &out.stored : bytes;
        if (shareBytes && placed)
            out.key = PictureKeyOfBytes(*placed, out.storedFormat, out.width, out.height);
        // Set last, so that an allocation failure in the steps above does not leave a half-filled
        // page marked as loaded.
        out.loaded = true;
    } catch (const std::bad_alloc&) {
        out.outOfMemory = true;
    }
}

// Does not test prepared.loaded, so the caller must do so first. When prepared.encoded is false,
// `bytes` must be the same content PreparePage was given, or null to have the file read now.
int32_t CImage2QUIREngine::AddPreparedPage(const char16_t* path, PreparedPage& prepared, int32_t pageNumber,
                                           const std::vector<uint8_t>* bytes)
{
    int32_t code = QUIR_OK;
    CZulPageBuilder* page = PageFor(pageNumber, prepared.rect, code);
    if (!page)
        return code;
    int32_t result = PlaceCoded(page, path, prepared, bytes);
    SendPageEvent(pageNumber);
    if (estimator)
        estimator->EndStep();
    return result;
}

// False means "not handled, try the library", while true without out.loaded means "handled, no
// page". The pixel count is taken in 64 bits because two sides of 65500, which the header reader
// accepts, multiply to 4290250000, beyond a signed 32-bit integer.
bool CImage2QUIREngine::PrepareKeptJpeg(const char16_t* path, const std::vector<uint8_t>* bytes, double unit,
                                        PreparedPage& out) const
{
    JpegHeader header;
    if (!ReadKeptJpegHeader(path, bytes, header))
        return false;  // the image library reads it
    // As the library's load: a file without its end, or too large, gives no page.
    if (!(bytes ? EndsLikeJpeg(*bytes) : EndsLikeJpeg(path)) ||
        int64_t(header.width) * header.height > kMaxImagePixels)
        return true;
    out.rect = ComputePageRect(header.width, header.height, header.dotsPerMetreX, header.dotsPerMetreY, unit);
    out.width = int32_t(header.width);
    out.height = int32_t(header.height);
    out.stored.clear();
    out.storedFormat = kImageFormatJpeg;
    // No bytes are copied here; PlaceCoded fetches the source when the page is placed.
    out.encoded = false;
    out.loaded = true;
    return true;
}

// Settles which bytes will stand for the picture: the encoding the options choose, else the format
// of the path's extension with no flags, else the source itself. out.encoded tells PlaceCoded
// which case it is.
void CImage2QUIREngine::CodePicture(FIBITMAP* bitmap, const char16_t* path, int32_t format, PreparedPage& out) const
{
    out.width = int32_t(platform::fi::GetWidth(bitmap));
    out.height = int32_t(platform::fi::GetHeight(bitmap));
    out.stored.clear();
    out.storedFormat = format;
    out.encoded = false;
    if (!KeepsSourceFile(path)) {
        ImageEncoding encoding{0, format, 0};
        ChooseImageEncoding(bitmap, int32_t(platform::fi::GetBPP(bitmap)), options, encoding);
        out.encoded = EncodeBitmap(bitmap, encoding.format, encoding.flags, out.stored);
        if (out.encoded) {
            out.storedFormat = encoding.format;
        } else {
            out.storedFormat = ImageFormatFromExtension(path);
            out.encoded = EncodeBitmap(bitmap, out.storedFormat, 0, out.stored);
        }
    }
    // Reached for a kept source and when both encodings failed. A failed attempt may have changed
    // the format or left bytes behind, so both are put back to describe the source.
    if (!out.encoded) {
        out.storedFormat = format;
        out.stored.clear();
    }
}

int32_t CImage2QUIREngine::PlaceCoded(CZulPageBuilder* page, const char16_t* path, PreparedPage& coded,
                                      const std::vector<uint8_t>* bytes)
{
    // Bytes passed through are placed from where they are, not copied first.
    const std::vector<uint8_t>* placed = &coded.stored;
    // Reading the file fills coded.stored, so this call changes its argument. `placed` stays valid
    // because it points to the vector object, not to its data.
    if (!coded.encoded) {
        if (bytes)
            placed = bytes;
        else
            ReadWholeFile(path, coded.stored);
    }
    // A page found by its number may have been made with another rectangle, so the boxes are set
    // again for this picture.
    page->SetPageBoxes(coded.rect);
    return PlacePicture(builder, page, coded.width, coded.height, *placed, coded.storedFormat, coded.rect.right,
                        coded.rect.bottom, GetQUIRVersion(options) == 0, coded.key);
}

int32_t CImage2QUIREngine::PlaceImage(FIBITMAP* bitmap, CZulPageBuilder* page, const char16_t* path, int32_t format,
                                      const QOBRect& rect, const std::vector<uint8_t>* bytes)
{
    // The key is left empty here, unlike in PreparePage with shareBytes.
    PreparedPage coded;
    coded.rect = rect;
    CodePicture(bitmap, path, format, coded);
    return PlaceCoded(page, path, coded, bytes);
}

bool ReadJpegFileHead(const char16_t* path, std::vector<uint8_t>& head)
{
    // The markers before the first scan fit in this many bytes.
    constexpr size_t kJpegHeadBytes = 64 * 1024;
    std::string narrow;
    if (!ToUtf8Path(path, narrow))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(narrow.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    head.resize(kJpegHeadBytes);
    // Trims the buffer to what was read: a 20000-byte file leaves 20000 bytes, and an empty file
    // or failed read leaves none, which gives false.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    return !head.empty();
}

#include "engines/ArchiveEngine.h"

#include <algorithm>
#include <deque>
#include <map>
#include <new>

#include "core/OptionTests.h"
#include "core/ConvertContext.h"
#include "core/PictureCoders.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "core/NaturalCompare.h"
#include "engines/JpegHeader.h"
#include "platform/JpegToPng.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// Finished pages are written eight at a time (as the PDF engine writes them).
constexpr int32_t kArchiveFlushBatch = 8;
// The bytes copied for the pictures started while the archive is read, at most.
constexpr size_t kEarlyCopyBytes = size_t(8) << 20;

// Removes the folder when it goes out of scope.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char16_t* parent)
    {
        char16_t path[kCorePathUnits] = {};
        if (parent && MakeUniqueTempFolder(kCorePathUnits, path, parent, u"Dravo") > 0)
            m_path = path;
        while (m_path.size() > 1 && m_path.back() == u'/')
            m_path.pop_back();
    }
    ~TemporaryFolder()
    {
        if (!m_path.empty())
            DeleteFolderTree(m_path.c_str());
    }
    const std::u16string& Path() const { return m_path; }

private:
    std::u16string m_path;
};

}  // namespace

size_t CArchive2QUIREngine::PictureBytes(const ExtractedImage& image) const
{
    const char16_t* path = image.path.c_str();
    if (KeepsSourceFile(path))
        return 0;
    // The pixels at four bytes each: the bitmap, the coder's rows and its
    // output. A format whose header cannot be read alone counts its bytes
    // four times over (nothing for one too large to be held in memory),
    // without decoding it here.
    const int32_t format = ImageFormatFromExtension(path);
    // A JPEG decoded straight into the PNG writer holds a few rows and its
    // coded picture, not its bitmap.
    JpegHeader jpeg;
    QOBRect rect{};
    int level = 0;
    if (format == kImageFormatJpeg && image.inMemory &&
        ReadPlainJpegHeader(image.bytes.data(), image.bytes.size(), jpeg) &&
        StreamsJpegAsPng(path, jpeg, Unit(), rect, level))
        return platform::JpegAsPngBytes(jpeg.width, jpeg.height);
    if (!platform::fi::FIFSupportsNoPixels(static_cast<FREE_IMAGE_FORMAT>(format)))
        return image.inMemory ? image.bytes.size() * 4 : 0;
    BitmapPtr header = image.inMemory ? LoadBitmapFromMemory(image.bytes.data(), image.bytes.size(), format, true)
                                      : LoadBitmap(path, format, true);
    if (!header)
        return 0;  // the job finds out for itself
    return size_t(platform::fi::GetWidth(header.get())) * platform::fi::GetHeight(header.get()) * 4;
}

int32_t CArchive2QUIREngine::ExtractRar(const std::u16string& archive, const std::u16string& folder,
                                        const std::function<void(const ExtractedImage&)>& extracted)
{
    return ExtractArchiveImages(archive, folder, ArchiveKind::Rar, limits, m_images, extracted);
}

int32_t CArchive2QUIREngine::ExtractZip(const std::u16string& archive, const std::u16string& folder,
                                        const std::function<void(const ExtractedImage&)>& extracted)
{
    return ExtractArchiveImages(archive, folder, ArchiveKind::Zip, limits, m_images, extracted);
}

int32_t CArchive2QUIREngine::Convert(ConvertContext* context)
{
    if (!context || !context->SourcePath)
        return QUIR_E_ARGUMENT;
    const char16_t* parent = context->WorkingFolder;
    if (!parent && builder)
        parent = builder->GetWorkingFolder().c_str();
    TemporaryFolder folder(parent);
    ReportTableMessage(kMsgExtracting, QUIR_MESSAGE_STATUS);

    // The pictures are loaded and coded by the pool a few pages ahead of the
    // page loop, which places them in page order. Those of a whole archive
    // start as soon as they are read, in the archive's order, each with a
    // copy of its bytes (the extraction's own may move or go); the page loop
    // takes them by their path.
    struct EarlyPicture {
        std::u16string path;
        std::vector<uint8_t> bytes;
        bool inMemory = false;
        PreparedPage page;
        size_t ticket = 0;
    };
    const double unit = Unit();
    std::deque<EarlyPicture> early;      // before the pool: its jobs end before the slots go
    std::vector<PreparedPage> prepared;  // the same
    CPictureCoders coders;
    const size_t ahead = 2 * coders.Threads();
    const bool wholeArchive = context->FirstPage <= 1 && context->LastPage < 0;
    size_t earlyBytes = 0;
    const auto startEarly = [&](const ExtractedImage& image) {
        const size_t bytes = image.inMemory ? image.bytes.size() : 0;
        if (!wholeArchive || early.size() >= ahead || earlyBytes + bytes > kEarlyCopyBytes)
            return;
        try {
            early.push_back(EarlyPicture{image.path, image.inMemory ? image.bytes : std::vector<uint8_t>(),
                                         image.inMemory, PreparedPage{}, 0});
        } catch (const std::bad_alloc&) {
            return;  // its page's turn starts it
        }
        earlyBytes += bytes;
        EarlyPicture& picture = early.back();
        picture.ticket = coders.Submit(
            [this, &picture, unit] {
                const char16_t* path = picture.path.c_str();
                PreparePage(path, ImageFormatFromExtension(path), picture.inMemory ? &picture.bytes : nullptr, unit,
                            picture.page, true);
            },
            PictureBytes(image));
    };

    std::u16string source = context->SourcePath;
    int32_t result = QUIR_E_ARGUMENT;
    if (!folder.Path().empty()) {
        result = ExtractRar(source, folder.Path(), startEarly);
        // An enciphered RAR member is reported as such; other RAR failures try ZIP.
        if (result != QUIR_OK && result != QUIR_E_ARCHIVE_ENCIPHERED)
            result = ExtractZip(source, folder.Path(), startEarly);
    }
    if (result != QUIR_OK) {
        ReportTableMessage(kMsgExtractFailed, QUIR_MESSAGE_ERROR);
        return result;
    }
    if (options && options->QUIRFileType == kSubsetM && builder)
        builder->EnsureStructureRoot();

    int32_t count = int32_t(m_images.size());
    int32_t first = context->FirstPage;
    int32_t last = context->LastPage < 0 || context->LastPage > count ? count : context->LastPage;
    if (first - 1 >= last)
        return QUIR_OK;
    if (estimator) {
        std::vector<float> weights(size_t(last - first + 1), 1.0f);
        estimator->AddSubPhases(int32_t(weights.size()), weights.data());
        estimator->BeginStep();
    }
    std::stable_sort(m_images.begin(), m_images.end(), [](const ExtractedImage& a, const ExtractedImage& b) {
        return NaturalCompare(a.entryName.c_str(), b.entryName.c_str()) < 0;
    });

    const int32_t begin = std::max(first, 1);
    const int32_t end = std::min(last, count);
    const size_t pages = size_t(end - begin + 1);
    prepared.resize(pages);
    // Each page's job and its ticket (a picture started early keeps its own).
    std::map<std::u16string, EarlyPicture*> started;
    for (EarlyPicture& picture : early)
        started.emplace(picture.path, &picture);
    std::vector<EarlyPicture*> earlyOf(pages, nullptr);
    std::vector<size_t> tickets(pages, 0);
    int32_t submitted = begin;
    const auto submit = [&](int32_t i) {
        ExtractedImage& image = m_images[size_t(i - 1)];
        const size_t at = size_t(i - begin);
        if (auto found = started.find(image.path); found != started.end()) {
            earlyOf[at] = found->second;
            tickets[at] = found->second->ticket;
            return;
        }
        PreparedPage& slot = prepared[at];
        tickets[at] = coders.Submit(
            [this, &image, &slot, unit] {
                const char16_t* path = image.path.c_str();
                PreparePage(path, ImageFormatFromExtension(path), image.inMemory ? &image.bytes : nullptr, unit,
                            slot, true);
            },
            PictureBytes(image));
    };
    result = QUIR_OK;
    for (int32_t i = begin; i <= end; ++i) {
        for (; submitted <= end && submitted <= i + int32_t(ahead); ++submitted)
            submit(submitted);
        // The pages placed so far are written a few at a time, so that the
        // book's pictures are not all held until the end.
        if (i > begin && (i - begin) % kArchiveFlushBatch == 0 && builder)
            if ((result = builder->FlushFinishedPages()) != QUIR_OK)
                break;
        const size_t at = size_t(i - begin);
        coders.Wait(tickets[at]);
        PreparedPage& page = earlyOf[at] ? earlyOf[at]->page : prepared[at];
        if (page.outOfMemory) {
            result = QUIR_E_NO_MEMORY;
            break;
        }
        if (!page.loaded)
            continue;  // an unreadable image gives no page
        ExtractedImage& image = m_images[size_t(i - 1)];
        if (i == first)
            SetDefaultPageBoxes(page.rect);
        result = AddPreparedPage(image.path.c_str(), page, context->FirstPageNumber + i - first,
                                 image.inMemory ? &image.bytes : nullptr);
        std::vector<uint8_t>().swap(page.stored);
        std::vector<uint8_t>().swap(image.bytes);
        if (earlyOf[at])
            std::vector<uint8_t>().swap(earlyOf[at]->bytes);
        if (result != QUIR_OK)
            break;
    }
    return result;
}

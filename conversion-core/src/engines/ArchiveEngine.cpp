#include "engines/ArchiveEngine.h"

#include <algorithm>

#include "core/OptionTests.h"
#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "core/NaturalCompare.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {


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

int32_t CArchive2QUIREngine::ExtractRar(const std::u16string& archive, const std::u16string& folder)
{
    return ExtractArchiveImages(archive, folder, ArchiveKind::Rar, limits, m_images);
}

int32_t CArchive2QUIREngine::ExtractZip(const std::u16string& archive, const std::u16string& folder)
{
    return ExtractArchiveImages(archive, folder, ArchiveKind::Zip, limits, m_images);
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

    std::u16string source = context->SourcePath;
    int32_t result = QUIR_E_ARGUMENT;
    if (!folder.Path().empty()) {
        result = ExtractRar(source, folder.Path());
        // An enciphered RAR member is reported as such; other RAR failures try ZIP.
        if (result != QUIR_OK && result != QUIR_E_ARCHIVE_ENCIPHERED)
            result = ExtractZip(source, folder.Path());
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

    result = QUIR_OK;
    for (int32_t i = 1; i <= last && i <= count; ++i) {
        if (i < first)
            continue;
        ExtractedImage& image = m_images[size_t(i - 1)];
        const char16_t* path = image.path.c_str();
        const std::vector<uint8_t>* bytes = image.inMemory ? &image.bytes : nullptr;
        int32_t format = ImageFormatFromExtension(path);
        BitmapPtr bitmap = LoadPageImage(path, format, bytes);
        if (!bitmap)
            continue;  // an unreadable image gives no page
        QOBRect rect = ComputePageRect(bitmap.get(), Unit());
        if (i == first)
            SetDefaultPageBoxes(rect);
        result = AddImagePage(path, bitmap, format, rect, context->FirstPageNumber + i - first, bytes);
        std::vector<uint8_t>().swap(image.bytes);
        if (result != QUIR_OK)
            break;
    }
    return result;
}

#pragma once
// CArchive2QUIREngine: a ZIP or RAR archive of images as a book with one
// page per image. The archive is tried as RAR first, then as ZIP (the
// extension does not decide); its images are extracted into a private
// temporary folder of the working folder, ordered by their names inside
// the archive in natural order (page2.jpg before page10.jpg), and the
// images of the requested range go through the page rules of the image
// engine. The temporary folder is removed before Convert returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engines/ArchiveExtract.h"
#include "engines/ImageEngine.h"

class CArchive2QUIREngine : public CImage2QUIREngine
{
public:
    // 0; 16385 without source or temporary folder, 20737 when the archive
    // cannot be read as RAR nor as ZIP, 20738 for an enciphered entry (each
    // with message 400); else the result of the page rules.
    int32_t Convert(ConvertContext* context) override;

    // Extract the images into the folder: 0, 16385, 20737 or 20738.
    // `extracted` as ExtractArchiveImages takes it.
    int32_t ExtractRar(const std::u16string& archive, const std::u16string& folder,
                       const std::function<void(const ExtractedImage&)>& extracted = {});
    int32_t ExtractZip(const std::u16string& archive, const std::u16string& folder,
                       const std::function<void(const ExtractedImage&)>& extracted = {});

    const std::vector<ExtractedImage>& Images() const { return m_images; }

    ArchiveLimits limits;

private:
    // About what the image's page holds while the pool decodes and codes it.
    size_t PictureBytes(const ExtractedImage& image) const;

    std::vector<ExtractedImage> m_images;
};

inline constexpr int32_t kMsgExtracting = 399;
inline constexpr int32_t kMsgExtractFailed = 400;

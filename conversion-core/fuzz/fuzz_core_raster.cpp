// The raster engines' readers of outside input: archives (extracted as ZIP
// and as RAR into a private folder, with small limits) and the images they
// hold, image files of each format the engines load, and the TIFF check.
// The first byte chooses what the rest is.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FreeImageCalls.h"

#include "core/Extensions.h"
#include "base/WideText.h"
#include "engines/ArchiveExtract.h"
#include "engines/RasterBitmap.h"
#include "engines/TiffScan.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

namespace {

// Made once at start-up and shared by all inputs. The input files in it have fixed names, so each
// input overwrites the previous one's file.
std::string g_folder;

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(data, 1, size, file) == size;
    // fclose stands first so that the file is closed even after a short write; a failed flush on
    // closing also counts as failure.
    return std::fclose(file) == 0 && written;
}

// Tries the same bytes as both archive kinds, whatever they really are, and loads each image that
// comes out.
void Archive(const uint8_t* data, size_t size)
{
    std::string archive = g_folder + "/input";
    if (!WriteBytes(archive, data, size))
        return;
    ArchiveLimits limits;
    limits.maxEntries = 64;
    limits.maxTotalBytes = 4 << 20;
    for (ArchiveKind kind : {ArchiveKind::Rar, ArchiveKind::Zip}) {
        std::error_code ec;
        // A fresh folder for each kind keeps the files of one extraction out of the other. It may
        // go only after the loop below, since images not held in memory are loaded from their
        // paths.
        std::string folder = platform::CreateTempFolder(g_folder, "x", ec);
        if (folder.empty())
            continue;
        std::vector<ExtractedImage> images;
        if (ExtractArchiveImages(FromUtf8(archive), FromUtf8(folder), kind, limits, images) == 0)
            for (const ExtractedImage& image : images) {
                // The format follows the entry's name, not its bytes, so a loader can also meet
                // data of another format.
                const int32_t format = ImageFormatFromExtension(image.path.c_str());
                if (image.inMemory)
                    LoadBitmapFromMemory(image.bytes.data(), image.bytes.size(), format);
                else
                    LoadBitmap(image.path.c_str(), format);
            }
        platform::RemoveTree(folder, ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::fi::Initialise(FALSE);
    platform::fi::SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
    std::error_code ec;
    g_folder = platform::CreateTempFolder("", "fuzz_core_raster", ec);
    if (g_folder.empty())
        std::abort();
    // Registered after g_folder was constructed, so it runs before that string is destroyed.
    std::atexit([] {
        std::error_code ignored;
        platform::RemoveTree(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // 0 is an archive, 1 to 3 index kFormats, and 4 and 5 both reach the TIFF case. A first byte
    // of 8 gives 2, so the rest is loaded as JPEG.
    const uint8_t choice = data[0] % 6;
    ++data;
    --size;
    static const int32_t kFormats[] = {kImageFormatBmp, kImageFormatJpeg, kImageFormatPng};
    switch (choice) {
    case 0:
        Archive(data, size);
        break;
    case 1:
    case 2:
    case 3: {
        BitmapPtr bitmap = LoadBitmapFromMemory(data, size, kFormats[choice - 1]);
        if (bitmap)
            ComputePageRect(bitmap.get(), 0.1);
        break;
    }
    default: {
        std::string path = g_folder + "/page.tif";
        std::vector<TiffPageSize> pages;
        // The image library opens the file only when the scan accepts it.
        if (WriteBytes(path, data, size) && ScanTiffPages(path, pages)) {
            // Opened as an existing file, read-only.
            if (FIMULTIBITMAP* tiff = platform::fi::OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, FALSE, 0)) {
                int count = platform::fi::GetPageCount(tiff);
                // At most four pages are decoded, which bounds the work for a file with many.
                for (int i = 0; i < count && i < 4; ++i)
                    if (FIBITMAP* page = platform::fi::LockPage(tiff, i))
                        platform::fi::UnlockPage(tiff, page, FALSE);
                platform::fi::CloseMultiBitmap(tiff, 0);
            }
        }
        break;
    }
    }
    return 0;
}

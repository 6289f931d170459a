// The shared image library: a bitmap file in memory coded as JPEG and PNG,
// read back by its size; bad bytes and paths fail without a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ImageLibrary.h"
#include "platform/TempNames.h"

namespace {

// A 24-bit bottom-up bitmap file of width x height in a colour gradient.
std::vector<uint8_t> BitmapFile(int width, int height)
{
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t image = stride * uint32_t(height);
    std::vector<uint8_t> bytes(54 + image, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = uint8_t(v >> (8 * k));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bytes.data() + 54 + size_t(y) * stride + size_t(x) * 3;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = 128;
        }
    return bytes;
}

TEST(ImageLibrary, CodesBitmapBytesAndReadsTheSizeBack)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "imagelib", ec);
    ASSERT_FALSE(folder.empty()) << ec.message();
    const bool started = platform::StartImageLibrary();
    const std::vector<uint8_t> bmp = BitmapFile(37, 21);
    struct Case {
        const char* name;
        int32_t format;
    };
    for (const Case c : {Case {"a.jpg", platform::kImageJpeg}, Case {"a.png", 13}, Case {"a.bmp", platform::kImageBmp}}) {
        const std::u16string path = platform::Utf8ToUtf16(folder + "/" + c.name).value();
        ASSERT_TRUE(platform::ConvertImageBytes(bmp.data(), bmp.size(), platform::kImageBmp, path.c_str(), c.format, 0))
            << c.name;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(platform::ReadImageSize(path.c_str(), c.format, width, height)) << c.name;
        EXPECT_EQ(width, 37);
        EXPECT_EQ(height, 21);
    }
    const std::u16string bad = platform::Utf8ToUtf16(folder + "/bad.jpg").value();
    const uint8_t junk[] = {'B', 'M', 0, 1, 2, 3};
    EXPECT_FALSE(platform::ConvertImageBytes(junk, sizeof junk, platform::kImageBmp, bad.c_str(), platform::kImageJpeg, 0));
    EXPECT_FALSE(platform::ConvertImageBytes(bmp.data(), bmp.size(), platform::kImageBmp, u"", platform::kImageJpeg, 0));
    EXPECT_FALSE(platform::ConvertImageBytes(nullptr, 0, platform::kImageBmp, bad.c_str(), platform::kImageJpeg, 0));
    struct stat info {};
    EXPECT_NE(::stat((folder + "/bad.jpg").c_str(), &info), 0);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(platform::ReadImageSize(bad.c_str(), platform::kImageJpeg, w, h));
    if (started) {
        EXPECT_TRUE(platform::StopImageLibrary());
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace

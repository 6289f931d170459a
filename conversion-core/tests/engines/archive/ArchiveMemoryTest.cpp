// The archive's images stay in memory up to the memory bound and go into
// files past it, with the same bytes either way and the extraction's limits
// counted the same.
#include <dirent.h>

#include "EngineTestSupport.h"
#include "engines/ArchiveExtract.h"
#include "quircore/ResultCodes.h"

namespace {

// Yields 0 both for an empty folder and for one that cannot be opened. Every entry but "." and
// ".." counts, subfolders included.
size_t FileCount(const std::string& folder)
{
    size_t count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        ::closedir(dir);
    }
    return count;
}

class ArchiveMemoryTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Three "images" of 100, 200 and 300 KB that do not compress away.
        for (int i = 1; i <= 3; ++i) {
            std::string bytes;
            // A fixed, nonzero seed for each image gives the same noise on every run but different
            // bytes per image, so swapped contents show up. A state of zero would stay zero under
            // these shifts.
            uint32_t state = 2463534242u + uint32_t(i);
            for (int k = 0; k < i * 100000; ++k) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                bytes += char(state);
            }
            sources.push_back(bytes);
            WriteFile(Path("image" + std::to_string(i)), bytes);
        }
        MakeArchive(Path("images.zip"),
                    {"1.png=" + Path("image1"), "2.jpg=" + Path("image2"), "3.bmp=" + Path("image3")});
    }

    std::vector<std::string> sources;
};

TEST_F(ArchiveMemoryTest, ImagesStayInMemoryUpToTheBound)
{
    struct Case {
        uint64_t bound;
        std::vector<bool> inMemory;
    };
    const Case cases[] = {
        {ArchiveLimits{}.maxMemoryBytes, {true, true, true}},
        {300000, {true, true, false}},
        {250000, {true, false, false}},  // the third does not fit beside the first either
        {0, {false, false, false}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        // A new folder for each round keeps files of earlier rounds out of the count below.
        const std::string folder = Path("out" + std::to_string(++round));
        ::mkdir(folder.c_str(), 0700);
        ArchiveLimits limits;
        limits.maxMemoryBytes = c.bound;
        std::vector<ExtractedImage> images;
        ASSERT_EQ(ExtractArchiveImages(U16(Path("images.zip")), U16(folder), ArchiveKind::Zip, limits, images), 0);
        ASSERT_EQ(images.size(), 3u);
        size_t files = 0;
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].inMemory, c.inMemory[i]) << i;
            // The path is filled in for images kept in memory too, though no file exists there.
            EXPECT_EQ(U8(images[i].path).rfind(folder + "/z", 0), 0u) << U8(images[i].path);
            if (images[i].inMemory) {
                EXPECT_EQ(std::string(images[i].bytes.begin(), images[i].bytes.end()), sources[i]);
                EXPECT_FALSE(FileExists(U8(images[i].path)));
            } else {
                EXPECT_TRUE(images[i].bytes.empty());
                EXPECT_EQ(ReadFile(U8(images[i].path)), sources[i]);
                ++files;
            }
        }
        // Nothing but the spilled images may remain in the folder, so leftover temporary files
        // fail here.
        EXPECT_EQ(FileCount(folder), files);
    }
}

TEST_F(ArchiveMemoryTest, LimitsCountTheBytesKeptInMemory)
{
    ::mkdir(Path("out").c_str(), 0700);
    ArchiveLimits limits;
    // The second image brings the total to 300000, past this limit, while the default memory bound
    // would hold all three. The refusal therefore comes from bytes that never reached a file.
    limits.maxTotalBytes = 250000;
    std::vector<ExtractedImage> images;
    EXPECT_EQ(ExtractArchiveImages(U16(Path("images.zip")), U16(Path("out")), ArchiveKind::Zip, limits, images),
              QUIR_E_ARCHIVE_UNREADABLE);
    // The first image fits the limit, yet a refused archive must not hand out a partial list.
    EXPECT_TRUE(images.empty());
}

}  // namespace

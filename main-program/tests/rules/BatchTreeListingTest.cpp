#include "RulesTestSupport.h"

#include <filesystem>

#include "BatchTreeListing.h"
#include "platform/CodePage.h"

namespace {

std::u16string Wide(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string Narrow(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

class BatchTreeListingTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        namespace fs = std::filesystem;
        for (const char* folder : {"in/a/deep", "in/b", "in/.hidden", "out/a", "elsewhere"})
            fs::create_directories(Path(folder));
        for (const char* file : {"in/top.png", "in/a/one.png", "in/a/deep/two.png", "in/b/three.txt",
                                 "in/.dot.png", "in/.hidden/four.png", "out/a/one.quir", "elsewhere/five.png"})
            WriteFile(Path(file), "x");
        fs::create_symlink(Path("elsewhere"), Path("in/linked"));
        fs::create_symlink(Path("elsewhere/five.png"), Path("in/a/five.png"));
        WriteFile(Path("in/bad\xff.png"), "x");  // a name that is not UTF-8 is still a file of the folder
        fs::create_directories(Path("in/bad\xfe"));
        WriteFile(Path("in/bad\xfe/six.png"), "x");
    }

    // "folder: file file" lines, in the order the listing hands the folders out.
    std::vector<std::string> Lines(batch_scan_detail::BatchTreeListing& tree)
    {
        std::vector<std::string> lines;
        for (std::size_t i = 0; batch_scan_detail::ListedFolder* folder = tree.Folder(i); ++i) {
            std::string line = Narrow(folder->source).substr(Dir().size()) + ":";
            std::vector<std::string> names;
            for (std::size_t k = 0; k < folder->files.size(); ++k)
                names.emplace_back(folder->FileName(k));
            std::sort(names.begin(), names.end());
            for (const auto& name : names)
                line += " " + name;
            line += " |";
            for (const auto& taken : folder->targetPaths)
                line += " " + Narrow(taken).substr(Dir().size());
            line += folder->targetListed ? " listed" : "";
            lines.push_back(line);
        }
        return lines;
    }
};

// A folder comes before its subfolders, each subfolder's tree whole before
// the next; links, hidden entries and folders whose names are not UTF-8 are
// left out; a target folder is listed for a folder with files.
TEST_F(BatchTreeListingTest, FoldersComeInWalkOrderWithTheirTargets)
{
    batch_scan_detail::BatchTreeListing tree(Wide(Path("in")), Wide(Path("out")));
    std::vector<std::string> lines = Lines(tree);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "/in: bad\xff.png top.png | /out/a listed");  // every entry of the target is taken
    // The subfolders a and b come in the system's listing order.
    const bool aFirst = lines[1].rfind("/in/a:", 0) == 0;
    const std::vector<std::string> a = {"/in/a: one.png | /out/a/one.quir listed", "/in/a/deep: two.png |"};
    const std::string b = "/in/b: three.txt |";
    if (aFirst) {
        EXPECT_EQ(lines[1], a[0]);
        EXPECT_EQ(lines[2], a[1]);
        EXPECT_EQ(lines[3], b);
    } else {
        EXPECT_EQ(lines[1], b);
        EXPECT_EQ(lines[2], a[0]);
        EXPECT_EQ(lines[3], a[1]);
    }
    // Read again, the same folders in the same places.
    EXPECT_EQ(Lines(tree), lines);
}

TEST_F(BatchTreeListingTest, AMissingTreeIsEmptyAndAnUnreadListingEndsCleanly)
{
    {
        batch_scan_detail::BatchTreeListing missing(Wide(Path("none")), Wide(Path("out")));
        ASSERT_NE(missing.Folder(0), nullptr);
        EXPECT_TRUE(missing.Folder(0)->files.empty());
        EXPECT_EQ(missing.Folder(1), nullptr);
    }
    // Never read: the listing runs to its end and is waited for.
    batch_scan_detail::BatchTreeListing unread(Wide(Path("in")), Wide(Path("out")));
}

}  // namespace

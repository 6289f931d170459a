/*
 * Checks PutFileInPlace, which moves a finished file onto its final name. The tests write a new
 * file beside the target, put it in place, then compare contents and the folder's full list of
 * names, so that a leftover temporary file shows up too. They cover a target that is an existing
 * file, a free name, a symbolic link or a folder, and a new file that is missing.
 */
#include "platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Scratch.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected text.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because directory_iterator promises no order; expected lists must be in sorted order as
// well.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PutFileInPlace, ReplacesAnOldFileWithoutTouchingItsData)
{
    ScratchFolder folder;
    const std::string path = folder / "job.ps", written = folder / ".job.ps.new";
    WriteFile(path, "old job");
    // A second name and an open descriptor still reach the old file's own data.
    ASSERT_EQ(::link(path.c_str(), (folder / "old-link").c_str()), 0);
    // Opened before the replacement, this descriptor stays on the old file even once its name
    // belongs to the new one.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    WriteFile(written, "the new job");
    EXPECT_TRUE(platform::PutFileInPlace(written, path));
    EXPECT_EQ(Contents(path), "the new job");
    EXPECT_EQ(Contents(folder / "old-link"), "old job");
    char text[16] = {};
    // "old job" is 7 bytes, and the zeroed buffer of 16 ends the text for the comparison below.
    // Had the old file been overwritten in place, the new job's text would be read here.
    EXPECT_EQ(::pread(fd, text, sizeof text, 0), 7);
    EXPECT_EQ(std::string(text), "old job");
    ::close(fd);
    // The written name is gone: the file was moved, not copied.
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"job.ps", "old-link"}));
}

TEST(PutFileInPlace, TakesAFreeNameAndReplacesALinkItself)
{
    ScratchFolder folder;
    WriteFile(folder / "a.new", "first");
    EXPECT_TRUE(platform::PutFileInPlace(folder / "a.new", folder / "a.ps"));
    EXPECT_EQ(Contents(folder / "a.ps"), "first");
    // A link at the name is replaced, the file it names is not.
    WriteFile(folder / "target", "kept");
    // The link's target is relative, so it resolves to the file in this same folder.
    ASSERT_EQ(::symlink("target", (folder / "b.ps").c_str()), 0);
    WriteFile(folder / "b.new", "second");
    EXPECT_TRUE(platform::PutFileInPlace(folder / "b.new", folder / "b.ps"));
    struct stat st {};
    // lstat looks at the name itself; stat would follow a link left in place and report a regular
    // file either way.
    ASSERT_EQ(::lstat((folder / "b.ps").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Contents(folder / "b.ps"), "second");
    EXPECT_EQ(Contents(folder / "target"), "kept");
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"a.ps", "b.ps", "target"}));
}

// Both failures must leave the two sides as they were: the folder keeps its entry and the new file
// stays under its own name, so the caller can still use or remove it.
TEST(PutFileInPlace, AFolderOrAMissingFileFailsAndChangesNothing)
{
    ScratchFolder folder;
    const std::string taken = folder / "taken";
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    WriteFile(taken + "/inside", "x");
    WriteFile(folder / "job.new", "job");
    // Cleared first, so that a nonzero value afterwards comes from the failed call.
    errno = 0;
    EXPECT_FALSE(platform::PutFileInPlace(folder / "job.new", taken));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(Names(taken), std::vector<std::string>{"inside"});
    EXPECT_EQ(Contents(folder / "job.new"), "job");
    // Nothing written: the old file stays.
    WriteFile(folder / "old.ps", "old");
    // The source does not exist, and the old file must not be removed before that is noticed.
    EXPECT_FALSE(platform::PutFileInPlace(folder / "gone.new", folder / "old.ps"));
    EXPECT_EQ(Contents(folder / "old.ps"), "old");
}

}  // namespace

/*
 * Checks that a missing file has no stamp, and that a stamp repeats while the file is untouched
 * and changes with its modification time.
 */
#include "platform/FileStamp.h"

#include "Scratch.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

TEST(FileStamp, TellsSizeAndTimeOfAFile) {
    ScratchFolder scratch;
    EXPECT_FALSE(platform::StampOfFile(scratch / "missing"));
    WriteFile(scratch / "f", "abc");
    auto first = platform::StampOfFile(scratch / "f");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3u);
    EXPECT_EQ(platform::StampOfFile(scratch / "f"), first);
    // The first entry is the access time and the second the modification time, so the stamp must
    // show 2000 and 500.
    const timespec times[2] = {{1000, 0}, {2000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, (scratch / "f").c_str(), times, 0), 0);
    auto touched = platform::StampOfFile(scratch / "f");
    ASSERT_TRUE(touched);
    EXPECT_EQ(touched->modifiedSeconds, 2000);
    EXPECT_EQ(touched->modifiedNanoseconds, 500);
    EXPECT_NE(touched, first);
}

}  // namespace

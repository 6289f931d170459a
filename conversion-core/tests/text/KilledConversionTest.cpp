// A conversion killed mid-way leaves its package folder behind, marked as
// its own; the next conversion in the same working folder removes it. One
// that writes the reflow structure as it grows leaves no more than that.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../CoreTestSupport.h"
#include "quircore/ConvertOptions.h"

namespace {

// Runs a long text conversion in a forked child, kills it with SIGKILL while it works, and then
// looks at what is left on disk. The parent polls the working folder until the child's package
// folder shows up, kills and reaps the child, and checks that no output file was made. It then
// converts a short text in the same working folder and expects that folder to end up empty. One
// test uses the structured options and waits for a certain amount of written data, the other uses
// the plain ones and waits for the lock file.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, just like one with nothing in it.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// Adds to the core fixture one conversion call that both the child and the parent use, so the two
// runs share the "work" folder and clean-up can be seen between them.
class KilledConversionTest : public CoreTest
{
protected:
    int32_t Convert(const std::string& name, bool structured = false)
    {
        // These strings are named locals because the parameters keep bare pointers into them; they
        // must live until the conversion returns.
        const std::u16string source = WidePath(name + ".txt"), output = WidePath(name + ".quir");
        const std::u16string work = WidePath("work");
        ConvertOptions options;
        options.QUIRFileType = structured ? 3 : 0;
        if (structured) {
            options.QUIRVersion = 2;
            options.TXTSegmenta = 1;
        }
        ConvertParams params{};
        params.SourcePath = source.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = output.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.WorkingFolder = work.c_str();
        params.Options = &options;
        return ConvertFileToQUIR(&params);
    }
};

// Bytes of the regular files below `folder`.
size_t BytesBelow(const std::string& folder)
{
    size_t bytes = 0;
    for (const std::string& name : Entries(folder)) {
        // lstat does not follow links, so a symbolic link counts for nothing and cannot lead the
        // recursion out of the folder. An entry that vanishes between the listing and this call,
        // as can happen while the child is running, is skipped.
        struct stat info {};
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            bytes += BytesBelow(path);
        else if (S_ISREG(info.st_mode))
            bytes += static_cast<size_t>(info.st_size);
    }
    return bytes;
}

TEST_F(KilledConversionTest, StructuredRunKilledAfterItsFirstPagesLeavesNoSpill)
{
    std::string text;
    // Each line is 28 bytes, so this stops at 21429 lines, 600012 bytes: enough work for the kill
    // to land in the middle.
    while (text.size() < 600000)
        text += "\xe3\x80\x80\xe3\x80\x80\xe4\xbb\x96\xe8\xb5\xb0\xe8\xbf\x9b\xe4\xba\x86\xe9\x99\xa2\xe5\xad\x90\xe3\x80\x82\n";
    WriteFile(Path("long.txt"), text);
    WriteFile(Path("short.txt"), "\xe7\x9f\xad\xe6\x96\x87\xe3\x80\x82\n");
    ::mkdir(Path("work").c_str(), 0700);

    // The parent starts the library only after the child has been reaped; the child starts its own
    // copy.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InitQUIRCoreDLL();
        Convert("long", true);
        ::_exit(0);
    }
    // Killed once pages were flushed: the structure's paragraphs are spilled by then.
    std::string left;
    // Gives up after 8000 sleeps of 2 ms, about 16 seconds, so a child that never gets that far
    // cannot hang the test.
    for (int wait = 0; wait < 8000; ++wait) {
        for (const std::string& name : Entries(Path("work")))
            if (name.rfind("~XDAPAC", 0) == 0)
                left = name;
        if (!left.empty() && BytesBelow(Path("work/" + left)) > 256 * 1024)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(left.empty()) << "the killed run made no package folder";
    // A child that had already finished keeps its normal exit status despite the kill, so this
    // tells a real interruption from a late one.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_FALSE(FileExists(Path("long.quir")));
    // The package folder alone: no spill beside it.
    EXPECT_EQ(Entries(Path("work")), std::vector<std::string>{left});

    InitQUIRCoreDLL();
    EXPECT_EQ(Convert("short", true), 0);
    DestroyQUIRCoreDLL();
    EXPECT_TRUE(FileExists(Path("short.quir")));
    // Listed after the library is shut down, so whatever is removed by then counts as cleaned up.
    EXPECT_EQ(Entries(Path("work")), std::vector<std::string>{}) << "the killed run's folder and this run's are gone";
}

TEST_F(KilledConversionTest, NextRunRemovesTheFoldersOfAKilledOne)
{
    std::string text;
    while (text.size() < 600000)
        text += "\xe3\x80\x80\xe3\x80\x80\xe4\xbb\x96\xe8\xb5\xb0\xe8\xbf\x9b\xe4\xba\x86\xe9\x99\xa2\xe5\xad\x90\xe3\x80\x82"
                "\xe5\xa4\xa9\xe8\x89\xb2\xe6\xb8\x90\xe6\xb8\x90\xe6\x9a\x97\xe4\xba\x86\xe4\xb8\x8b\xe6\x9d\xa5\xe3\x80\x82\n";
    WriteFile(Path("long.txt"), text);
    WriteFile(Path("short.txt"), "\xe7\x9f\xad\xe6\x96\x87\xe3\x80\x82\n");
    ::mkdir(Path("work").c_str(), 0700);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InitQUIRCoreDLL();
        Convert("long");
        ::_exit(0);
    }
    // Kill the child as soon as its package folder is there.
    std::string left;
    for (int wait = 0; wait < 4000 && left.empty(); ++wait) {
        // The folder counts only once its lock file is inside; killed earlier, the child could
        // leave a folder without its mark.
        for (const std::string& name : Entries(Path("work")))
            if (name.rfind("~XDAPAC", 0) == 0 && FileExists(Path("work/" + name + "/~owner.lock")))
                left = name;
        if (left.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(left.empty()) << "the killed run made no package folder";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_FALSE(FileExists(Path("long.quir")));
    // Shows that the folder outlived the kill, so the empty listing at the end is the second run's
    // doing.
    ASSERT_TRUE(FileExists(Path("work/" + left)));

    InitQUIRCoreDLL();
    EXPECT_EQ(Convert("short"), 0);
    DestroyQUIRCoreDLL();
    EXPECT_TRUE(FileExists(Path("short.quir")));
    EXPECT_EQ(Entries(Path("work")), std::vector<std::string>{}) << "the killed run's folder and this run's are gone";
}

}  // namespace

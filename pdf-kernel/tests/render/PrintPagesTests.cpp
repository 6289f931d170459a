// Pages printed by the processing document through the GDI device.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"
#include "platform/TempNames.h"

namespace {

// /Length counts the bytes of data alone, not the newline put before endstream: the red square's
// content "1 0 0 rg 10 10 20 20 re f" gives 25.
std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages: a red square, and an image mask of 16 x 2 samples in blue.
std::string PrintPages()
{
    // One-bit samples pack eight to a byte, so 16 samples take 2 bytes and the two rows take the 4
    // bytes after ID. The space after the last one also ends its hex escape, which would otherwise
    // take in the E of EI as a further digit.
    const std::string mask = "q 64 0 0 8 10 10 cm BI /W 16 /H 2 /IM true /BPC 1 ID \xF0\x0F\x0F\xF0 EI Q";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
                     {5, Stream("1 0 0 rg 10 10 20 20 re f")},
                     {6, Stream("0 0 1 rg " + mask)}},
                    "/Root 1 0 R");
}

// Reads in binary so that the job's bytes come back unchanged; a file that cannot be opened gives
// an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted because readdir promises no order. A folder that cannot be opened gives the same empty
// list as an empty one.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        // Just "." and ".." are left out. Other names with a leading dot are kept, so a hidden
        // leftover file still shows in the comparisons and is removed in TearDown.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] != 0 && (e->d_name[1] != '.' || e->d_name[2] != 0)))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PrintPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        folder_ = platform::CreateTempFolder("", "print-pages.", ec);
        ASSERT_FALSE(folder_.empty());
    }
    // rmdir takes an empty folder only, so the files have to go first. Subfolders are not handled;
    // a test that makes one must remove it itself.
    void TearDown() override
    {
        for (const auto& name : Listing(folder_))
            ::unlink((folder_ + "/" + name).c_str());
        ::rmdir(folder_.c_str());
    }
    // Prints both pages of a document of its own to a spool file; the job's text.
    std::string PrintTo(const std::string& name, int32_t method, bool passThrough, int32_t* printed)
    {
        // The document and the processor are local to the call, which lets two threads run this at
        // once: all they share is folder_, and they just read it.
        MemoryDoc doc{PrintPages()};
        EXPECT_TRUE(doc.opened);
        IHULProcDoc* proc = nullptr;
        EXPECT_EQ(HUL_CreateProcDoc(&proc), 0);
        proc->SetDocument(&doc.doc);
        const std::string spool = folder_ + "/" + name;
        HULPrintJobRecord job;
        // The record holds a bare pointer into spool, so the string must stay alive and unchanged
        // until PrintPages has returned.
        job.spoolPath = spool.c_str();
        job.title = "pages";
        job.dpi = 72;
        job.passThrough = passThrough;
        job.stencilMethod = method;
        const HULPrintPageRecord pages[2] = {{0}, {1}};
        *printed = proc->PrintPages(&job, pages, 2);
        HUL_DestroyProcDoc(&proc);
        return ReadAll(spool);
    }
    std::string folder_;
};

TEST_F(PrintPagesTest, JobsByStencilMethod)
{
    struct Case {
        int32_t method;
        bool passThrough;
        bool imageMask;
    };
    // Just method 1 with pass-through keeps the mask as a PostScript imagemask; switching off
    // either one loses it.
    for (Case c : {Case{1, true, true}, Case{1, false, false}, Case{0, true, false}, Case{2, true, false}}) {
        int32_t printed = 0;
        const std::string ps = PrintTo("job.ps", c.method, c.passThrough, &printed);
        EXPECT_EQ(printed, 2);
        EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
        EXPECT_EQ(ps.find("DrvPIn imagemask") != std::string::npos, c.imageMask) << c.method << c.passThrough;
        // EXPECT_NE against the negated flag asks that both be equal: blue is set as a colour
        // exactly when the mask is written as an imagemask.
        EXPECT_NE(ps.find("0.00 0.00 1.00 setrgbcolor") != std::string::npos, !c.imageMask);
    }
    // Four jobs went to the same name, and that name is all the folder holds, so no helper file is
    // left beside the spool.
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"job.ps"});
}

TEST_F(PrintPagesTest, RefusedJobsPrintNothing)
{
    MemoryDoc doc{PrintPages()};
    IHULProcDoc* proc = nullptr;
    ASSERT_EQ(HUL_CreateProcDoc(&proc), 0);
    proc->SetDocument(&doc.doc);
    // The folder "missing" is not created, so a spool file below it cannot be opened.
    const std::string spool = folder_ + "/missing/job.ps";
    HULPrintJobRecord job;
    job.spoolPath = spool.c_str();
    // The document has pages 0 and 1. With a count of 1 the bad second record is not part of the
    // job; with 2 it refuses the whole job, valid first page included.
    const HULPrintPageRecord pages[2] = {{0}, {5}};
    EXPECT_EQ(proc->PrintPages(&job, pages, 1), 0);  // the spool cannot be written
    const std::string good = folder_ + "/job.ps";
    job.spoolPath = good.c_str();
    EXPECT_EQ(proc->PrintPages(&job, pages, 2), 0);  // a page out of range
    EXPECT_EQ(proc->PrintPages(nullptr, pages, 1), 0);
    EXPECT_EQ(proc->PrintPages(&job, pages, 0), 0);
    job.dpi = 0;
    EXPECT_EQ(proc->PrintPages(&job, pages, 1), 0);
    job.dpi = 72;
    job.spoolPath = nullptr;
    job.queue = "no-such-queue-of-this-test";
    EXPECT_EQ(proc->PrintPages(&job, pages, 1), 0);  // the queue refuses (or no server)
    HUL_DestroyProcDoc(&proc);
    // A refusal must not leave even an empty or half-written spool behind.
    EXPECT_TRUE(Listing(folder_).empty());
}

// Jobs run one at a time give the expected text. The two threads use different stencil methods, so
// state leaking from one job into the other would change the output. Comparing c.ps with a.ps also
// requires that the text does not depend on the spool's name.
TEST_F(PrintPagesTest, TwoThreadsGiveTheJobsOfOneAfterTheOther)
{
    int32_t a = 0, b = 0;
    const std::string first = PrintTo("a.ps", 1, true, &a);
    const std::string second = PrintTo("b.ps", 0, true, &b);
    std::string together[2];
    int32_t printed[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        std::thread t1([&] { together[0] = PrintTo("c.ps", 1, true, &printed[0]); });
        std::thread t2([&] { together[1] = PrintTo("d.ps", 0, true, &printed[1]); });
        t1.join();
        t2.join();
        EXPECT_EQ(printed[0], 2);
        EXPECT_EQ(printed[1], 2);
        EXPECT_EQ(together[0], first);
        EXPECT_EQ(together[1], second);
    }
}

}  // namespace

// A ZID source on JobRunner's command line: the container is read, the file
// stays as it was, and the job ends naming the cause, with no book.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunnerTestSupport.h"

namespace {

class ZidSource : public IsolatedEnv
{
protected:
    void SetUp() override
    {
        if (!FileExists(Runner()))
            GTEST_SKIP() << "JobRunner is not built";
        if (!FileExists(std::string(DRAVO_BIN_DIR) + "/libRazuzAzav.so"))
            GTEST_SKIP() << "the older-container library is not built";
    }

    static std::string Runner() { return std::string(DRAVO_BIN_DIR) + "/JobRunner"; }

    ProcessResult Convert(const std::string& source, const std::string& target)
    {
        return RunProgram({Runner(), "-c", "-i", source, "-o", target});
    }

    ScopedEnv leaks{"LSAN_OPTIONS", "suppressions=" + TestScript("lsan.supp")};
};

TEST_F(ZidSource, ASoundZidFileEndsNamingTheCauseAndStaysAsItWas)
{
    // A 4.0 file with a catalogue and a cover, written from the format by hand:
    // the header, two index items, then their data from offset 1722.
    std::string file = std::string("Korrind ZID") + std::string(3, '\0') + "\x03" + std::string(1, '\0');
    auto put32 = [&file](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            file.push_back(static_cast<char>(v >> (8 * k)));
    };
    put32(1700);
    file += std::string("\x02\x00", 2);
    const std::string catalogue = std::string("\x03\x00", 2) + std::string(4, '\0');  // version 3, no nodes
    const std::string cover = "\x89PNG\r\n\x1a\n";
    file.push_back(8);
    file += std::string(8, '\0');
    put32(1722);
    put32(static_cast<uint32_t>(catalogue.size()));
    file.push_back(2);
    file += std::string(8, '\0');
    put32(static_cast<uint32_t>(1722 + catalogue.size()));
    put32(static_cast<uint32_t>(cover.size()));
    file.resize(1722, '\0');
    file += catalogue + cover;
    const std::string source = scratch / "book.zid";
    WriteFile(source, file);

    const ProcessResult run = Convert(source, scratch / "out.quir");
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_EQ(run.signal, 0);
    EXPECT_NE((run.out + run.err).find("the pages of ZID files cannot be read"), std::string::npos)
        << run.out << run.err;
    EXPECT_NE(run.out.find("0x4109"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(scratch / "out.quir"));
    EXPECT_EQ(file, ReadFile(source));
}

TEST_F(ZidSource, APictureNamedZidIsNotAZidFile)
{
    const std::string source = scratch / "picture.zid";
    MakePng(source);
    const std::string before = ReadFile(source);
    const ProcessResult run = Convert(source, scratch / "out.quir");
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_NE((run.out + run.err).find("The source is not a ZID file."), std::string::npos) << run.out << run.err;
    EXPECT_FALSE(FileExists(scratch / "out.quir"));
    EXPECT_EQ(before, ReadFile(source));
}

}  // namespace

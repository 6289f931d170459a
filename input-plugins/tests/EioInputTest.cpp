// EioInput through ipn-host with a stand-in Java runtime that records its
// argument vector, and the temporary file's reader.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "PlugInTestSupport.h"
#include "PsTempFile.h"

namespace {

using ipntest::Folder;
using ipntest::Quoted;

// Runs EioInput against a fake office installation, in which a shell script takes the place of the
// Java runtime, records how it was called and writes a small page. SetUp builds the folders and
// the script, Registry points the plug-in at them, and Run starts the plug-in in a host with that
// registry and a private runtime folder; registry.ini must therefore be written before Run. The
// reader test at the end needs none of this and calls CFileMapping directly.
class EioInput : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root / "eio/Jre/bin");
        std::filesystem::create_directories(m_root / "runtime");
        chmod((m_root / "runtime").c_str(), 0700);
        // Prints itself and every argument on a line beside itself, and a page
        // into the output (the 6th argument).
        ipntest::WriteFile(m_root / "eio/Jre/bin/javaw",
                           "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                           "printf '%%!PS-Adobe-3.0\\n%%%%Pages: 1\\n' > \"$6\"\n");
        chmod((m_root / "eio/Jre/bin/javaw").c_str(), 0755);
    }
    void Registry(const std::string& version)
    {
        ipntest::WriteFile(m_root / "registry.ini", "[HKCR\\evermore]\ninstall_dir = \"" + (m_root / "eio") +
                                                       "\"\njre_version = " + version + "\n");
    }
    ipntest::HostRun Run(const std::string& source)
    {
        return ipntest::RunPlugIn("EioInput.ipn", source, "--piece 7",
                                  "LANG=C DRAVO_REGISTRY=" + Quoted(m_root / "registry.ini") +
                                      " XDG_RUNTIME_DIR=" + Quoted(m_root / "runtime"));
    }
    Folder m_root;
};

TEST_F(EioInput, ArgumentVectorForBothJarVersions)
{
    struct Case {
        const char* version;
        const char* jar;
    };
    // 1.4.2_05 and 1.5.0_06 stand on the two sides of the jar switch; 10 has a larger first number
    // and no second part, and still takes the new jar.
    for (Case c : {Case{"1.4.2_05", "EioInput.jar"}, Case{"1.5.0_06", "EioInput_New.jar"}, Case{"10", "EioInput_New.jar"}}) {
        Registry(c.version);
        // The blanks and parentheses would split or break the path if it went unquoted through a
        // shell; the script writes one argument a line, so that would show below.
        std::string source = m_root / "a (b) c.eio";
        ipntest::WriteFile(source, "eio");
        ipntest::HostRun run = Run(source);
        ASSERT_EQ(run.status, 0) << run.messages;
        EXPECT_EQ(run.output, "%!PS-Adobe-3.0\n%%Pages: 1\n");
        std::string args = ipntest::ReadFile(m_root / "eio/Jre/bin/javaw.args");
        std::string temp = m_root / "runtime/Dravo/u25";
        // The full temporary name is not known beforehand, so it is cut out of the recorded
        // arguments, from the known prefix to the end of its line.
        size_t at = args.find(temp);
        ASSERT_NE(at, std::string::npos) << args;
        size_t end = args.find('\n', at);
        std::string tempPath = args.substr(at, end - at);
        EXPECT_TRUE(tempPath.ends_with(".tmp")) << tempPath;
        EXPECT_EQ(args, (m_root / "eio/Jre/bin/javaw") + "\n-noverify\n-classpath\n" + ipntest::BinPath(c.jar) + ":" +
                            (m_root / "eio/EIOffice.jar") + "\ncom.korrind.eioinput.EioToPostScript\n" + source + "\n" +
                            tempPath + "\nKorrind ZID Converter\n");
        // The temporary file goes with the instance.
        EXPECT_FALSE(std::filesystem::exists(tempPath));
    }
}

TEST_F(EioInput, RuntimeThatCannotStartIsAnError)
{
    ipntest::WriteFile(m_root / "registry.ini", "");
    ipntest::HostRun run = Run(m_root / "a.eio");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.messages, "message 3: EIO2ZID SubSyster ErrorStart EIO Application Error\n");
    // A folder too long for its field is refused, not cut.
    ipntest::WriteFile(m_root / "registry.ini",
                       "[HKCR\\evermore]\ninstall_dir = /" + std::string(300, 'e') + "\njre_version = 1.6\n");
    run = Run(m_root / "a.eio");
    EXPECT_EQ(run.status, 2);
    Registry("1.6");
    run = ipntest::RunPlugIn("EioInput.ipn", m_root / "a.eio", "--answer wrong",
                             "LANG=C DRAVO_REGISTRY=" + Quoted(m_root / "registry.ini") +
                                 " XDG_RUNTIME_DIR=" + Quoted(m_root / "runtime"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.messages, "message 3: EIO2ZID SubSyster ErrorStart EIO Application Error\n");
    // is_empty throws on a missing folder, so this also shows that the folder exists, with no
    // temporary file left by the failed runs.
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "runtime/Dravo"));
}

TEST(PsTempFile, ReaderAtCapacityBoundaries)
{
    Folder folder;
    struct Case {
        size_t fileBytes;
        unsigned capacity;
        std::vector<std::pair<int, unsigned>> calls;  // result and size of each call
    };
    // For 5 bytes and capacity 2 the calls give 2, 2 and 1 bytes, and the third returns 1 as the
    // last piece. A piece that ends exactly at the file's end already counts as the last: 100 of
    // 100 returns 1 at once. Reading on gives 1 with size 0.
    const Case cases[] = {
        {100, 100, {{1, 100}, {1, 0}}},
        {101, 100, {{0, 100}, {1, 1}, {1, 0}}},
        {0, 100, {{1, 0}}},
        {5, 2, {{0, 2}, {0, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        std::string path = folder / "u24.tmp";
        ipntest::WriteFile(path, std::string(c.fileBytes, 'p'));
        ipn::CFileMapping reader(path);
        ASSERT_TRUE(reader.Open());
        std::vector<char> buffer(c.capacity);
        for (auto [result, size] : c.calls) {
            // ReadPiece takes the capacity in and gives the byte count out through this variable,
            // so it is set again before each call.
            unsigned got = c.capacity;
            EXPECT_EQ(reader.ReadPiece(buffer.data(), &got), result) << c.fileBytes;
            EXPECT_EQ(got, size) << c.fileBytes;
        }
        reader.Discard();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Open fails for a missing file but succeeds for the empty one in the table above;
    // PrintSourceToTemporaryFile therefore checks the size separately.
    ipn::CFileMapping missing(folder / "none.tmp");
    EXPECT_FALSE(missing.Open());
    ipn::CFileMapping empty("");
    EXPECT_FALSE(empty.Open());
}

}  // namespace

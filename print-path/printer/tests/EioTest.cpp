// The EIO filter with a fake Java runtime: the argument vector, the step
// weight, a command too long for its buffer and a runtime that never ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "EioFilter.h"
#include "PrinterTestSupport.h"
#include "printquir/PrintQUIR.h"

namespace printer_test {
namespace {

// Fixture that runs the real filter against a shell script in place of the Java runtime. SetUp
// builds an installation folder and points the registry variable at it. The script then records
// what it was started with, so a test can check the arguments after Print returns.
class EioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_eio = m_sandbox.Path("eio");
        ASSERT_EQ(std::system(("mkdir -p '" + m_eio + "/Jre/bin'").c_str()), 0);
        // Writes its arguments beside itself, one a line, and a book into the output.
        Javaw("for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nprintf book > \"$6\"\n");
        // The filter finds the installation through install_dir, so the file must name this test's
        // folder before the first Print.
        std::ofstream(m_sandbox.Path("registry.ini")) << "[HKCR\\evermore]\ninstall_dir = \"" << m_eio << "\"\n";
        const char* previous = std::getenv("DRAVO_REGISTRY");
        // Kept as a copy, because the setenv call that follows may invalidate the pointer getenv
        // returned.
        m_previousRegistry = previous ? previous : "";
        ::setenv("DRAVO_REGISTRY", m_sandbox.Path("registry.ini").c_str(), 1);
        SetPrinterName(u"Korrind QUIR Converter");
    }
    void TearDown() override
    {
        if (m_previousRegistry.empty())
            ::unsetenv("DRAVO_REGISTRY");
        else
            ::setenv("DRAVO_REGISTRY", m_previousRegistry.c_str(), 1);
        // The limit outlives the fixture, so the 300 ms of the hanging runtime must not reach the
        // next test.
        printquir::SetEioTimeLimitMs(0);
    }
    // Replaces the whole script, so a test can call it again after SetUp. The stream is a
    // temporary and closes at the end of its statement, which leaves a complete file to be made
    // executable and started.
    void Javaw(const std::string& body)
    {
        const std::string path = m_eio + "/Jre/bin/javaw";
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    int32_t Print(const std::string& source, const std::string& output, CZulEstimateEngine* estimator = nullptr)
    {
        return PrintQUIR(U16(source).c_str(), U16(output).c_str(), 1, -1, estimator);
    }
    Sandbox m_sandbox;
    std::string m_eio;
    std::string m_previousRegistry;
};

TEST_F(EioTest, TheRuntimeGetsTheExactArguments)
{
    // Spaces and parentheses in the name show that the path reaches the runtime as one argument.
    const std::string source = m_sandbox.Path("a (b) c.eio");
    const std::string output = m_sandbox.Path("out book.quir");
    std::ofstream(source) << std::string(100000, 'e');
    RecordingEstimator estimator;
    EXPECT_EQ(Print(source, output, &estimator), 0);
    EXPECT_EQ(ReadFileText(output), "book");
    const std::string folder = DRAVO_BIN_DIR;
    // The script prints its own path first, then one argument a line. Both jars form one argument
    // joined by a colon, and the output is the sixth argument, which is why the script writes to
    // $6.
    EXPECT_EQ(ReadFileText(m_eio + "/Jre/bin/javaw.args"),
              m_eio + "/Jre/bin/javaw\n-noverify\n-classpath\n" + folder + "/EIO2QUIR.jar:" + m_eio +
                  "/EIOffice.jar\n" + printquir::kEioMainClass + "\n" + source + "\n" + output +
                  "\nKorrind QUIR Converter\n");
    // A 100000-byte source is one step of weight 3.
    EXPECT_EQ(estimator.Joined(), "reset | steps 3 | begin 1");
}

TEST_F(EioTest, StepWeightFollowsTheSize)
{
    // The expected values fit 1 + bytes / 40000 in whole numbers: 39999 gives 1, 40000 gives 2 and
    // 100000 gives 1 + 2 = 3.
    const struct {
        size_t bytes;
        float weight;
    } cases[] = {{0, 1}, {39999, 1}, {40000, 2}, {100000, 3}};
    for (const auto& c : cases) {
        const std::string source = m_sandbox.Path("w.eio");
        std::ofstream(source) << std::string(c.bytes, 'x');
        EXPECT_EQ(printquir::EioStepWeight(U16(source)), c.weight) << c.bytes;
    }
    // A file that cannot be measured weighs 25, unlike an empty one, which weighs 1.
    EXPECT_EQ(printquir::EioStepWeight(U16(m_sandbox.Path("missing.eio"))), 25.0f);
}

TEST_F(EioTest, ACommandTooLongIsRefusedNotCut)
{
    const std::string source = m_sandbox.Path(std::string(400, 's') + ".eio");
    std::ofstream(source) << "eio";
    const std::string output = m_sandbox.Path("out.quir");
    EXPECT_EQ(Print(source, output), kPrintCommandTooLong);
    // Recording its arguments is the script's first act, so a missing record shows the runtime was
    // never started.
    EXPECT_FALSE(Exists(m_eio + "/Jre/bin/javaw.args"));
    const printquir::EioCommand command =
        printquir::BuildEioCommand("/opt/eio", "/usr/lib/dravo/", u"/a b.eio", u"/o.quir", u"Korrind QUIR Converter");
    EXPECT_EQ(U8(command.line), "\"/opt/eio/Jre/bin/javaw\" -noverify -classpath \"/usr/lib/dravo/EIO2QUIR.jar:"
                                "/opt/eio/EIOffice.jar\" eio2quir.Main \"/a b.eio\" \"/o.quir\" \"Korrind QUIR Converter\"");
}

TEST_F(EioTest, ARuntimeThatNeverEndsIsEnded)
{
    // Some output is written first, so the test can tell that it is removed. With exec the sleep
    // takes over the shell's process, and ending that process leaves no child behind.
    Javaw("printf partial > \"$6\"\nexec sleep 600\n");
    printquir::SetEioTimeLimitMs(300);
    const std::string source = m_sandbox.Path("hang.eio");
    std::ofstream(source) << "eio";
    const std::string output = m_sandbox.Path("out.quir");
    EXPECT_EQ(Print(source, output), kPrintFailed);
    EXPECT_FALSE(Exists(output));
}

TEST_F(EioTest, WithoutEiofficeNothingIsPrinted)
{
    // The runtime is still on disk, but the emptied registry no longer names its folder.
    std::ofstream(m_sandbox.Path("registry.ini")) << "";
    const std::string source = m_sandbox.Path("a.eio");
    std::ofstream(source) << "eio";
    EXPECT_EQ(Print(source, m_sandbox.Path("out.quir")), kPrintFailed);
}

}  // namespace
}  // namespace printer_test

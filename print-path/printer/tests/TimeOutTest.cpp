// A print whose printer side falls silent: after the wait's time-out the
// filter ends the host process (group) this print started, and only that.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "FileFilter.h"
#include "PrinterTestSupport.h"
#include "platform/Process.h"
#include "platform/automation/HelperTransport.h"
#include "platform/automation/ProtocolHost.h"
#include "printquir/PrintQUIR.h"

namespace printer_test {
namespace {

// True while the process runs (a zombie has ended).
bool Running(pid_t pid)
{
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool EndsWithin(pid_t pid, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (!Running(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !Running(pid);
}

constexpr char kWordModel[] = R"({"progIds": {"Word.Application": "app"},
 "objects": {
  "app": {"6": {"get": {"t": "obj", "v": "documents"}}, "66": {"get": {"t": "bstr", "v": "x"}, "put": true},
          "1105": {"call": {"t": "empty"}}},
  "documents": {"12": {"call": {"t": "obj", "v": "doc"}}, "2": {"get": {"t": "i4", "v": 0}}},
  "doc": {"16": {"get": {"t": "obj", "v": "paragraphs"}}, "109": {"call": {"t": "empty"}},
          "1105": {"call": {"t": "empty"}}},
  "paragraphs": {"2": {"get": {"t": "i4", "v": 0}}}}})";

TEST(TimeOutTest, OnlyTheHostThisPrintStartedIsEnded)
{
    Sandbox sandbox;
    FakeClock clock;
    // The "office": a process named as the host's, started by the helper in
    // its process group; then the helper serves the fake model.
    const std::string office = sandbox.Path("soffice.bin");
    ASSERT_EQ(::symlink("/bin/sleep", office.c_str()), 0);
    std::ofstream(sandbox.Path("model.json")) << kWordModel;
    const std::string helper = sandbox.Path("office-host.sh");
    std::ofstream(helper) << "#!/bin/sh\n'" << office << "' 600 &\necho $! > '" << sandbox.Path("office.pid")
                          << "'\nexec '" DRAVO_BIN_DIR "/dravo-fake-automation-host' '" << sandbox.Path("model.json")
                          << "'\n";
    ::chmod(helper.c_str(), 0755);
    // A decoy of the same name that belongs to nobody's print.
    std::error_code ec;
    std::optional<platform::ChildProcess> decoy = platform::ChildProcess::Start({office, "600"}, {}, ec);
    ASSERT_TRUE(decoy) << ec.message();

    pid_t helperPid = -1;
    printquir::SetHostFactory([&](const std::u16string& progId) {
        auto transport = std::make_unique<platform::automation::HelperTransport>(std::vector<std::string>{helper}, 5000);
        helperPid = transport->Pid();
        auto host = std::make_shared<platform::automation::ProtocolHost>(std::move(transport));
        return DispatchLite(host, host->Create(progId));
    });
    // The printer side announced the job 200 s ago and has been silent since.
    clock.onSleep = [&](uint32_t now) { WriteMessage(6, now - 200000); };
    const std::string source = sandbox.Path("letter.doc");
    std::ofstream(source) << "document";
    SetPrinterName(u"Korrind QUIR Converter");
    EXPECT_EQ(PrintQUIR(U16(source).c_str(), U16(sandbox.Path("letter.quir")).c_str(), 1, -1, nullptr), kPrintFailed);
    printquir::SetHostFactory(nullptr);
    EXPECT_TRUE(printquir::PrintTimedOut());

    const pid_t officePid = std::atoi(ReadFileText(sandbox.Path("office.pid")).c_str());
    ASSERT_GT(officePid, 0);
    EXPECT_TRUE(EndsWithin(officePid, 5000)) << "the print's own office still runs";
    EXPECT_GT(helperPid, 0);
    EXPECT_FALSE(Running(helperPid));
    EXPECT_TRUE(Running(decoy->Pid())) << "a process of the same name that this print did not start was ended";
    decoy->Stop(1000);
}

}  // namespace
}  // namespace printer_test

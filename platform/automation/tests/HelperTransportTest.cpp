// The transport to a helper process: the fake host's program answers over
// it; a helper that dies, answers garbage, talks too much or never answers
// is an automation error within the time limit, and no process outlives the
// transport.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/TempNames.h"
#include "platform/automation/HelperTransport.h"

namespace {

using platform::automation::AutomationError;
using platform::automation::DispatchLite;
using platform::automation::HelperTransport;
using platform::automation::ProtocolHost;

// Signal 0 delivers nothing and only checks that the process exists. An ended child that nobody
// has waited for still exists, so false after the transport is gone means the helper was both
// ended and reaped.
bool Alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

}  // namespace

TEST(HelperTransport, FakeHostProgramAnswersOverTheSocket)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "helper", ec);
    ASSERT_FALSE(folder.empty());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the helper starts and reads it.
    std::ofstream(folder + "/model.json")
        << R"({"progIds": {"Word.Application": "app"}, "objects": {"app": {"24": {"get": {"t": "bstr", "v": "16.0"}}}}})";
    pid_t pid = -1;
    {
        auto transport = std::make_unique<HelperTransport>(
            std::vector<std::string>{DRAVO_BIN_DIR "/dravo-fake-automation-host", folder + "/model.json"}, 10000);
        // The pid is taken now because the transport is moved into the host on the next line.
        pid = transport->Pid();
        auto host = std::make_shared<ProtocolHost>(std::move(transport));
        DispatchLite app(host, host->Create(u"Word.Application"));
        EXPECT_EQ(app.Get(24, "Version").AsString("Version"), u"16.0");
        // The model has no member 25, so the helper's refusal must come back as an automation
        // error.
        EXPECT_THROW(app.Get(25, "Nothing"), AutomationError);
    }
    EXPECT_FALSE(Alive(pid));
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(HelperTransport, BadHelpersAreErrorsInBoundedTime)
{
    // Most scripts sleep 30 seconds after misbehaving, so a transport that simply waited for its
    // helper would break the ten-second bound below. The 3000000 bytes come without a line end,
    // and the last script ignores SIGTERM.
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"dies", "exit 3"},
        {"answers garbage", "read line; echo garbage; sleep 30"},
        {"answers another call", "read line; echo '{\"id\":99,\"ok\":true}'; sleep 30"},
        {"never answers", "sleep 30"},
        {"talks too much", "read line; head -c 3000000 /dev/zero | tr '\\0' x; sleep 30"},
        {"ignores the end of its input", "trap '' TERM; read line; sleep 30"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        {
            auto transport =
                std::make_unique<HelperTransport>(std::vector<std::string>{"/bin/sh", "-c", c.script}, 800);
            // Read before the move, so that the process can still be checked after the host is
            // destroyed.
            pid = transport->Pid();
            auto host = std::make_shared<ProtocolHost>(std::move(transport));
            EXPECT_THROW(host->Create(u"Word.Application"), AutomationError) << c.name;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
        EXPECT_FALSE(Alive(pid)) << c.name;
    }
    // Here the constructor itself must throw, both for a relative program path and for an absolute
    // one that does not exist.
    EXPECT_THROW(HelperTransport({"relative/helper"}, 100), AutomationError);
    EXPECT_THROW(HelperTransport({"/nonexistent/helper"}, 100), AutomationError);
}

// Child processes by argument vector.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <signal.h>

#include "Scratch.h"
#include "platform/Process.h"

TEST(Process, RunsByArgumentVectorWithoutAShell)
{
    ScratchFolder scratch;
    const std::string out = scratch / "out.txt";
    std::error_code ec;
    platform::ProcessOptions options;
    options.standardOutput = out;
    options.environment = {"DRAVO_PROCESS_TEST=seen"};
    // The ';' reaches the program as text: no shell reads it.
    auto status = platform::RunProcess({"/bin/echo", "a;b", "$HOME"}, options, 5000, ec);
    ASSERT_TRUE(status) << ec.message();
    EXPECT_EQ(*status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "a;b $HOME\n");
    // The same options serve again, so this shell gets the variable too. Were it absent, test
    // would fail and the shell would end with 1, so a 3 proves that the environment arrived.
    status = platform::RunProcess({"/bin/sh", "-c", "test \"$DRAVO_PROCESS_TEST\" = seen && exit 3"}, options, 5000, ec);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 3);
}

// Two ways to bound a child: RunProcess with a time limit gives no status and sets timed_out,
// while ChildProcess leaves waiting and stopping to the caller.
TEST(Process, BoundedWaitKillsOnlyItsChild)
{
    std::error_code ec;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::RunProcess({"/bin/sleep", "30"}, {}, 200, ec));
    EXPECT_EQ(ec, std::errc::timed_out);
    // The child would sleep 30 seconds, so returning within 10 shows that the 200 ms limit ended
    // the wait; the wide margin allows for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The bare name has no folder, so this start also relies on a search for the program.
    auto child = platform::ChildProcess::Start({"sleep", "30"}, {}, ec);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->Wait(50));
    // A child ended by a signal reports 128 plus its number: SIGTERM is 15, giving 143. A stopped
    // child then takes no more signals, not even the probe 0.
    EXPECT_EQ(child->Stop(1000), 128 + 15);
    EXPECT_FALSE(child->Signal(0));
    EXPECT_FALSE(platform::ChildProcess::Start({"/nonexistent/program"}, {}, ec));
}

TEST(Process, ReportsExitStatusesAndSignals)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    const Case cases[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        // Arguments reach the program as they are: no shell expands them.
        {{"/usr/bin/test", "$HOME", "=", "$HOME"}, 0},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        const auto status = platform::RunProcess(c.argv, {}, 10000, ec);
        ASSERT_TRUE(status) << c.argv.back() << ": " << ec.message();
        EXPECT_EQ(*status, c.status) << c.argv.back();
    }
    std::error_code ec;
    // An empty argument vector names no program: there is no status, and the error code must say
    // so.
    EXPECT_FALSE(platform::RunProcess({}, {}, 1000, ec));
    EXPECT_TRUE(ec);
}

TEST(Process, RunsInTheNamedWorkingFolderAndEndsItsChildWithItsObject)
{
    ScratchFolder scratch;
    platform::ProcessOptions options;
    options.standardOutput = scratch / "pwd.txt";
    options.workingFolder = scratch.path();
    std::error_code ec;
    const auto status = platform::RunProcess({"/bin/pwd"}, options, 10000, ec);
    ASSERT_TRUE(status) << ec.message();
    EXPECT_EQ(*status, 0);
    std::ifstream in(options.standardOutput);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), scratch.path() + "\n");

    // Kept outside the block, since the child object is gone when the process is probed.
    pid_t pid = -1;
    {
        auto child = platform::ChildProcess::Start({"/bin/sleep", "30"}, {}, ec);
        ASSERT_TRUE(child);
        pid = child->Pid();
    }
    // Signal 0 only tests whether the process exists. An ended child that nobody waited for would
    // still be found, so -1 needs the reaping too.
    EXPECT_EQ(kill(pid, 0), -1);  // ended and reaped
}

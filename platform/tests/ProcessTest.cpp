#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <sstream>

#include "Scratch.h"

namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, ReportsExitStatusAndRunsWithoutAShell) {
    struct Case {
        std::vector<std::string> argv;
        bool exited;
        int code;
    };
    const Case cases[] = {
        {{"/bin/true"}, true, 0},
        {{"/bin/false"}, true, 1},
        {{"/bin/sh", "-c", "exit 7"}, true, 7},
        // Arguments reach the program as they are: no shell expands them.
        {{"/usr/bin/test", "$HOME", "=", "$HOME"}, true, 0},
        {{"/usr/bin/test", "a;b", "=", "a;b"}, true, 0},
    };
    for (const Case& c : cases) {
        const platform::ProcessOutcome o = platform::RunProcess(c.argv, 10s);
        EXPECT_EQ(o.exited, c.exited) << c.argv[0];
        EXPECT_EQ(o.exitCode, c.code) << c.argv[0];
        EXPECT_FALSE(o.timedOut);
    }
    // A program that does not exist is not started.
    platform::ChildProcess missing;
    std::error_code ec;
    EXPECT_FALSE(missing.Start({"/nonexistent/program"}, {}, ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(platform::RunProcess({"/nonexistent/program"}, 1s).exited);
    EXPECT_FALSE(platform::RunProcess({}, 1s).exited);
}

TEST(ChildProcess, KillsOnlyItsChildAtTheLimit) {
    platform::ChildProcess child;
    std::error_code ec;
    ASSERT_TRUE(child.Start({"/bin/sleep", "30"}, {}, ec));
    const pid_t pid = child.Pid();
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessOutcome o = child.Wait(200ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(o.timedOut);
    EXPECT_EQ(o.signal, SIGKILL);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(kill(pid, 0), -1);  // reaped: no such process
    // The destructor ends a child that is still running.
    pid_t second = -1;
    {
        platform::ChildProcess c;
        ASSERT_TRUE(c.Start({"/bin/sleep", "30"}, {}, ec));
        second = c.Pid();
    }
    EXPECT_EQ(kill(second, 0), -1);
}

TEST(ChildProcess, StreamsGoToTheNamedFiles) {
    ScratchFolder dir;
    platform::ProcessOptions options;
    options.stdoutPath = dir / "out.txt";
    options.workingFolder = dir.path();
    const platform::ProcessOutcome o = platform::RunProcess({"/bin/pwd"}, 10s, options);
    EXPECT_TRUE(o.Succeeded());
    std::ifstream f(options.stdoutPath);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), dir.path() + "\n");
}

}  // namespace

/*
 * Checks that after IgnoreBrokenPipes a write to a pipe with no reader returns -1 with EPIPE,
 * where SIGPIPE would by default end the process.
 */
#include "platform/ProcessSignals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

TEST(ProcessSignals, WritingToAClosedPipeFailsInsteadOfKilling) {
    platform::IgnoreBrokenPipes();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace

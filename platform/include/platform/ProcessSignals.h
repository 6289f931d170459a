#pragma once
// Signal dispositions of a program. A console program whose output pipe is
// closed by its reader must not be killed by SIGPIPE in the middle of its
// work: the failed write simply fails.
namespace platform {

// Ignores SIGPIPE for the whole process.
void IgnoreBrokenPipes();

}  // namespace platform

#include <cstdio>
#include <cstdlib>

#include "JobRunnerApp.h"
#include "platform/ProcessSignals.h"

int main(int argc, char** argv)
{
    // A caller that stops reading the console lines does not stop the job.
    platform::IgnoreBrokenPipes();
    const int status = JobRunnerApp().Run(argc, argv);
#if DRAVO_QUICK_END
    // The job is over: the book, Message.ini and the console lines are written
    // and every thread the job started has been joined. What the exit would
    // still do is free the libraries' static tables and caches one by one and
    // run their finalisers; the end of the process frees them at once.
    std::fflush(nullptr);
    std::_Exit(status);
#else
    return status;
#endif
}

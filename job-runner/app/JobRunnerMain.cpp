#include "JobRunnerApp.h"
#include "platform/ProcessSignals.h"

wxIMPLEMENT_APP_NO_MAIN(JobRunnerApp);

int main(int argc, char** argv)
{
    // A caller that stops reading the console lines does not stop the job.
    platform::IgnoreBrokenPipes();
    JobRunnerApp::SetRawArguments(argc, argv);
    return wxEntry(argc, argv);
}

// The spooler actions: the print server is the user's private CUPS server
// (platform/PrintServer.h), whose queues are the virtual printers.
#include "InstallerCommon.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"

ZUL_ACTION(StopSpooler)
{
    (void)session;
    // The server's state stays, so its queues come back when it starts again.
    if (platform::PrivatePrintServerRunning())
        platform::StopPrivatePrintServer(platform::PrintServerState::Keep);
    return zulinstall::kSuccess;
}

ZUL_ACTION(StartSpooler)
{
    (void)session;
    // The start waits at most 20 s for the server to answer.
    platform::StartPrivatePrintServer(platform::InstallFolder() + "/dravo-printer-side");
    return zulinstall::kSuccess;
}

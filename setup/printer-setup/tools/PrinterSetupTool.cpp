// dravo-printer-setup: the installer's calls of libPrinterSetup.so by hand.
//   start-server | stop-server   the private print server
//   add | remove                 the three virtual printers
//   list                         queue, device and description of each queue
#include <cstdio>
#include <cstring>

#include "platform/PrintServer.h"
#include "printersetup/PrinterSetup.h"

int main(int argc, char** argv)
{
    const char* command = argc == 2 ? argv[1] : "";
    if (std::strcmp(command, "start-server") == 0)
        return StartSpooler() ? 0 : 1;
    if (std::strcmp(command, "stop-server") == 0)
        return StopSpooler() ? 0 : 1;
    if (std::strcmp(command, "add") == 0) {
        const bool ok = AddKorrindPrinters(0, 0) == 1 && AddKorrindPrintersX(0, 0) == 1 &&
                        AddKorrindNewPrintersX(0, 0) == 1;
        return ok ? 0 : 1;
    }
    if (std::strcmp(command, "remove") == 0) {
        const bool ok = DelKorrindPrinters() == 1 && DelKorrindPrintersX() == 1 && DelKorrindNewPrintersX() == 1;
        return ok ? 0 : 1;
    }
    if (std::strcmp(command, "list") == 0) {
        std::error_code ec;
        const auto queues = platform::ListPrintQueues(ec);
        if (!queues)
            return 1;
        for (const auto& q : *queues)
            std::printf("%s\t%s\t%s\n", q.name.c_str(), q.deviceUri.c_str(), q.description.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: dravo-printer-setup start-server|stop-server|add|remove|list\n");
    return 2;
}

#pragma once
// libPrinterSetup.so: installs and removes the virtual printers as CUPS
// queues on the layer's print server (the private one when it runs, else
// the client configuration's), and starts and stops the private server.
//
// Queue names hold no blanks ("Korrind QUIR Converter" is the queue
// Korrind_QUIR_Converter, described by the name with blanks); a queue that
// exists already gives "(Copy2)", "(Copy3)", ... after the name. The
// printers' devices: dravo:/zid, dravo:/ps and dravo:/quir.
#include "platform/Export.h"

// language: 0 English messages, else Chinese. 1 done, 0 failed.
DRAVO_EXPORT int AddKorrindPrinters(int reserved, int language);
DRAVO_EXPORT int AddKorrindPrintersX(int reserved, int language);
// Removes every queue of the printer (copies too): 1 when all went.
DRAVO_EXPORT int DelKorrindPrinters();
DRAVO_EXPORT int DelKorrindPrintersX();
// The QUIR printer: 1 done, -1 no backend for its device, -5 queue not added.
DRAVO_EXPORT int AddKorrindNewPrintersX(int reserved1, int reserved2);
DRAVO_EXPORT int AddKorrindNewPrintersX420();
DRAVO_EXPORT int AddKorrindPrintersX64();
DRAVO_EXPORT int DelKorrindNewPrintersX();
DRAVO_EXPORT int DelKorrindNewPrintersX420();
DRAVO_EXPORT int DelKorrindPrintersX64();
// The private print server only: nonzero when it runs afterwards (Start),
// when a server this layer started was stopped (Stop).
DRAVO_EXPORT int StartSpooler();
DRAVO_EXPORT int StopSpooler();
DRAVO_EXPORT int RestartSpooler();

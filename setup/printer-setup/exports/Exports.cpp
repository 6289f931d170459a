// The exports of libPrinterSetup.so.
#include "VirtualPrinters.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"
#include "printersetup/PrinterSetup.h"
#include "settings_env/MessageBox.h"

namespace {

using printersetup::VirtualPrinter;

// The PostScript installers: a failed driver or printer step is reported and fails.
int AddPostScriptPrinter(const VirtualPrinter& printer, int language)
{
    // Set before either failure message below can be shown.
    SetTPMMessageBoxTitle(u"PrinterSetup");
    const int result = printersetup::AddVirtualPrinter(printer);
    const std::string english = printer.englishName, chinese = printer.chineseName;
    // AddVirtualPrinter gives -1 when the scheme of the device address has no backend. The caller
    // gets 0 for this and for a missing queue alike; just the message text tells them apart.
    if (result == -1) {
        printersetup::ShowSetupMessage(language, english + " driver install failed!", chinese + "驱动程序安装失败");
        return 0;
    }
    // Catches -5, the queue that could not be added.
    if (result != 1) {
        printersetup::ShowSetupMessage(language, english + " install failed!", chinese + "安装失败");
        return 0;
    }
    return 1;
}

}  // namespace

int AddKorrindPrinters(int, int language)
{
    return AddPostScriptPrinter(printersetup::kZidPrinter, language);
}

int AddKorrindPrintersX(int, int language)
{
    return AddPostScriptPrinter(printersetup::kPsQuirPrinter, language);
}

// Also 1 when the printer had no queue at all, because nothing failed to go; 0 when the queues
// could not be listed or one stayed.
int DelKorrindPrinters()
{
    return printersetup::RemoveVirtualPrinters(printersetup::kZidPrinter) ? 1 : 0;
}

int DelKorrindPrintersX()
{
    return printersetup::RemoveVirtualPrinters(printersetup::kPsQuirPrinter) ? 1 : 0;
}

// Hands on the code of AddVirtualPrinter and shows no message box. Both failures (-1 and -5) are
// nonzero, so callers must compare with 1.
int AddKorrindNewPrintersX(int, int)
{
    return printersetup::AddVirtualPrinter(printersetup::kQuirPrinter);
}

int AddKorrindNewPrintersX420()
{
    return printersetup::AddVirtualPrinter(printersetup::kQuirPrinter);
}

int AddKorrindPrintersX64()
{
    return printersetup::AddVirtualPrinter(printersetup::kQuirPrinter);
}

int DelKorrindNewPrintersX()
{
    printersetup::RemoveVirtualPrinters(printersetup::kQuirPrinter);
    return 1;
}

// The three QUIR installers add queues of the same printer, so this takes the queues added through
// the others as well.
int DelKorrindNewPrintersX420()
{
    return DelKorrindNewPrintersX();
}

int DelKorrindPrintersX64()
{
    return DelKorrindNewPrintersX();
}

int StartSpooler()
{
    const std::string backend = platform::InstallFolder() + "/dravo-printer-side";
    return platform::StartPrivatePrintServer(backend) == 0 ? 1 : 0;
}

int StopSpooler()
{
    // Without a running private server there is nothing to stop, which counts as 0.
    if (!platform::PrivatePrintServerRunning())
        return 0;
    return platform::StopPrivatePrintServer() == 0 ? 1 : 0;
}

int RestartSpooler()
{
    // The result is dropped: 0 may just mean that no server was running, and the start must follow
    // then too.
    StopSpooler();
    return StartSpooler();
}

#pragma once
// Steps of driving an office host that the document printer, the rich input
// plug-in and the add-in share.
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/PrintServer.h"
#include "platform/automation/Dispatch.h"

namespace platform::automation {

// The root object of the program id: attempts tries, pauseMs apart; the last
// try's AutomationError when none succeeds.
DispatchLite StartHost(const std::u16string& progId, int attempts = 5, int pauseMs = 500);

// The page on which a Word document's last paragraph ends (Information 3 of
// its range); 1 for a document without paragraphs.
int32_t WordPageCount(const DispatchLite& document);

// The host's active printer set to a printer for a print, and set back when
// the scope ends (errors then are swallowed). Prefix: the printer counts as
// set when the saved name begins with it (an empty name always does);
// SameNoCase: when the names agree without regard to letter case.
enum class PrinterMatch { Prefix, SameNoCase };

class ActivePrinterScope {
public:
    ActivePrinterScope(DispatchLite host, int32_t dispId, std::u16string printer, PrinterMatch match);
    ~ActivePrinterScope();
    ActivePrinterScope(const ActivePrinterScope&) = delete;
    ActivePrinterScope& operator=(const ActivePrinterScope&) = delete;

    const std::u16string& Saved() const { return m_saved; }
    bool Changed() const { return m_changed; }

private:
    DispatchLite m_host;
    int32_t m_dispId;
    std::u16string m_saved;
    bool m_changed = false;
};

// The print queue a host's printer name stands for: the queue described by
// that name (the printers' names are the queues' descriptions), else the
// queue of that name, else the one named with '_' for each blank; empty
// when there is none.
std::string QueueForPrinter(const std::vector<platform::PrintQueue>& queues, const std::u16string& printer);
// The same over the print server's queues; empty with ec set when they
// cannot be listed.
std::string QueueForPrinter(const std::u16string& printer, std::error_code& ec);

}  // namespace platform::automation

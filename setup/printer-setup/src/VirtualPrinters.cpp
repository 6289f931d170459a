// The virtual printers as CUPS queues.
#include "VirtualPrinters.h"

#include "platform/CodePage.h"
#include "platform/PrintServer.h"
#include "settings_env/MessageBox.h"

namespace printersetup {

// The base name decides the queue, so it must differ between printers. The PS and QUIR printers
// share their message names, so an error text does not tell these two apart.
const VirtualPrinter kZidPrinter = {"Korrind ZID Converter", "dravo:/zid", "ZID Converter", "ZID转换器"};
const VirtualPrinter kPsQuirPrinter = {"Korrind PS-QUIR Converter", "dravo:/ps", "QUIR Converter", "QUIR转换器"};
const VirtualPrinter kQuirPrinter = {"Korrind QUIR Converter", "dravo:/quir", "QUIR Converter", "QUIR转换器"};

std::string QueueName(const std::string& printerName)
{
    std::string queue = printerName;
    for (char& c : queue)
        if (c == ' ' || c == '\t')
            c = '_';
    return queue;
}

std::string UniquePrinterName(const std::string& baseName)
{
    std::error_code ec;
    const auto queues = platform::ListPrintQueues(ec);
    // Compared in queue form, since the server lists names with '_' for blanks. When the queues
    // cannot be listed, no name counts as taken and the base name is returned.
    auto taken = [&](const std::string& name) {
        if (!queues)
            return false;
        for (const auto& q : *queues)
            if (q.name == QueueName(name))
                return true;
        return false;
    };
    std::string name = baseName;
    // With the base queue and (Copy2) present, the loop tries both and ends at (Copy3). A number
    // freed in between is used again, and the bound ends the search at (Copy9999).
    for (int copy = 2; taken(name) && copy < 10000; ++copy)
        name = baseName + "(Copy" + std::to_string(copy) + ")";
    return name;
}

bool IsQueueOfPrinter(const std::string& queue, const std::string& baseName)
{
    const std::string base = QueueName(baseName);
    if (queue == base)
        return true;
    // A queue name shorter than the base compares unequal here, so the substr below never starts
    // past its end.
    if (queue.compare(0, base.size(), base) != 0)
        return false;
    const std::string rest = queue.substr(base.size());
    // Seven characters are the least: "(Copy", one digit and ")". "(Copy)" has six and is turned
    // down.
    if (rest.size() < 7 || rest.compare(0, 5, "(Copy") != 0 || rest.back() != ')')
        return false;
    // For "(Copy12)", eight characters long, this takes 8 - 6 = 2 characters from position 5:
    // "12".
    const std::string digits = rest.substr(5, rest.size() - 6);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
}

int AddVirtualPrinter(const VirtualPrinter& printer, std::string* name)
{
    const std::string uri = printer.deviceUri;
    // "dravo:/quir" gives "dravo". Checked before a queue is made, so a missing backend leaves no
    // queue behind.
    if (!platform::HasPrintBackend(uri.substr(0, uri.find(':'))))
        return -1;
    const std::string unique = UniquePrinterName(printer.baseName);
    if (platform::AddPrintQueue(QueueName(unique), unique, uri) != 0)
        return -5;
    if (name)
        *name = unique;
    return 1;
}

bool RemoveVirtualPrinters(const VirtualPrinter& printer)
{
    std::error_code ec;
    const auto queues = platform::ListPrintQueues(ec);
    if (!queues)
        return false;
    bool all = true;
    // The removal stands before "&& all", so it runs for each matching queue even after an earlier
    // one failed.
    for (const auto& queue : *queues)
        if (IsQueueOfPrinter(queue.name, printer.baseName))
            all = platform::RemovePrintQueue(queue.name) == 0 && all;
    return all;
}

void ShowSetupMessage(int language, const std::string& english, const std::string& chinese)
{
    const std::string& text = language == 0 ? english : chinese;
    // Text that does not convert still brings up the box, with an empty message.
    ShowTPMMessageBox(nullptr, platform::Utf8ToUtf16(text).value_or(u""), MessageBoxIcon::Error);
}

}  // namespace printersetup

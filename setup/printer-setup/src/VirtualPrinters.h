#pragma once
// The virtual printers and their queues.
#include <string>
#include <vector>

namespace printersetup {

struct VirtualPrinter {
    const char* baseName;    // "Korrind QUIR Converter"
    const char* deviceUri;   // "dravo:/quir"
    const char* englishName; // in messages: "QUIR Converter"
    const char* chineseName;
};

extern const VirtualPrinter kZidPrinter;
extern const VirtualPrinter kPsQuirPrinter;
extern const VirtualPrinter kQuirPrinter;

// The queue of a printer name: blanks become '_'.
std::string QueueName(const std::string& printerName);
// The base name, or the first "<base>(CopyN)" (N = 2, 3, ...) without a queue.
std::string UniquePrinterName(const std::string& baseName);
// True for the queue of the base name and of its copies.
bool IsQueueOfPrinter(const std::string& queue, const std::string& baseName);

// 1 added; -1 no backend for the device; -5 the queue was not added.
int AddVirtualPrinter(const VirtualPrinter& printer, std::string* name = nullptr);
// Removes every queue of the printer; true when all went.
bool RemoveVirtualPrinters(const VirtualPrinter& printer);
// A message box of the installers (English for language 0).
void ShowSetupMessage(int language, const std::string& english, const std::string& chinese);

}  // namespace printersetup

// Shared steps of driving an office host.
#include "platform/automation/HostSteps.h"

#include <chrono>
#include <thread>

#include "platform/CodePage.h"

namespace platform::automation {
namespace {

// Starts an automation host with retries, finds the page count of a Word document, switches a
// host's active printer for the length of a scope and maps a printer name to a print queue. The
// steps share no state. Those that drive a host go through DispatchLite, while the queue look-up
// works on the system's queue list alone.
constexpr int32_t kWordParagraphs = 16;
constexpr int32_t kWordCount = 2;
constexpr int32_t kWordItem = 0;
constexpr int32_t kWordRange = 0;
constexpr int32_t kWordInformation = 313;
constexpr int32_t kActiveEndPageNumber = 3;

char16_t FoldLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (FoldLetter(a[k]) != FoldLetter(b[k]))
            return false;
    return true;
}

}  // namespace

DispatchLite StartHost(const std::u16string& progId, int attempts, int pauseMs)
{
    // With attempts 3 and pauseMs 500, a host that never starts costs two pauses, 1000 ms, and the
    // third error is rethrown. Attempts of 0 or less still make one try.
    for (int attempt = 1;; ++attempt) {
        try {
            return CreateAutomationObject(progId);
        } catch (const AutomationError&) {
            if (attempt >= attempts)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

int32_t WordPageCount(const DispatchLite& document)
{
    const DispatchLite paragraphs = document.GetObject(kWordParagraphs, "Paragraphs");
    const int32_t count = paragraphs.Get(kWordCount, "Count").AsInt32("Count");
    if (count <= 0)
        return 1;
    // Item counts from 1, so count names the last paragraph, and the page its range ends on is the
    // page count.
    const DispatchLite range = paragraphs.CallObject(kWordItem, "Item", {count}).GetObject(kWordRange, "Range");
    return range.Get(kWordInformation, "Information", {{kActiveEndPageNumber, false}}).AsInt32("Information");
}

ActivePrinterScope::ActivePrinterScope(DispatchLite host, int32_t dispId, std::u16string printer, PrinterMatch match)
    : m_host(std::move(host)), m_dispId(dispId)
{
    m_saved = m_host.Get(m_dispId, "ActivePrinter").AsString("ActivePrinter");
    // Prefix lets the saved name go on after the printer, so "Laser" matches "Laser on Ne01:". An
    // empty printer matches as well and changes nothing.
    const bool set = match == PrinterMatch::Prefix ? m_saved.rfind(printer, 0) == 0 : SameNoCase(m_saved, printer);
    if (!set) {
        // If this put throws, the constructor fails and the destructor never runs, so nothing is
        // put back.
        m_host.Put(m_dispId, "ActivePrinter", AutoVariant(printer));
        m_changed = true;
    }
}

ActivePrinterScope::~ActivePrinterScope()
{
    if (!m_changed)
        return;
    try {
        m_host.Put(m_dispId, "ActivePrinter", AutoVariant(m_saved));
    } catch (const AutomationError&) {
    }
}

std::string QueueForPrinter(const std::vector<platform::PrintQueue>& queues, const std::u16string& printer)
{
    const std::string name = platform::Utf16ToUtf8(printer).value_or("");
    if (name.empty())
        return {};
    std::string underscored = name;
    for (char& c : underscored)
        if (c == ' ')
            c = '_';
    // The description first, then the name as given, then with '_' for blanks.
    for (const platform::PrintQueue& queue : queues)
        if (queue.description == name)
            return queue.name;
    // The name as given is tried on all queues before the underscored one: "Front Desk" first,
    // then "Front_Desk".
    for (const std::string& wanted : {name, underscored})
        for (const platform::PrintQueue& queue : queues)
            if (queue.name == wanted)
                return queue.name;
    return {};
}

std::string QueueForPrinter(const std::u16string& printer, std::error_code& ec)
{
    const auto queues = platform::ListPrintQueues(ec);
    return queues ? QueueForPrinter(*queues, printer) : std::string();
}

}  // namespace platform::automation

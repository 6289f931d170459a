// Hostile traces through the replayer into print capture; the book goes to a
// fixed file of a private folder whatever the trace names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PrinterSide.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::u16string output = [] {
        std::error_code ec;
        const std::string folder = platform::CreateTempFolder("", "fuzz-print-", ec);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        static std::string made = folder;
        std::atexit([] { std::system(("rm -rf '" + made + "'").c_str()); });
        return platform::Utf8ToUtf16(folder + "/book.quir").value_or(u"");
    }();
    printerside::ReplayTrace(std::string(reinterpret_cast<const char*>(data), size), nullptr, &output);
    return 0;
}

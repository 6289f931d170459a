// The PDF engine over PDF input: the whole conversion, ConvertFileToQUIR,
// from the bytes as a .pdf source to a book in a private folder. Each
// input's work is bounded so that many run a second: the first two pages,
// a page's drawing within small limits, and the PDF kernel started once
// for the process (its tables and font manager are not made again for each
// conversion).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CoreFuzzConversion.h"
#include "hul/HULKernel.h"

namespace {

// libFuzzer's entropic scheduler keeps every rare feature of a target this
// wide (the whole conversion) and spends most of each run updating them:
// the classic scheduler is asked for unless the command line chooses.
void AskClassicScheduling(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-entropic=", 10) == 0)
            return;
    static std::vector<char*> arguments;
    static char classic[] = "-entropic=0";
    arguments.assign(*argv, *argv + *argc);
    // Flags go before the corpus folders (libFuzzer reads flags anywhere).
    arguments.insert(arguments.begin() + 1, classic);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AskClassicScheduling(argc, argv);
    StartCoreFuzzing("fuzz_core_pdf");
    // Held for the process: each conversion's own start and end only count.
    HUL_Initialize(nullptr, nullptr);
    std::atexit([] { HUL_Destroy(); });
    HUL_SetPageWorkLimits(1u << 18, 1u << 18, 1u << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConvertOptions options;
    ConvertFuzzInput(data, size, "book.pdf", options, 2);
    return 0;
}

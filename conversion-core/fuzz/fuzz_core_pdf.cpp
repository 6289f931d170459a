// The PDF engine over PDF input: the whole conversion, ConvertFileToQUIR,
// from the bytes as a .pdf source to a book in a private folder.
#include <cstddef>
#include <cstdint>

#include "CoreFuzzConversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartCoreFuzzing("fuzz_core_pdf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConvertOptions options;
    ConvertFuzzInput(data, size, "book.pdf", options, 4);
    return 0;
}

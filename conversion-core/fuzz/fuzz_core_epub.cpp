// The EPUB engine over EPUB input: the whole conversion, ConvertFileToQUIR,
// from the bytes as a .epub source to a book in a private folder.
#include <cstddef>
#include <cstdint>

#include "CoreFuzzConversion.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartCoreFuzzing("fuzz_core_epub");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConvertOptions options;
    options.PageSizeWidth = 105.0f;
    options.PageSizeHeight = 148.0f;
    options.FONTSIZE = 12.0f;
    ConvertFuzzInput(data, size, "book.epub", options, 8);
    return 0;
}

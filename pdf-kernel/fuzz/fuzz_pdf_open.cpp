// Opens a PDF from the input, fetches every object, writes it back through
// the serialiser, decodes every stream and walks the pages.
#include "FuzzWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WalkDocument(data, size);
    return 0;
}

// The printer panel stand-in's job file reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "JobFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = printerpanel::DecodeJobFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text) {
        const printerpanel::JobFile job = printerpanel::ParseJobFile(*text);
        if (job.output.size() > text->size() || job.postScript.size() > text->size())
            __builtin_trap();
    }
    return 0;
}

// The JPEG analysis and the level-2 EPS writer over hostile files, and the
// buffered method's header scan.
#include <cstdint>
#include <cstdio>

#include "EpsSink.h"
#include "JpegAnalysis.h"
#include "Level2EpsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr)
        return 0;
    ipn::JpegImageInfo info;
    info.file = file;
    info.path = "fuzz(\n).jpg";
    ipn::StringEpsSink sink;
    ipn::WriteLevel2Eps(info, sink, 0);
    std::fclose(file);
    if (!sink.closed)
        __builtin_trap();
    return 0;
}

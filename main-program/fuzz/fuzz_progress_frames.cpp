// The per-connection reader of the progress protocol over hostile bytes, fed
// in the pieces the first byte chooses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ProgressFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    ProgressFrameReader reader;
    std::vector<ProgressFrame> frames;
    for (std::size_t at = 1; at < size; at += piece) {
        reader.Feed(data + at, std::min(piece, size - at), frames);
        for (const ProgressFrame& f : frames)
            if (f.kind == ProgressFrame::Kind::EstimateCall)
                (void)ReplayOf(f.call);
        frames.clear();
    }
    return 0;
}

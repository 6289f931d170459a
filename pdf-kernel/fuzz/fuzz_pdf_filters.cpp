// The decoders of the filter layer over outside data: the first input byte
// picks the decoder, the second its parameters (EarlyChange, ColorTransform,
// the share of the rest that is JBIG2Globals, the CCITTFax and DjVu records); the rest is the encoded data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/FilterLibrary.h"

namespace {

constexpr int32_t kKinds[] = {FILTER_DCT, FILTER_DCT_DEFINITE_INPUT, FILTER_FLATE, FILTER_LZW, FILTER_RUNLENGTH,
                              FILTER_ASCII85, FILTER_ASCIIHEX, FILTER_JBIG2, FILTER_JPX, FILTER_WAVELET,
                              FILTER_CCITTFAX, FILTER_DJVU};
// Decoded bytes read per input.
constexpr int64_t kOutputBudget = 64 << 20;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

int ReadInput(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* in = static_cast<Input*>(context);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), in->size - in->at);
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    *count = static_cast<int32_t>(n);
    return in->at < in->size ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t kind = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
    const uint8_t option = data[1];
    Input in{data + 2, size - 2, 0};
    std::vector<uint8_t> params;
    if (kind == FILTER_LZW) {
        const FilterLzwParams p{option & 1};
        params.assign(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof(p));
    } else if (kind == FILTER_DCT || kind == FILTER_DCT_DEFINITE_INPUT) {
        const FilterDctParams p{static_cast<int32_t>(option % 3) - 1};
        params.assign(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof(p));
    } else if (kind == FILTER_CCITTFAX) {
        // K from the low two bits, the flags from the others; 237 columns.
        const FilterCcittParams p{0, (option & 3) == 3 ? 2 : (option & 3) - 1, (option >> 2) & 1, (option >> 3) & 1,
                                  237, (option >> 4) & 1 ? 103 : 0, (option >> 5) & 1 ? 0 : 1, (option >> 6) & 1};
        params.assign(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof(p));
    } else if (kind == FILTER_DJVU) {
        const FilterDjvuParams p{option & 1 ? 1 : 3, option & 2 ? 1 : 8, 0};
        params.assign(reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof(p));
    } else if (kind == FILTER_JBIG2) {
        const auto length = static_cast<int64_t>(in.size * option / 255);
        params.assign(reinterpret_cast<const uint8_t*>(&length),
                      reinterpret_cast<const uint8_t*>(&length) + sizeof(length));
        params.insert(params.end(), in.data, in.data + length);
        in.data += length;
        in.size -= static_cast<size_t>(length);
    }
    IFilterCodec* codec = CreateDecoder(kind);
    if (!codec)
        return 0;
    int64_t total = 0;
    bool whole = false;
    if (codec->InitDecoder(&in, ReadInput) && codec->Decode_Header(params.empty() ? nullptr : params.data()) != -1) {
        std::vector<uint8_t> buffer(65536);
        for (;;) {
            int32_t length = static_cast<int32_t>(buffer.size());
            const int rc = codec->Decode(buffer.data(), &length);
            total += length;
            whole = rc <= 0;
            if (rc <= 0 || total > kOutputBudget)
                break;
        }
    }
    DestroyDecoder(&codec);
    // Fax rows counted without being made are the rows decoded.
    if (kind == FILTER_CCITTFAX && whole) {
        const int64_t rows = total / ((237 + 7) / 8);
        CcittRowSpan span;
        const int32_t counted = MeasureCcittRows(in.data, in.size, params.data(), 1 << 30, &span);
        if (counted != rows || span.bytes > in.size)
            __builtin_trap();
        // Rows that decoded whole are all in the bytes they were found to take.
        if (!span.damaged && MeasureCcittRows(in.data, span.bytes, params.data(), 1 << 30, nullptr) != counted)
            __builtin_trap();
    }
    return 0;
}

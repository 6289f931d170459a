// fuzz_pixelcodec: requests of the in-process types (copy, 1 to 11) through
// PixelCodecMethod's dispatch, and the component analysis directly; lossless
// outputs are decoded again by the stream filter layer and must give the input.
//
// Input: [0] selector (type 0-11, or 12 for the component analysis), [1] mode
// (bit 0: ASCII85; bit 1: repeat the data to fill the image), [2-3] width,
// [4-5] height (little-endian, each taken modulo 300, plus 1), [6] components
// (1-4), [7] bits per pixel (bit 0 clear: 24), [8] loss level, then the data.
#include "filters/FilterLibrary.h"
#include "pixelcodec/CCImage.h"
#include "pixelcodec/Encode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Read position over a borrowed vector, which must outlive the decoder that reads from it.
struct FuzzSource {
    const std::vector<uint8_t>* data;
    size_t at = 0;
};

// Returns 1 while bytes remain and 0 together with the piece that reaches the end. For 5000 bytes
// read 4096 at a time, the first call gives 4096 and returns 1, the second gives 904 and returns
// 0.
int FuzzRead(void* context, uint8_t* buffer, int32_t size, int32_t* count) {
    auto* s = static_cast<FuzzSource*>(context);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), s->data->size() - s->at);
    std::copy_n(s->data->data() + s->at, n, buffer);
    s->at += n;
    *count = static_cast<int32_t>(n);
    return s->at < s->data->size() ? 1 : 0;
}

// Decodes a whole stream in pieces and aborts on any decoder error, since the coded bytes come
// from the encoder under test. Output past limit stops the loop; the result is then longer than
// what the caller expects, so its comparison fails instead of the loop running on.
std::vector<uint8_t> Decode(int32_t kind, const void* params, const std::vector<uint8_t>& coded, size_t limit) {
    FuzzSource source{&coded};
    IFilterCodec* codec = CreateDecoder(kind);
    std::vector<uint8_t> out;
    if (codec == nullptr || codec->InitDecoder(&source, FuzzRead) == 0 || codec->Decode_Header(params) == -1)
        std::abort();
    for (;;) {
        uint8_t buffer[4096];
        // Decode takes the room in length and replaces it with the number of bytes produced, so it
        // is set again each round.
        int32_t length = sizeof buffer;
        const int rc = codec->Decode(buffer, &length);
        if (rc < 0)
            std::abort();
        // The bytes are appended before rc is tested, because the call that reports the end can
        // still deliver data.
        out.insert(out.end(), buffer, buffer + length);
        if (rc == 0 || out.size() > limit)
            break;
    }
    DestroyDecoder(&codec);
    return out;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// Runs the analysis on a page built from the bits, which must not be empty because they are
// repeated by a modulus over their size. An odd loss value also switches on the erasure of tiny
// components.
void FuzzComponents(uint32_t w, uint32_t h, const std::vector<uint8_t>& bits, uint32_t loss) {
    std::vector<uint8_t> page(size_t(w) * h);
    size_t black = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        // Bits are taken lowest first: with two or more bytes, pixel 10 is bit 2 of byte 1.
        page[i] = (bits[i / 8 % bits.size()] >> (i % 8)) & 1;
        black += page[i];
    }
    pixelcodec::CCImage cc;
    // The loss byte doubles as the resolution, giving 200 to 965 dpi.
    cc.Init(static_cast<int32_t>(w), static_cast<int32_t>(h), 200 + static_cast<int32_t>(loss) * 3);
    cc.AddBitmapRuns(page.data(), static_cast<int32_t>(w), static_cast<int32_t>(h));
    // The order matters: components are built from the ids, and merging and sorting then work on
    // those components.
    cc.MakeIdsByAnalysis();
    cc.MakeComponentsFromIds();
    if (loss & 1)
        cc.EraseTinyComponents();
    cc.MergeAndSplitComponents();
    cc.SortInReadingOrder();
    size_t shaped = 0;
    for (const auto& s : cc.GetShapes()) {
        for (uint8_t p : s.bitmap.pixels)
            shaped += p;
        Check(s.x >= 0 && s.y >= 0 && s.x + s.bitmap.width <= int32_t(w) && s.y + s.bitmap.height <= int32_t(h));
    }
    // Without erasure, merging and splitting may regroup black pixels but must neither lose nor
    // duplicate them. Erasure may drop some, so the totals are compared only for even loss values.
    if (!(loss & 1))
        Check(shaped == black);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    const int32_t selector = data[0] % 13;
    const bool ascii85 = data[1] & 1, repeat = data[1] & 2;
    // Bytes 43 and 1 make 299 and so a width of 300; bytes 44 and 1 make 300, which wraps to a
    // width of 1.
    const uint32_t w = 1 + (uint32_t(data[2]) | uint32_t(data[3]) << 8) % 300;
    const uint32_t h = 1 + (uint32_t(data[4]) | uint32_t(data[5]) << 8) % 300;
    EncodeImageInfo info{};
    info.Width = w;
    info.Height = h;
    info.Components = 1 + data[6] % 4;
    info.BitsPerPixel = data[7] & 1 ? data[7] : 24;
    info.LossLevel = data[8];
    std::vector<uint8_t> input(data + 9, data + size);
    if (selector == 12) {
        if (!input.empty())
            FuzzComponents(w, h, input, data[8]);
        return 0;
    }
    const int32_t type = selector;
    if (repeat && !input.empty() && type >= PIXELCODEC_FAX_G3) {
        // The size the image needs depends on the type. For 10 x 4 pixels it is 8 bytes for fax,
        // with rows padded to whole bytes, and 120 for the JPX types, whatever the component
        // count.
        size_t need = size_t(w) * h * info.Components;
        if (type <= PIXELCODEC_FAX_G4)
            need = (size_t(w) + 7) / 8 * h;
        if (type >= PIXELCODEC_JPX_LOW)
            need = size_t(w) * 3 * h;
        const size_t given = input.size();
        // Longer input is cut here, and the loop then does nothing. Otherwise i % given always
        // points into the original bytes.
        input.resize(need);
        for (size_t i = given; i < need; ++i)
            input[i] = input[i % given];
    }
    EncodeRequest request{};
    request.Image = &info;
    request.Data = input.data();
    request.Size = static_cast<uint32_t>(input.size());
    std::vector<uint8_t> raw;
    pixelcodec::Encode(request, type, raw);
    if (ascii85) {
        request.Mode = 1;
        std::vector<uint8_t> text;
        pixelcodec::Encode(request, type, text);
        // Raw and ASCII85 runs must succeed or fail together. The exception is an empty copy,
        // where the text may hold an end marker although there are no raw bytes.
        Check(text.empty() == raw.empty() || (raw.empty() && type == 0));
        if (!text.empty())
            Check(Decode(FILTER_ASCII85, nullptr, text, raw.size() + 16) == raw);
    }
    // Empty output means a refused request or nothing to encode, so there is nothing to decode.
    if (raw.empty())
        return 0;
    const size_t limit = input.size() + 16;
    switch (type) {
    case 0:
        Check(raw == input);
        break;
    case PIXELCODEC_LZW: {
        FilterLzwParams early{1};
        Check(Decode(FILTER_LZW, &early, raw, limit) == input);
        break;
    }
    case PIXELCODEC_FLATE:
        Check(Decode(FILTER_FLATE, nullptr, raw, limit) == input);
        break;
    case PIXELCODEC_RUNLENGTH:
        Check(Decode(FILTER_RUNLENGTH, nullptr, raw, limit) == input);
        break;
    case PIXELCODEC_FAX_G3:
    case PIXELCODEC_FAX_G4: {
        // The second value selects the coding: -1 for two-dimensional Group 4, 0 for
        // one-dimensional Group 3.
        FilterCcittParams p{0, type == PIXELCODEC_FAX_G4 ? -1 : 0, 0, 0, int32_t(w), int32_t(h), 1, 0};
        const size_t rowBytes = (size_t(w) + 7) / 8;
        std::vector<uint8_t> back = Decode(FILTER_CCITTFAX, &p, raw, limit);
        Check(back.size() >= rowBytes * h);
        // Keeps the pixels of the last byte in a row and ignores its padding. For w = 10 the shift
        // is 6 and the mask 0xC0; for a multiple of 8 the shift is 0 and the whole byte counts.
        const uint8_t mask = static_cast<uint8_t>(0xFF << ((8 - w % 8) % 8));
        for (size_t y = 0; y < h; ++y)
            for (size_t i = 0; i < rowBytes; ++i) {
                const uint8_t m = i + 1 == rowBytes ? mask : 0xFF;
                Check((back[y * rowBytes + i] & m) == (input[y * rowBytes + i] & m));
            }
        break;
    }
    default:
        // Lossy output cannot be compared with the input, so DCT streams are only checked for
        // ending in the JPEG end marker FF D9.
        if (type >= PIXELCODEC_DCT_LOW && type <= PIXELCODEC_DCT_HIGH)
            Check(raw.size() >= 4 && raw[raw.size() - 2] == 0xFF && raw[raw.size() - 1] == 0xD9);
        break;
    }
    return 0;
}

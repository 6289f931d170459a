// JPX and Wavelet decoding with OpenJPEG from memory: components interleaved,
// each scaled to 8 bits, smaller components repeated to the image's size.
#include <algorithm>
#include <cstring>

#include <openjpeg.h>

#include "ImageDecoders.h"

namespace {

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

OPJ_SIZE_T JpxRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (in->at >= in->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, in->size - in->at);
    std::memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return n;
}

OPJ_OFF_T JpxSkip(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    const auto target = static_cast<int64_t>(in->at) + count;
    in->at = static_cast<size_t>(std::clamp<int64_t>(target, 0, static_cast<int64_t>(in->size)));
    return count;
}

OPJ_BOOL JpxSeek(OPJ_OFF_T to, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (to < 0 || static_cast<uint64_t>(to) > in->size)
        return OPJ_FALSE;
    in->at = static_cast<size_t>(to);
    return OPJ_TRUE;
}

void JpxQuiet(const char*, void*) {}

struct JpxHandles {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~JpxHandles()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

}  // namespace

bool CJpxDecoder::DecodeAll(const std::vector<uint8_t>& input)
{
    static const uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
    const bool raw = input.size() >= 4 && std::memcmp(input.data(), kCodestream, 4) == 0;
    MemoryInput source{input.data(), input.size(), 0};
    JpxHandles h;
    h.codec = opj_create_decompress(raw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    h.stream = opj_stream_default_create(OPJ_TRUE);
    if (!h.codec || !h.stream)
        return false;
    opj_set_info_handler(h.codec, JpxQuiet, nullptr);
    opj_set_warning_handler(h.codec, JpxQuiet, nullptr);
    opj_set_error_handler(h.codec, JpxQuiet, nullptr);
    opj_stream_set_user_data(h.stream, &source, nullptr);
    opj_stream_set_user_data_length(h.stream, input.size());
    opj_stream_set_read_function(h.stream, JpxRead);
    opj_stream_set_skip_function(h.stream, JpxSkip);
    opj_stream_set_seek_function(h.stream, JpxSeek);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(h.codec, &parameters) || !opj_read_header(h.stream, h.codec, &h.image) || !h.image)
        return false;
    const opj_image_t* image = h.image;
    const int64_t width = static_cast<int64_t>(image->x1) - image->x0;
    const int64_t height = static_cast<int64_t>(image->y1) - image->y0;
    const uint32_t count = image->numcomps;
    if (width <= 0 || height <= 0 || count == 0 || count > 4 || width * height * count > kMaxOutput)
        return false;
    if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
        return false;
    m_output.assign(static_cast<size_t>(width * height * count), 0);
    for (uint32_t c = 0; c < count; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            return false;
        const int64_t offset = comp.sgnd ? (int64_t{1} << (comp.prec - 1)) : 0;
        const int64_t maximum = (int64_t{1} << comp.prec) - 1;
        for (int64_t y = 0; y < height; ++y) {
            const int64_t sy = std::min<int64_t>(y / comp.dy, comp.h - 1);
            for (int64_t x = 0; x < width; ++x) {
                const int64_t sx = std::min<int64_t>(x / comp.dx, comp.w - 1);
                int64_t v = comp.data[sy * comp.w + sx] + offset;
                v = std::clamp<int64_t>(v, 0, maximum);
                if (comp.prec > 8)
                    v >>= comp.prec - 8;
                else if (comp.prec < 8)
                    v = v * 255 / maximum;
                m_output[static_cast<size_t>((y * width + x) * count + c)] = static_cast<uint8_t>(v);
            }
        }
    }
    return true;
}

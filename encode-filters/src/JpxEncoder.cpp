// The OpenJPEG glue of the JPEG 2000 types.
#include "pixelcodec/JpxEncoder.h"

#include <algorithm>

#include <openjpeg.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace pixelcodec {

namespace {

// A codestream written into a buffer of fixed capacity.
struct JpxSink {
    std::vector<uint8_t>* out;
    size_t capacity;
    // Where the next write lands; after a backward seek this is less than out->size().
    size_t position = 0;
    bool overflow = false;
};

// OpenJPEG's write callback: it returns the count taken, or -1 for failure. The overflow flag also
// records the refusal for Encode to test at the end.
OPJ_SIZE_T JpxWrite(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* s = static_cast<JpxSink*>(user);
    if (s->position + size > s->capacity) {
        s->overflow = true;
        return static_cast<OPJ_SIZE_T>(-1);
    }
    // The vector grows only when a write passes its end, so bytes rewritten after a seek back
    // replace the old ones in place.
    if (s->out->size() < s->position + size)
        s->out->resize(s->position + size);
    std::memcpy(s->out->data() + s->position, buffer, size);
    s->position += size;
    return size;
}

// Moves relative to the current position, while JpxSeek takes an absolute one. Going past the end
// fills the gap with zero bytes, and neither may leave the range 0 to capacity.
OPJ_OFF_T JpxSkip(OPJ_OFF_T offset, void* user) {
    auto* s = static_cast<JpxSink*>(user);
    const OPJ_OFF_T to = static_cast<OPJ_OFF_T>(s->position) + offset;
    if (to < 0 || static_cast<size_t>(to) > s->capacity)
        return -1;
    s->position = static_cast<size_t>(to);
    if (s->out->size() < s->position)
        s->out->resize(s->position);
    return offset;
}

OPJ_BOOL JpxSeek(OPJ_OFF_T offset, void* user) {
    auto* s = static_cast<JpxSink*>(user);
    if (offset < 0 || static_cast<size_t>(offset) > s->capacity)
        return OPJ_FALSE;
    s->position = static_cast<size_t>(offset);
    if (s->out->size() < s->position)
        s->out->resize(s->position);
    return OPJ_TRUE;
}

// Silences the library's messages; failures reach Encode through return values instead.
void JpxQuiet(const char*, void*) {}

struct JpxImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
struct JpxCodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct JpxStreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};

}  // namespace

// Must succeed before Append is accepted. Any earlier input is dropped first, so a refused image
// leaves the encoder unprepared.
int CJpxEncoder::Prepare(const EncodeImageInfo& info) {
    m_prepared = false;
    m_input.clear();
    if (info.Components != 3 || info.BitsPerPixel != 24 || info.Width == 0 || info.Height == 0 ||
        info.Width > 65535 || info.Height > 65535)
        return 1;
    m_width = info.Width;
    m_height = info.Height;
    m_bitsPerPixel = info.BitsPerPixel;
    m_rowBytes = (static_cast<size_t>(m_bitsPerPixel) * m_width + 31) / 32 * 4;
    m_prepared = true;
    return 0;
}

// Collects input while final is 0 and encodes everything collected when it is 1. A call refused by
// the checks keeps the input gathered so far, whereas the final call ends the session even if
// encoding fails, so Prepare must run again. The rate test is written as a negated range so that
// NaN is refused too.
int CJpxEncoder::Append(const uint8_t* data, size_t length, std::vector<uint8_t>& output, float rate, int final) {
    if (!m_prepared || data == nullptr || length == 0 || length > kMaxInput || !output.empty() ||
        !(rate >= kMinRate && rate <= kMaxRate) || (final != 0 && final != 1))
        return 1;
    if (m_input.size() + length > kMaxInput)
        return 1;
    m_input.insert(m_input.end(), data, data + length);
    if (final == 0)
        return 0;
    // Coding into a local vector leaves output empty when Encode fails.
    std::vector<uint8_t> coded;
    const bool ok = Encode(rate, coded);
    m_input.clear();
    m_input.shrink_to_fit();
    m_prepared = false;
    if (!ok)
        return 1;
    output = std::move(coded);
    return 0;
}

void CJpxEncoder::Release(std::vector<uint8_t>& output) {
    output.clear();
    output.shrink_to_fit();
    m_input.clear();
    m_prepared = false;
}

bool CJpxEncoder::Encode(float rate, std::vector<uint8_t>& output) const {
    const size_t w = m_width, h = m_height;
    // A short image is refused because the loop below reads every padded row; surplus bytes are
    // ignored.
    if (m_input.size() < m_rowBytes * h)
        return false;
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof parms);
    for (auto& p : parms) {
        p.dx = 1;
        p.dy = 1;
        p.w = m_width;
        p.h = m_height;
        p.prec = 8;
        p.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, JpxImageFree> image(opj_image_create(3, parms, OPJ_CLRSPC_SRGB));
    if (!image)
        return false;
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = m_width;
    image->y1 = m_height;
    // Buffer row j is image row h - 1 - j; pixels are blue, green, red.
    for (size_t j = 0; j < h; ++j) {
        const uint8_t* row = m_input.data() + j * m_rowBytes;
        // Turns the image upright: with h = 3, buffer row 0 fills image row 2.
        const size_t y = h - 1 - j;
        OPJ_INT32* r = image->comps[0].data + y * w;
        OPJ_INT32* g = image->comps[1].data + y * w;
        OPJ_INT32* b = image->comps[2].data + y * w;
        for (size_t x = 0; x < w; ++x) {
            b[x] = row[3 * x];
            g[x] = row[3 * x + 1];
            r[x] = row[3 * x + 2];
        }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // OpenJPEG takes a compression ratio here, so a rate of 0.25 becomes 4. The setting below
    // makes the encoder allocate by these ratios.
    params.tcp_rates[0] = 1.0f / rate;
    params.cp_disto_alloc = 1;
    // The colour transform needs three components of equal size, which parms guarantees.
    params.tcp_mct = 1;
    // Limits the resolutions so that the smaller side is not halved away: a side of 20 gives 5,
    // since 16 fits and 32 does not; a side of 1 gives 1.
    int levels = 1;
    while (levels < 6 && (size_t(1) << levels) <= std::min(w, h))
        ++levels;
    params.numresolution = levels;
    params.cblockw_init = 64;
    params.cblockh_init = 64;
    // Produces a bare codestream, without the JP2 container.
    std::unique_ptr<opj_codec_t, JpxCodecFree> codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec)
        return false;
    opj_set_info_handler(codec.get(), JpxQuiet, nullptr);
    opj_set_warning_handler(codec.get(), JpxQuiet, nullptr);
    opj_set_error_handler(codec.get(), JpxQuiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &params, image.get()))
        return false;
    // The codestream may take the input's size plus room for its headers (a tiny
    // image's headers outweigh its pixels).
    JpxSink sink{&output, m_input.size() + kHeaderRoom};
    std::unique_ptr<opj_stream_t, JpxStreamFree> stream(opj_stream_create(1 << 16, OPJ_FALSE));
    if (!stream)
        return false;
    // The null free function leaves sink owned by this frame; it is declared before the stream and
    // so outlives it.
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), JpxWrite);
    opj_stream_set_skip_function(stream.get(), JpxSkip);
    opj_stream_set_seek_function(stream.get(), JpxSeek);
    const bool ok = opj_start_compress(codec.get(), image.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    stream.reset();
    if (!ok || sink.overflow)
        return false;
    // Cuts off whatever lies beyond the final position, as seeking back can leave the vector
    // longer.
    output.resize(sink.position);
    return output.size() >= 4;
}

}  // namespace pixelcodec

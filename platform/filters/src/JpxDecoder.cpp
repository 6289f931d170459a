// JPX and Wavelet decoding with OpenJPEG from memory: components interleaved,
// each scaled to 8 bits, smaller components repeated to the image's size. The
// samples are made from OpenJPEG's planes row by row as the caller reads them.
#include <algorithm>
#include <cstring>

#include <openjpeg.h>

#include "ImageDecoders.h"

namespace {

// The position stays between 0 and size through JpxRead, JpxSkip and JpxSeek. The bytes are
// borrowed from DecodeAll's input, so the stream must not be read after that call.
struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Gives a short count near the end of the data. With nothing left it returns -1, which OpenJPEG
// takes as the end of the stream; 0 would not say that.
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

// Clamps the position to the data, so a read after a skip past the end reports the end.
OPJ_OFF_T JpxSkip(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    const auto target = static_cast<int64_t>(in->at) + count;
    in->at = static_cast<size_t>(std::clamp<int64_t>(target, 0, static_cast<int64_t>(in->size)));
    return count;
}

// A target equal to size is accepted, and the next read reports the end. One outside the data
// fails and leaves the position alone.
OPJ_BOOL JpxSeek(OPJ_OFF_T to, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (to < 0 || static_cast<uint64_t>(to) > in->size)
        return OPJ_FALSE;
    in->at = static_cast<size_t>(to);
    return OPJ_TRUE;
}

void JpxQuiet(const char*, void*) {}

}  // namespace

// A component's samples as 8-bit values: unsigned (signed ones moved up by
// half their range), clamped to their precision, then scaled to 8 bits (the
// top 8 bits of wider ones, v x 255 / maximum for narrower ones). Components
// smaller than the image repeat their samples.
class CJpxPlane {
public:
    // Checks the component and prepares the conversion that Row applies. Zero dx or dy would
    // divide by zero there. Only a pointer to comp is kept, so the opj_image_t has to outlive the
    // plane.
    bool Take(const opj_image_comp_t& comp, int64_t width)
    {
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            return false;
        m_comp = &comp;
        // For signed 8-bit samples this is 128, which moves -128..127 to 0..255.
        m_offset = comp.sgnd ? (int64_t{1} << (comp.prec - 1)) : 0;
        m_maximum = (int64_t{1} << comp.prec) - 1;
        // A 12-bit sample loses its low 4 bits: 4095 becomes 255.
        m_shift = comp.prec > 8 ? static_cast<int32_t>(comp.prec - 8) : 0;
        // One sample per image column, so Row can index by x without dividing or clamping.
        m_direct = comp.dx == 1 && comp.w >= width;
        if (comp.prec < 8)
            for (int64_t v = 0; v <= m_maximum; ++v)
                m_narrow[v] = static_cast<uint8_t>(v * 255 / m_maximum);
        return true;
    }

    // Row y of the image into every stride-th byte of out.
    void Row(int64_t y, int64_t width, uint32_t stride, uint8_t* out) const
    {
        const opj_image_comp_t& comp = *m_comp;
        // Rows past the component's last one repeat it: with dy 2 and h 2, image row 5 maps to 2
        // and is clamped to 1.
        const OPJ_INT32* row = comp.data + std::min<int64_t>(y / comp.dy, comp.h - 1) * int64_t{comp.w};
        // A shortcut for the plain 8-bit case; the general loop would give the same bytes with an
        // offset of 0 and a shift of 0.
        if (comp.prec == 8 && !comp.sgnd && m_direct) {
            for (int64_t x = 0; x < width; ++x)
                out[x * stride] = static_cast<uint8_t>(std::clamp<OPJ_INT32>(row[x], 0, 255));
            return;
        }
        for (int64_t x = 0; x < width; ++x) {
            const int64_t sx = m_direct ? x : std::min<int64_t>(x / comp.dx, comp.w - 1);
            // The clamp also keeps v inside m_narrow when it serves as the index below.
            const int64_t v = std::clamp<int64_t>(row[sx] + m_offset, 0, m_maximum);
            out[x * stride] = comp.prec < 8 ? m_narrow[v] : static_cast<uint8_t>(v >> m_shift);
        }
    }

private:
    const opj_image_comp_t* m_comp = nullptr;
    int64_t m_offset = 0;
    int64_t m_maximum = 0;
    int32_t m_shift = 0;
    bool m_direct = false;
    // Filled only for precisions below 8, whose largest value is 127. With 4 bits, 5 becomes 5 *
    // 255 / 15 = 85.
    uint8_t m_narrow[128] = {};
};

// Owns the OpenJPEG handles together with the planes that point into image. The destructor frees
// whichever handles are set, so DecodeAll can return early at any step.
struct CJpxDecoder::Image {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    std::vector<CJpxPlane> planes;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t count = 0;
    // The last row made for a read that took part of it.
    mutable std::vector<uint8_t> row;
    // No row has index -1, so the first partial read makes its row. Both cache fields are mutable
    // because CopyOutput is const, yet it refills them.
    mutable int64_t rowIndex = -1;

    ~Image()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
    // Interleaves the components: each starts at its own offset c and writes every count-th byte,
    // so three components fill bytes 0, 3, 6, then 1, 4, 7, then 2, 5, 8.
    void MakeRow(int64_t y, uint8_t* out) const
    {
        for (uint32_t c = 0; c < count; ++c)
            planes[c].Row(y, width, count, out + c);
    }
};

CJpxDecoder::CJpxDecoder() = default;
// Defined here, where Image is complete, because unique_ptr needs the full type to delete it.
CJpxDecoder::~CJpxDecoder() = default;

// Drops the previous image, so OutputSize is 0 until DecodeAll succeeds again.
bool CJpxDecoder::TakeParams(const void*)
{
    m_image.reset();
    return true;
}

size_t CJpxDecoder::OutputSize() const
{
    return m_image ? static_cast<size_t>(m_image->width * m_image->height * m_image->count) : 0;
}

// Needs a decoded image and a range inside OutputSize. With 300 bytes a row, at 450 and count 400
// take the last 150 bytes of row 1 and then the first 250 of row 2, both through the cached row.
// Whole rows go directly into buffer.
void CJpxDecoder::CopyOutput(size_t at, uint8_t* buffer, size_t count) const
{
    const Image& image = *m_image;
    const size_t rowBytes = static_cast<size_t>(image.width) * image.count;
    while (count > 0) {
        const auto y = static_cast<int64_t>(at / rowBytes);
        const size_t offset = at % rowBytes;
        const size_t take = std::min(count, rowBytes - offset);
        if (take == rowBytes) {
            image.MakeRow(y, buffer);
        } else {
            // Small reads in sequence make a row once and then copy from it, instead of converting
            // it again on each call.
            if (image.rowIndex != y) {
                image.row.resize(rowBytes);
                image.MakeRow(y, image.row.data());
                image.rowIndex = y;
            }
            std::memcpy(buffer, image.row.data() + offset, take);
        }
        at += take;
        buffer += take;
        count -= take;
    }
}

bool CJpxDecoder::DecodeAll(const std::vector<uint8_t>& input)
{
    static const uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
    // Input that starts with the codestream markers has no JP2 container around it and needs the
    // other codec.
    const bool raw = input.size() >= 4 && std::memcmp(input.data(), kCodestream, 4) == 0;
    MemoryInput source{input.data(), input.size(), 0};
    auto decoded = std::make_unique<Image>();
    Image& h = *decoded;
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
    // Checked after the header alone, so an image over the limit is refused before its samples are
    // decoded.
    if (width <= 0 || height <= 0 || count == 0 || count > 4 || width * height * count > kMaxOutput)
        return false;
    if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
        return false;
    // Only the image is kept.
    opj_stream_destroy(h.stream);
    // Cleared so that the destructor does not destroy the stream a second time; the codec below is
    // handled the same way.
    h.stream = nullptr;
    opj_destroy_codec(h.codec);
    h.codec = nullptr;
    h.planes.resize(count);
    for (uint32_t c = 0; c < count; ++c)
        if (!h.planes[c].Take(image->comps[c], width))
            return false;
    h.width = width;
    h.height = height;
    h.count = count;
    // Handed over only when every component was accepted. The Image object itself does not move,
    // so the planes' pointers stay valid.
    m_image = std::move(decoded);
    return true;
}

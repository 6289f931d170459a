// Decoding speed of the filter layer on a 2400 x 2400 picture: Flate and DCT
// next to qpdf --decode-level=all --filtered-stream-data; JPX, CCITT (G4) and
// JBIG2 (MMR) next to pdfimages on a page that draws the image. CMYK to RGB through
// ConvertRow8 next to tificc on the same CMYK TIFF, and ScaleImageBilinear
// next to pixman's bilinear filter. Target: no slower than the tools.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filters/FilterLibrary.h"
#include "hul/PdfPixels.h"
#include "hul/PdfPlatform.h"
#include "platform/TempNames.h"

namespace {

// The picture, the PDF dictionaries, the CCITT parameters and the JBIG2 headers all take their
// size from here. At 2400 a one-bit row is exactly 300 bytes and the RGB picture is 17,280,000
// bytes.
constexpr int kSide = 2400;

int Run(const std::string& command)
{
    return std::system(command.c_str());
}

// A file that cannot be opened gives an empty string, so a converter that did not run leaves an
// empty stream behind.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// A picture of gradients and edges, top-down RGB.
std::string Picture()
{
    std::string pixels(static_cast<size_t>(kSide) * kSide * 3, '\0');
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            char* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 3];
            // Red is a slow ramp plus 100 on every other 60-pixel cell, and it wraps at 256: at x
            // = 2000, y = 0 the cell is odd, so 200 + 100 = 300 is stored as 44. The wraps add
            // more sharp edges.
            p[0] = static_cast<char>(x / 10 + ((x / 60 + y / 60) % 2) * 100);
            p[1] = static_cast<char>(y / 10);
            p[2] = static_cast<char>((x ^ y) & 0xF0);
        }
    return pixels;
}

// A PDF of one page drawing one image stream (for qpdf and pdfimages).
std::string PdfWithImage(const std::string& dict, const std::string& data)
{
    // An object's number is its index here plus one, and the references between the bodies rely on
    // that order. The image must stay object 5, which the qpdf commands ask for by number. The
    // content stream's length of 28 is written by hand and has to follow any change to its text.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /I 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length 28 >>\nstream\nq 600 0 0 600 0 0 cm /I Do Q\nendstream",
        "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
    };
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Taken before the object is appended, so the offset points at the object's number, as the
        // cross-reference table requires.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Six entries: the free entry 0 and the five objects. A reader finds entries by position, so
    // each row must be exactly 20 bytes, which the format below gives with its trailing space and
    // newline.
    out += "xref\n0 6\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char row[24];
        std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
        out += row;
    }
    out += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The encoded streams and their PDFs, made once.
class Fixtures {
public:
    // Writes the raw pictures, has the outside tools encode them, reads the results back and wraps
    // each in a PDF. The order matters, as every step reads what the one before it left. The exit
    // codes are not looked at; a missing tool shows up later as empty data.
    Fixtures()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-decode-", ec);
        const std::string picture = Picture();
        {
            // The inner block closes both streams at its end, so the pictures are fully written
            // before the converters open them.
            std::ofstream ppm(Path("picture.ppm"), std::ios::binary);
            ppm << "P6\n" << kSide << " " << kSide << "\n255\n" << picture;
            std::ofstream pbm(Path("picture.pbm"), std::ios::binary);
            pbm << "P4\n" << kSide << " " << kSide << "\n";
            std::string row((kSide + 7) / 8, '\0');
            for (int y = 0; y < kSide; ++y) {
                std::fill(row.begin(), row.end(), '\0');
                // A bit is set on odd cells of the 60-pixel board and on diagonals 97 pixels
                // apart. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                for (int x = 0; x < kSide; ++x)
                    if ((x / 60 + y / 60) % 2 || (x - y) % 97 == 0)
                        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
                pbm << row;
            }
        }
        // The buffer starts at zlib's worst case; compress then puts the real length into size,
        // and the second resize cuts the string to it. The result has the zlib wrapper that
        // FlateDecode expects.
        uLongf size = compressBound(static_cast<uLong>(picture.size()));
        m_flate.resize(size);
        compress(reinterpret_cast<Bytef*>(m_flate.data()), &size, reinterpret_cast<const Bytef*>(picture.data()),
                 static_cast<uLong>(picture.size()));
        m_flate.resize(size);
        Run("cjpeg -quality 85 -outfile " + Path("picture.jpg") + " " + Path("picture.ppm"));
        Run("opj_compress -i " + Path("picture.ppm") + " -o " + Path("picture.jp2") + " >/dev/null 2>&1");
        Run("convert " + Path("picture.pbm") + " -compress Group4 " + Path("picture.tif"));
        // Raw samples wrapped by raw2tiff: tificc refuses ImageMagick's CMYK TIFFs,
        // whose white point and primaries tags make it take them as RGB.
        Run("convert " + Path("picture.ppm") + " -depth 8 -colorspace CMYK cmyk:" + Path("cmyk.raw"));
        Run("raw2tiff -w " + std::to_string(kSide) + " -l " + std::to_string(kSide) +
            " -b 4 -d byte -p cmyk -c none " + Path("cmyk.raw") + " " + Path("cmyk.tif"));
        m_cmyk = ReadFile(Path("cmyk.raw"));
        m_dct = ReadFile(Path("picture.jpg"));
        m_jpx = ReadFile(Path("picture.jp2"));
        m_g4 = Strip(ReadFile(Path("picture.tif")));
        // Needs m_g4 filled first: Group 4 and MMR are the same coding, so one strip serves both
        // formats.
        m_jbig2 = Jbig2Page(m_g4);
        // Ends just before the bit depth, so each dictionary below continues with its own number.
        // The JPX one names no colour space because the JPEG 2000 data carries its own.
        const std::string image = "/Type /XObject /Subtype /Image /Width " + std::to_string(kSide) + " /Height " +
                                  std::to_string(kSide) + " /BitsPerComponent ";
        Write("flate.pdf", PdfWithImage(image + "8 /ColorSpace /DeviceRGB /Filter /FlateDecode", m_flate));
        Write("dct.pdf", PdfWithImage(image + "8 /ColorSpace /DeviceRGB /Filter /DCTDecode", m_dct));
        Write("jpx.pdf", PdfWithImage(image + "8 /Filter /JPXDecode", m_jpx));
        Write("g4.pdf", PdfWithImage(image + "1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << "
                                             "/K -1 /Columns " + std::to_string(kSide) + " /Rows " +
                                             std::to_string(kSide) + " /BlackIs1 true >>",
                                     m_g4));
        Write("jbig2.pdf", PdfWithImage(image + "1 /ColorSpace /DeviceGray /Filter /JBIG2Decode", m_jbig2));
    }
    ~Fixtures()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }
    const std::string& Flate() const { return m_flate; }
    const std::string& Dct() const { return m_dct; }
    const std::string& Jpx() const { return m_jpx; }
    const std::string& G4() const { return m_g4; }
    const std::string& Jbig2() const { return m_jbig2; }
    // The CMYK TIFF's samples, interleaved.
    const std::string& Cmyk() const { return m_cmyk; }

private:
    void Write(const std::string& name, const std::string& data) const
    {
        std::ofstream(Path(name), std::ios::binary) << data;
    }
    // An embedded JBIG2 page of one generic region coded with MMR (the G4 strip).
    static std::string Jbig2Page(const std::string& mmr)
    {
        // JBIG2 stores its integers with the highest byte first: 2400 is written as 00 00 09 60.
        auto be32 = [](std::string* out, uint32_t v) {
            for (int k = 3; k >= 0; --k)
                *out += static_cast<char>(v >> (8 * k));
        };
        // The header is 11 bytes: number, type, referred-segment count, page and data length. The
        // length is taken from the data, so the bodies can change without touching it.
        auto segment = [&](uint32_t number, uint8_t type, const std::string& data) {
            std::string out;
            be32(&out, number);
            out += static_cast<char>(type);
            out += '\0';  // no referred segments
            out += '\1';  // page 1
            be32(&out, static_cast<uint32_t>(data.size()));
            return out + data;
        };
        // Page information of 19 bytes: width, height, two resolutions left as unknown, then a
        // flags byte and two striping bytes, all zero.
        std::string info;
        be32(&info, kSide);
        be32(&info, kSide);
        be32(&info, 0);
        be32(&info, 0);
        info += std::string(3, '\0');
        // The region covers the whole page from its corner at 0, 0. The zero byte after the
        // position is the combination operator, and the last byte selects MMR coding for the data
        // that follows.
        std::string region;
        be32(&region, kSide);
        be32(&region, kSide);
        be32(&region, 0);
        be32(&region, 0);
        region += '\0';
        region += '\1';  // MMR
        // Type 48 is the page information, 38 an immediate generic region and 49 the end of the
        // page. No file header comes first, since a PDF embeds the segments alone.
        return segment(1, 48, info) + segment(2, 38, region + mmr) + segment(3, 49, "");
    }
    // The one strip of a little-endian TIFF that ImageMagick wrote.
    static std::string Strip(const std::string& tiff)
    {
        // The casts through uint8_t keep a byte such as 0xF0 from being sign-extended and spoiling
        // the higher bits.
        auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(tiff[at]) | static_cast<uint8_t>(tiff[at + 1]) << 8); };
        auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
        if (tiff.size() < 8 || tiff[0] != 'I')
            return {};
        // Bytes 4 to 7 hold the place of the directory: a two-byte count, then entries of 12 bytes
        // with tag, type, count and value.
        const uint32_t ifd = u32(4);
        uint32_t offset = 0;
        uint32_t length = 0;
        for (uint32_t k = 0; k < u16(ifd); ++k) {
            const size_t entry = ifd + 2 + 12 * k;
            // Type 3 is a 16-bit value that fills only the first half of the field; other types
            // are read as 32 bits. This holds for a single strip: with several, the field would
            // give the place of a list instead.
            const uint32_t value = u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
            // Tag 273 is the strip's offset and 279 its byte count. If either is absent its zero
            // stays.
            if (u16(entry) == 273)
                offset = value;
            if (u16(entry) == 279)
                length = value;
        }
        // A strip reaching past the end of the file gives an empty string, as does a file without
        // these tags.
        return offset + length <= tiff.size() ? tiff.substr(offset, length) : std::string();
    }

    std::filesystem::path m_root;
    std::string m_flate;
    std::string m_cmyk;
    std::string m_dct;
    std::string m_jpx;
    std::string m_g4;
    std::string m_jbig2;
};

// Building the fixtures runs several outside tools, so the benchmarks call this before their loops
// and only the first caller waits for it.
const Fixtures& Files()
{
    static const Fixtures files;
    return files;
}

// Borrows the string, which must outlive the decoder reading it; at is the next unread byte and
// never passes the end.
struct Source {
    const std::string* data;
    size_t at;
};

// Returns 1 while bytes remain and 0 together with the last piece, so a 0 can still come with
// data. With 100,000 bytes read 65,536 at a time, the calls give 65,536 and 1, then 34,464 and 0.
int ReadSource(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* s = static_cast<Source*>(context);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), s->data->size() - s->at);
    std::copy_n(s->data->data() + s->at, n, buffer);
    s->at += n;
    *count = static_cast<int32_t>(n);
    return s->at < s->data->size() ? 1 : 0;
}

// Runs one complete decode and returns the number of bytes produced. A failed creation, start or
// header gives 0, and every path reaches DestroyDecoder.
int64_t Decode(int32_t kind, const std::string& data, const void* params)
{
    Source source{&data, 0};
    IFilterCodec* codec = CreateDecoder(kind);
    int64_t total = 0;
    if (codec && codec->InitDecoder(&source, ReadSource) && codec->Decode_Header(params) != -1) {
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            // The length goes in as the buffer's capacity and comes back as the bytes written, so
            // it must be set again before each call.
            int32_t length = static_cast<int32_t>(buffer.size());
            const int rc = codec->Decode(buffer.data(), &length);
            // Added before the result is tested, because the call that ends the stream may deliver
            // bytes as well.
            total += length;
            if (rc <= 0)
                break;
        }
    }
    DestroyDecoder(&codec);
    return total;
}

// The member pointer selects which fixture stream to decode. The rate counts decoded bytes, so
// codecs with different compression can be compared.
void KernelDecode(benchmark::State& state, int32_t kind, const std::string& (Fixtures::*data)() const)
{
    const std::string& input = (Files().*data)();
    // Only the CCITT decoder is given parameters. They are made outside the loop because Decode
    // receives just a pointer to them.
    const FilterCcittParams g4{0, -1, 0, 0, kSide, kSide, 1, 1};
    const void* params = kind == FILTER_CCITTFAX ? static_cast<const void*>(&g4) : nullptr;
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += Decode(kind, input, params);
    state.SetBytesProcessed(bytes);
}

// The tools' commands over the fixture files.
std::string ToolCommand(int which)
{
    const Fixtures& f = Files();
    const std::string qpdf = "qpdf --decode-level=all --show-object=5 --filtered-stream-data ";
    // Number 4, the tificc run, has no case of its own and falls to the default. The files that
    // pdfimages and tificc write land in the fixture folder and are removed with it.
    switch (which) {
    case 0: return qpdf + f.Path("flate.pdf") + " >/dev/null";
    case 1: return qpdf + f.Path("dct.pdf") + " >/dev/null";
    case 2: return "pdfimages " + f.Path("jpx.pdf") + " " + f.Path("out-jpx");
    case 3: return "pdfimages " + f.Path("g4.pdf") + " " + f.Path("out-g4");
    case 5: return "pdfimages " + f.Path("jbig2.pdf") + " " + f.Path("out-jbig2");
    default:
        return "tificc -i /usr/share/color/icc/ghostscript/default_cmyk.icc -o '*sRGB' " + f.Path("cmyk.tif") + " " +
               f.Path("rgb.tif") + " 2>/dev/null";
    }
}

void ToolDecode(benchmark::State& state, int which)
{
    const std::string command = ToolCommand(which);
    int64_t runs = 0;
    for (auto _ : state) {
        if (Run(command) != 0)
            state.SkipWithError("the tool failed");
        ++runs;
    }
    // Only the tificc run reports pixels, 5.76 million each time, in the same unit as CmykRows.
    if (which == 4)
        state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(runs) * kSide * kSide / 1e6,
                                                        benchmark::Counter::kIsRate);
}

void CmykRows(benchmark::State& state)
{
    CPdfCmykTable table;
    if (!table.Init(PdfResourceFolder() + "cmyk2rgb.dat")) {
        state.SkipWithError("no table");
        return;
    }
    // The converter works from the table's data, so the table is declared first and destroyed
    // last.
    CPdfCmykTableConverter converter(table.Data());
    const std::string& cmyk = Files().Cmyk();
    // The row loop below indexes without further checks, so anything but 23,040,000 bytes has to
    // stop here, including the empty string left when the samples could not be made.
    if (cmyk.size() != size_t{kSide} * kSide * 4) {
        state.SkipWithError("no CMYK samples");
        return;
    }
    // ConvertRow8 takes one array per ink while the samples are interleaved, so each row is split
    // first, and that split is part of the time. The arrays are refilled for every row, so nothing
    // a conversion leaves in them carries over.
    std::vector<uint8_t> c(kSide), m(kSide), y(kSide), k(kSide);
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int row = 0; row < kSide; ++row) {
            const auto* samples = reinterpret_cast<const uint8_t*>(cmyk.data()) + size_t{4} * kSide * row;
            for (int x = 0; x < kSide; ++x) {
                c[x] = samples[4 * x];
                m[x] = samples[4 * x + 1];
                y[x] = samples[4 * x + 2];
                k[x] = samples[4 * x + 3];
            }
            converter.ConvertRow8(c.data(), m.data(), y.data(), k.data(), kSide);
        }
        pixels += int64_t{kSide} * kSide;
    }
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// Takes the routine as an argument, so both kernel versions scale the same picture from 1200 to
// 1800 a side.
void ScaleKernel(benchmark::State& state, PdfScaleImageBilinear scale)
{
    PdfDibHeader* source = nullptr;
    uint8_t* bits = nullptr;
    PdfDibHeader* target = nullptr;
    uint8_t* out = nullptr;
    DibCreate(1200, 1200, 24, 0, &source, &bits);
    DibCreate(1800, 1800, 24, 0, &target, &out);
    // A row of 1200 pixels is 3,600 bytes, already a multiple of four, so one flat loop fills the
    // picture without meeting row padding.
    for (int i = 0; i < 1200 * 1200 * 3; ++i)
        bits[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state)
        scale(source, bits, target, out, 1.5, 1.5, 0, 0, 1800, 1800);
    // Headers and pixels are separate allocations that belong to the caller, hence four calls.
    std::free(source);
    std::free(bits);
    std::free(target);
    std::free(out);
}

void ScalePixman(benchmark::State& state)
{
    std::vector<uint32_t> src(1200 * 1200), dst(1800 * 1800);
    // The multiplier is odd, so no two pixels get the same 32-bit value.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint32_t>(i * 2654435761u);
    // The images use the vectors' memory directly and do not free it, so the vectors must outlive
    // them. The last argument is the stride in bytes.
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1200, 1200, src.data(), 1200 * 4);
    pixman_image_t* outImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1800, 1800, dst.data(), 1800 * 4);
    pixman_transform_t transform;
    // Pixman maps target positions back to the source, so enlarging by 1.5 needs the inverse:
    // target column 900 reads source column 600.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(1 / 1.5), pixman_double_to_fixed(1 / 1.5));
    pixman_image_set_transform(in, &transform);
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, outImage, 0, 0, 0, 0, 0, 0, 1800, 1800);
    pixman_image_unref(in);
    pixman_image_unref(outImage);
}


}  // namespace

// Each kernel line pairs a filter kind with the matching stream, and the number on a tool line
// must agree with the switch in ToolCommand. Wall-clock time is needed because the tools run as
// child processes.
BENCHMARK_CAPTURE(KernelDecode, flate, FILTER_FLATE, &Fixtures::Flate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, flate_qpdf, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelDecode, dct, FILTER_DCT, &Fixtures::Dct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, dct_qpdf, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelDecode, jpx, FILTER_JPX, &Fixtures::Jpx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, jpx_pdfimages, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelDecode, ccitt_g4, FILTER_CCITTFAX, &Fixtures::G4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, ccitt_pdfimages, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KernelDecode, jbig2, FILTER_JBIG2, &Fixtures::Jbig2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, jbig2_pdfimages, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CmykRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ToolDecode, cmyk_tificc, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ScaleKernel, routine_table, ScaleImageBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ScaleKernel, plain, ScaleImageBilinearPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScalePixman)->Unit(benchmark::kMillisecond)->UseRealTime();

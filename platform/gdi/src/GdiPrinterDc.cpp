#include "platform/GdiPrinterDc.h"

#include <algorithm>
#include <bit>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "filters/FilterEncoders.h"
#include "platform/PrintServer.h"
#include "platform/ReplaceFile.h"
#include "platform/TempNames.h"

namespace {

// The room a page's pass-through bytes start with: two of the largest pieces.
constexpr size_t kPassThroughRoom = 64 * 1024;

// How many of the first limit bytes from p equal p[0] in a row (at least 1),
// compared eight at a time.
size_t EqualRun(const uint8_t* p, size_t limit)
{
    const uint64_t pattern = 0x0101010101010101ull * p[0];
    size_t n = 1;
    for (; n + 8 <= limit; n += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + n, 8);
        if (const uint64_t differ = word ^ pattern; differ != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                        : std::countl_zero(differ);
            return n + size_t(bit / 8);
        }
    }
    while (n < limit && p[n] == p[0])
        ++n;
    return n;
}

// The first byte from `from` on below `to` that is not 0xFF, or `to`;
// eight bytes at a time.
size_t FirstNotWhite(const uint8_t* p, size_t from, size_t to)
{
    for (; from + 8 <= to; from += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + from, 8);
        if (const uint64_t ink = ~word; ink != 0)
            return from + size_t((std::endian::native == std::endian::little ? std::countr_zero(ink)
                                                                              : std::countl_zero(ink)) /
                                 8);
    }
    while (from < to && p[from] == 0xFF)
        ++from;
    return from;
}

// One past the last byte below `to` and from `from` on that is not 0xFF, or
// `from`; eight bytes at a time.
size_t LastNotWhite(const uint8_t* p, size_t from, size_t to)
{
    for (; to >= from + 8; to -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + to - 8, 8);
        if (const uint64_t ink = ~word; ink != 0)
            return to - size_t((std::endian::native == std::endian::little ? std::countl_zero(ink)
                                                                            : std::countr_zero(ink)) /
                               8);
    }
    while (to > from && p[to - 1] == 0xFF)
        --to;
    return to;
}

// Whether every pixel of [left, right) of a 24-bit row is grey (blue, green
// and red alike).
bool GreyPixels(const uint8_t* row, int32_t left, int32_t right)
{
    int64_t x = left;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels (24 bytes) at a time, each byte against the next one
        // for the first two bytes of every pixel; the loads reach the first
        // byte of the ninth pixel, which lies inside the range.
        constexpr uint64_t kPairs[3] = {0xFFFF00FFFF00FFFFull, 0xFF00FFFF00FFFF00ull, 0x00FFFF00FFFF00FFull};
        for (; x + 8 < right; x += 8) {
            const uint8_t* p = row + 3 * x;
            uint64_t differ = 0;
            for (int k = 0; k < 3; ++k) {
                uint64_t here = 0, next = 0;
                std::memcpy(&here, p + 8 * k, 8);
                std::memcpy(&next, p + 8 * k + 1, 8);
                differ |= (here ^ next) & kPairs[k];
            }
            if (differ != 0)
                return false;
        }
    }
    for (; x < right; ++x)
        if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2])
            return false;
    return true;
}

// Blue-green-red pixels turned red-green-blue, two at a time: of the eight
// bytes at a pair, green stays and blue and red trade places; the two bytes
// past the pair, read and written, belong to the next pixel, which the next
// step writes again.
void RedGreenBlue(const uint8_t* __restrict from, int32_t pixels, uint8_t* __restrict to)
{
    int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 2 < pixels; x += 2) {
            uint64_t pair = 0;
            std::memcpy(&pair, from + 3 * int64_t(x), 8);
            const uint64_t turned = (pair & 0x000000FF0000FF00ull) | ((pair >> 16) & 0x00000000FF0000FFull) |
                                    ((pair << 16) & 0x0000FF0000FF0000ull);
            std::memcpy(to + 3 * int64_t(x), &turned, 8);
        }
    }
    for (; x < pixels; ++x) {
        to[3 * int64_t(x)] = from[3 * int64_t(x) + 2];
        to[3 * int64_t(x) + 1] = from[3 * int64_t(x) + 1];
        to[3 * int64_t(x) + 2] = from[3 * int64_t(x)];
    }
}

// Where a literal that starts at `from` ends: at the first later byte that
// begins three equal bytes, at most 128 bytes on, or at the end. Eight
// starts at a time: a byte of (x ^ y) | (y ^ z), the words at e, e + 1 and
// e + 2, is zero where three equal bytes begin, and the lowest zero byte is
// found exactly.
size_t LiteralEnd(const uint8_t* data, size_t from, size_t length)
{
    const size_t limit = std::min(length, from + 128);
    size_t end = from + 1;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        for (; end < limit && end + 10 <= length; end += 8) {
            uint64_t x = 0, y = 0, z = 0;
            std::memcpy(&x, data + end, 8);
            std::memcpy(&y, data + end + 1, 8);
            std::memcpy(&z, data + end + 2, 8);
            const uint64_t v = (x ^ y) | (y ^ z);
            if (const uint64_t zero = (v - kOnes) & ~v & kHighs; zero != 0)
                return std::min(limit, end + size_t(std::countr_zero(zero) / 8));
        }
        end = std::min(end, limit);
    }
    while (end < limit && !(end + 2 < length && data[end] == data[end + 1] && data[end] == data[end + 2]))
        ++end;
    return end;
}

// The bytes as RunLengthDecode data (without its end byte): runs of 2 to 128
// equal bytes as 257 - n and the byte, literals of 1 to 128 bytes as n - 1
// and the bytes.
void PackRuns(const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    // Written in place: runs take two bytes for at least two, literals one
    // byte more for every 128 or fewer.
    const size_t start = out.size();
    out.resize(start + length + length / 128 + 2);
    uint8_t* to = out.data() + start;
    size_t i = 0;
    while (i < length) {
        const size_t run = EqualRun(data + i, std::min<size_t>(128, length - i));
        if (run >= 2) {
            *to++ = uint8_t(257 - run);
            *to++ = data[i];
            i += run;
            continue;
        }
        // A literal up to the next run of at least three (or 128 bytes).
        const size_t end = LiteralEnd(data, i, length);
        *to++ = uint8_t(end - i - 1);
        std::memcpy(to, data + i, end - i);
        to += end - i;
        i = end;
    }
    out.resize(size_t(to - out.data()));
}


int ToText(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), size_t(length > 0 ? length : 0));
    *written = length > 0 ? length : 0;
    return 0;
}

int ToNextEncoder(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    *written = static_cast<IFilterEncoder*>(target)->Write(data, length) == length ? length : 0;
    return 0;
}

// Rows of the page raster coded as one image: the band's rows, the box of
// their inked pixels, whether they are all grey, and the PostScript made.
constexpr int32_t kRasterBandRows = 256;

struct RasterBand {
    int32_t top = 0, bottom = 0;  // the rows of the band
    int32_t first = -1, last = -1, left = 0, right = 0;
    bool grey = true;
    bool ok = false;
    std::string text;
};

// The band's inked rows and their box; each row's inked pixels go to spans.
void ScanRasterBand(CGdiBitmap& page, std::vector<int32_t>& spans, RasterBand& band)
{
    const size_t rowBytes = size_t(page.Width()) * 3;
    for (int32_t y = band.top; y < band.bottom; ++y) {
        // A row nothing drew on is white (the raster is white when the page starts).
        if (!page.RowReached(y))
            continue;
        const uint8_t* row = page.Row(y);
        const size_t a = FirstNotWhite(row, 0, rowBytes);
        if (a == rowBytes)
            continue;
        const size_t b = LastNotWhite(row, a, rowBytes);
        const auto x0 = int32_t(a / 3), x1 = int32_t((b + 2) / 3);
        spans[2 * size_t(y)] = x0;
        spans[2 * size_t(y) + 1] = x1;
        if (band.first < 0) {
            band.first = y;
            band.left = x0;
            band.right = x1;
        }
        band.last = y;
        band.left = std::min(band.left, x0);
        band.right = std::max(band.right, x1);
        // White is grey: only the inked span is tested.
        band.grey = band.grey && GreyPixels(row, x0, x1);
    }
}

// The band as an image in device space: RunLength, LZW, then ASCII85.
// spans holds each row's inked pixels [spans[2y], spans[2y + 1]).
void CodeRasterBand(CGdiBitmap& page, const std::vector<int32_t>& spans, RasterBand& band)
{
    const int32_t rows = band.last - band.first + 1, columns = band.right - band.left, left = band.left;
    const int components = band.grey ? 1 : 3;
    char text[400];
    std::snprintf(text, sizeof text,
                  "gsave %d %d translate %d %d scale\n/DrvRaster currentfile /ASCII85Decode filter /LZWDecode filter "
                  "/RunLengthDecode filter def\n"
                  "%d %d 8 [%d 0 0 %d 0 0] DrvRaster %s\n",
                  left, band.first, columns, rows, columns, rows, columns, rows,
                  band.grey ? "image" : "false 3 colorimage");
    IFilterEncoder* lzw = CreateEncoder(FILTER_ENCODE_LZW);
    IFilterEncoder* a85 = CreateEncoder(FILTER_ENCODE_ASCII85);
    bool ok = false;
    // Memory that runs out fails the band (and the page), not the process.
    try {
        band.text = text;
        ok = lzw && a85 && lzw->Chain(a85, ToNextEncoder) && a85->Chain(&band.text, ToText) && lzw->Begin(0) == 0 &&
             a85->Begin(0) == 0;
        // The line stays white outside the span each row fills.
        std::vector<uint8_t> line(size_t(columns) * size_t(components), 0xFF);
        std::vector<uint8_t> runs, whiteRuns;
        PackRuns(line.data(), line.size(), whiteRuns);
        for (int32_t y = band.first; ok && y <= band.last; ++y) {
            const int32_t x0 = spans[2 * size_t(y)], x1 = spans[2 * size_t(y) + 1];
            if (x0 >= x1) {
                // A white row: the runs of a white line, coded once.
                ok = lzw->Write(whiteRuns.data(), int32_t(whiteRuns.size())) == int32_t(whiteRuns.size());
                continue;
            }
            const uint8_t* row = page.Row(y) + 3 * int64_t(x0);
            uint8_t* to = line.data() + size_t(x0 - left) * size_t(components);
            if (band.grey) {
                for (int32_t x = 0; x < x1 - x0; ++x)
                    to[x] = row[3 * x];
            } else {
                RedGreenBlue(row, x1 - x0, to);
            }
            // Run lengths first: the white between the marks shrinks to a few bytes before LZW.
            runs.clear();
            PackRuns(line.data(), line.size(), runs);
            ok = lzw->Write(runs.data(), int32_t(runs.size())) == int32_t(runs.size());
            std::memset(to, 0xFF, size_t(x1 - x0) * size_t(components));
            // The raster's row is white again, for the next page.
            std::memset(page.Row(y) + 3 * int64_t(x0), 0xFF, size_t(x1 - x0) * 3);
        }
        const uint8_t endOfRuns = 128;
        ok = ok && lzw->Write(&endOfRuns, 1) == 1;
        ok = ok && lzw->Finish() == 0 && lzw->Close() == 0 && a85->Finish() == 0 && a85->Close() == 0;
        band.text += "\ngrestore\n";
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    DestroyEncoder(&a85);
    DestroyEncoder(&lzw);
    band.ok = ok;
}

// A DSC comment's text: printable ASCII, at most 200 characters.
std::string CommentText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= 200)
            break;
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '_';
    }
    return out;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::unique_ptr<CGdiPrinterDc> CGdiPrinterDc::Create(const GdiPrinterSetup& setup)
{
    if (setup.widthPixels < 1 || setup.widthPixels > 32767 || setup.heightPixels < 1 || setup.heightPixels > 32767 ||
        setup.dpi < 1 || setup.dpi > 4800)
        return nullptr;
    return std::unique_ptr<CGdiPrinterDc>(new CGdiPrinterDc(setup));
}

CGdiPrinterDc::CGdiPrinterDc(const GdiPrinterSetup& setup) : CGdiDc(setup.dpi, setup.dpi), setup_(setup) {}

CGdiPrinterDc::~CGdiPrinterDc()
{
    AbortDoc();
}

int CGdiPrinterDc::Escape(int32_t escape, int32_t inputSize, const void* input, void* output)
{
    if (escape == GDI_QUERYESCSUPPORT) {
        if (inputSize < 4 || input == nullptr)
            return 0;
        int32_t asked = 0;
        std::memcpy(&asked, input, 4);
        if (asked == GDI_POSTSCRIPT_PASSTHROUGH)
            return setup_.offersPassThrough ? 1 : 0;
        return CGdiDc::Escape(escape, inputSize, input, output);
    }
    if (escape != GDI_POSTSCRIPT_PASSTHROUGH)
        return 0;
    if (!setup_.offersPassThrough || !page_ || input == nullptr || inputSize < 0)
        return GDI_SP_ERROR;
    uint16_t count = 0;
    std::memcpy(&count, input, 2);
    const size_t take = std::min<size_t>(count, size_t(inputSize));
    // A page's pass-through bytes come in pieces of up to 32 KiB: room for
    // two at the first, then doubled, instead of growing (and copying) from
    // a few bytes up.
    if (passThrough_.capacity() - passThrough_.size() < take)
        passThrough_.reserve(std::max({passThrough_.size() + take, 2 * passThrough_.capacity(), kPassThroughRoom}));
    passThrough_.append(static_cast<const char*>(input) + 2, take);
    return int(take);
}

bool CGdiPrinterDc::Put(const void* data, size_t length)
{
    if (!job_ || failed_)
        return false;
    if (length && std::fwrite(data, 1, length, job_) != length) {
        failed_ = true;
        message_ = std::string("the print job could not be written: ") + std::strerror(errno);
    }
    return !failed_;
}

int CGdiPrinterDc::StartDoc(const std::string& title, const GdiPrintDestination& destination)
{
    if (inDoc_)
        return GDI_SP_ERROR;
    message_.clear();
    failed_ = false;
    pages_ = 0;
    destination_ = destination;
    title_ = title;
    std::error_code ec;
    int fd = -1;
    if (!destination.spoolPath.empty()) {
        // Written beside the spool file and renamed over it at the end.
        std::string prefix(1, '.');
        prefix += BaseName(destination.spoolPath);
        prefix += '.';
        jobPath_ = platform::CreateTempFile(Folder(destination.spoolPath), prefix, ec, &fd);
    } else {
        jobPath_ = platform::CreateTempFile("", "print-job.", ec, &fd);
    }
    if (jobPath_.empty()) {
        message_ = "the print job file could not be made: " + ec.message();
        return GDI_SP_ERROR;
    }
    job_ = fdopen(fd, "wb");
    if (!job_) {
        ::close(fd);
        ::unlink(jobPath_.c_str());
        jobPath_.clear();
        message_ = "the print job file could not be opened";
        return GDI_SP_ERROR;
    }
    inDoc_ = true;
    Put("%!PS-Adobe-3.0\n%%Creator: Dravo\n%%Title: " + CommentText(title) +
        "\n%%Pages: (atend)\n%%LanguageLevel: 2\n%%EndComments\n%%BeginProlog\n%%EndProlog\n");
    return failed_ ? GDI_SP_ERROR : 1;
}

bool CGdiPrinterDc::SetPageSize(int32_t widthPixels, int32_t heightPixels)
{
    if (page_ || widthPixels < 1 || widthPixels > 32767 || heightPixels < 1 || heightPixels > 32767)
        return false;
    setup_.widthPixels = widthPixels;
    setup_.heightPixels = heightPixels;
    return true;
}

// A page raster made white on a helper thread; the raster is the maker's
// until it is joined.
struct CGdiPrinterDc::ReadyRaster {
    int32_t width = 0, height = 0;
    std::unique_ptr<CGdiBitmap> raster;
    std::thread maker;

    void Start()
    {
        maker = std::thread([this] {
            std::unique_ptr<CGdiBitmap> made =
                CGdiBitmap::CreateDibSection(GdiDibHeader(width, height, 24), 0xFF);
            if (made)
                made->Row(0);  // the bits filled (and their memory faulted in) here
            raster = std::move(made);
        });
    }
    // The raster when it has this size (null otherwise, or when none was made).
    std::unique_ptr<CGdiBitmap> Take(int32_t w, int32_t h)
    {
        if (maker.joinable())
            maker.join();
        if (raster && raster->Width() == w && raster->Height() == h)
            return std::move(raster);
        return nullptr;
    }
    ~ReadyRaster()
    {
        if (maker.joinable())
            maker.join();
    }
};

int CGdiPrinterDc::StartPage()
{
    if (!inDoc_ || page_ || failed_)
        return GDI_SP_ERROR;
    // White: the raster of the page before, whitened as it was sent, when it
    // has this size; else one made ready for it while the page before was
    // drawn; else a new one, filled when something first draws on it.
    if (spare_ && spare_->Width() == setup_.widthPixels && spare_->Height() == setup_.heightPixels) {
        page_ = std::move(spare_);
    } else if (ready_) {
        page_ = ready_->Take(setup_.widthPixels, setup_.heightPixels);
        ready_.reset();
    }
    if (!page_)
        page_ = CGdiBitmap::CreateDibSection(GdiDibHeader(setup_.widthPixels, setup_.heightPixels, 24), 0xFF);
    spare_.reset();
    if (!page_) {
        failed_ = true;
        message_ = "no memory for the page raster";
        return GDI_SP_ERROR;
    }
    page_->NoteReachedRows();
    passThrough_.clear();
    SelectBitmap(page_.get());
    SelectClipRegion(nullptr);
    SetViewportOrigin(0, 0);
    return 1;
}

// A page that has ended: its raster as images in device space, one a band of
// 256 rows that holds a non-white pixel, each the box of its inked pixels, in
// grey when every pixel of it is grey. The bands are scanned and coded on up
// to four helper threads while the next page is drawn; whoever waits for the
// page codes the bands still left.
struct CGdiPrinterDc::CodedPage {
    std::unique_ptr<CGdiBitmap> raster;
    std::string head, tail;  // the PostScript before and after the bands
    std::vector<int32_t> spans;
    std::vector<RasterBand> bands;
    std::atomic<size_t> next = 0;
    std::vector<std::thread> helpers;

    void Code()
    {
        for (size_t k; (k = next.fetch_add(1)) < bands.size();) {
            ScanRasterBand(*raster, spans, bands[k]);
            if (bands[k].first >= 0)
                CodeRasterBand(*raster, spans, bands[k]);
        }
    }
    void Start()
    {
        // Only the inked pixels are sent: the page is white already.
        if (raster->Untouched())
            return;
        const int32_t h = raster->Height();
        raster->Row(0);  // the bits have their first value before the threads read them
        spans.assign(size_t(h) * 2, 0);
        bands.resize(size_t((h + kRasterBandRows - 1) / kRasterBandRows));
        for (size_t k = 0; k < bands.size(); ++k) {
            bands[k].top = int32_t(k) * kRasterBandRows;
            bands[k].bottom = std::min(h, bands[k].top + kRasterBandRows);
        }
        const size_t wanted = std::min<size_t>({bands.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
        for (size_t t = 0; t < wanted; ++t) {
            try {
                helpers.emplace_back([this] { Code(); });
            } catch (const std::system_error&) {
                break;  // the bands left are coded by the one who waits
            }
        }
    }
    void Wait()
    {
        Code();
        for (std::thread& helper : helpers)
            helper.join();
        helpers.clear();
    }
    ~CodedPage()
    {
        // Dropped unsent: the bands not started are left alone.
        next = bands.size();
        Wait();
    }
};

void CGdiPrinterDc::AnnounceNextPage(int32_t widthPixels, int32_t heightPixels)
{
    if (!page_ || ready_ || widthPixels < 1 || widthPixels > 32767 || heightPixels < 1 || heightPixels > 32767)
        return;
    // The raster of the page coded now comes back (white) when the open page
    // ends, and serves the next one when it has its size.
    if (coding_ && coding_->raster && coding_->raster->Width() == widthPixels &&
        coding_->raster->Height() == heightPixels)
        return;
    try {
        auto ready = std::make_unique<ReadyRaster>();
        ready->width = widthPixels;
        ready->height = heightPixels;
        ready->Start();
        ready_ = std::move(ready);
    } catch (const std::exception&) {
        // No helper: the next page makes its raster as it draws.
    }
}

void CGdiPrinterDc::FinishCodedPage()
{
    if (!coding_)
        return;
    const std::unique_ptr<CodedPage> coded = std::move(coding_);
    coded->Wait();
    bool ok = Put(coded->head);
    for (const RasterBand& band : coded->bands) {
        if (!ok)
            break;
        if (band.first < 0)
            continue;
        if (!band.ok) {
            failed_ = true;
            message_ = "the page raster could not be written";
            ok = false;
            break;
        }
        ok = Put(band.text);
    }
    ok = ok && Put(coded->tail);
    // Sent whole, the raster is white again and serves a later page.
    if (ok)
        spare_ = std::move(coded->raster);
}

int CGdiPrinterDc::EndPage()
{
    if (!page_)
        return GDI_SP_ERROR;
    ++pages_;
    SelectBitmap(nullptr);
    const double scale = 72.0 / setup_.dpi;
    char text[300];
    std::snprintf(text, sizeof text,
                  "%%%%Page: %d %d\n<< /PageSize [%.4f %.4f] >> setpagedevice\nsave\n[%.6f 0 0 %.6f 0 %.4f] concat\n",
                  pages_, pages_, setup_.widthPixels * scale, setup_.heightPixels * scale, scale, -scale,
                  setup_.heightPixels * scale);
    std::unique_ptr<CodedPage> coded;
    try {
        coded = std::make_unique<CodedPage>();
        coded->head = text;
        coded->tail = std::move(passThrough_);
        coded->tail += "\nrestore\nshowpage\n";
        coded->raster = std::move(page_);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        message_ = "no memory for the page";
    }
    page_.reset();
    passThrough_ = std::string();
    // The page before goes out first; then this one is coded while the next is drawn.
    FinishCodedPage();
    if (failed_)
        return GDI_SP_ERROR;
    try {
        coded->Start();
    } catch (const std::bad_alloc&) {
        failed_ = true;
        message_ = "no memory for the page";
        return GDI_SP_ERROR;
    }
    coding_ = std::move(coded);
    return 1;
}

void CGdiPrinterDc::CloseJobFile()
{
    if (job_) {
        if (std::fclose(job_) != 0 && !failed_) {
            failed_ = true;
            message_ = std::string("the print job could not be written: ") + std::strerror(errno);
        }
        job_ = nullptr;
    }
}

int CGdiPrinterDc::EndDoc()
{
    if (!inDoc_)
        return GDI_SP_ERROR;
    if (page_)
        EndPage();
    FinishCodedPage();
    char text[100];
    std::snprintf(text, sizeof text, "%%%%Trailer\n%%%%Pages: %d\n%%%%EOF\n", pages_);
    Put(text, std::strlen(text));
    // Flushed to the file, not to the disk: a queue copies the job at once,
    // and a spool file is renamed into place as the suite's books are (a
    // reader sees the old file or the whole new one).
    if (job_ && !failed_ && std::fflush(job_) != 0) {
        failed_ = true;
        message_ = std::string("the print job could not be written: ") + std::strerror(errno);
    }
    CloseJobFile();
    inDoc_ = false;
    spare_.reset();
    ready_.reset();
    int result = GDI_SP_ERROR;
    if (!failed_) {
        if (!destination_.spoolPath.empty()) {
            if (platform::PutFileInPlace(jobPath_, destination_.spoolPath)) {
                jobPath_.clear();
                result = 1;
            } else {
                message_ = "the spool file " + destination_.spoolPath + " could not be written: " + std::strerror(errno);
            }
        } else {
            std::error_code ec;
            std::string why;
            const int job = platform::SubmitPrintJob(destination_.queue, jobPath_, title_, ec, &why);
            if (job > 0)
                result = job;
            else
                message_ = why.empty() ? ec.message() : why;
        }
    }
    if (!jobPath_.empty()) {
        ::unlink(jobPath_.c_str());
        jobPath_.clear();
    }
    return result;
}

void CGdiPrinterDc::AbortDoc()
{
    SelectBitmap(nullptr);
    coding_.reset();
    ready_.reset();
    page_.reset();
    spare_.reset();
    passThrough_.clear();
    CloseJobFile();
    if (!jobPath_.empty()) {
        ::unlink(jobPath_.c_str());
        jobPath_.clear();
    }
    inDoc_ = false;
}

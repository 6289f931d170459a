// The level-2 EPS writer of RasterInput's streamed method.
#include "Level2EpsWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "../common/PlugInText.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"

namespace ipn {

namespace {

constexpr char kConverterName[] = "RasterInput JPEG to EPS converter V1.9";

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    char text[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The C run time's 24-character time form, in the C locale's names.
std::string CreationDate(std::time_t now)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return "Thu Jan  1 00:00:00 1970";
    return Printed("%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[local.tm_wday % 7], kMonths[local.tm_mon % 12],
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
}

// Breaks the digits into lines of at most 64 characters and passes them to the sink in blocks.
// Nothing is flushed on destruction, so the last block needs an explicit Flush.
class Ascii85Lines {
public:
    explicit Ascii85Lines(EpsSink& sink) : m_sink(sink) {}
    void Put(char c)
    {
        m_out[m_fill++] = c;
        ++m_column;
        // A '%' in the first column gets a line of its own, so that no line can begin with "%%"
        // and be taken for a DSC comment.
        if (m_column > 63 || (m_column == 1 && c == '%')) {
            m_out[m_fill++] = '\n';
            m_column = 0;
        }
        // A Put adds at most two characters, so the margin of 8 always leaves room for the next. A
        // failed flush is not reported here; Broken tells it.
        if (m_fill > sizeof m_out - 8)
            Flush();
    }
    bool Flush()
    {
        bool ok = m_sink.Stage(m_out, m_fill);
        m_fill = 0;
        return ok;
    }
    bool Broken() const { return m_sink.Broken(); }

private:
    EpsSink& m_sink;
    char m_out[16384];
    size_t m_fill = 0;
    int m_column = 0;
};

// Writes four bytes as five base-85 digits, or count bytes, padded with zeros by the caller, as
// count + 1 digits: a last byte FF becomes "rr". Only a full group of zeros may be shortened to z;
// a partial one keeps its digits so that its length can be read back.
void EncodeGroup(Ascii85Lines& lines, const uint8_t* group, int count)
{
    uint32_t value = (uint32_t(group[0]) << 24) | (uint32_t(group[1]) << 16) | (uint32_t(group[2]) << 8) | group[3];
    if (count == 4 && value == 0) {
        lines.Put('z');
        return;
    }
    char digits[5];
    // The remainder gives the lowest digit, so the array fills from the back.
    for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<char>('!' + value % 85);
        value /= 85;
    }
    for (int k = 0; k < count + 1; ++k)
        lines.Put(digits[k]);
}

}  // namespace

void Ascii85Encode(FILE* file, EpsSink& sink)
{
    Ascii85Lines lines(sink);
    uint8_t buffer[65536];
    uint8_t group[4];
    int pending = 0;
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n == 0)
            break;
        size_t k = 0;
        // Completes the group left over from the previous read: after 6 bytes, 4 are encoded and 2
        // wait here for the next 2.
        while (pending > 0 && pending < 4 && k < n)
            group[pending++] = buffer[k++];
        if (pending == 4) {
            EncodeGroup(lines, group, 4);
            pending = 0;
        }
        for (; k + 4 <= n; k += 4)
            EncodeGroup(lines, buffer + k, 4);
        // At most three bytes are left, and pending is 0 whenever there are any.
        while (k < n)
            group[pending++] = buffer[k++];
        // Without a reader the rest of the file need not be read.
        if (lines.Broken())
            return;
    }
    if (pending > 0) {
        std::fill(group + pending, group + 4, uint8_t{0});
        EncodeGroup(lines, group, pending);
    }
    // The end marker goes to the sink directly, so the buffered digits have to go out first;
    // written this way, no line break can split it.
    lines.Flush();
    sink.Stage("~>", 2);
}

// Finishes the sink on every path but leaves the file open for the caller. When the analysis fails
// nothing has been staged here, so the output is empty.
void WriteLevel2Eps(JpegImageInfo& info, EpsSink& sink, std::time_t now)
{
    if (!AnalyzeJpeg(info)) {
        info.notes.push_back(Printed("Error: '%s' is not a proper JPEG file!", PsCommentText(info.path).c_str()));
        sink.Finish();
        return;
    }
    const int width = info.width;
    const int height = info.height;
    const double pageWidth = width;
    const double pageHeight = height;
    info.notes.push_back(Printed("Note on file '%s': %dx%d pixel, %d color component%s",
                                 PsCommentText(info.path).c_str(), width, height, info.components,
                                 info.components == 1 ? "" : "s"));
    if (info.dpi == 0) {
        info.notes.push_back("Note: no resolution values found in JPEG file - using standard scaling.");
        info.dpi = -1;
    }
    // A resolution that would give a page beyond what PostScript coordinates
    // hold (a damaged EXIF rational) is not used.
    if (info.dpi != -1 && !(info.dpi >= 1e-3 && info.dpi <= 1e6 && 72.0 / info.dpi * std::max(width, height) <= 1e7)) {
        info.notes.push_back("Warning: JPEG file contains an unusable resolution - ignored!");
        info.dpi = -1;
    }
    double scale;
    if (info.dpi == -1) {
        // The page has the image's own size, so this gives 1: one point per pixel.
        scale = std::min(pageWidth / width, pageHeight / height);
    } else {
        info.notes.push_back(Printed("Note: Using resolution %d dpi.", static_cast<int>(info.dpi)));
        scale = 72.0 / info.dpi;
    }
    // Rounds up unless the fraction is about 0.1 or less: at 300 dpi 801 pixels make 192.24
    // points, plus 0.9 cut to 193.
    const int urx = static_cast<int>(scale * width + 0.9);
    const int ury = static_cast<int>(scale * height + 0.9);
    const char* colorSpace = info.components == 1 ? "Gray" : info.components == 3 ? "RGB" : "CMYK";
    const std::string title = PsCommentText(info.path);
    const std::string quoted = PsStringBody(info.path);

    // Must last while the head is built: a decimal comma from %f or %.2f would break the
    // PostScript numbers.
    platform::ScopedCLocale cLocale;
    std::string head;
    head.reserve(2048);
    head += "%!PS-Adobe-3.0 EPSF-3.0\n";
    head += Printed("%%%%Creator: %s\n", kConverterName);
    head += Printed("%%%%Title: %s\n", title.c_str());
    head += Printed("%%%%CreationDate: %s\n", CreationDate(now).c_str());
    head += Printed("%%%%BoundingBox: %d %d %d %d\n", 0, 0, urx, ury);
    head += "%%DocumentData: Clean7Bit\n";
    head += "%%LanguageLevel: 2\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%Page: 1 1\n";
    head += Printed("%%%%PageBoundingBox: 0 0 %f %f\n", scale * width, scale * height);
    head += "%%BeginFeature: *PageSize ORIGINAL\n";
    head += Printed("2 dict dup /PageSize [%f %f] put dup /ImagingBBox null put\n", scale * width, scale * height);
    head += "setpagedevice\n%%EndFeature\n";
    head += "gsave\n";
    head += Printed("0 0 %d %d rectclip\n", urx, ury);
    head += "/languagelevel where {pop languagelevel 2 lt}{true} ifelse {\n";
    head += "  (JPEG file '" + quoted + "' needs PostScript Level 2!\\n) dup print flush\n";
    head += "  /Helvetica findfont 20 scalefont setfont 100 100 moveto show showpage stop\n";
    head += "} if\n";
    head += "save\n/RawData currentfile /ASCII85Decode filter def\n";
    head += "/Data RawData << >> /DCTDecode filter def\n";
    head += Printed("%d %d translate\n", 0, 0);
    head += Printed("%.2f %.2f scale\n", scale * width, scale * height);
    head += Printed("/Device%s setcolorspace\n", colorSpace);
    // The braces let the interpreter read all the drawing code before exec runs it, so currentfile
    // then stands at the encoded data that follows.
    head += "{ << /ImageType 1\n";
    head += Printed("     /Width %d\n", width);
    head += Printed("     /Height %d\n", height);
    // The negative height turns the image over, since its rows run from the top: 800 by 600 gives
    // [ 800 0 0 -600 0 600 ].
    head += Printed("     /ImageMatrix [ %d 0 0 %d 0 %d ]\n", width, -height, height);
    head += "     /DataSource Data\n";
    head += Printed("     /BitsPerComponent %d\n", info.bitsPerComponent);
    if (info.adobe && info.components == 4) {
        // Adobe's CMYK JPEGs store inverted samples: the decode array turns
        // them back.
        info.notes.push_back("Note: Adobe-conforming CMYK file - applying workaround for color inversion.");
        head += "     /Decode [1 0 1 0 1 0 1 0]\n";
    } else {
        head += "     /Decode [0 1";
        for (int k = 1; k < info.components; ++k)
            head += " 0 1";
        head += "]\n";
    }
    head += "  >> image\n  Data closefile\n  RawData flushfile\n  showpage\n  restore\n} exec";
    head += "\n";
    // Goes back to the SOI marker, so the JPEG is embedded from there on, without any prefix.
    if (sink.Stage(head) && std::fseek(info.file, info.startPosition, SEEK_SET) == 0) {
        Ascii85Encode(info.file, sink);
        sink.Stage("\n%%EOF\n", 7);
    }
    sink.Finish();
}

FILE* OpenJpegFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    platform::RegularFileStatus status;
    int fd = platform::OpenRegularFile(path, status);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (file == nullptr)
        close(fd);
    return file;
}

void RunStreamedWriter(const char* path, EpsSink& sink)
{
    FILE* file = OpenJpegFile(path);
    if (file == nullptr) {
        // The reader still gets its end of data when the file cannot be opened.
        sink.Finish();
        return;
    }
    JpegImageInfo info;
    info.file = file;
    info.path = path;
    WriteLevel2Eps(info, sink, std::time(nullptr));
    std::fclose(file);
    for (const std::string& note : info.notes)
        std::fprintf(stderr, "%s\n", note.c_str());
}

}  // namespace ipn

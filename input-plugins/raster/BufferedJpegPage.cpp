// Header scan, DSC header, page and trailer of the buffered method.
#include "BufferedJpegPage.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/PlugInText.h"
#include "platform/CLocale.h"
#include "platform/RegularFile.h"

namespace ipn {

namespace {

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends one line to out and ends it with CR LF, so the callers' formats carry no line end. A
// literal percent sign is written twice in a format: "%%%%Page" comes out as "%%Page".
void Line(std::string& out, const char* format, ...)
{
    char text[4096];  // a path of 259 bytes escaped takes at most 1036
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
    out += "\r\n";
}

}  // namespace

// Matches marker bytes wherever they stand and does not step over segments by length, so a later
// match replaces an earlier frame. True only says that the file was opened: a file without a 0xFF
// 0xC0 header leaves components at 0, which WritePage turns into a page without an image.
bool ScanJpegHeader(const char* path, JpegHeaderScan& scan)
{
    scan = JpegHeaderScan{};
    if (path == nullptr)
        return false;
    platform::RegularFileStatus status;
    int fd = platform::OpenRegularFile(path, status);
    if (fd < 0)
        return false;
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t offset = 0;
    // Kept outside the read loop, like wanted and fill, so that a marker or header split between
    // two reads is still put together.
    bool afterFF = false;
    // The bytes after a matched marker: 8 of a frame header (length,
    // precision, height, width, components) or 7 of an APP14 segment
    // (length and "Adobe").
    uint8_t gathered[8];
    int wanted = 0;
    int fill = 0;
    uint8_t marker = 0;
    for (;;) {
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (ssize_t k = 0; k < n; ++k, ++offset) {
            uint8_t byte = buffer[size_t(k)];
            if (offset == 14)
                scan.density = static_cast<uint16_t>(byte << 8);
            else if (offset == 15)
                scan.density = static_cast<uint16_t>(scan.density | byte);
            // Gathered bytes are not looked at for 0xFF, so a height of 0x00FF starts no new
            // match.
            if (wanted > 0) {
                gathered[fill++] = byte;
                if (fill < wanted)
                    continue;
                wanted = 0;
                if (marker == 0xC0) {
                    // The first two bytes are the segment length. The bytes 00 11 08 02 58 03 20
                    // 03 give precision 8, height 600, width 800 and 3 components.
                    scan.precision = gathered[2];
                    scan.height = static_cast<uint16_t>((gathered[3] << 8) | gathered[4]);
                    scan.width = static_cast<uint16_t>((gathered[5] << 8) | gathered[6]);
                    scan.components = gathered[7];
                } else if (std::memcmp(gathered + 2, "Adobe", 5) == 0) {
                    scan.adobe = true;
                }
                continue;
            }
            if (afterFF) {
                afterFF = false;
                if (byte == 0xC0 || byte == 0xEE) {
                    marker = byte;
                    wanted = byte == 0xC0 ? 8 : 7;
                    fill = 0;
                }
            } else if (byte == 0xFF) {
                afterFF = true;
            }
        }
    }
    close(fd);
    return true;
}

void WriteDscHeader(std::string& out, const std::string& path, const JpegHeaderScan& scan)
{
    // The page draws the image at one point per pixel whatever the file's
    // density, so the box is the drawing's own.
    const int llx = 10;
    const int lly = 633 - scan.height;
    const int urx = scan.width + 9;
    const int ury = 631;
    // Starts the job afresh; the other writers only append, so this one has to run first.
    out.clear();
    Line(out, "%%!PS-Adobe-3.0");
    Line(out, "%%%%Creator: Jpg2PS.dll");
    Line(out, "%%%%Pages: (atend)");
    Line(out, "%%%%$$DocumentNeededResources: %s", PsCommentText(path).c_str());
    Line(out, "%%%%BoundingBox: %d %d %d %d", llx, lly, urx, ury);
    Line(out, "%%%%EndComments");
}

void WritePage(std::string& out, const std::string& path, const JpegHeaderScan& scan)
{
    platform::ScopedCLocale cLocale;
    const std::string quoted = PsStringBody(path);
    // The sizes made with it are cut to whole numbers: 800 by 600 pixels give 8243 and 6182.
    const double factor = static_cast<double>(10.3043f);
    Line(out, "%%%%Page: TOPS 1");
    Line(out, "%%%%KorrindBookDravo: Cyan         1");
    Line(out, "%%%%KorrindBookDravo: Magenta      1");
    Line(out, "%%%%KorrindBookDravo: Yellow       1");
    Line(out, "%%%%KorrindBookDravo: Black        1");
    Line(out, "BookDravo_Ps_Dict begin BOP");
    Line(out, "101.416873 6527.416873 coor");
    // Opens the procedure of the page's if and leaves the output line unfinished; each branch
    // below has to complete the line and close the brace.
    out += "(" + quoted + ") CanOpen { closefile 0 0 tr ";
    out += std::to_string(static_cast<int>(scan.width * factor)) + " ";
    out += std::to_string(static_cast<int>(scan.height * factor)) + "  ";
    const char* space = nullptr;
    const char* decode = nullptr;
    const char* tail = "";
    switch (scan.components) {
    case 3:
        space = "DeviceRGB";
        decode = "Decode301";
        break;
    case 4:
        space = "DeviceCMYK";
        // Adobe's CMYK JPEGs store inverted samples.
        decode = scan.adobe ? "Decode410" : "Decode401";
        break;
    case 1:
        space = "DeviceGray";
        decode = "Decode101";
        // Goes after the closing }if, so it runs whatever the condition was.
        tail = " gr 0 setgray";
        break;
    default:
        // No image to draw: the page closes the procedure it opened, so the
        // job stays well formed.
        out += "}if\r\n";
        Line(out, "EOP");
        Line(out, "end");
        return;
    }
    // Continues the line begun above, so the two sizes stand directly before scale as its
    // operands.
    Line(out, "scale/%s setcolorspace %d %d %d", space, scan.width, scan.height, scan.precision);
    Line(out, "%s", decode);
    Line(out, "(%s) false jpgimage }if%s", quoted.c_str(), tail);
    Line(out, "EOP");
    Line(out, "end");
}

// Supplies the Pages comment that WriteDscHeader put off with (atend), so it belongs after the
// page.
void WriteTrailer(std::string& out, const std::string& path)
{
    const std::string comment = PsCommentText(path);
    Line(out, "%%%%Trailer");
    Line(out, "%%%%Pages: TOPS 1");
    Line(out, "%%%%%%DocumentNeededResources: %s", comment.c_str());
    Line(out, "%%%%+ file %s", comment.c_str());
    Line(out, "%%%%EOFF");
}

std::string BufferedJob(const std::string& path, const JpegHeaderScan& scan)
{
    std::string out;
    out.reserve(0x9000);
    WriteDscHeader(out, path, scan);
    WriteProcedureSet(out);
    WritePage(out, path, scan);
    WriteTrailer(out, path);
    return out;
}

}  // namespace ipn

#pragma once
// The buffered method of RasterInput: a small PostScript job that does not
// carry the image. The interpreter opens the JPEG by its path when it runs
// the page and decodes it with DCTDecode. Lines end in CR LF.
#include <cstdint>
#include <string>

namespace ipn {

struct JpegHeaderScan {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t components = 0;
    uint8_t precision = 0;
    uint16_t density = 0;  // the X density of a JFIF header; 0 when none
    bool adobe = false;    // an APP14 "Adobe" segment: CMYK samples inverted
};

// Scans the whole file: the density at offset 14, the last baseline frame
// header (0xFF 0xC0) and an Adobe segment. False when the file cannot be opened.
bool ScanJpegHeader(const char* path, JpegHeaderScan& scan);

// The job in the order the page needs: header, procedure set, page, trailer.
void WriteDscHeader(std::string& out, const std::string& path, const JpegHeaderScan& scan);
void WriteProcedureSet(std::string& out);
void WritePage(std::string& out, const std::string& path, const JpegHeaderScan& scan);
void WriteTrailer(std::string& out, const std::string& path);

std::string BufferedJob(const std::string& path, const JpegHeaderScan& scan);

}  // namespace ipn

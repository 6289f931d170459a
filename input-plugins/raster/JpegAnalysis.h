#pragma once
// The analysis of a JPEG file for the level-2 EPS writer: where the data
// start (the SOI marker), the frame's size, components and precision, the
// resolution from a JFIF or EXIF segment, and the Adobe marker.
#include <cstdio>
#include <string>
#include <vector>

namespace ipn {

struct JpegImageInfo {
    FILE* file = nullptr;
    const char* path = "";
    int width = 0;
    int height = 0;
    int components = 0;
    int bitsPerComponent = 0;
    // 0: take it from the file; -1: none, one point per pixel; else dots per inch.
    float dpi = 0;
    long startPosition = 0;
    bool adobe = false;
    // Notes, warnings and errors, in their order.
    std::vector<std::string> notes;
};

inline constexpr int kJpegEndOfFile = 256;

// The next marker code, or kJpegEndOfFile.
int NextJpegMarker(FILE* file);

// True when the file holds a frame this writer can embed: 8 bits per
// component and 1, 3 or 4 components. The file is left after the frame header.
bool AnalyzeJpeg(JpegImageInfo& info);

}  // namespace ipn

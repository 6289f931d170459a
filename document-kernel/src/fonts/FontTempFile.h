#pragma once
// "~FONT" temporary files of font subsetting: made with mkstemp in the
// private temporary folder and removed when the holder goes out of scope.
#include <cstdint>
#include <string>
#include <vector>

struct QuirFontTempFile {
    std::string path;
    QuirFontTempFile() = default;
    QuirFontTempFile(const QuirFontTempFile&) = delete;
    QuirFontTempFile& operator=(const QuirFontTempFile&) = delete;
    ~QuirFontTempFile();
    // Creates the file; with fd its open descriptor goes to the caller.
    bool Make(int* fd = nullptr);
};

// Writes all of data to fd; false on a short or failed write.
bool WriteFontTempBytes(int fd, const uint8_t* data, size_t size);
// Reads a whole file into bytes; false when it cannot be read or memory
// runs out.
bool ReadFontTempFile(const std::string& path, std::vector<uint8_t>& bytes);

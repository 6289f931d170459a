#pragma once
// The image library (FreeImage), shared by the conversion core and print
// capture: started once per library that uses it; images are named by UTF-16
// paths. Formats are the image library's numbers (0 BMP, 2 JPEG, 13 PNG,
// 18 TIFF).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Starts the library on the first call; later calls do nothing. True when
// this call started it.
bool StartImageLibrary();
// Stops it when it was started; true when this call stopped it.
bool StopImageLibrary();
bool IsImageLibraryStarted();
// libtiff's warning and error lines dropped (they say nothing to a user);
// called before the first direct use of libtiff, once per process.
void QuietTiffMessages();

// Pixel size of an image file read in the format (image library number).
bool ReadImageSize(const char16_t* path, int32_t format, int32_t& width, int32_t& height);
// Decodes image bytes of the format and writes them to path in another
// format with the save flags; false when either step fails.
bool ConvertImageBytes(const uint8_t* data, size_t size, int32_t fromFormat, const char16_t* path, int32_t toFormat,
                       int32_t flags);

// Image library numbers of the formats used here.
inline constexpr int32_t kImageBmp = 0;
inline constexpr int32_t kImageJpeg = 2;
inline constexpr int32_t kImagePng = 13;
inline constexpr int32_t kImageTiff = 18;
// Save flags of TIFF: CCITT fax compression of 1-bit images.
inline constexpr int32_t kImageTiffCcittG3 = 0x1000;
inline constexpr int32_t kImageTiffCcittG4 = 0x2000;

// A plain bottom-up 24-bit bitmap (the 40-byte header, rows padded to 4
// bytes) coded as JPEG at a plain quality (1 to 100, 0 for 75): the bytes
// Encode gives for FromBitmapRows of it, made by libjpeg alone, so without
// mapping the image library and on any thread. False (out empty) when the
// header is not such a bitmap or libjpeg fails.
bool EncodeBitmapRowsJpeg(const uint8_t* header, const uint8_t* rows, int32_t quality, std::vector<uint8_t>& out);

// A bitmap decoded by the image library: rows bottom-up, each padded to 4
// bytes, after a 40-byte information header and its palette.
class DecodedImage {
public:
    // Bytes of the format decoded; null when they do not decode.
    static std::unique_ptr<DecodedImage> FromBytes(const uint8_t* data, size_t size, int32_t format);
    // A plain bitmap (1, 4, 8, 24 or 32 bits; palette entries after the
    // 40-byte header; rows bottom-up unless the height is negative, each
    // padded to 4 bytes) copied in; the caller has checked that the bytes hold
    // what the header says. Null for other bitmaps.
    static std::unique_ptr<DecodedImage> FromBitmap(const uint8_t* header, const uint8_t* rows);
    // The same bitmap with its rows used where they are, not copied: they
    // must stay unchanged while the image lives. Bottom-up rows of 1, 24 or
    // 32 bits only (the library's header for palettes of 4 and 8 bits
    // differs from the copy's); null for others.
    static std::unique_ptr<DecodedImage> FromBitmapRows(const uint8_t* header, const uint8_t* rows);
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    int32_t BitsPerPixel() const;
    // Resolution in dots per inch; 0 when the image gives none.
    double DotsPerInchX() const;
    double DotsPerInchY() const;
    // The information header with its palette right after it, and its size.
    const uint8_t* Header(size_t& bytes) const;
    // The rows and their size.
    const uint8_t* Rows(size_t& bytes) const;
    // The image coded in the format with the save flags (JPEG: the quality).
    // JPEG takes grey or 24-bit pixels: other images are turned into 24 bits
    // first. False when the format cannot hold the image.
    bool Encode(int32_t format, int32_t flags, std::vector<uint8_t>& out) const;

private:
    explicit DecodedImage(void* bitmap) : m_bitmap(bitmap) {}
    void* m_bitmap;
};

}  // namespace platform

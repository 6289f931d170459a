#pragma once
// The image library (FreeImage), shared by the conversion core and print
// capture: started once per library that uses it; images are named by UTF-16
// paths. Formats are the image library's numbers (0 BMP, 2 JPEG, 13 PNG,
// 18 TIFF).
#include <cstddef>
#include <cstdint>

namespace platform {

// Starts the library on the first call; later calls do nothing. True when
// this call started it.
bool StartImageLibrary();
// Stops it when it was started; true when this call stopped it.
bool StopImageLibrary();
bool IsImageLibraryStarted();

// Pixel size of an image file read in the format (image library number).
bool ReadImageSize(const char16_t* path, int32_t format, int32_t& width, int32_t& height);
// Decodes image bytes of the format and writes them to path in another
// format with the save flags; false when either step fails.
bool ConvertImageBytes(const uint8_t* data, size_t size, int32_t fromFormat, const char16_t* path, int32_t toFormat,
                       int32_t flags);

// Image library numbers of the formats used here.
inline constexpr int32_t kImageBmp = 0;
inline constexpr int32_t kImageJpeg = 2;

}  // namespace platform

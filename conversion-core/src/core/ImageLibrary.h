#pragma once
// The image library (FreeImage) as the core's builders use it: started once
// per process by InitQUIRCoreDLL; images are named by UTF-8 paths.
#include <cstddef>
#include <cstdint>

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

#pragma once
// Extension tests and the image formats of the conversion core. Image
// formats are the image library's numbers: 0 BMP, 2 JPEG, 13 PNG, 18 TIFF,
// 25 GIF.
#include <cstdint>
#include <string>

#include "base/WideString.h"

inline constexpr int32_t kImageFormatBmp = 0;
inline constexpr int32_t kImageFormatJpeg = 2;
inline constexpr int32_t kImageFormatPng = 13;
inline constexpr int32_t kImageFormatTiff = 18;
inline constexpr int32_t kImageFormatGif = 25;

// False for paths of 3 units or fewer or longer than 260; true when the
// text after the path's last dot equals `ext`, compared upper-cased.
bool HasExtension(const char16_t* path, const char16_t* ext);
bool HasExtensionUpper(const char16_t* path, const char16_t* ext);
// The text from the last dot to the end, dot included; empty without a dot.
std::u16string ExtensionWithDot(const char16_t* path);
// ".png", ".bmp", ".jpg" or ".jpeg", without regard to case.
bool IsImageExtension(const char16_t* ext);
// "png" 13; "jpg", "jpeg" 2; "tif", "tiff" 18; "bmp" 0; anything else 2.
int32_t ImageFormatFromExtension(const char16_t* path);
// "tif", "jpg", "png" or "bmp" for formats 18, 2, 13 and 0; null otherwise.
const char16_t* ExtensionOfImageFormat(int32_t format);

#pragma once
// Places a picture file's bytes on an output page: an image object of the
// picture's pixel size in the page's resources, shown by a graphic
// reference whose matrix stretches the unit-square image over width x height
// document units (with the page rectangle as its boundary when asked).
#include <cstdint>
#include <string>
#include <vector>

#include "qob/QOBTypes.h"

class CZulDocBuilder;
class CZulPageBuilder;

// 0; 16903 when the image or the graphic reference cannot be made.
// format: 0 BMP, 2 JPEG, 13 PNG or 18 TIFF (gives the data's extension).
// With a key (PictureKeyOfBytes), a picture placed before under the same
// key is shown again instead of a new one (stored once for the book, in
// the public resources once a second page shows it).
int32_t PlacePicture(CZulDocBuilder* builder, CZulPageBuilder* page, int32_t pixelWidth, int32_t pixelHeight,
                     const std::vector<uint8_t>& bytes, int32_t format, double width, double height,
                     bool withBoundary, const std::string& key = std::string());

// The key of a picture by its stored bytes (a SHA-256 digest), format and
// pixel size; empty when there are no bytes or they cannot be digested.
// Costs a pass over the bytes: made beside the page loop.
std::string PictureKeyOfBytes(const std::vector<uint8_t>& bytes, int32_t format, int32_t pixelWidth,
                              int32_t pixelHeight);

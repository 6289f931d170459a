#pragma once
// Places a picture file's bytes on an output page: an image object of the
// picture's pixel size in the page's resources, shown by a graphic
// reference whose matrix stretches the unit-square image over width x height
// document units (with the page rectangle as its boundary when asked).
#include <cstdint>
#include <vector>

#include "qob/QOBTypes.h"

class CZulDocBuilder;
class CZulPageBuilder;

// 0; 16903 when the image or the graphic reference cannot be made.
// format: 0 BMP, 2 JPEG, 13 PNG or 18 TIFF (gives the data's extension).
int32_t PlacePicture(CZulDocBuilder* builder, CZulPageBuilder* page, int32_t pixelWidth, int32_t pixelHeight,
                     const std::vector<uint8_t>& bytes, int32_t format, double width, double height,
                     bool withBoundary);

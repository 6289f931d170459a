#pragma once
// The drivers of the dispatch: each leaves its output in the collector and
// answers the number of bytes collected, 0 on failure.
#include "Collector.h"
#include "pixelcodec/Filter.h"
#include "pixelcodec/PixelCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pixelcodec {

// Begin, the input in pieces of the preferred size, End, then the whole
// output to the collector.
uint32_t DriveFilter(CFilter& filter, const void* params, const uint8_t* data, size_t size, CPDFCompress& out);
uint32_t DriveFlate(const uint8_t* data, size_t size, CPDFCompress& out);
uint32_t DriveCopy(const uint8_t* data, size_t size, CPDFCompress& out);

// The bytes an image of `rows` rows of `rowBytes` bytes takes, when the
// image is within bounds and the input holds them; nullopt otherwise.
std::optional<size_t> ImageBytes(const EncodeImageInfo& info, uint64_t rowBytes, uint32_t size);
bool ImageSideValid(const EncodeImageInfo& info);

uint32_t DriveFax(const EncodeImageInfo& info, int32_t k, const uint8_t* data, uint32_t size, CPDFCompress& out);
uint32_t DriveDct(const EncodeImageInfo& info, double scale, const uint8_t* data, uint32_t size, CPDFCompress& out);
uint32_t DriveJpx(const EncodeImageInfo& info, float rate, const uint8_t* data, uint32_t size, CPDFCompress& out);
uint32_t DriveDjvuPhoto(EncodeImageInfo& info, const uint8_t* data, uint32_t size, CPDFCompress& out);
uint32_t DriveDjvuBitonal(const EncodeImageInfo& info, const uint8_t* data, uint32_t size, CPDFCompress& out);

}  // namespace pixelcodec

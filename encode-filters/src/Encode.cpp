// The dispatch by filter type and the drivers of the stream filters.
#include "pixelcodec/Encode.h"

#include "Drivers.h"
#include "pixelcodec/LzwFilter.h"
#include "pixelcodec/RunFilter.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace pixelcodec {

namespace {
constexpr size_t kPieceSize = 4096;
}  // namespace

// The product is taken in 64 bits so that two large sides cannot wrap below the pixel limit.
bool ImageSideValid(const EncodeImageInfo& info) {
    return info.Width > 0 && info.Height > 0 && info.Width <= kMaxImageSide && info.Height <= kMaxImageSide &&
           uint64_t(info.Width) * info.Height <= kMaxImagePixels;
}

// Surplus input is accepted and only the needed count is returned: a bilevel image 10 pixels wide
// and 3 high has 2 bytes a row and needs 6.
std::optional<size_t> ImageBytes(const EncodeImageInfo& info, uint64_t rowBytes, uint32_t size) {
    if (!ImageSideValid(info) || rowBytes == 0)
        return std::nullopt;
    const uint64_t need = rowBytes * info.Height;
    if (need > size)
        return std::nullopt;
    return static_cast<size_t>(need);
}

// Begin answers a negative number to refuse, 0 for no preference, or a unit size that pieces must
// respect. The output is fetched only after End, because End may still add bytes, as the fax
// filter does with its closing codes.
uint32_t DriveFilter(CFilter& filter, const void* params, const uint8_t* data, size_t size, CPDFCompress& out) {
    const int b = filter.Begin(-2, params);
    if (b < 0)
        return 0;
    size_t piece = kPieceSize;
    // Pieces are whole multiples of b, since CFAXFilter::Write rejects a partial row. With b = 216
    // a piece is 4096 - 208 = 3888 bytes, or 18 rows; with b = 5000 it is a single row.
    if (b > 0)
        piece = static_cast<size_t>(b) < kPieceSize ? kPieceSize - kPieceSize % static_cast<size_t>(b)
                                                    : static_cast<size_t>(b);
    for (size_t at = 0; at < size; at += piece)
        filter.Write(data + at, std::min(piece, size - at));
    // A stream the filter could not finish (a DCT image short of rows) is a failure.
    if (filter.End() < 0)
        return 0;
    const std::vector<uint8_t>& bytes = filter.Output();
    return out.Complete(bytes.data(), bytes.size());
}

uint32_t DriveFlate(const uint8_t* data, size_t size, CPDFCompress& out) {
    uint8_t buffer[kPieceSize];
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    uint32_t result = 0;
    for (;;) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        // All input is present from the start, so each call passes Z_FINISH. Z_OK then means the
        // buffer filled up and another round is needed; Z_STREAM_END marks the last, usually
        // partial, buffer.
        const int status = deflate(&z, Z_FINISH);
        if (status == Z_OK || status == Z_BUF_ERROR) {
            if (z.avail_out != 0)  // no progress without reaching the end
                break;
            out.Append(buffer, sizeof buffer);
            continue;
        }
        if (status == Z_STREAM_END) {
            out.Append(buffer, sizeof buffer - z.avail_out);
            out.Finish();
            result = static_cast<uint32_t>(out.Size());
        }
        break;
    }
    deflateEnd(&z);
    return result;
}

uint32_t DriveCopy(const uint8_t* data, size_t size, CPDFCompress& out) {
    for (size_t at = 0; at < size; at += kPieceSize)
        out.Append(data + at, std::min(kPieceSize, size - at));
    out.Finish();
    return static_cast<uint32_t>(out.Size());
}

namespace {

uint32_t Dispatch(const EncodeRequest& request, int32_t type, CPDFCompress& out) {
    const uint8_t* data = request.Data;
    // Null data counts as empty input whatever Size says. The stream types still run on it, while
    // fax and DjVu fail in ImageBytes, which finds too few bytes.
    const uint32_t size = data != nullptr ? request.Size : 0;
    if (data == nullptr)
        data = reinterpret_cast<const uint8_t*>("");
    // This range test relies on the image types being numbered consecutively; a new image type
    // outside it would reach the dereferences of info below unchecked.
    if (type >= PIXELCODEC_FAX_G3 && type <= PIXELCODEC_DJVU_BITONAL_3 && request.Image == nullptr)
        return 0;
    EncodeImageInfo* info = request.Image;
    switch (type) {
    case PIXELCODEC_LZW: {
        CLZWFilter lzw;
        return DriveFilter(lzw, nullptr, data, size, out);
    }
    case PIXELCODEC_FLATE:
        return DriveFlate(data, size, out);
    case PIXELCODEC_RUNLENGTH: {
        CRunFilter run;
        return DriveFilter(run, nullptr, data, size, out);
    }
    case PIXELCODEC_FAX_G3:
        return DriveFax(*info, 0, data, size, out);
    case PIXELCODEC_FAX_G4:
        return DriveFax(*info, -1, data, size, out);
    // The DCT scale falls from low to high quality, whereas the JPX rate further down rises.
    case PIXELCODEC_DCT_LOW:
        return DriveDct(*info, 2.5, data, size, out);
    case PIXELCODEC_DCT_MEDIUM:
        return DriveDct(*info, 0.5, data, size, out);
    case PIXELCODEC_DCT_HIGH:
        return DriveDct(*info, 0.00001, data, size, out);
    case PIXELCODEC_JPX_LOW:
        return DriveJpx(*info, 0.008f, data, size, out);
    case PIXELCODEC_JPX_MEDIUM:
        return DriveJpx(*info, 0.02f, data, size, out);
    case PIXELCODEC_JPX_HIGH:
        return DriveJpx(*info, 0.05f, data, size, out);
    // The three photo types take the same path, as do the three bitonal ones; what differs comes
    // from the fields of info. The photo path also writes to the caller's struct, here and in the
    // driver.
    case PIXELCODEC_DJVU_PHOTO_1:
    case PIXELCODEC_DJVU_PHOTO_2:
    case PIXELCODEC_DJVU_PHOTO_3:
        info->InputSize = request.Size;
        return DriveDjvuPhoto(*info, data, size, out);
    case PIXELCODEC_DJVU_BITONAL_1:
    case PIXELCODEC_DJVU_BITONAL_2:
    case PIXELCODEC_DJVU_BITONAL_3:
        return DriveDjvuBitonal(*info, data, size, out);
    // An unknown type is not an error: its data is copied through the collector.
    default:
        return DriveCopy(data, size, out);
    }
}

}  // namespace

uint32_t Encode(const EncodeRequest& request, int32_t type, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t n = 0;
    try {
        // The collector lives only inside the try block, so it is gone before the size of out is
        // compared. A count that disagrees with out.size() discards the partial output.
        CPDFCompress collector(request.Mode != 0, out);
        n = Dispatch(request, type, collector);
    } catch (const std::exception&) {  // memory refused, a vector too long: a failure like any other
        n = 0;
    }
    // Every failure is a result of 0, in raw and in ASCII85 mode alike.
    if (n == 0 || n != out.size())
        out.clear();
    return static_cast<uint32_t>(out.size());
}

// The caller owns the malloc block left in OutData. A failed encoding still yields a block, with
// OutSize 0; OutData is null only when malloc itself fails. A null request returns 0 at once.
int32_t EncodeToBlock(EncodeRequest* request, int32_t type) {
    if (request == nullptr)
        return 0;
    std::vector<uint8_t> out;
    uint32_t n = Encode(*request, type, out);
    if (n > 0x7FFFFFFFu)  // the result must read as a positive int32
        n = 0;
    // A block on every call, also an empty one.
    auto* block = static_cast<uint8_t*>(std::malloc(n > 0 ? n : 1));
    if (block == nullptr) {
        request->OutData = nullptr;
        request->OutSize = 0;
        return 0;
    }
    if (n > 0)
        std::memcpy(block, out.data(), n);
    request->OutData = block;
    request->OutSize = n;
    return static_cast<int32_t>(n);
}

}  // namespace pixelcodec

#include "platform/ImageLibrary.h"

#include "platform/FreeImageCalls.h"
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "JpegCoding.h"
#include "platform/CodePage.h"
#include "platform/PngWriter.h"

namespace platform {

namespace {

std::atomic<bool> g_started{false};

// The libraries' own lines ("TIFFFieldWithTag: Internal error, unknown tag
// 0xa420." for each Exif tag the image library asks libtiff about) say
// nothing to a user, and a picture that fails to decode is reported by its
// engine in the suite's words: they are dropped, so that the console shows
// the suite's lines only.
void DropTiffMessage(const char*, const char*, va_list) {}

void DropImageLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}
// UTF-8 form of a file name; false for a null, empty or invalid one.
bool Utf8FileName(const char16_t* path, std::string& out)
{
    if (path == nullptr || path[0] == u'\0')
        return false;
    auto narrow = Utf16ToUtf8(path, OnInvalid::Fail);
    if (!narrow)
        return false;
    out = std::move(*narrow);
    return true;
}

}  // namespace

// Runs when the first call maps the image library: a started suite starts
// the library then, with its messages dropped.
void StartMappedImageLibrary()
{
    if (!g_started)
        return;
    // The image library brings libtiff with it.
    QuietTiffMessages();
    fi::Initialise(FALSE);
    // After the image library's start, which may install handlers of its own.
    fi::SetOutputMessage(DropImageLibraryMessage);
}

void QuietTiffMessages()
{
    // libtiff is loaded by its first call, so its handlers are set by the
    // first user that needs it rather than at start.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(DropTiffMessage);
        TIFFSetErrorHandler(DropTiffMessage);
    });
}

bool StartImageLibrary()
{
    if (g_started)
        return false;
    g_started = true;
    // The library itself is mapped and started by its first call.
    if (fi::IsMapped())
        StartMappedImageLibrary();
    return true;
}

bool StopImageLibrary()
{
    if (!g_started)
        return false;
    if (fi::IsMapped())
        fi::DeInitialise();
    g_started = false;
    return true;
}

bool IsImageLibraryStarted()
{
    return g_started;
}

bool ReadImageSize(const char16_t* path, int32_t format, int32_t& width, int32_t& height)
{
    std::string file;
    if (!Utf8FileName(path, file))
        return false;
    FIBITMAP* bitmap = fi::Load(static_cast<FREE_IMAGE_FORMAT>(format), file.c_str(), 0);
    if (bitmap == nullptr)
        return false;
    width = static_cast<int32_t>(fi::GetWidth(bitmap));
    height = static_cast<int32_t>(fi::GetHeight(bitmap));
    fi::Unload(bitmap);
    return width > 0 && height > 0;
}

bool ConvertImageBytes(const uint8_t* data, size_t size, int32_t fromFormat, const char16_t* path, int32_t toFormat,
                       int32_t flags)
{
    std::string file;
    if (data == nullptr || size == 0 || size > UINT32_MAX || !Utf8FileName(path, file))
        return false;
    FIMEMORY* memory = fi::OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (memory == nullptr)
        return false;
    FIBITMAP* bitmap = fi::LoadFromMemory(static_cast<FREE_IMAGE_FORMAT>(fromFormat), memory, 0);
    fi::CloseMemory(memory);
    if (bitmap == nullptr)
        return false;
    bool saved = fi::Save(static_cast<FREE_IMAGE_FORMAT>(toFormat), bitmap, file.c_str(), flags) != FALSE;
    fi::Unload(bitmap);
    return saved;
}

std::unique_ptr<DecodedImage> DecodedImage::FromBytes(const uint8_t* data, size_t size, int32_t format)
{
    if (data == nullptr || size == 0 || size > UINT32_MAX)
        return nullptr;
    FIMEMORY* memory = fi::OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (memory == nullptr)
        return nullptr;
    FIBITMAP* bitmap = fi::LoadFromMemory(static_cast<FREE_IMAGE_FORMAT>(format), memory, 0);
    fi::CloseMemory(memory);
    if (bitmap == nullptr)
        return nullptr;
    if (fi::GetImageType(bitmap) != FIT_BITMAP || fi::GetWidth(bitmap) == 0 ||
        fi::GetHeight(bitmap) == 0) {
        fi::Unload(bitmap);
        return nullptr;
    }
    return std::unique_ptr<DecodedImage>(new DecodedImage(bitmap));
}

std::unique_ptr<DecodedImage> DecodedImage::FromBitmap(const uint8_t* header, const uint8_t* rows)
{
    if (header == nullptr || rows == nullptr)
        return nullptr;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    const int bits = info.biBitCount;
    if (info.biCompression != 0 || info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return nullptr;
    const unsigned width = unsigned(info.biWidth);
    const unsigned height = unsigned(info.biHeight < 0 ? -int64_t(info.biHeight) : info.biHeight);
    FIBITMAP* bitmap = fi::Allocate(int(width), int(height), bits, 0, 0, 0);
    if (bitmap == nullptr)
        return nullptr;
    if (bits <= 8) {
        const unsigned colours = info.biClrUsed != 0 ? info.biClrUsed : 1u << bits;
        RGBQUAD* palette = fi::GetPalette(bitmap);
        const unsigned room = fi::GetColorsUsed(bitmap);
        std::memcpy(palette, header + info.biSize, sizeof(RGBQUAD) * std::min(colours, room));
    }
    // Both sides pad rows to 4 bytes; FreeImage keeps them bottom-up.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const size_t pitch = fi::GetPitch(bitmap);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned from = info.biHeight < 0 ? height - 1 - y : y;
        std::memcpy(fi::GetScanLine(bitmap, int(y)), rows + size_t(from) * stride, std::min(stride, pitch));
    }
    fi::SetDotsPerMeterX(bitmap, unsigned(std::max(info.biXPelsPerMeter, 0)));
    fi::SetDotsPerMeterY(bitmap, unsigned(std::max(info.biYPelsPerMeter, 0)));
    return std::unique_ptr<DecodedImage>(new DecodedImage(bitmap));
}

std::unique_ptr<DecodedImage> DecodedImage::FromBitmapRows(const uint8_t* header, const uint8_t* rows)
{
    if (header == nullptr || rows == nullptr)
        return nullptr;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    const int bits = info.biBitCount;
    if (info.biCompression != 0 || info.biWidth <= 0 || info.biHeight <= 0 || (bits != 1 && bits != 24 && bits != 32))
        return nullptr;
    const int stride = int((int64_t(info.biWidth) * bits + 31) / 32 * 4);
    // Without a copy the library keeps the rows' order: bottom-up, as it does.
    FIBITMAP* bitmap = fi::ConvertFromRawBitsEx(FALSE, const_cast<uint8_t*>(rows), FIT_BITMAP, info.biWidth,
                                                info.biHeight, stride, unsigned(bits), 0, 0, 0, FALSE);
    if (bitmap == nullptr)
        return nullptr;
    if (fi::GetBits(bitmap) != rows || fi::GetPitch(bitmap) != unsigned(stride)) {
        fi::Unload(bitmap);
        return nullptr;
    }
    if (bits <= 8) {
        const unsigned colours = info.biClrUsed != 0 ? info.biClrUsed : 1u << bits;
        RGBQUAD* palette = fi::GetPalette(bitmap);
        const unsigned room = fi::GetColorsUsed(bitmap);
        if (palette == nullptr) {
            fi::Unload(bitmap);
            return nullptr;
        }
        // Entries past the header's are zero, as in a bitmap the library makes.
        std::memset(palette, 0, sizeof(RGBQUAD) * room);
        std::memcpy(palette, header + info.biSize, sizeof(RGBQUAD) * std::min(colours, room));
    }
    fi::SetDotsPerMeterX(bitmap, unsigned(std::max(info.biXPelsPerMeter, 0)));
    fi::SetDotsPerMeterY(bitmap, unsigned(std::max(info.biYPelsPerMeter, 0)));
    return std::unique_ptr<DecodedImage>(new DecodedImage(bitmap));
}

DecodedImage::~DecodedImage()
{
    fi::Unload(static_cast<FIBITMAP*>(m_bitmap));
}

int32_t DecodedImage::Width() const
{
    return static_cast<int32_t>(fi::GetWidth(static_cast<FIBITMAP*>(m_bitmap)));
}

int32_t DecodedImage::Height() const
{
    return static_cast<int32_t>(fi::GetHeight(static_cast<FIBITMAP*>(m_bitmap)));
}

int32_t DecodedImage::BitsPerPixel() const
{
    return static_cast<int32_t>(fi::GetBPP(static_cast<FIBITMAP*>(m_bitmap)));
}

double DecodedImage::DotsPerInchX() const
{
    return fi::GetDotsPerMeterX(static_cast<FIBITMAP*>(m_bitmap)) * 0.0254;
}

double DecodedImage::DotsPerInchY() const
{
    return fi::GetDotsPerMeterY(static_cast<FIBITMAP*>(m_bitmap)) * 0.0254;
}

const uint8_t* DecodedImage::Header(size_t& bytes) const
{
    auto* bitmap = static_cast<FIBITMAP*>(m_bitmap);
    bytes = sizeof(BITMAPINFOHEADER) + size_t(fi::GetColorsUsed(bitmap)) * sizeof(RGBQUAD);
    return reinterpret_cast<const uint8_t*>(fi::GetInfo(bitmap));
}

const uint8_t* DecodedImage::Rows(size_t& bytes) const
{
    auto* bitmap = static_cast<FIBITMAP*>(m_bitmap);
    bytes = size_t(fi::GetPitch(bitmap)) * fi::GetHeight(bitmap);
    return fi::GetBits(bitmap);
}

namespace {

// The bytes a save writes, in a vector: a seek past the end leaves zeros
// where the coder writes nothing (the image library's memory stream left
// whatever the heap held there, such as the byte that aligns a TIFF's
// directory).
struct SavedBytes {
    std::vector<uint8_t>* out;
    size_t at = 0;
};

unsigned DLL_CALLCONV ReadSavedBytes(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* saved = static_cast<SavedBytes*>(handle);
    if (size == 0 || saved->at >= saved->out->size())
        return 0;
    const size_t items = std::min<size_t>(count, (saved->out->size() - saved->at) / size);
    std::memcpy(buffer, saved->out->data() + saved->at, items * size);
    saved->at += items * size;
    return unsigned(items);
}

unsigned DLL_CALLCONV WriteSavedBytes(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* saved = static_cast<SavedBytes*>(handle);
    const size_t bytes = size_t(size) * count;
    try {
        if (saved->at + bytes > saved->out->size())
            saved->out->resize(saved->at + bytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (bytes > 0)
        std::memcpy(saved->out->data() + saved->at, buffer, bytes);
    saved->at += bytes;
    return count;
}

int DLL_CALLCONV SeekSavedBytes(fi_handle handle, long offset, int origin)
{
    auto* saved = static_cast<SavedBytes*>(handle);
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(saved->at) : long(saved->out->size());
    if ((origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || base + offset < 0)
        return -1;
    saved->at = size_t(base + offset);
    return 0;
}

long DLL_CALLCONV TellSavedBytes(fi_handle handle)
{
    return long(static_cast<SavedBytes*>(handle)->at);
}

}  // namespace

bool SaveBitmapToBytes(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, std::vector<uint8_t>& out)
{
    out.clear();
    SavedBytes sink{&out};
    FreeImageIO io{ReadSavedBytes, WriteSavedBytes, SeekSavedBytes, TellSavedBytes};
    const bool saved = bitmap != nullptr && fi::SaveToHandle(format, bitmap, &io, &sink, flags) && !out.empty();
    if (!saved)
        out.clear();
    return saved;
}

namespace {

// libjpeg's quality for the image library's JPEG save flags.
int JpegQuality(int32_t flags)
{
    return flags == 0 ? 75 : std::min(flags, 100);
}

}  // namespace

bool EncodeBitmapRowsJpeg(const uint8_t* header, const uint8_t* rows, int32_t quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (header == nullptr || rows == nullptr || (quality & ~0x7F) != 0)
        return false;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    if (info.biSize < sizeof info || info.biCompression != 0 || info.biBitCount != 24 || info.biWidth <= 0 ||
        info.biHeight <= 0)
        return false;
    const size_t stride = size_t((int64_t(info.biWidth) * 24 + 31) / 32 * 4);
    // The resolution as the library keeps it: dots per metre, none below zero.
    const unsigned dpiX = unsigned(0.5 + 0.0254 * unsigned(std::max(info.biXPelsPerMeter, 0)));
    const unsigned dpiY = unsigned(0.5 + 0.0254 * unsigned(std::max(info.biYPelsPerMeter, 0)));
    return CodeJpegBgrRows(rows, stride, info.biWidth, info.biHeight, true, JpegQuality(quality), dpiX, dpiY, out);
}

bool DecodedImage::Encode(int32_t format, int32_t flags, std::vector<uint8_t>& out) const
{
    out.clear();
    FIBITMAP* bitmap = static_cast<FIBITMAP*>(m_bitmap);
    // A 24-bit image at a plain quality (1 to 100, 0 for the library's 75)
    // goes to libjpeg directly, as the library would code it, without its
    // row-by-row turn to red-green-blue.
    if (format == kImageJpeg && fi::GetBPP(bitmap) == 24 && (flags & ~0x7F) == 0)
        return CodeJpegBgrRows(fi::GetBits(bitmap), fi::GetPitch(bitmap), int32_t(fi::GetWidth(bitmap)),
                               int32_t(fi::GetHeight(bitmap)), true, JpegQuality(flags),
                               unsigned(0.5 + 0.0254 * fi::GetDotsPerMeterX(bitmap)),
                               unsigned(0.5 + 0.0254 * fi::GetDotsPerMeterY(bitmap)), out);
    FIBITMAP* converted = nullptr;
    if (format == kImageJpeg && fi::GetBPP(bitmap) != 24 &&
        !(fi::GetBPP(bitmap) == 8 && fi::GetColorType(bitmap) == FIC_MINISBLACK)) {
        converted = fi::ConvertTo24Bits(bitmap);
        if (converted == nullptr)
            return false;
        bitmap = converted;
    }
    bool saved = format == kImagePng && EncodePngBitmap(bitmap, flags, out);
    if (!saved)
        saved = SaveBitmapToBytes(bitmap, static_cast<FREE_IMAGE_FORMAT>(format), flags, out);
    if (converted)
        fi::Unload(converted);
    return saved;
}

}  // namespace platform

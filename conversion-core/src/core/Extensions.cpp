/*
 * Tests paths by their extension and translates between extensions and the image library's format
 * numbers. The tests compare whole extensions without regard to case. ImageFormatFromExtension
 * cuts the extension off with ExtensionWithDot and matches it without its dot, and
 * ExtensionOfImageFormat goes the other way, from number to text.
 */
#include "core/Extensions.h"

#include "base/WideText.h"

namespace {

constexpr size_t kMaxPathUnits = 260;

}  // namespace

bool HasExtension(const char16_t* path, const char16_t* ext)
{
    if (path == nullptr || ext == nullptr)
        return false;
    // Measuring up to 261 units is enough to tell a path of exactly 260 from a longer one, which
    // is refused.
    size_t length = BoundedLength(path, kMaxPathUnits + 1);
    if (length <= 3 || length > kMaxPathUnits)
        return false;
    std::u16string upper = MakeUpper(std::u16string_view(path, length));
    size_t dot = upper.rfind(u'.');
    if (dot == std::u16string::npos)
        return false;
    return upper.compare(dot + 1, std::u16string::npos, MakeUpper(ext)) == 0;
}

bool HasExtensionUpper(const char16_t* path, const char16_t* ext)
{
    return HasExtension(path, ext);
}

std::u16string ExtensionWithDot(const char16_t* path)
{
    if (path == nullptr)
        return {};
    std::u16string_view view(path);
    size_t dot = view.rfind(u'.');
    size_t slash = view.find_last_of(u"/\\");
    // A dot before the last separator belongs to a folder name, so "a.b/page" has no extension.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && slash > dot))
        return {};
    return std::u16string(view.substr(dot));
}

bool IsImageExtension(const char16_t* ext)
{
    for (const char16_t* known : {u".png", u".bmp", u".jpg", u".jpeg"})
        if (CompareNoCase(ext, known) == 0)
            return true;
    return false;
}

int32_t ImageFormatFromExtension(const char16_t* path)
{
    std::u16string ext = ExtensionWithDot(path);
    if (ext.empty())
        return kImageFormatJpeg;
    // A non-empty result starts with its dot, so skipping one unit is valid even for "name.",
    // whose empty tail ends as JPEG.
    const char16_t* tail = ext.c_str() + 1;
    if (CompareNoCase(tail, u"png") == 0)
        return kImageFormatPng;
    if (CompareNoCase(tail, u"tif") == 0 || CompareNoCase(tail, u"tiff") == 0)
        return kImageFormatTiff;
    if (CompareNoCase(tail, u"bmp") == 0)
        return kImageFormatBmp;
    return kImageFormatJpeg;
}

const char16_t* ExtensionOfImageFormat(int32_t format)
{
    switch (format) {
    case kImageFormatTiff: return u"tif";
    case kImageFormatJpeg: return u"jpg";
    case kImageFormatPng: return u"png";
    case kImageFormatBmp: return u"bmp";
    default: return nullptr;
    }
}

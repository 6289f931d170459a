/*
 * Answers a book's requests for fonts and image sizes on a desktop system. Font requests prefer a
 * candidate face that brings its own files and otherwise ask fontconfig, whose answers are kept
 * per family, charset, weight and slant. Image sizes are taken from the first bytes of the data
 * without decoding the picture.
 */
#include "PageHost.h"

#include "style/FontFaces.h"

#include "platform/CodePage.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace {

// PNG and JPEG store numbers with the high byte first, GIF and BMP with the low byte first. The
// bytes 01 2C give 300 through Big16. The callers check the length beforehand.
uint32_t Big16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
uint32_t Little16(const uint8_t* p) { return static_cast<uint32_t>(p[1] << 8 | p[0]); }
uint32_t Little32(const uint8_t* p) { return Little16(p + 2) << 16 | Little16(p); }

// Walks the marker segments after the two start bytes until a frame header appears. The loop
// condition keeps the reads, which go up to at + 8, inside the data.
bool JpegSize(const uint8_t* data, std::size_t size, int32_t* width, int32_t* height)
{
    std::size_t at = 2;
    while (at + 9 < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        // Repeated FF bytes are padding before a marker, so one is skipped and the next is tried.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const std::size_t length = Big16(data + at + 2);
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame. In a
        // frame, two marker bytes, two of length and one of precision come before the height,
        // hence offsets 5 and 7.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            *height = static_cast<int32_t>(Big16(data + at + 5));
            *width = static_cast<int32_t>(Big16(data + at + 7));
            return true;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20.
        at += 2 + length;
    }
    return false;
}

// Returns the file and family name of the closest installed font, or two empty strings when
// fontconfig yields none. A nonzero charset adds zh-cn as the wanted language.
std::pair<std::u16string, std::u16string> Match(const std::string& family, int32_t charset, bool bold, bool italic)
{
    std::pair<std::u16string, std::u16string> found;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return found;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (charset != 0)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    if (bold)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (italic)
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    // Both substitutions must precede FcFontMatch, which expects a pattern completed with the
    // configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        // The two strings belong to the match pattern, so they are copied into UTF-16 before it is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
            FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
            found.first = platform::Utf8ToUtf16(reinterpret_cast<const char*>(file)).value_or(std::u16string());
            found.second = platform::Utf8ToUtf16(reinterpret_cast<const char*>(name)).value_or(std::u16string());
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

bool ImageHeaderSize(const uint8_t* data, std::size_t size, int32_t* width, int32_t* height)
{
    if (!data)
        return false;
    if (size >= 24 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // The fields are unsigned, so a value above 0x7FFFFFFF is capped to fit the signed result.
        const uint32_t w = Big32(data + 16), h = Big32(data + 20);
        *width = static_cast<int32_t>(w > 0x7FFFFFFF ? 0x7FFFFFFF : w);
        *height = static_cast<int32_t>(h > 0x7FFFFFFF ? 0x7FFFFFFF : h);
        return true;
    }
    if (size >= 10 && std::memcmp(data, "GIF8", 4) == 0) {
        *width = static_cast<int32_t>(Little16(data + 6));
        *height = static_cast<int32_t>(Little16(data + 8));
        return true;
    }
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        // BMP fields are signed, and a negative height marks rows stored from the top down: -200
        // is reported as 200.
        const int64_t w = static_cast<int32_t>(Little32(data + 18)), h = static_cast<int32_t>(Little32(data + 22));
        *width = static_cast<int32_t>(w < 0 ? -w : w);
        *height = static_cast<int32_t>(h < 0 ? -h : h);
        return true;
    }
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8)
        return JpegSize(data, size, width, height);
    return false;
}

FontChoice* CPageHost::MapFontList(FontChoice* choice, EKFontFace** candidates, uint32_t count, int32_t charset)
{
    ++fontCalls;
    choice->path = nullptr;
    choice->id = 0;
    choice->faceName = nullptr;
    std::string family;
    bool bold = false, italic = false;
    for (uint32_t i = 0; i < count; ++i) {
        const EKFontFace* face = candidates[i];
        if (!face)
            continue;
        // A face with files ends the search at once, even after a named face without files. It is
        // passed on by id, with the path left null.
        if (face->hasFiles) {
            choice->id = face->id;
            return choice;
        }
        // Weight and slant come from the same face as the family name. A weight of 600 counts as
        // bold, 500 does not. If the name cannot be converted, the family stays empty and the next
        // candidate is tried.
        if (family.empty() && face->familyName) {
            family = platform::Utf16ToUtf8(face->familyName).value_or(std::string());
            bold = face->weight > 500;
            italic = face->style == 2 || face->style == 3;
        }
    }
    const auto key = std::make_tuple(family, charset, bold, italic);
    auto found = m_matches.find(key);
    // A failed match is stored too, as empty strings, so fontconfig is asked once per key.
    if (found == m_matches.end())
        found = m_matches.emplace(key, Match(family, charset, bold, italic)).first;
    if (!found->second.first.empty()) {
        // The pointers refer to strings inside the map. A std::map does not move its entries and
        // none are removed here, so they stay valid as long as the host.
        choice->path = found->second.first.c_str();
        choice->faceName = found->second.second.c_str();
    }
    return choice;
}

// The caller's width and height keep their values when the header gives no size.
void CPageHost::GetImageInfo(EKItemData* image, int32_t* width, int32_t* height)
{
    ++imageCalls;
    int32_t w = 0, h = 0;
    if (image && ImageHeaderSize(image->data, image->size, &w, &h)) {
        *width = w;
        *height = h;
    }
}

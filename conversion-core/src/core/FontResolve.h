#pragma once
// Font resolution through the font maps of ConvertOptions: a face name to
// the font file the engines embed or measure. The map key of a face is the
// face upper-cased with every space removed ("Times New Roman" ->
// TIMESNEWROMAN). A face missing from the maps resolves to a default by the
// interface language, the character set or the style; fonts of the
// system's font folder are found through fontconfig (platform/SystemFonts.h).
#include <cstdint>
#include <string>

struct ConvertOptions;

struct FontResolution {
    std::u16string path;          // UTF-16 path of the font file
    std::u16string resolvedFace;  // the face the file holds
    bool usedDefault = false;
};

// 0 when a map gave the file, -1 otherwise (a default was chosen).
int32_t ResolveFontFile(const ConvertOptions* options, const char16_t* face, FontResolution& out);
// The same with a GDI character set choosing the default (128 Japanese, 130
// Korean, 134 simplified Chinese, 136 traditional Chinese, others Latin).
int32_t ResolveFontFileByCharset(const ConvertOptions* options, const char16_t* face, int32_t charset,
                                 FontResolution& out);

// A font request of a source: the result handed back, the face (or, when
// explicitPath is set, the font file), the style (1 serif, 2 script/italic
// family, 5 fixed pitch).
struct FontStyleRequest {
    int32_t result;
    const char16_t* faceOrPath;
    int32_t style;
    uint8_t explicitPath;
};

// Returns the request's result (0 for a null request). A face that no map
// knows with style 0 gives nothing.
int32_t ResolveFontFileByStyle(const ConvertOptions* options, const FontStyleRequest* request, int32_t charset,
                               FontResolution& out);

// Whether the face is one of the suite's own font family (without regard to case).
bool IsSuiteFontFace(const char16_t* face);

#pragma once
// The C entry points of libZEMKernel.so. ZEM_Initialize and ZEM_Destroy count
// references: the first call keeps the kernel folder (the library's own folder
// when null or empty) and the optional second folder, the last frees them.
// Objects handed out are destroyed only by the matching Destroy export.
// Initialisation and destruction run on one thread at a time.
#include <cstdint>

// Inside the kernel the exports are marked visible; callers see plain declarations.
#if __has_include("platform/Export.h")
#include "platform/Export.h"
#else
#define DRAVO_EXPORT extern "C"
#endif
#include "zem/ZemResult.h"

class IQuirFile;
class IQuirDocument;
class IZemTextRenderer;
class IZemEPubHelper;

// Argument of ZEM_RegisterFontFace; the caller's memory.
struct FontFaceRecord {
    const char16_t* faceName;         // required, not empty
    const char16_t* const* otherNames;
    int32_t otherNameCount;
    const char16_t* filePath;         // required, not empty
    const char16_t* familyName;       // null: the face name
    int32_t styleBits;                // 0 for a plain face
};

DRAVO_EXPORT int32_t ZEM_Initialize(const char16_t* kernelFolder, const char16_t* secondFolder);
DRAVO_EXPORT int32_t ZEM_Destroy();
DRAVO_EXPORT int32_t ZEM_CreateQUIRFile(IQuirFile** file);
DRAVO_EXPORT int32_t ZEM_DestroyQUIRFile(IQuirFile* file);
// The same operation under the second name some callers import.
DRAVO_EXPORT int32_t ZEM_DestoryQUIRFile(IQuirFile* file);
DRAVO_EXPORT int32_t ZEM_CreateTextRenderer(IZemTextRenderer** renderer);
DRAVO_EXPORT int32_t ZEM_CreateTextRendererFromDoc(IQuirDocument* document, IZemTextRenderer** renderer);
DRAVO_EXPORT int32_t ZEM_DestroyTextRenderer(IZemTextRenderer* renderer);
DRAVO_EXPORT int32_t ZEM_CreateEPubHelperFromDoc(IQuirDocument* document, IZemEPubHelper** helper);
DRAVO_EXPORT int32_t ZEM_DestroyEPubHelper(IZemEPubHelper* helper);
DRAVO_EXPORT int32_t ZEM_RegisterFontFace(const FontFaceRecord* face);
DRAVO_EXPORT int32_t ZEM_RegisterFontFaceName(const char16_t* faceName, const char16_t* filePath);
DRAVO_EXPORT int32_t ZEM_GetGBToBig5(uint8_t* flag);
DRAVO_EXPORT int32_t ZEM_SetGBToBig5(int32_t flag);
DRAVO_EXPORT int32_t ZEM_ReturnCode2Message(int32_t code, char16_t* buffer, uint32_t length);

// The entry points of libZEMKernel.so; everything else is reached through
// the objects they return.
#include "api/KernelObjects.h"
#include "api/KernelState.h"
#include "api/ResultMessages.h"
#include "zem/ZEMKernel.h"

using zem::KernelIsInitialized;

// Has to succeed before the Create, font registration, GBToBig5 and message calls below, which
// test KernelIsInitialized and refuse otherwise. Both folders are handed on unchecked;
// BookInfo.cpp passes null for each.
DRAVO_EXPORT int32_t ZEM_Initialize(const char16_t* kernelFolder, const char16_t* secondFolder)
{
    return zem::KernelInitialize(kernelFolder, secondFolder);
}

DRAVO_EXPORT int32_t ZEM_Destroy()
{
    return zem::KernelDestroy();
}

DRAVO_EXPORT int32_t ZEM_CreateQUIRFile(IQuirFile** file)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    return zem::CreateQuirFile(file);
}

// Like the other Destroy calls for objects, this rejects null but does not ask whether the kernel
// is initialised.
DRAVO_EXPORT int32_t ZEM_DestroyQUIRFile(IQuirFile* file)
{
    return file ? zem::DestroyQuirFile(file) : ZEM_E_INVALID_ARG;
}

// A second exported spelling of the call above. BookInfo.cpp calls this one, so removing it would
// break callers that link to the name.
DRAVO_EXPORT int32_t ZEM_DestoryQUIRFile(IQuirFile* file)
{
    return ZEM_DestroyQUIRFile(file);
}

DRAVO_EXPORT int32_t ZEM_CreateTextRenderer(IZemTextRenderer** renderer)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    return zem::CreateTextRenderer(nullptr, renderer);
}

// A null document is refused here because CreateTextRenderer takes null to mean a renderer without
// a document, which is what ZEM_CreateTextRenderer asks for.
DRAVO_EXPORT int32_t ZEM_CreateTextRendererFromDoc(IQuirDocument* document, IZemTextRenderer** renderer)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    return document ? zem::CreateTextRenderer(document, renderer) : ZEM_E_INVALID_ARG;
}

DRAVO_EXPORT int32_t ZEM_DestroyTextRenderer(IZemTextRenderer* renderer)
{
    return renderer ? zem::DestroyTextRenderer(renderer) : ZEM_E_INVALID_ARG;
}

DRAVO_EXPORT int32_t ZEM_CreateEPubHelperFromDoc(IQuirDocument* document, IZemEPubHelper** helper)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    return document ? zem::CreateEPubHelper(document, helper) : ZEM_E_INVALID_ARG;
}

DRAVO_EXPORT int32_t ZEM_DestroyEPubHelper(IZemEPubHelper* helper)
{
    return helper ? zem::DestroyEPubHelper(helper) : ZEM_E_INVALID_ARG;
}

// The face name and file path must both be present and not empty; the record's other fields are
// passed on without a check.
DRAVO_EXPORT int32_t ZEM_RegisterFontFace(const FontFaceRecord* face)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    if (!face || !face->faceName || !*face->faceName || !face->filePath || !*face->filePath)
        return ZEM_E_INVALID_ARG;
    return zem::RegisterFontFace(*face);
}

DRAVO_EXPORT int32_t ZEM_RegisterFontFaceName(const char16_t* faceName, const char16_t* filePath)
{
    // Filled by position, so a change in the order of FontFaceRecord's fields must be followed
    // here. The checks on both strings are left to ZEM_RegisterFontFace.
    FontFaceRecord face{faceName, nullptr, 0, filePath, nullptr, 0};
    return ZEM_RegisterFontFace(&face);
}

DRAVO_EXPORT int32_t ZEM_GetGBToBig5(uint8_t* flag)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    *flag = zem::TraditionalDrawing();
    return ZEM_OK;
}

DRAVO_EXPORT int32_t ZEM_SetGBToBig5(int32_t flag)
{
    if (!KernelIsInitialized())
        return ZEM_E_NOT_INITIALIZED;
    // Only the low byte is kept: 0x101 is stored as 1 and 0x100 as 0.
    zem::SetTraditionalDrawing(static_cast<uint8_t>(flag & 0xFF));
    return ZEM_OK;
}

// Reports a kernel that is not initialised as ZEM_E_FAIL, not ZEM_E_NOT_INITIALIZED as the other
// calls do. A buffer length of 0 or 1 is refused as well.
DRAVO_EXPORT int32_t ZEM_ReturnCode2Message(int32_t code, char16_t* buffer, uint32_t length)
{
    if (!KernelIsInitialized() || !buffer || length < 2)
        return ZEM_E_FAIL;
    return zem::ReturnCodeMessage(code, buffer, length);
}

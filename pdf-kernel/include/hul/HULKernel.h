#pragma once
// The exported entry points of libSNUParserKernel.so.
#include "hul/Document.h"
#include "hul/PdfSecurity.h"
#include "hul/ProcDoc.h"
#include "platform/Export.h"

using HULZidPasswordCallback = int (*)(void* user);

// Counted start and end of the kernel: the first call makes the file-read
// lock, the platform object, the font tables, the font manager and the CMYK
// table; the last releases them.
DRAVO_EXPORT int HUL_Initialize(const char16_t* resourceFolder, const char16_t* tempFolder);
DRAVO_EXPORT int HUL_Destroy();
DRAVO_EXPORT int HUL_CreateDoc(CDLDoc** out);
// Destroys *doc and clears it; null arguments are ignored. Always 0.
DRAVO_EXPORT int HUL_DestroyDoc(CDLDoc** doc);
// The processing document (programs that draw link the render layer, which
// holds HUL_CreateProcDoc); destroys *doc and clears it as HUL_DestroyDoc.
DRAVO_EXPORT int HUL_CreateProcDoc(IHULProcDoc** out);
DRAVO_EXPORT int HUL_DestroyProcDoc(IHULProcDoc** doc);
DRAVO_EXPORT int HUL_SetCheckPwdCallbackFunc(HULPasswordCallback callback);
DRAVO_EXPORT int HUL_SetCheckSecurityZIDPwdCallbackFunc(HULZidPasswordCallback callback);
// Stores the kernel-wide information callback (null: none); always 0.
DRAVO_EXPORT int HUL_SetInformationCallbackFunc(void (*callback)(int code));
DRAVO_EXPORT int HUL_IsInitialized();
// Sets the use flag of the CMYK table; always 0.
DRAVO_EXPORT int HUL_SetUseColorCMS(int use);
// The kernel-wide image data type: bit 1 keeps CCITT fax data, 2 DCT and
// 4 JPX data of direct RGB images encoded. HUL_Destroy resets it. Always 0.
DRAVO_EXPORT int HUL_SetImageDataType(int type);
// Sets the process-wide GB-to-Big5 option of text drawing (nonzero: on); always 0.
DRAVO_EXPORT int HUL_SetGBToBig5(int on);

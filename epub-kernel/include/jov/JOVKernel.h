#pragma once
// Exports of libJOVKernel.so, the EPUB reflow kernel.
//
// JOV_Initialize and JOV_Destroy are reference counted and called from one
// thread. The first JOV_Initialize keeps the resource folder (the library's own
// folder when null or empty) and initialises the block text layout; its result
// (0 success, 1 failure) holds until the count falls back to 0. JOV_Destroy
// returns 1 while references remain, 0 after the last.
#include "jov/IJOVBook.h"
#include "jov/IJOVRawPageProvider.h"
#include "platform/Export.h"

#include <cstdint>

DRAVO_EXPORT int32_t JOV_Initialize(const char16_t* resourceDir);
DRAVO_EXPORT int32_t JOV_Destroy();
// A new book in state "created"; null after a failed JOV_Initialize. Nothing is read yet.
DRAVO_EXPORT IJOVBook* JOV_CreateFile(const char16_t* epubPath, const char16_t* workingFolder);
// Deletes the book; null is ignored. Returns 0.
DRAVO_EXPORT int32_t JOV_DeleteFile(IJOVBook* book);
DRAVO_EXPORT IJOVRawPageProvider* EK_CreateRawPageProvider(IJOVBook* book);

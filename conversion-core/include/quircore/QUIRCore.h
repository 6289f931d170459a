#pragma once
// The exports of libQUIRCore.so: one conversion of a source document into a
// QUIR book, process set-up, a settings record and two queries on finished
// files.
//
//   InitQUIRCoreDLL();
//   ConvertParams params = {...};
//   int code = ConvertFileToQUIR(&params);   // 0 or a QUIRCoreResult
//   DestroyQUIRCoreDLL();
//
// Conversions are not reentrant: one at a time per process (the callback
// holder, the message language and the unsupported-feature set are
// process-wide).
#include <cstdint>

#include "platform/Export.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ConvertParams.h"
#include "quircore/Environment.h"
#include "quircore/EstimateSink.h"
#include "quircore/ResultCodes.h"

// Converts params->SourcePath into the QUIR file params->OutputPath.
DRAVO_EXPORT int ConvertFileToQUIR(ConvertParams* params);

// Once per process before the first conversion; starts the image library.
// Always 0.
DRAVO_EXPORT int InitQUIRCoreDLL();
// After the last conversion. Always 0.
DRAVO_EXPORT int DestroyQUIRCoreDLL();
// Keeps the flag's low byte; no conversion step depends on it. Always 0.
DRAVO_EXPORT int SetPrintInBackGround(int flag);

// A new record with its defaults; null when memory runs out.
DRAVO_EXPORT CZulEnvironment* CreateEnvironmentEx(ENVIRONMENTTYPE type);
// Frees a record of CreateEnvironmentEx; null is allowed.
DRAVO_EXPORT void DeleteEnvironmentEx(CZulEnvironment* environment);

// The page count of a QUIR, ZID or PDF file; 0 for other kinds or any failure.
DRAVO_EXPORT int GetPageCount(const char16_t* path);
// The subset of a QUIR file; QUIR_TYPE_NONE for other files or any failure.
DRAVO_EXPORT GLA_QUIRFORMAT_TYPE GetQUIRType(const char16_t* path);

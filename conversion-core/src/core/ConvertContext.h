#pragma once
// ConvertContext: the work record the entry builds from ConvertParams and
// hands to the engine's Convert. Text fields are null unless the caller's
// text was non-empty; integers are copied as they are. The engine may
// replace SourcePath (a DjVu source converts through a temporary TIFF).
#include <cstdint>

#include "quircore/ConvertParams.h"

struct ConvertContext {
    int32_t Mode = 0;
    const char16_t* SourcePath = nullptr;
    int32_t FirstPage = 1;
    int32_t LastPage = -1;
    const char16_t* OutputPath = nullptr;
    int32_t FirstPageNumber = 1;
    int32_t LastPageNumber = -1;
    const char16_t* OutlineSource = nullptr;
    const char16_t* CoverImagePath = nullptr;
    const char16_t* SecondPassPath = nullptr;
    const char16_t* WorkingFolder = nullptr;
    const char16_t* OutputFolder = nullptr;
    ConvertOptions* Options = nullptr;
    ConvertMessageCallback MessageCallback = nullptr;
    ConvertEventCallback EventCallback = nullptr;
    CZulEstimateEngine* EstimateSink = nullptr;
    int32_t UserValue1 = 0;
    int32_t UserValue2 = 0;
    int32_t Reserved72 = 0;
    const uint8_t* SourceKey = nullptr;
    int32_t SourceKeyLength = 0;
    int32_t SourceKeyKind = 0;
};

// Sets the defaults above.
void InitConvertContext(ConvertContext* context);
// Fills the record from the caller's record.
void FillConvertContext(ConvertContext* context, const ConvertParams& params);

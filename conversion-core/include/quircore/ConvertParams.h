#pragma once
// ConvertParams: the caller's record of one conversion (ConvertFileToQUIR).
// The core only reads it. Texts are zero-terminated UTF-16; a null pointer
// and an empty text mean the same. The record stays in the caller's
// process, so it has the native layout, its fields in their fixed order.
//
// PageEvent: the record handed to the event callback after each finished
// output page; 548 bytes, all zero but EventKind (1) and PageNumber.
#include <cstddef>
#include <cstdint>

class CZulEstimateEngine;
struct ConvertOptions;

// text: narrow text of the message table (ASCII in English, GBK in
// Chinese); kind: 0 status, 2 warning, 3 error, 4 page progress; extra is
// always null. Called on the converting thread during the call only.
using ConvertMessageCallback = void (*)(const char* text, int32_t kind, int32_t userValue1,
                                        int32_t userValue2, const char16_t* extra);
// record: a PageEvent that lives during the call only.
using ConvertEventCallback = void (*)(const void* record);

// Message kinds.
inline constexpr int32_t QUIR_MESSAGE_STATUS = 0;
inline constexpr int32_t QUIR_MESSAGE_WARNING = 2;
inline constexpr int32_t QUIR_MESSAGE_ERROR = 3;
inline constexpr int32_t QUIR_MESSAGE_PAGE = 4;

struct ConvertParams {
    const char16_t* SourcePath;
    int32_t FirstPage;            // from 1
    int32_t LastPage;             // -1: the last page of the source
    const char16_t* OutputPath;
    int32_t FirstPageNumber;      // number of the first output page
    int32_t LastPageNumber;       // copied, not read
    const char16_t* OutlineSource;
    const char16_t* CoverImagePath;
    const char16_t* SecondPassPath; // non-empty: progress has two top-level phases
    const char16_t* WorkingFolder;  // empty: the private temporary folder
    const char16_t* OutputFolder;
    ConvertOptions* Options;
    const void* Reserved48;
    ConvertMessageCallback MessageCallback;
    ConvertEventCallback EventCallback;
    CZulEstimateEngine* EstimateSink;
    int32_t UserValue1;           // third argument of every message
    int32_t UserValue2;           // fourth argument of every message
    int32_t Reserved72;
    const uint8_t* SourceKey;     // key bytes of a ZID source
    int32_t SourceKeyLength;      // used only when above 0
    int32_t SourceKeyKind;
};

// The native (64-bit) layout: the fields in their fixed order.
static_assert(offsetof(ConvertParams, OutputPath) == 16);
static_assert(offsetof(ConvertParams, Options) == 72);
static_assert(offsetof(ConvertParams, MessageCallback) == 88);
static_assert(offsetof(ConvertParams, UserValue1) == 112);
static_assert(offsetof(ConvertParams, SourceKey) == 128);
static_assert(sizeof(ConvertParams) == 144);

struct PageEvent {
    int32_t Reserved0;
    uint8_t EventKind;            // 1: an output page is finished
    uint8_t Reserved5[3];
    int32_t PageNumber;
    uint8_t Reserved12[536];
};
static_assert(offsetof(PageEvent, EventKind) == 4);
static_assert(offsetof(PageEvent, PageNumber) == 8);
static_assert(sizeof(PageEvent) == 548);

#pragma once
// The run-form job record: what the job runner reads from a job script with
// PARAMS_ParserJobDeck_Ex and hands, unchanged, to the workflow layer.
//
// Ownership: the caller allocates and zero-fills JobParamEx and frees it.
// Everything the reader puts into it (both item lists, each source's Template,
// KeyData) belongs to JobDeck and is released only by PARAMS_DeleteJobParam_Ex.
// The records stay inside one process, so they take the native layout; text
// fields are zero-terminated UTF-16 inside their fixed arrays.
#include <cstddef>
#include <cstdint>

namespace jobdeck { class CParaTPLX; }

// Characters of every fixed text field, terminator included.
inline constexpr int kJobTextChars = 260;

struct JobSourceItem
{
    char16_t Path[kJobTextChars];          // source document
    char16_t TemplateName[kJobTextChars];  // name of its parameter template
    char16_t Reserved[kJobTextChars];      // stays zero
    jobdeck::CParaTPLX* Template;          // built for TemplateName, or null
    int32_t PageNumberStart;               // first page, default 1
    int32_t PageNumberEnd;                 // last page, default -1
    JobSourceItem* Next;
};

struct JobTargetItem
{
    char16_t Path[kJobTextChars];  // output file
    int32_t PageNumberStart;       // first page of the part (Unbind), default 1
    int32_t PageNumberEnd;         // last page of the part (Unbind), default -1
    JobTargetItem* Next;
};

// Callbacks and the estimator belong to the job runner and the workflow layer;
// JobDeck neither sets nor reads them.
using JobCallback = void (*)();

struct JobParamEx
{
    int32_t Kind;  // 0 Convert, 1 Merge, 2 Unbind; 3 when a target is not a QUIR file
    JobSourceItem* Sources;
    JobTargetItem* Targets;
    char16_t CoverFile[kJobTextChars];
    uint8_t AddAllCover;
    uint8_t Reserved0;
    char16_t RedHeadFile[kJobTextChars];
    char16_t WorkDir[kJobTextChars];
    char16_t AppDir[kJobTextChars];
    char16_t Reserved1[kJobTextChars];
    char16_t Reserved2[kJobTextChars];
    char16_t ScriptPath[kJobTextChars];
    JobCallback MessageCallback;
    JobCallback ProgressCallback;
    void* EstimateEngine;
    int32_t JobID;
    int32_t Reserved3;
    int32_t Reserved4;
    uint8_t* KeyData;  // new[] block of KeyLength bytes, or null
    int32_t KeyLength;
    int32_t KeyType;
    char16_t WndName[kJobTextChars];
    char16_t Server[kJobTextChars];
    char16_t PrinterName[kJobTextChars];
};

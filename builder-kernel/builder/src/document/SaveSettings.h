#pragma once
// The settings of a running progressive save: the file keeps one for the
// whole save (path = the output path), each document its own (path = its
// document folder).
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "kernel/PageWriters.h"

class IDKEstimateEngine;

struct SaveSettings {
    CWideString path;
    int32_t subset = 0;
    int32_t version = 0;
    IDKEstimateEngine* progress = nullptr;
    int32_t pagesWritten = 0;
    float progressStart = 0.0f;
    float progressEnd = 0.0f;
    bool keysPrepared = false;
    // The document's: the threads that write its flushed pages beside it,
    // made by the first flush that has them write.
    std::unique_ptr<CPageWriters> pageWriters;
};

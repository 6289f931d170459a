#pragma once
// IQOBFile: one book file being built, made by QOB_CreateFile and freed by
// QOB_DeleteFile (never with delete). It owns its documents and the package
// the book is written into.
//
// Save writes the whole book in one call. BeginSave, IQOBDoc::FlushPages
// and EndSave write it page by page, so that a long book never holds all
// its pages in memory. The output file appears only when a save succeeds;
// a failed save leaves an earlier file at the path untouched.
//
// subset: QOB_SUBSET_A, QOB_SUBSET_M, QOB_SUBSET_FULL; version:
// QOB_VERSION_10 .. QOB_VERSION_12. progress may be null; it stays the
// caller's. One thread at a time per file object.
#include <cstdint>

#include "qob/QOBForward.h"

class IDKEstimateEngine;

class IQOBFile
{
public:
    virtual int32_t Save(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress) = 0;
    virtual int32_t BeginSave(const char16_t* path, int32_t subset, int32_t version, IDKEstimateEngine* progress) = 0;
    virtual int32_t EndSave() = 0;
    // A new document appended to the file; null when it cannot be made.
    virtual IQOBDoc* AddDocument() = 0;
    virtual ~IQOBFile() = default;
};

#pragma once
// IQuirFile: an opened QUIR file as ZEM_CreateQUIRFile hands it out (open a
// package or a caller's stream, version and subset, the documents it holds),
// and IQuirFileSave, its saving interface (CastTo 100).
#include <cstdint>

#include "zem/QuirObject.h"

class IQuirDocument;
class IQuirDocInfo;
class IQuirSaveProgress;
class IZemStream;

// One diagnostic of CheckDocument; both texts are new[] and freed by
// FreeCheckRecords.
struct QuirCheckRecord {
    int32_t level;  // 3 fatal, 2 error, 1 warning
    int32_t code;
    char16_t* path;
    char16_t* message;
};

// Version codes 0x100, 0x101, 0x102; subset codes 1 QUIR_A, 2 QUIR_P,
// 4 QUIR_I, 8 QUIR_M, 16 QUIR_Full. Open, OpenStream and GetDocument hold the
// file's lock; the queries take none.
class IQuirFile : public IQuirObject {
public:
    // 23 this interface, 100 the saving interface, 0 the file object.
    void* CastTo(int32_t id) override = 0;
    // revisionCount 0 reads every revision; n >= 1 only the first n, read-only.
    virtual int32_t OpenStream(IZemStream* stream, int32_t revisionCount) = 0;
    virtual int32_t Open(const char16_t* path, int32_t revisionCount) = 0;
    // A new read-only file object on the same path or stream, or null.
    virtual IQuirFile* CloneFile(int32_t revisionCount) = 0;
    virtual void Close() = 0;
    virtual int32_t GetVersionAndSubset(int32_t* version, int32_t* subset) = 0;
    virtual int32_t GetPhysicalSeqNumber(int32_t* count) = 0;
    virtual int32_t GetDocumentCount(int32_t* count) = 0;
    // DocID compared ignoring case; index -1 and result 1 when absent.
    virtual int32_t FindDocument(const char16_t* docId, int32_t* index) = 0;
    virtual IQuirDocInfo* GetDocumentEntry(int32_t index) = 0;
    // Loads one document apart and hands back its diagnostics.
    virtual int32_t CheckDocument(int32_t index, QuirCheckRecord** records, uint32_t* count,
                                  const char16_t* password) = 0;
    virtual void FreeCheckRecords(QuirCheckRecord* records, uint32_t count) = 0;
    virtual bool IsDocumentSecured(int32_t index) = 0;
    // 0 none, 1 password security.
    virtual int32_t GetDocumentSecurityKind(int32_t index) = 0;
    // One document object per index, shared by every caller; 50 for a wrong password.
    virtual int32_t GetDocument(IQuirDocument** document, int32_t index, const char16_t* password) = 0;
    virtual void ReleaseDocument(IQuirDocument* document) = 0;
};

class IQuirFileSave : public IQuirObject {
public:
    // 100 this interface, 23 the file, else the file's CastTo.
    void* CastTo(int32_t id) override = 0;
    // The whole file as a new package.
    virtual int32_t SaveAs(const char16_t* path, int32_t version, int32_t subset, IQuirSaveProgress* progress) = 0;
    virtual int32_t SaveAsNoProgress(const char16_t* path, int32_t version, int32_t subset) = 0;
    // Stores the main header when it changed, then commits the package.
    virtual int32_t SaveFile(int32_t mode, void* packageArgument) = 0;
    // SaveFile(1, null).
    virtual int32_t Commit() = 0;
};

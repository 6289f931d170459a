#pragma once
// The document interface through which other libraries use a document of the
// kernel (made by HUL_CreateDoc, freed by HUL_DestroyDoc).
#include <cstdint>

class IHULCBFileOP;
class CDLPage;
class IDKEstimateEngine;
struct EncodeRequest;

// Reads blocks of an enciphered container source (kept for its reader).
using HULBlockCallback = int (*)(void* reader, int32_t block, uint8_t* data, int32_t length);

class IHULDoc {
public:
    virtual ~IHULDoc() = default;
    // Opens through the callbacks (not owned); "%PDF-" must lie within the
    // first 1024 bytes.
    virtual bool OpenDoc(IHULCBFileOP* file, int32_t reserved, int32_t cacheStreams) = 0;
    virtual bool OpenFile(const char16_t* path) = 0;
    virtual void Close() = 0;
    virtual int32_t GetPageCount() = 0;
    virtual CDLPage* GetPage(int32_t number) = 0;   // 1-based
    virtual CDLPage* GetPageAt(int32_t index) = 0;  // 0-based
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void SetBlockCallback(HULBlockCallback callback, void* reader) = 0;
    // pairs: (value, kind) ints; count: the number of ints.
    virtual void SetFilterKindMap(const int32_t* pairs, int32_t count) = 0;
    // Writes the whole document as it stands in memory to a new file beside
    // path and renames it over path; false when it could not be written (the
    // file at path is then untouched).
    virtual bool SaveToPath(const char16_t* path) = 0;
    // Saves with the TrueType-based fonts that carry no font program
    // replaced by embedded subsets of installed faces; false (nothing
    // written) when a page rewrite, a font program or the save failed.
    virtual bool EmbedFontsAndSave(const char16_t* path) = 0;
    // Saves with the page images re-encoded by libPixelCodec.so (the filter
    // types of request words 2 to 4; progress may be null); false (nothing
    // written) when the library cannot be loaded, a page cannot be handled
    // or the save failed.
    virtual bool SaveWithRecodedImages(const char16_t* path, EncodeRequest* request,
                                       IDKEstimateEngine* progress) = 0;
};

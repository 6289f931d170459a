#pragma once
// CQUIREngine: the base of every conversion engine. The engine selection
// makes an engine for one source, gives it the document builder, the
// progress object and the options (none owned), calls SetCallbacks and
// Convert once, then ReleaseCallbacks, and destroys it.
//
// An engine builds the output page by page: GetPageBuilder(number), or a
// new CZulPageBuilder Initialized and handed to CZulDocBuilder::AddPage;
// objects from the builder's object factory; AddContent; then the page
// event and the end of its progress step.
#include <cstdint>
#include <memory>

#include "core/ConvertCallbacks.h"

class CZulDocBuilder;
class CZulPageBuilder;
class CGLADataPackage;
class FreeTypeLibraryHolder;
class IDKEstimateEngine;
struct ConvertContext;
struct ConvertOptions;

class CQUIREngine
{
public:
    CQUIREngine();
    virtual ~CQUIREngine();
    CQUIREngine(const CQUIREngine&) = delete;
    CQUIREngine& operator=(const CQUIREngine&) = delete;

    // Converts the context's source: 0 or a result code.
    virtual int32_t Convert(ConvertContext* context) = 0;

    // Makes the engine's holder when missing (17409 when it cannot be made)
    // and stores the values and callbacks.
    int32_t SetCallbacks(ConvertMessageCallback message, ConvertEventCallback event, int32_t userValue1,
                         int32_t userValue2);
    void ReleaseCallbacks();
    void ReportMessage(const char* text, int32_t kind);
    // Message `index` of the message table.
    void ReportTableMessage(int32_t index, int32_t kind);
    // Message `index` of the message table formatted with one number ("%d").
    void ReportTableMessage(int32_t index, int32_t kind, int32_t number);
    void SendPageEvent(int32_t pageNumber);
    void ReportUnsupportedFeatures();

    CZulPageBuilder* GetPageBuilder(int32_t pageNumber);
    CGLADataPackage* GetDataPackage();

    // Makes both FreeType libraries; true when both started.
    bool InitFreeType();
    // Releases both libraries and frees their holders.
    void DoneFreeType();

    CZulDocBuilder* builder = nullptr;
    ConvertCallbacks* callbacks = nullptr;
    IDKEstimateEngine* estimator = nullptr;
    ConvertOptions* options = nullptr;
    FreeTypeLibraryHolder* fontLibraryA = nullptr;
    FreeTypeLibraryHolder* fontLibraryB = nullptr;
};

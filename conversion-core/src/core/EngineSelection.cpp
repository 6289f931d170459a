/*
 * Runs one conversion with the engine that fits the source's extension. The engine is made first,
 * a DjVu source is then rendered to a temporary TIFF that replaces the context's source path, and
 * the callbacks, builder, estimator and options are attached before Convert runs. Book information
 * is written only after a successful conversion. Engine and temporary file are cleaned up by their
 * owners on every return.
 */
#include "core/EngineSelection.h"

#include <memory>

#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/EngineTable.h"
#include "core/EstimateAdapter.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "core/OptionTests.h"
#include "core/QUIREngine.h"
#include "base/WideText.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// Callbacks are released before the engine is destroyed, on early failures too.
struct EngineDeleter {
    void operator()(CQUIREngine* engine) const
    {
        engine->ReleaseCallbacks();
        delete engine;
    }
};

// The temporary TIFF of a DjVu source; removed with the selection.
struct TemporaryTiff {
    // Starts empty, so the destructor deletes nothing for other kinds of source.
    char16_t path[kCorePathUnits] = {};
    ~TemporaryTiff()
    {
        if (path[0] != 0)
            DeleteFileSafe(path);
    }
};

}  // namespace

int32_t SelectAndRunEngine(ConvertContext* context, CZulDocBuilder* builder, CGLAEstimateEngine* estimator,
                           ConvertOptions* options)
{
    if (context == nullptr || context->SourcePath == nullptr)
        return QUIR_E_SOURCE;
    const EngineKind kind = EngineKindForPath(context->SourcePath);
    if (options != nullptr) {
        size_t length = BoundedLength(context->SourcePath, std::size(options->SourcePathCopy));
        // The terminator needs a unit too: in a 260-unit array, 259 characters fit and 260 are
        // refused.
        if (length >= std::size(options->SourcePathCopy))
            return QUIR_E_SOURCE;
        CopyBounded(options->SourcePathCopy, std::size(options->SourcePathCopy),
                    std::u16string_view(context->SourcePath, length));
    }
    // The factory receives the original path, since SourcePath may be switched to the TIFF further
    // down.
    std::unique_ptr<CQUIREngine, EngineDeleter> engine(
        kind == EngineKind::None ? nullptr : GetEngineFactory()(kind, context->SourcePath));
    if (!engine)
        return QUIR_E_SOURCE;

    TemporaryTiff tiff;
    if (kind == EngineKind::Djvu) {
        const char16_t* folder = context->WorkingFolder;
        // The context's folder comes first; the builder's is the fallback.
        if (folder == nullptr && builder != nullptr)
            folder = builder->GetWorkingFolder().c_str();
        MakeTempFileName(kCorePathUnits, tiff.path, folder, u"");
        const float phases[] = {10.0f, 30.0f};
        if (estimator != nullptr)
            estimator->SetPhases(2, phases);
        if (!RenderDjvuToTiff(context->SourcePath, tiff.path, context, estimator))
            return QUIR_E_RASTER;
        // From here the engine and the extension tests below see the TIFF, so tiff must outlive
        // Convert.
        context->SourcePath = tiff.path;
    }

    int32_t result = engine->SetCallbacks(context->MessageCallback, context->EventCallback, context->UserValue1,
                                          context->UserValue2);
    if (result != QUIR_OK)
        return result;
    engine->builder = builder;
    engine->estimator = estimator;
    engine->options = options;
    result = engine->Convert(context);
    if (result != QUIR_OK)
        return result;
    // The result is not passed on: a converted book still counts as success without its
    // information.
    if (builder != nullptr)
        builder->WriteBookInfo(context, GetQUIRVersion(options));
    if (HasExtension(context->SourcePath, u"pdf"))
        engine->ReportUnsupportedFeatures();
    return QUIR_OK;
}

// The conversion entry: one source file into one QUIR file.
#include <memory>
#include <new>

#include "core/ConvertCallbacks.h"
#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/EngineSelection.h"
#include "core/EstimateAdapter.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "core/OptionTests.h"
#include "core/ProductSettings.h"
#include "core/ReleaseBeside.h"
#include "mesloc/Mesloc.h"
#include "quircore/HandedOffSources.h"
#include "quircore/QUIRCore.h"

namespace {

constexpr int32_t kSubsetFlagA = 1;
constexpr int32_t kSubsetFlagM = 8;
constexpr int32_t kSubsetFlagFull = 16;

// Missing options and unlisted file types both select the full subset.
int32_t SubsetFlag(const ConvertOptions* options)
{
    if (options == nullptr)
        return kSubsetFlagFull;
    switch (options->QUIRFileType) {
    case 2: return kSubsetFlagA;
    case 3: return kSubsetFlagM;
    default: return kSubsetFlagFull;
    }
}

bool IsEmpty(const char16_t* text)
{
    return text == nullptr || text[0] == 0;
}

// Steps from the print-path test to the save; the holder and the adapter
// exist around it.
int32_t ConvertWithBuilder(ConvertParams* params, CGLAEstimateEngine& adapter)
{
    // These two kinds of source count as success with nothing written, and they are tested before
    // the output path, so an empty one does not matter for them.
    if (IsPrintPathSource(params->SourcePath))
        return QUIR_OK;
    if (HasExtension(params->SourcePath, kQuirExtension))
        return QUIR_OK;
    if (IsEmpty(params->OutputPath))
        return QUIR_E_ARGUMENT;
    if (!IsRegularSource(params->SourcePath))
        return QUIR_E_SOURCE;

    const float conversionPhases[] = {50.0f, 10.0f};
    // Set on the adapter before the builder and the engine receive it.
    adapter.SetPhases(2, conversionPhases);
    ConvertOptions* options = params->Options;
    const int32_t subset = SubsetFlag(options);

    ConvertContext context;
    InitConvertContext(&context);
    // A source the engine is done with is freed while the book is saved.
    CReleaseScope releases;
    std::unique_ptr<CZulDocBuilder> builder(new (std::nothrow) CZulDocBuilder);
    if (!builder)
        return QUIR_E_NO_MEMORY;
    int32_t result = builder->Initialize(params, subset, options, &adapter);
    if (result != QUIR_OK)
        return result;
    // Filled only after Initialize succeeds, from params as they stand then.
    FillConvertContext(&context, *params);

    result = SelectAndRunEngine(&context, builder.get(), &adapter, options);
    if (result == QUIR_OK) {
        // Without layout analysis, a subset M document still needs a structure root before it is
        // saved.
        if (subset == kSubsetFlagM && !UseLayoutAnalysis(options))
            builder->EnsureStructureRoot();
        ConvertCallbacks* holder = GetProcessCallbacks();
        if (builder->GetPageCount() == 0) {
            // Nothing to save: a failure of its own, never an empty success.
            if (holder != nullptr)
                holder->ReportTableMessage(kMsgEmptyResult, QUIR_MESSAGE_ERROR);
            result = QUIR_E_NOTHING_BUILT;
        } else {
            if (holder != nullptr)
                holder->ReportTableMessage(kMsgSaving, QUIR_MESSAGE_STATUS);
            result = builder->Save(params->OutputPath, subset, &adapter, GetQUIRVersion(options), false);
            // The step ends only after a successful save; failures return their code with the step
            // left open.
            if (result == QUIR_OK)
                adapter.EndStep();
        }
    }
    // Runs after a failed conversion or save as well, while the adapter given to Initialize still
    // exists.
    builder->Release();
    return result;
}

// Sets up what a conversion shares: the message language, the process-wide callback holder and the
// estimate adapter. The holder is optional, so running out of memory there only costs messages and
// its users test for null; the adapter is required.
int32_t Convert(ConvertParams* params)
{
    if (params == nullptr)
        return QUIR_E_SOURCE;
    SetLanguage(ReadUiLanguage());

    std::unique_ptr<ConvertCallbacks> holder(new (std::nothrow) ConvertCallbacks);
    if (holder) {
        holder->SetUserValues(params->UserValue1, params->UserValue2);
        holder->SetCallbacks(params->MessageCallback, params->EventCallback);
    }
    SetProcessCallbacks(holder.get());
    // Declared after holder and so destroyed before it: the process-wide pointer is cleared while
    // the object still exists, on each return and on an exception.
    struct HolderReset {
        ~HolderReset() { SetProcessCallbacks(nullptr); }
    } reset;

    std::unique_ptr<CGLAEstimateEngine> adapter(new (std::nothrow) CGLAEstimateEngine(params->EstimateSink));
    if (!adapter)
        return QUIR_E_NO_MEMORY;
    // A second-pass path splits the estimate into two phases weighted 2 to 1; otherwise a single
    // phase covers everything.
    if (!IsEmpty(params->SecondPassPath)) {
        const float phases[] = {2.0f, 1.0f};
        adapter->SetPhases(2, phases);
    } else {
        const float phases[] = {1.0f};
        adapter->SetPhases(1, phases);
    }
    return ConvertWithBuilder(params, *adapter);
}

}  // namespace

// Resets every field to its default; a null context is ignored.
void InitConvertContext(ConvertContext* context)
{
    if (context != nullptr)
        *context = ConvertContext();
}

// Copies pointers, not texts, so the strings behind params have to outlive the context. Unlike
// InitConvertContext, it needs a valid context.
void FillConvertContext(ConvertContext* context, const ConvertParams& params)
{
    // Empty texts become null, so later code can test just for null, as SelectAndRunEngine does
    // with SourcePath.
    auto text = [](const char16_t* value) { return IsEmpty(value) ? nullptr : value; };
    context->SourcePath = text(params.SourcePath);
    context->FirstPage = params.FirstPage;
    context->LastPage = params.LastPage;
    context->OutputPath = text(params.OutputPath);
    context->FirstPageNumber = params.FirstPageNumber;
    context->LastPageNumber = params.LastPageNumber;
    context->OutlineSource = text(params.OutlineSource);
    context->CoverImagePath = text(params.CoverImagePath);
    context->SecondPassPath = text(params.SecondPassPath);
    context->WorkingFolder = text(params.WorkingFolder);
    context->OutputFolder = text(params.OutputFolder);
    context->Options = params.Options;
    context->MessageCallback = params.MessageCallback;
    context->EventCallback = params.EventCallback;
    context->EstimateSink = params.EstimateSink;
    context->UserValue1 = params.UserValue1;
    context->UserValue2 = params.UserValue2;
    context->Reserved72 = params.Reserved72;
    context->SourceKey = params.SourceKey;
    context->SourceKeyLength = params.SourceKeyLength;
    context->SourceKeyKind = params.SourceKeyKind;
}

// No exception leaves this exported function. Whatever is thrown inside is reported as
// QUIR_E_NO_MEMORY, including causes other than memory.
DRAVO_EXPORT int ConvertFileToQUIR(ConvertParams* params)
{
    try {
        return Convert(params);
    } catch (...) {
        SetProcessCallbacks(nullptr);
        return QUIR_E_NO_MEMORY;
    }
}

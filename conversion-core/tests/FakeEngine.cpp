/*
 * Stands in for the conversion engines in the entry tests. MakeFakeEngine counts each request and
 * hands out a new engine; its Convert copies the work record into the shared script, builds the
 * scripted pages one by one with an event and a progress step for each, then notes the features
 * and returns the scripted code. The script is one static object for the whole process, so what a
 * test sets or records stays there until it is reset.
 */
#include "FakeEngine.h"

#include "core/DocBuilder.h"
#include "core/PageBuilder.h"
#include "core/QUIREngine.h"
#include "qob/objects/Path.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

class FakeEngine : public CQUIREngine
{
public:
    int32_t Convert(ConvertContext* context) override;

private:
    int32_t BuildPage(int32_t number);
};

int32_t FakeEngine::BuildPage(int32_t number)
{
    // A page that already has this number is used again. A new one is deleted here only if
    // Initialize fails, because after AddPage the builder has it.
    CZulPageBuilder* page = GetPageBuilder(number);
    if (page == nullptr) {
        page = new CZulPageBuilder;
        int32_t code = page->Initialize(builder);
        if (code != QUIR_OK) {
            delete page;
            return code;
        }
        builder->AddPage(page);
        page->PageNumber = number;
    }
    page->SetPageBoxes({0.0, 0.0, 2100.0, 2970.0});
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* path = static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH));
    auto* ref = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (path == nullptr || ref == nullptr)
        return QUIR_E_NO_OBJECT;
    path->AddRect(100.0, 100.0, 500.0, 300.0);
    path->SetFill(true);
    page->AddPageResource(path);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    ref->SetCTM(identity);
    ref->SetGraphicUnit(path);
    return page->AddContent(ref);
}

int32_t FakeEngine::Convert(ConvertContext* context)
{
    FakeScript& script = Script();
    // Copies the record with its pointers only; the two paths are copied as text below so that
    // they can be read after the call.
    script.seen = *context;
    script.seenSource = context->SourcePath != nullptr ? context->SourcePath : u"";
    script.seenOutput = context->OutputPath != nullptr ? context->OutputPath : u"";
    script.seenOptionsCopy = options != nullptr && script.seenSource == options->SourcePathCopy;
    if (estimator != nullptr) {
        const float weights[] = {1.0f};
        estimator->AddSubPhases(1, weights);
        estimator->BeginStep();
    }
    for (int32_t i = 0; i < script.pages; ++i) {
        int32_t number = context->FirstPageNumber + i;
        int32_t code = BuildPage(number);
        if (code != QUIR_OK)
            return code;
        SendPageEvent(number);
        if (estimator != nullptr) {
            estimator->SetFraction(0.5f);
            estimator->EndStep();
        }
    }
    for (int32_t kind : script.features)
        NoteUnsupportedFeature(kind);
    return script.result;
}

}  // namespace

FakeScript& Script()
{
    static FakeScript script;
    return script;
}

CQUIREngine* MakeFakeEngine(EngineKind kind, const char16_t* djvuPath)
{
    Script().engines++;
    Script().kinds.push_back(kind);
    return new FakeEngine;
}

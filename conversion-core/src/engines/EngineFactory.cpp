// The engines of the engine table. Each kind is made here once its engine
// exists; until then its sources are refused like unknown ones.
#include "core/EngineTable.h"

CQUIREngine* CreateEngine(EngineKind kind, const char16_t* djvuPath)
{
    switch (kind) {
    default:
        return nullptr;
    }
}

bool RenderDjvuToTiff(const char16_t* djvuPath, const char16_t* tiffPath, ConvertContext* context,
                      IDKEstimateEngine* estimator)
{
    return false;
}

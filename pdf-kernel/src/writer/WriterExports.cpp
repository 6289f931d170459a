// The exports that make and free the watermark and modify documents.
#include <new>

#include "hul/HULKernel.h"
#include "writer/ModifyDoc.h"
#include "writer/WaterMarkDoc.h"

// Gives callers documents through entry points that answer with a status: 0 for success, 10 before
// the library is initialised, 8 for a null out or a failed allocation. Create calls clear the
// caller's pointer before checking anything. Destroy calls null it after freeing, so repeating one
// does nothing.
DRAVO_EXPORT int HUL_CreateWaterMarkDoc(IHULWaterMarkDoc** out, IHULCBFileOP* output)
{
    if (out)
        *out = nullptr;
    if (!HUL_IsInitialized())
        return 10;
    if (!out)
        return 8;
    *out = new (std::nothrow) CHULWaterMarkDoc(output);
    return *out ? 0 : 8;
}

DRAVO_EXPORT int HUL_DestroyWaterMarkDoc(IHULWaterMarkDoc** doc)
{
    if (doc && *doc) {
        delete *doc;
        *doc = nullptr;
    }
    return 0;
}

DRAVO_EXPORT int HUL_CreateModifyDoc(IHULModifyDoc** out, CDLDoc* source, IHULCBFileOP* output)
{
    if (out)
        *out = nullptr;
    if (!HUL_IsInitialized())
        return 10;
    if (!out)
        return 8;
    *out = new (std::nothrow) CHULModifyDoc(source, output);
    return *out ? 0 : 8;
}

DRAVO_EXPORT int HUL_DestroyModifyDoc(IHULModifyDoc** doc)
{
    if (doc && *doc) {
        delete *doc;
        *doc = nullptr;
    }
    return 0;
}

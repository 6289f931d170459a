// Faces the host registers with the process-wide font manager.
#include "api/KernelObjects.h"
#include "fonts/FontManager.h"
#include "zem/ZemResult.h"

namespace zem {

int32_t RegisterFontFace(const FontFaceRecord& face)
{
    CZemFontManager* manager = ZemFontManager();
    if (!manager)
        return ZEM_E_NOT_INITIALIZED;
    return manager->RegisterFace(&face) ? ZEM_OK : ZEM_E_FAIL;
}

}  // namespace zem

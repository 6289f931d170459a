// The EPUB helper of an opened document, made and destroyed for the exports.
#include <new>

#include "api/KernelObjects.h"
#include "epub/EPubHelper.h"
#include "zem/ZemResult.h"

namespace zem {

int32_t CreateEPubHelper(IQuirDocument* document, IZemEPubHelper** helper)
{
    if (!helper)
        return ZEM_E_INVALID_ARG;
    *helper = document ? new (std::nothrow) CZemEPubHelper(document) : nullptr;
    if (!document)
        return ZEM_E_INVALID_ARG;
    return *helper ? ZEM_OK : ZEM_E_NO_MEMORY;
}

int32_t DestroyEPubHelper(IZemEPubHelper* helper)
{
    if (!helper)
        return ZEM_E_INVALID_ARG;
    delete helper;
    return ZEM_OK;
}

}  // namespace zem

// The file objects the exports hand out.
#include <new>

#include "api/KernelObjects.h"
#include "parts/FileObject.h"

namespace zem {

int32_t CreateQuirFile(IQuirFile** file)
{
    *file = new (std::nothrow) CQuirFile;
    return *file ? ZEM_OK : ZEM_E_NO_MEMORY;
}

int32_t DestroyQuirFile(IQuirFile* file)
{
    delete file;
    return ZEM_OK;
}

}  // namespace zem

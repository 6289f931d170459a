#include "quircore/ZemKernelLoader.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/CodePage.h"
#include "platform/Folders.h"

namespace quircore {
namespace {

constexpr char kKernelLibrary[] = "libZEMKernel.so";

template <typename Function>
bool ResolveKernelExport(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

}  // namespace

const ZemKernelExports* LoadZemKernel()
{
    static std::once_flag once;
    static ZemKernelExports exports;
    static bool loaded = false;
    std::call_once(once, [] {
        const std::string folder = platform::InstallFolder();
        if (folder.empty())
            return;
        void* library = ::dlopen((folder + "/" + kKernelLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        exports.folder = platform::Utf8ToUtf16(folder).value_or(u"");
        loaded = ResolveKernelExport(library, "ZEM_Initialize", exports.initialize) &&
                 ResolveKernelExport(library, "ZEM_Destroy", exports.destroy) &&
                 ResolveKernelExport(library, "ZEM_CreateQUIRFile", exports.createFile) &&
                 ResolveKernelExport(library, "ZEM_DestroyQUIRFile", exports.destroyFile);
    });
    return loaded ? &exports : nullptr;
}

}  // namespace quircore

#include "core/QuirBookQueries.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace quircore {
namespace {

constexpr char kKernelLibrary[] = "libZEMKernel.so";

struct KernelExports {
    int32_t (*initialize)(const char16_t*, const char16_t*) = nullptr;
    int32_t (*destroy)() = nullptr;
    int32_t (*createFile)(IQuirFile**) = nullptr;
    int32_t (*destroyFile)(IQuirFile*) = nullptr;
    std::u16string folder;
};

template <typename Function>
bool ResolveKernelExport(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Null when the kernel library is missing or lacks an export.
const KernelExports* LoadKernel()
{
    static std::once_flag once;
    static KernelExports exports;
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

// Starts the kernel, opens the book and hands the open file to `query`;
// closes, destroys the file object and stops the kernel whatever happens.
template <typename Query>
bool WithOpenBook(const char16_t* path, Query query)
{
    const KernelExports* kernel = LoadKernel();
    if (kernel == nullptr || path == nullptr)
        return false;
    if (kernel->initialize(kernel->folder.c_str(), nullptr) != 0)
        return false;
    bool answered = false;
    IQuirFile* file = nullptr;
    if (kernel->createFile(&file) == 0 && file != nullptr) {
        if (file->Open(path, 0) == 0) {
            answered = query(*file);
            file->Close();
        }
        kernel->destroyFile(file);
    }
    kernel->destroy();
    return answered;
}

}  // namespace

int32_t QuirBookPageCount(const char16_t* path)
{
    int32_t count = 0;
    WithOpenBook(path, [&](IQuirFile& file) {
        IQuirDocument* document = nullptr;
        if (file.GetDocument(&document, 0, nullptr) != 0 || document == nullptr)
            return false;
        if (document->GetPageCount(&count) != 0 || count < 0)
            count = 0;
        file.ReleaseDocument(document);
        return true;
    });
    return count;
}

bool QuirBookSubset(const char16_t* path, int32_t* subset)
{
    int32_t version = 0;
    int32_t found = 0;
    const bool answered = WithOpenBook(path, [&](IQuirFile& file) {
        return file.GetVersionAndSubset(&version, &found) == 0;
    });
    if (answered && subset != nullptr)
        *subset = found;
    return answered;
}

}  // namespace quircore

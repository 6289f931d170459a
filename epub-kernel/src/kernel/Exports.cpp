// The library's C entry points.
#include "jov/JOVKernel.h"

#include "kernel/JOVBook.h"
#include "kernel/ModuleState.h"
#include "kernel/RawPageProvider.h"

#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <climits>
#include <new>

namespace {

// The library's own folder with a trailing "/", or empty when it cannot be had.
std::u16string OwnFolder()
{
    const std::string folder = platform::InstallFolder();
    // An empty result makes JOV_Initialize fail when the host has named no folder either.
    if (folder.empty() || folder.size() >= PATH_MAX)
        return {};
    std::u16string wide = platform::Utf8ToUtf16(folder).value_or(std::u16string());
    if (!wide.empty() && wide.back() != u'/')
        wide += u'/';
    return wide;
}

}  // namespace

DRAVO_EXPORT int32_t JOV_Initialize(const char16_t* resourceDir)
{
    EKModuleState& module = EKModule();
    // Only the first call does the work; later ones return its result. Failed calls are counted
    // too, so each call needs its own JOV_Destroy before a new attempt can start.
    if (module.referenceCount++ > 0)
        return module.initResult;
    try {
        // A folder named by the host is used as it stands; only the library's own folder gets a
        // trailing "/" added.
        module.moduleDirectory = resourceDir && *resourceDir ? std::u16string(resourceDir) : OwnFolder();
    } catch (const std::bad_alloc&) {
        module.moduleDirectory.clear();
    }
    if (module.moduleDirectory.empty()) {
        module.initResult = 1;
        return 1;
    }
    // Remembers that OP_Initialize has run, even if the vocabularies fail afterwards, so that
    // JOV_Destroy calls OP_Destroy to match it.
    module.hasModuleDirectory = true;
    OP_Initialize(module.moduleDirectory.c_str());
    module.initResult = BuildVocabularies() ? 0 : 1;
    return module.initResult;
}

DRAVO_EXPORT int32_t JOV_Destroy()
{
    EKModuleState& module = EKModule();
    // Returns 1 while other users remain. The last one clears the state, so a later JOV_Initialize
    // starts afresh.
    if (module.referenceCount > 0 && --module.referenceCount > 0)
        return 1;
    ReleaseVocabularies();
    module.moduleDirectory.clear();
    module.moduleDirectory.shrink_to_fit();
    if (module.hasModuleDirectory)
        OP_Destroy();
    module.hasModuleDirectory = false;
    module.initResult = 0;
    return 0;
}

DRAVO_EXPORT IJOVBook* JOV_CreateFile(const char16_t* epubPath, const char16_t* workingFolder)
{
    if (EKModule().initResult == 1)
        return nullptr;
    try {
        // The constructor only copies the two paths; a missing path shows up later, as an error
        // code of Load.
        return new CJOVBook(epubPath, workingFolder);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DRAVO_EXPORT int32_t JOV_DeleteFile(IJOVBook* book)
{
    // Deleting null does nothing, and the result is 0 either way.
    delete book;
    return 0;
}

DRAVO_EXPORT IJOVRawPageProvider* EK_CreateRawPageProvider(IJOVBook* book)
{
    return new (std::nothrow) CJOVRawPageProvider(book);
}

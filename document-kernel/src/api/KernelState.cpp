/*
 * Holds the kernel's process-wide state and starts the font manager, the XML DOM and the OP_
 * processor on the first initialisation. Further initialisations only raise the count, so their
 * folder arguments are ignored. The count becomes 1 after the last start-up step, so a failed
 * start still reads as not initialised. The last destroy clears both folders and takes the
 * processor and the font manager down, while the getters read the same single state.
 */
#include "api/KernelState.h"

#include <dlfcn.h>

#include "fonts/FontManager.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"
#include "storage/XmlDom.h"
#include "zem/ZemResult.h"

namespace zem {
namespace {

struct KernelState {
    int32_t count = 0;
    std::u16string folder;
    std::u16string second;
    uint8_t traditional = 0;
};

KernelState& State()
{
    static KernelState state;
    return state;
}

// The folder must not be empty, because back() needs a character. "/a/b" becomes "/a/b/", and
// "/a/" stays as it is.
std::u16string WithSlash(const char16_t* folder)
{
    std::u16string text(folder);
    if (text.back() != u'/')
        text.push_back(u'/');
    return text;
}

// The folder of the file this code was loaded from (the library, or the
// program it is linked into).
std::u16string OwnFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname)
        return {};
    std::u16string path = platform::Utf8ToUtf16(info.dli_fname).value_or(u"");
    // The slash is kept, so "/lib/x.so" gives "/lib/". A path without a slash gives an empty
    // folder, which makes KernelInitialize fail.
    size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

int32_t KernelInitialize(const char16_t* kernelFolder, const char16_t* secondFolder)
{
    KernelState& state = State();
    if (state.count > 0) {
        ++state.count;
        return ZEM_OK;
    }
    state.count = 0;
    state.folder = kernelFolder && *kernelFolder ? WithSlash(kernelFolder) : OwnFolder();
    if (state.folder.empty())
        return ZEM_E_FAIL;
    state.second = secondFolder && *secondFolder ? WithSlash(secondFolder) : std::u16string();
    if (CreateZemFontManager(state.folder.c_str()) != 0)
        return ZEM_E_NO_MEMORY;
    InitXmlDom();
    OP_Initialize(state.folder.c_str());
    state.count = 1;
    return ZEM_OK;
}

int32_t KernelDestroy()
{
    KernelState& state = State();
    // Counts down first: a destroy without a matching initialise takes 0 to -1, and the count is
    // put back to 0 so that the next initialise is again the first.
    if (--state.count < 0) {
        state.count = 0;
        return ZEM_E_NOT_INITIALIZED;
    }
    if (state.count > 0)
        return ZEM_OK;
    state.folder.clear();
    state.second.clear();
    // Reverse of the start order: the font manager was made before the processor and goes after
    // it.
    OP_Destroy();
    DestroyZemFontManager();
    return ZEM_OK;
}

bool KernelIsInitialized() { return State().count > 0; }
int32_t KernelInitCount() { return State().count; }
const std::u16string& KernelFolder() { return State().folder; }
const std::u16string& KernelSecondFolder() { return State().second; }
uint8_t TraditionalDrawing() { return State().traditional; }
void SetTraditionalDrawing(uint8_t flag) { State().traditional = flag; }

}  // namespace zem

// The exported entry points of the kernel.
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "hul/HULKernel.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFontTables.h"
#include "hul/PdfPlatform.h"
#include "platform/CodePage.h"
#include "writer/TempFontFiles.h"

namespace {

// Guards the count and the setup and teardown that depend on it, so a second thread cannot return
// from HUL_Initialize while the first is still building.
std::mutex g_initLock;
int32_t g_initCount = 0;
CPdfPlatform* g_platform = nullptr;
CPdfFontTables* g_fontTables = nullptr;
HULPasswordCallback g_passwordCallback = nullptr;
HULZidPasswordCallback g_zidPasswordCallback = nullptr;

}  // namespace

HULPasswordCallback PdfGetPasswordCallback()
{
    return g_passwordCallback;
}

DRAVO_EXPORT int HUL_Initialize(const char16_t* resourceFolder, const char16_t* tempFolder)
{
    std::lock_guard lock(g_initLock);
    // Only the first call builds; later ones just raise the count and their folders are ignored.
    if (g_initCount++ > 0)
        return 0;
    PdfKernelLock();
    g_platform = new (std::nothrow) CPdfPlatform();
    if (g_platform == nullptr) {
        --g_initCount;
        return 8;
    }
    g_fontTables = new (std::nothrow) CPdfFontTables();
    auto* fontManager = new (std::nothrow) CPdfFontManager();
    // Either allocation may have failed, and delete accepts null, so both are freed alike.
    // Lowering the count again lets a later call retry from the start.
    if (g_fontTables == nullptr || fontManager == nullptr) {
        delete g_fontTables;
        g_fontTables = nullptr;
        delete fontManager;
        delete g_platform;
        g_platform = nullptr;
        --g_initCount;
        return 8;
    }
    // Installed only after all allocations succeeded. HUL_Destroy gets it back through
    // PdfGetFontManager and deletes it.
    PdfSetFontManager(fontManager);
    // Temporary files (the font programs of a save with embedded fonts) go
    // below the folder the host gives.
    PdfSetKernelTempFolder(tempFolder != nullptr ? platform::Utf16ToUtf8(tempFolder).value_or(std::string())
                                                 : std::string());
    // The CMYK table's file is looked for when a conversion first needs it:
    // a job without CMYK colours resolves no install folder.
    CPdfCmykTable::Get().InitFromResourceFolder();
    return 0;
}

DRAVO_EXPORT int HUL_Destroy()
{
    std::lock_guard lock(g_initLock);
    // After two HUL_Initialize calls the first HUL_Destroy leaves the count at 1 and frees
    // nothing; the second tears down. A surplus call finds 0 and does not push the count below it.
    if (g_initCount == 0 || --g_initCount > 0)
        return 0;
    CPdfCmykTable::Get().Release();
    HUL_SetImageDataType(0);
    delete PdfGetFontManager();
    PdfSetFontManager(nullptr);
    delete g_fontTables;
    g_fontTables = nullptr;
    delete g_platform;
    g_platform = nullptr;
    return 0;
}

DRAVO_EXPORT int HUL_IsInitialized()
{
    std::lock_guard lock(g_initLock);
    return g_initCount > 0 ? 1 : 0;
}

// Returns 8 for a null out or a failed allocation; in the second case *out is null. The caller
// gives the document back with HUL_DestroyDoc.
DRAVO_EXPORT int HUL_CreateDoc(CDLDoc** out)
{
    if (out == nullptr)
        return 8;
    *out = new (std::nothrow) CDLDoc();
    return *out ? 0 : 8;
}

// Takes the address of the caller's pointer to clear it, so a repeated call does nothing.
DRAVO_EXPORT int HUL_DestroyDoc(CDLDoc** doc)
{
    if (doc == nullptr || *doc == nullptr)
        return 0;
    delete *doc;
    *doc = nullptr;
    return 0;
}

DRAVO_EXPORT int HUL_DestroyProcDoc(IHULProcDoc** doc)
{
    if (doc == nullptr || *doc == nullptr)
        return 0;
    delete *doc;
    *doc = nullptr;
    return 0;
}

// OpenDoc picks the callback up when it authenticates, so it must be set before a protected
// document is opened.
DRAVO_EXPORT int HUL_SetCheckPwdCallbackFunc(HULPasswordCallback callback)
{
    g_passwordCallback = callback;
    return 0;
}

DRAVO_EXPORT int HUL_SetCheckSecurityZIDPwdCallbackFunc(HULZidPasswordCallback callback)
{
    g_zidPasswordCallback = callback;
    return 0;
}

DRAVO_EXPORT int HUL_SetUseColorCMS(int use)
{
    CPdfCmykTable::Get().SetUse(use != 0);
    return 0;
}

// Relaxed access is enough because the flag stands alone: no other data is published through it.
static std::atomic<bool> g_gbToBig5{false};

bool PdfGBToBig5Enabled() { return g_gbToBig5.load(std::memory_order_relaxed); }

DRAVO_EXPORT int HUL_SetGBToBig5(int on)
{
    g_gbToBig5.store(on != 0, std::memory_order_relaxed);
    return 0;
}

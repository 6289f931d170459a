/*
 * Keeps the kernel's process-wide state: a count of starts and one heap object that holds the
 * resource folder and a map from document key to the objects behind it. The first KernelInitialize
 * creates that object and the KernelDestroy that brings the count back to 0 deletes it, together
 * with the map. The lookups go through FindEntry and give null when there is no state or no entry,
 * so callers must test the result. The map only borrows its pointers and deletes none of the
 * objects.
 */
#include "kernel/Registry.h"

#include <map>
#include <new>
#include <string>

#include "base/WideString.h"
#include "kernel/Kernel.h"
#include "kernel/ReturnCodeTable.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"

namespace {

// The three pointers are entered and removed as one, so a key cannot have a document from one
// registration and a writer from another.
struct RegistryEntry {
    IQOBDoc* document;
    CPackageWriter* writer;
    CResClusterManager* clusters;
};

struct KernelState {
    CWideString resourceFolder;
    std::map<QOBDocumentKey, RegistryEntry> registry;
};

int32_t g_startCount = 0;
KernelState* g_state = nullptr;

// The returned pointer leads into the map. Adding other keys does not move it, but removing this
// key or stopping the kernel makes it dangle, so the lookups copy one field out and do not keep
// it.
const RegistryEntry* FindEntry(QOBDocumentKey key)
{
    if (g_state == nullptr || key == nullptr)
        return nullptr;
    auto found = g_state->registry.find(key);
    return found == g_state->registry.end() ? nullptr : &found->second;
}

// The folder of this library, ending with '/'; empty when unknown.
CWideString LibraryFolder()
{
    std::string folder = platform::InstallFolder();
    CWideString text;
    if (folder.empty())
        return text;
    // A folder name that is not valid UTF-8 counts as unknown instead of being altered; the empty
    // result then makes KernelInitialize return 0 if the caller gave no folder.
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(folder, platform::OnInvalid::Fail);
    if (!wide)
        return text;
    // "/opt/kernel" becomes "/opt/kernel/", so a file name can be appended directly.
    wide->push_back(u'/');
    text = wide->c_str();
    return text;
}

}  // namespace

uint8_t KernelInitialize(const char16_t* resourceFolder)
{
    int32_t previous = g_startCount++;
    // Nested starts only raise the count: the folder passed by a later caller is ignored and the
    // one from the first start stays.
    if (previous > 0)
        return 1;

    auto* state = new (std::nothrow) KernelState;
    if (state == nullptr)
        return 0;
    // A folder from the caller is kept exactly as given, with no '/' added; null and an empty
    // string both select the library's own folder.
    if (resourceFolder != nullptr && resourceFolder[0] != u'\0')
        state->resourceFolder = resourceFolder;
    else
        state->resourceFolder = LibraryFolder();
    if (state->resourceFolder.IsEmpty()) {
        delete state;
        return 0;
    }
    // Published only once the folder is known, so the other functions do not see a state without
    // one.
    g_state = state;
    return 1;
}

uint8_t KernelDestroy()
{
    // After two starts the first call leaves the count at 1 and keeps everything; the second
    // reaches 0 and frees the state. Pointers from GetKernelResourceFolder are invalid from then
    // on.
    if (--g_startCount > 0)
        return 1;
    delete g_state;
    g_state = nullptr;
    return 1;
}

uint8_t KernelReturnCode2Message(int32_t code, char16_t* buffer, int32_t size)
{
    // Texts are given only between a start and its matching stop; the table itself needs nothing
    // from g_state.
    if (g_startCount <= 0)
        return 0;
    return LookupReturnCodeText(code, buffer, size);
}

int32_t KernelStartCount()
{
    return g_startCount;
}

bool IsKernelStarted()
{
    return g_state != nullptr;
}

const CWideString* GetKernelResourceFolder()
{
    // Points at the state's own string: the caller must not free it or keep it past the last
    // KernelDestroy.
    return g_state != nullptr ? &g_state->resourceFolder : nullptr;
}

bool RegisterDocument(QOBDocumentKey key, IQOBDoc* document, CPackageWriter* writer, CResClusterManager* clusters)
{
    if (g_state == nullptr || key == nullptr)
        return false;
    try {
        // Registering a key again replaces its entry and leaves the count of keys as it was. If
        // the map cannot allocate a node, no entry is added and the caller gets false.
        g_state->registry[key] = RegistryEntry{document, writer, clusters};
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UnregisterDocument(QOBDocumentKey key)
{
    // An object may take its documents out after the kernel has stopped; the entries went with the
    // state, so there is nothing left to do.
    if (g_state != nullptr)
        g_state->registry.erase(key);
}

size_t GetRegisteredDocumentCount()
{
    return g_state != nullptr ? g_state->registry.size() : 0;
}

IQOBDoc* LookupDocument(QOBDocumentKey key)
{
    const RegistryEntry* entry = FindEntry(key);
    return entry != nullptr ? entry->document : nullptr;
}

CPackageWriter* LookupPackageWriter(QOBDocumentKey key)
{
    const RegistryEntry* entry = FindEntry(key);
    return entry != nullptr ? entry->writer : nullptr;
}

CResClusterManager* LookupClusterManager(QOBDocumentKey key)
{
    const RegistryEntry* entry = FindEntry(key);
    return entry != nullptr ? entry->clusters : nullptr;
}

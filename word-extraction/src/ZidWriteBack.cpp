/*
 * Moves the outline and links of a Word-structure XML into a ZID file. WriteWordInfoToZid first
 * reads all three record kinds through ReadAll, so an unreadable XML ends the call before the
 * library is loaded. It then loads libRazuzAzav.so from the caller's folder and calls SetCatalog
 * and SetHyperLink only when there are records for them. OwnFolder finds the folder this code was
 * loaded from.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "WordInfoCore.h"
#include "platform/Folders.h"
#include "razuz/RazuzAzav.h"
#include "ZidWriteBack.h"

namespace docinfo {

namespace {

// Caller-owned record arrays of one count, zero-filled.
template <typename Record>
struct RecordArray {
    Record* records = nullptr;
    int32_t count = 0;
    ~RecordArray() { std::free(records); }
};

// Calls the reader twice: with a null array to learn the count, then with a zeroed array of that
// size. A count below 1 succeeds with records left null, so an XML without such records is no
// failure.
template <typename Record, typename Reader>
bool ReadAll(const char16_t* xmlPath, Reader reader, RecordArray<Record>& out)
{
    if (!reader(xmlPath, &out.count, static_cast<Record*>(nullptr)))
        return false;
    if (out.count < 1)
        return true;
    out.records = static_cast<Record*>(std::calloc(size_t(out.count), sizeof(Record)));
    return out.records != nullptr && reader(xmlPath, &out.count, out.records);
}

}  // namespace

std::string OwnFolder()
{
    Dl_info info{};
    // A name that does not start with a slash depends on the working folder, so the install folder
    // is used instead.
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] != '/')
        return platform::InstallFolder();
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

bool WriteWordInfoToZid(const char16_t* xmlPath, const char16_t* zidPath, const std::string& razuzFolder)
{
    if (xmlPath == nullptr || zidPath == nullptr)
        return false;
    RecordArray<__tagCATALOGNODE> outline;
    RecordArray<__tagGOTOPAGELINK> gotoLinks;
    RecordArray<__tagADDRESSLINK> addressLinks;
    if (!ReadAll(xmlPath, ReadCatalogNodes, outline) || !ReadAll(xmlPath, ReadGotoPageLinks, gotoLinks) ||
        !ReadAll(xmlPath, ReadAddressLinks, addressLinks))
        return false;
    // Cleared only after the readers have run, because the idle pages lower the page numbers while
    // link records are read. A failed read returns earlier and keeps the list.
    ClearIdlePages();

    // By absolute path from the given folder: the working folder stays as it is.
    const std::string library = (std::filesystem::path(razuzFolder) / "libRazuzAzav.so").string();
    void* handle = razuzFolder.empty() ? nullptr : dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    bool result = true;
    if (outline.count > 0) {
        auto setCatalog = reinterpret_cast<ZidSetCatalogFunction>(dlsym(handle, "SetCatalog"));
        if (setCatalog == nullptr) {
            dlclose(handle);
            return false;
        }
        setCatalog(zidPath, outline.records, outline.count);
    }
    if (gotoLinks.count > 0 || addressLinks.count > 0) {
        auto setHyperLink = reinterpret_cast<ZidSetHyperLinkFunction>(dlsym(handle, "SetHyperLink"));
        if (setHyperLink == nullptr)
            result = false;
        else
            setHyperLink(zidPath, gotoLinks.records, gotoLinks.count, addressLinks.records, addressLinks.count,
                         nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    }
    dlclose(handle);
    return result;
}

}  // namespace docinfo

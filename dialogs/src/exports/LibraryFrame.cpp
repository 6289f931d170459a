/*
 * Loads the language library that lies beside this library and connects its strings to the
 * resource lookup. LoadAtStart tries this as soon as the library is loaded; LoadLanguage may be
 * called again after a failure and returns at once after a success. The handle and both entry
 * points are set together, so a non-null g_library means that all three are ready.
 */
#include "LibraryFrame.h"

#include <dlfcn.h>
#include <string>

#include "Helpers.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ResourceStrings.h"

namespace dravoui {

namespace {

using StringLookup = const char* (*)(int);
using DialogLoader = void (*)();

void* g_library = nullptr;
StringLookup g_lookup = nullptr;
DialogLoader g_loadDialogs = nullptr;

std::u16string FromLanguageLibrary(int id)
{
    const char* text = g_lookup ? g_lookup(id) : nullptr;
    return text ? FromUtf8(text) : std::u16string();
}

// dladdr on this function's own address gives the path of the library that contains it.
// "/opt/app/libDravoUI.so" yields "/opt/app/"; a path without a slash yields an empty string,
// which makes LoadLanguage fail.
std::string OwnFolder()
{
    Dl_info info {};
    if (!::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

__attribute__((constructor)) void LoadAtStart() { LoadLanguage(); }

}  // namespace

bool LoadLanguage()
{
    if (g_library)
        return true;
    std::string folder = OwnFolder();
    if (folder.empty())
        return false;
    std::string path = folder + (GetUILanguage() == 1 ? "libLangEng.so" : "libLangChs.so");
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto lookup = reinterpret_cast<StringLookup>(::dlsym(library, "DravoLang_String"));
    auto loader = reinterpret_cast<DialogLoader>(::dlsym(library, "DravoLang_LoadDialogs"));
    if (!lookup || !loader) {
        ::dlclose(library);
        return false;
    }
    g_library = library;
    g_lookup = lookup;
    g_loadDialogs = loader;
    SetResourceStringSource(FromLanguageLibrary);
    return true;
}

bool LanguageLoaded() { return g_library != nullptr; }

void LoadLanguageDialogs()
{
    if (g_loadDialogs)
        g_loadDialogs();
}

}  // namespace dravoui

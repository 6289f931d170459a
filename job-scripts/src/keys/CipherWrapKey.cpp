/*
 * Decodes key text through a library loaded at run time and hands the result to a job record. The
 * library returns a buffer of its own, whose bytes are copied into a new[] array that
 * DeleteJobParam can later free with delete[]. The library's buffer then goes back through the
 * library's own release entry.
 */
#include "keys/CipherWrapKey.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Folders.h"

namespace jobdeck {

namespace {

using DecodeEntry = int (*)(const char* text, int length, unsigned char** out, int* outLength);
using DeleteEntry = void (*)(unsigned char** buffer);

}  // namespace

std::string CipherWrapPath()
{
    const std::string folder = platform::InstallFolder();
    return folder.empty() ? std::string() : folder + "/" + kCipherWrapLibrary;
}

void DecodeKeyText(const std::string& libraryPath, const std::string& keyText, JobParamEx* job)
{
    if (job == nullptr || libraryPath.empty())
        return;
    // Never closed: the library stays loaded for the life of the process.
    void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    auto decode = reinterpret_cast<DecodeEntry>(::dlsym(library, "MYBase64Decode"));
    unsigned char* decoded = nullptr;
    int count = 0;
    if (decode != nullptr && keyText.size() <= INT_MAX)
        decode(keyText.c_str(), static_cast<int>(keyText.size()), &decoded, &count);
    // A missing entry point, an over-long text and a decode without output all end as an empty
    // key.
    if (decoded == nullptr || count < 0)
        count = 0;

    uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(count)];
    if (data != nullptr) {
        if (count > 0)
            std::memcpy(data, decoded, static_cast<size_t>(count));
        // The old key is given up only once the new array exists, so a failed allocation leaves
        // KeyData and KeyLength matching.
        delete[] job->KeyData;
        job->KeyData = data;
        job->KeyLength = count;
    }
    if (auto release = reinterpret_cast<DeleteEntry>(::dlsym(library, "DeleteBuffer")); release != nullptr && decoded)
        release(&decoded);
}

}  // namespace jobdeck

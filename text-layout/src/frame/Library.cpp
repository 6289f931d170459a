/*
 * Holds the process-wide start count and the resource folder that ResourcePath builds on. The
 * first OP_Initialize settles the folder and loads the language profiles, further calls just
 * count, and the OP_Destroy that returns the count to 0 undoes both. A folder set beforehand wins
 * over the argument, which wins over the program's own folder. The count has no lock, so callers
 * must not start and stop in parallel.
 */
#include "frame/Library.h"

#include "language/LanguageGuess.h"
#include "ostral/OstralProcessor.h"

#include <filesystem>
#include <system_error>

#include "platform/CodePage.h"

namespace ostral {
namespace {

int g_startCount = 0;
std::u16string g_resourceFolder;
constexpr size_t kMaxResourcePath = 260;

// The running program's folder with a trailing '/'; empty when unknown.
std::u16string ProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    std::string folder = exe.parent_path().string();
    // One of the 260 places is reserved for the slash added below.
    if (folder.empty() || folder.size() > kMaxResourcePath - 1)
        return {};
    auto wide = platform::Utf8ToUtf16(folder);
    if (!wide)
        return {};
    return *wide + u"/";
}

} // namespace

const std::u16string& ResourceFolder() { return g_resourceFolder; }

// The folder is stored as given and needs its trailing '/', because ResourcePath joins without a
// separator.
void SetResourceFolder(std::u16string folder) { g_resourceFolder = std::move(folder); }

std::u16string ResourcePath(std::u16string_view relative) {
    // A folder of 250 units with a relative path of 11 makes 261 and gives an empty result.
    if (g_resourceFolder.empty() || g_resourceFolder.size() + relative.size() > kMaxResourcePath)
        return {};
    return g_resourceFolder + std::u16string(relative);
}

} // namespace ostral

bool OP_Initialize(const char16_t* resourceDir) {
    using namespace ostral;
    if (g_startCount >= 1) {
        ++g_startCount;
        return true;
    }
    if (g_resourceFolder.empty()) {
        if (resourceDir && *resourceDir) {
            g_resourceFolder = resourceDir;
            if (g_resourceFolder.back() != u'/')
                g_resourceFolder += u'/';
        } else {
            g_resourceFolder = ProgramFolder();
            if (g_resourceFolder.empty())
                return false;
        }
    }
    LoadLanguageProfiles();
    ++g_startCount;
    return true;
}

bool OP_Destroy() {
    using namespace ostral;
    if (g_startCount <= 0) {
        g_startCount = 0;
        return false;
    }
    if (--g_startCount == 0) {
        g_resourceFolder.clear();
        FreeLanguageProfiles();
    }
    return true;
}

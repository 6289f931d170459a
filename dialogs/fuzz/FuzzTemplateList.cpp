// The template-list reader of the manager over a folder whose *.tplx and
// *.tpl files hold the input (whole, and cut in two), as junk files that a
// user's template folder may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TemplateLists.h"

namespace {

std::string g_root;

void RemoveRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

const std::string& Root()
{
    if (g_root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-templates-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            g_root = pattern + "/";
            std::atexit(RemoveRoot);
        }
    }
    return g_root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = Root();
    if (root.empty())
        return 0;
    std::string content(reinterpret_cast<const char*>(data), size);
    std::ofstream(root + "a.tplx", std::ios::binary) << content;
    std::ofstream(root + "b.tplx", std::ios::binary) << content.substr(0, size / 2);
    std::ofstream(root + "c.tpl", std::ios::binary) << content;
    std::u16string folder(root.begin(), root.end());
    dravoui::NameList names, files;
    for (int kind : {0, 1, 3})
        dravoui::CollectTemplatesWithFiles(folder, u".tplx", kind, names, files, false);
    dravoui::CollectTemplateNames(folder, u".tpl", names, false);
    (void)dravoui::TemplateKind(folder + u"a.tplx");
    return 0;
}

// The readers of the installation's font-name files and the page texts that
// go with them: the input is each file in turn (and the text rules' input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FontPages.h"
#include "FontTables.h"
#include "GeneralPages.h"
#include "QuirAdvancedPage.h"

namespace {

// Folder shared by all inputs of the process, ending in a slash; empty until Root has created it.
std::string g_root;

void RemoveRoot()
{
    // With an error code remove_all reports failure without throwing, which matters because this
    // runs at exit.
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// Creates the folder on the first call and returns the same one afterwards. If creation fails the
// result is empty and the input is skipped.
const std::string& Root()
{
    if (g_root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-fonts-XXXXXX";
        // mkdtemp writes the final name over the X characters in the string's own buffer.
        if (::mkdtemp(pattern.data())) {
            g_root = pattern + "/";
            std::filesystem::create_directories(g_root + "Sysdata");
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
    // Every file gets the same bytes, replacing those of the previous input. The stream is a
    // temporary, so each file is closed before the tables load it.
    for (const char* name : {"Fuhao.ini", "SubFontListGB.ini", "OtherFontMap.ini", "KVPS2TTFNameGB.ini",
                             "AdmFont.ini", "QUIRMapFont.ini", "MapFont.ini", "748FontNames.ini"})
        std::ofstream(root + "Sysdata/" + name, std::ios::binary) << content;
    dravoui::FontTables tables;
    tables.m_mapCallerFullNames = {{u"ArialMT", u"Arial (Regular)"}};
    tables.m_mapCallerFaceNames = {{u"ArialMT", u"Arial"}};
    std::u16string folder(root.begin(), root.end());
    tables.LoadFontTables({folder, folder}, dravoui::FontRegion::GB);
    (void)tables.MapFontDefaults({folder, folder});
    // The older page's readers: the vendor names joined to the tables, its map
    // fonts and the 748 name list.
    dravoui::FontTables older;
    // Loaded into separate tables, so nothing from the first load carries over.
    older.LoadFontTables({folder, folder}, dravoui::FontRegion::GB, true);
    (void)older.MapFontDefaults({folder, folder}, u"MapFont.ini");
    dravoui::CDlgFont page(folder);

    std::u16string text;
    // The text stops at 4096 characters, while the files above receive the whole input.
    for (size_t i = 0; i + 1 < size && text.size() < 4096; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    (void)tables.Is748Font(text);
    (void)tables.GetDefaultSubstitute(text);
    (void)dravoui::ToCidName(text);
    (void)page.GetDisplayName(text);
    (void)dravoui::FontSizeTextPasses(text);
    (void)dravoui::IndentTextPasses(text);
    (void)dravoui::LineSpacingTextPasses(text);
    (void)dravoui::FormatFloat(text, 1.5);
    return 0;
}

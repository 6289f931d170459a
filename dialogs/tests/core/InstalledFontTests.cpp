/*
 * Compares the font tables of the font page with what fc-list prints for the same small set of
 * fonts. The test runs in two processes: the first starts this program again with an environment
 * variable set and judges its output. The second writes a fontconfig file limited to two folders,
 * takes the listing, initialises the page and compares the two. That file has to be in place
 * before the process first uses fontconfig.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FakeHost.h"
#include "FontPages.h"
#include "Helpers.h"
#include "settings/NameOrder.h"

using namespace dravoui;

namespace {

// Returns an empty string when the command cannot be started. The exit status is dropped, so a
// caller that needs it has the shell print it into the output.
std::string Listing(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// One line of `fc-list : fullname family postscriptname`:
// "<family>[,<family>...]:fullname=<name>[,...]:postscriptname=<ps>".
struct Listed {
    std::vector<std::string> families;
    std::string fullName, psName;
};

// An empty text gives one empty string, never an empty vector, so front() on the result is valid.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(text.substr(start, comma - start));
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

TEST(InstalledFontTables, EqualFcListOfAPinnedFontSet)
{
    // fontconfig reads its configuration once per process: the check runs in
    // a fresh run of this program.
    const char* tmp = std::getenv("TMPDIR");
    if (!std::getenv("DRAVOUI_PINNED_FONTS")) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The variable keeps the second process from starting a third, and the filter limits it to
        // this one test.
        std::string output = Listing("DRAVOUI_PINNED_FONTS=1 '" + self +
                                     "' --gtest_filter=InstalledFontTables.EqualFcListOfAPinnedFontSet 2>&1; echo status=$?");
        EXPECT_NE(output.find("status=0"), std::string::npos) << output;
        // A run whose filter matches no test can also end with status 0, so one passed test is
        // required as well.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    // The fonts of fonts-dejavu-core and fonts-liberation2 only.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pinned-fonts-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::string conf = folder + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                           "<dir>/usr/share/fonts/truetype/dejavu</dir><dir>/usr/share/fonts/truetype/liberation2</dir>"
                           "<cachedir>"
                        << folder << "/cache</cachedir></fontconfig>";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    // The child process inherits FONTCONFIG_FILE, so fc-list sees the same fonts as the page
    // initialised below.
    std::string listing = Listing("fc-list : fullname family postscriptname");

    UseNumberedStrings();
    CDlgQUIRFont page;
    TemplateFontSettings fonts;
    page.SetFontBlock(&fonts);
    page.SetFontFiles({u"/nonexistent/", u"/nonexistent/"}, FontRegion::None);
    FakeHost host;
    // Init has to run while the variable and the configuration file still exist; both are removed
    // right after it.
    page.Init(host);
    ::unsetenv("FONTCONFIG_FILE");
    std::filesystem::remove_all(folder);

    std::vector<Listed> listed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::size_t full = line.find(":fullname="), ps = line.find(":postscriptname=");
        if (full == std::string::npos || ps == std::string::npos || ps < full)
            continue;
        Listed l;
        l.families = SplitList(line.substr(0, full));
        // Skips the 10 characters of ":fullname=" and keeps the first name only. "A,B:fullname=A
        // Bold,C:postscriptname=A-Bold" gives families A and B, full name "A Bold" and PostScript
        // name "A-Bold".
        l.fullName = SplitList(line.substr(full + 10, ps - full - 10)).front();
        l.psName = line.substr(ps + 16);
        listed.push_back(l);
    }
    // Without a minimum, two empty results would compare equal when the pinned fonts or fc-list
    // are not installed.
    ASSERT_GT(listed.size(), 20u) << listing;

    // PostScript name -> full name, and the installed full names in the list's order.
    std::map<std::u16string, std::u16string> fullNames;
    std::vector<std::u16string> installed;
    for (const Listed& l : listed) {
        // When two lines share a PostScript name, the later one replaces the earlier in this map,
        // while both full names go to the sorted list.
        fullNames[FromUtf8(l.psName)] = FromUtf8(l.fullName);
        InsertSortedName(installed, FromUtf8(l.fullName));
    }
    const FontTables& t = page.Tables();
    EXPECT_EQ(t.m_mapPsToFullName, fullNames);
    EXPECT_EQ(t.m_astrInstalledFonts, installed);
    // Each face of the face table is one of the families fc-list gives its
    // font, a style other than the family's own followed by its PostScript
    // name in parentheses.
    ASSERT_FALSE(t.m_mapPsToFaceName.empty());
    for (const auto& [ps, face] : t.m_mapPsToFaceName) {
        bool found = false;
        for (const Listed& l : listed)
            if (FromUtf8(l.psName) == ps)
                for (const std::string& f : l.families)
                    found = found || FromUtf8(f) == face || FromUtf8(f + "(" + l.psName + ")") == face;
        EXPECT_TRUE(found) << ToUtf8(ps) << " " << ToUtf8(face);
    }
    // The page's embedding list shows exactly those fonts.
    EXPECT_EQ(host.controls[kIdFontEmbedding].items, installed);
}

/*
 * Checks the stored snapshot of installed fonts: its byte format, the test for whether it still
 * holds, and its use by the font source. A snapshot carries a key, the files and folders it was
 * made from, and the faces found. The first tests work on snapshots built in memory or on observed
 * temporary files. The last one runs this very program again as a child, three times over one
 * private font folder, and compares what the runs print.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/CodePage.h"
#include "platform/RegularFile.h"
#include "settings/FontNameTable.h"
#include "settings/InstalledFontSnapshot.h"

namespace fs = std::filesystem;

namespace {

// Covers both states of the fields: a dependency that exists with distinct numbers and one that is
// absent, a TrueType face with a name table and one without either. The distinct numbers let
// swapped fields show up.
fontsnapshot::Snapshot Sample()
{
    fontsnapshot::Snapshot s;
    s.key = "fontconfig 1\nHOME=/home/a";
    s.dependencies.push_back(fontsnapshot::Dependency{"/etc/fonts/fonts.conf", true, false, 2, 3, 4, 5});
    s.dependencies.push_back(fontsnapshot::Dependency{"/home/a/.fonts", false});
    fontsnapshot::Face face;
    face.families = {"DejaVu Sans", "DejaVu Sans Alias"};
    face.style = "Book";
    face.font.faceName = u"DejaVu Sans";
    face.font.fullName = u"DejaVu Sans 宋体";
    face.font.nameTable = {0, 1, 2, 0xFF};
    s.faces.push_back(face);
    // Reuses the first face, so the second keeps its style and names and differs only in what is
    // set here.
    face.families = {"Other"};
    face.font.trueType = false;
    face.font.nameTable.clear();
    s.faces.push_back(face);
    return s;
}

// mkdtemp replaces the X's in the string itself, so it needs the writable buffer. Returns an empty
// string on failure; otherwise the folder is the caller's to remove.
std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/font-snapshot-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return {};
    return folder;
}

// Returns only what the command prints. Its exit status is dropped, so a command that fails shows
// up as missing text.
std::string RunShell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace

TEST(InstalledFontSnapshot, ReadsBackWhatItWrote)
{
    fontsnapshot::Snapshot s = Sample();
    auto back = fontsnapshot::Parse(fontsnapshot::Serialize(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->key, s.key);
    EXPECT_EQ(back->dependencies, s.dependencies);
    ASSERT_EQ(back->faces.size(), 2u);
    EXPECT_EQ(back->faces[0].families, s.faces[0].families);
    EXPECT_EQ(back->faces[0].style, "Book");
    EXPECT_EQ(back->faces[0].font.fullName, u"DejaVu Sans 宋体");
    EXPECT_EQ(back->faces[0].font.nameTable, s.faces[0].font.nameTable);
    EXPECT_TRUE(back->faces[0].font.trueType);
    EXPECT_FALSE(back->faces[1].font.trueType);
}

TEST(InstalledFontSnapshot, RefusesWhatIsNotAWholeSnapshot)
{
    const std::string good = fontsnapshot::Serialize(Sample());
    // Every cut is refused, and so is anything after the end.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(fontsnapshot::Parse(std::string_view(good).substr(0, size))) << size;
    EXPECT_FALSE(fontsnapshot::Parse(good + "x"));
    // The offsets follow the format: 8 bytes of magic, 4 of version at 8, the key's length at 12
    // and the key from 16. The sample key has 25 bytes, so the dependency count stands at 41. The
    // strings get explicit lengths because they contain NULs.
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
    } cases[] = {
        {"another magic", 0, "DRVFONTX"},
        {"another version", 8, std::string("\x02\0\0\0", 4)},
        {"a key longer than the file", 12, std::string("\xff\xff\xff\x7f", 4)},
        {"a dependency count past the file", 12 + 4 + Sample().key.size(), std::string("\xff\xff\0\0", 4)},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_FALSE(fontsnapshot::Parse(bad)) << c.what;
    }
    // A relative dependency path is no snapshot of ours.
    fontsnapshot::Snapshot relative = Sample();
    // A relative path would mean a different file in every working directory, so it could not tell
    // whether the fonts changed.
    relative.dependencies[0].path = "etc/fonts.conf";
    EXPECT_FALSE(fontsnapshot::Parse(fontsnapshot::Serialize(relative)));
}

TEST(InstalledFontSnapshot, IsCurrentOnlyWhileNothingItWasMadeFromChanged)
{
    std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    std::string file = folder + "/a.ttf", absent = folder + "/b.ttf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is observed.
    std::ofstream(file) << "font";
    fontsnapshot::Snapshot s;
    s.key = "k";
    // The absent file is observed as well: its later appearance must make the snapshot stale just
    // as a change does.
    s.dependencies = {fontsnapshot::Observe(folder), fontsnapshot::Observe(file), fontsnapshot::Observe(absent)};
    EXPECT_TRUE(fontsnapshot::IsCurrent(s, "k"));
    EXPECT_FALSE(fontsnapshot::IsCurrent(s, "k2"));

    struct Change {
        const char* what;
        void (*apply)(const std::string& file, const std::string& absent);
    } changes[] = {
        {"a file rewritten", [](const std::string& f, const std::string&) { std::ofstream(f) << "other font"; }},
        {"a file replaced by a copy",
         [](const std::string& f, const std::string&) {
             // The copy has the same name, size and bytes, so only the file's identity or times
             // can give it away.
             fs::copy_file(f, f + ".new");
             fs::rename(f + ".new", f);
         }},
        {"a missing file made", [](const std::string&, const std::string& a) { std::ofstream(a) << "new"; }},
        {"a file removed", [](const std::string& f, const std::string&) { fs::remove(f); }},
    };
    for (const Change& c : changes) {
        // Each round first undoes the one before and then observes anew; without that, an earlier
        // change would already make the snapshot stale and the case would prove nothing.
        fs::remove(absent);
        std::ofstream(file) << "font";
        s.dependencies = {fontsnapshot::Observe(folder), fontsnapshot::Observe(file), fontsnapshot::Observe(absent)};
        ASSERT_TRUE(fontsnapshot::IsCurrent(s, "k"));
        ::usleep(10000);
        // The pause before this gives the change a later file time than the observed one, even
        // where file times advance in steps of some milliseconds.
        c.apply(file, absent);
        EXPECT_FALSE(fontsnapshot::IsCurrent(s, "k")) << c.what;
    }
    fs::remove_all(folder);
}

// The installed-font source over a pinned font folder, each step in a fresh
// run of this program (fontconfig reads its configuration once a process).
TEST(InstalledFontSnapshot, TheSourceAnswersFromTheSnapshotUntilTheFontsChange)
{
    // The branch taken in the child runs: it prints the names for the parent to search. Its return
    // keeps a child from starting children of its own.
    if (const char* step = std::getenv("DRAVO_FONT_SNAPSHOT_STEP")) {
        CPSAndTTFontName table;
        table.Build();
        for (std::size_t i = 0; i < table.FullNames().size(); ++i)
            std::printf("full %s = %s\n", platform::Utf16ToUtf8(table.FullNames()[i]).value_or("").c_str(),
                        platform::Utf16ToUtf8(table.FullNamePSNames()[i]).value_or("").c_str());
        for (std::size_t i = 0; i < table.FaceNames().size(); ++i)
            std::printf("face %s = %s\n", platform::Utf16ToUtf8(table.FaceNames()[i]).value_or("").c_str(),
                        platform::Utf16ToUtf8(table.FacePSNames()[i]).value_or("").c_str());
        (void)step;
        return;
    }
    std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder + "/fonts");
    // copy_file throws when its source is missing, so the DejaVu fonts must be installed at this
    // path.
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        fs::copy_file(std::string("/usr/share/fonts/truetype/dejavu/") + font, folder + "/fonts/" + font);
    fs::create_directories(folder + "/conf");
    std::string conf = folder + "/conf/fonts.conf";
    // Names only the private folder and a cache beside it, so the machine's other fonts stay out
    // of the listing.
    std::ofstream(conf) << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>" << folder
                        << "/fonts</dir><cachedir>" << folder << "/fc-cache</cachedir></fontconfig>";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    // XDG_CACHE_HOME places the snapshot inside the test folder, where it can be changed and later
    // removed. The filter selects this same test, and grep drops GoogleTest's own lines.
    auto step = [&] {
        return RunShell("DRAVO_FONT_SNAPSHOT_STEP=1 FONTCONFIG_FILE='" + conf + "' XDG_CACHE_HOME='" + folder +
                   "/cache' '" + self + "' --gtest_filter=InstalledFontSnapshot.TheSource* 2>/dev/null | grep -E '^(full|face) '");
    };
    const std::string first = step();
    EXPECT_NE(first.find("full DejaVu Sans Bold = DejaVuSans-Bold"), std::string::npos) << first;
    const std::string path = folder + "/cache/Korrind/Vemra Dravo/5.0/InstalledFonts.cache";
    ASSERT_TRUE(fs::is_regular_file(path));

    // The next run reads the snapshot: a name changed in it shows.
    std::string bytes;
    ASSERT_EQ(platform::ReadRegularFile(path, bytes, 64u << 20), platform::RegularFileStatus::Ok);
    auto snapshot = fontsnapshot::Parse(bytes);
    ASSERT_TRUE(snapshot);
    // Only a name is altered, not the key or the dependencies, so the snapshot still counts as
    // current. Had the second run listed the fonts again, the made-up name could not appear.
    for (auto& face : snapshot->faces)
        if (face.font.fullName == u"DejaVu Sans Bold")
            face.font.fullName = u"Marked Bold";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fontsnapshot::Serialize(*snapshot);
    const std::string second = step();
    EXPECT_NE(second.find("full Marked Bold = DejaVuSans-Bold"), std::string::npos) << second;

    // A font added to the folder makes the listing again, with the new font.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder + "/fonts/DejaVuSansMono.ttf");
    const std::string third = step();
    // The new file changes the observed font folder, so the altered snapshot must be given up. The
    // made-up name goes and the real one returns, which shows a complete new listing rather than
    // an addition to the old.
    EXPECT_EQ(third.find("Marked"), std::string::npos) << third;
    EXPECT_NE(third.find("full DejaVu Sans Mono = DejaVuSansMono"), std::string::npos) << third;
    EXPECT_NE(third.find("full DejaVu Sans Bold = DejaVuSans-Bold"), std::string::npos) << third;
    fs::remove_all(folder);
}

// RichInput through ipn-host with the LibreOffice host: documents the office
// makes from fixtures (.docx, .xlsx, .pptx) print to PostScript that
// Ghostscript reads with the page count of the office's own PDF export.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PlugInTestSupport.h"

namespace {

using ipntest::Quoted;

// Each document gets two independent page counts: the office's PDF export counted by pdfinfo, and
// the plug-in's PostScript counted by Ghostscript. An ASSERT that fails ends the whole test, so
// later cases do not run.
TEST(RichInputLibreOffice, DocumentsPrintWithTheOfficesPageCount)
{
    ipntest::Folder root;
    // The office's own files (profile, dconf, caches) stay in the folder.
    std::filesystem::create_directories(root / "convert-run");
    chmod((root / "convert-run").c_str(), 0700);
    // The prefix ends after --convert-to, so each use appends a format and an input name. The cd
    // makes relative names resolve in the folder and puts the converted file there, as no output
    // directory is given. A hang ends after 300 seconds with a non-zero status.
    const std::string office = "cd " + Quoted(root.Path()) + " && HOME=" + Quoted(root.Path()) +
                               " TMPDIR=" + Quoted(root.Path()) + " XDG_RUNTIME_DIR=" + Quoted(root / "convert-run") +
                               " timeout 300 soffice -env:UserInstallation=file://" + root.Path() +
                               "/convert-profile --headless --convert-to ";
    std::filesystem::create_directories(root / "runtime");
    chmod((root / "runtime").c_str(), 0700);
    ipntest::WriteFile(root / "registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost = libreoffice\n");

    struct Case {
        const char* fixture;
        // Goes into the shell command as it stands, so a filter name with spaces carries its own
        // single quotes.
        const char* format;
        const char* made;
    };
    for (Case c : {Case{DRAVO_TEST_DATA "/letter.html", "'docx:MS Word 2007 XML'", "letter.docx"},
                   Case{DRAVO_TEST_DATA "/sales.csv", "xlsx", "sales.xlsx"},
                   Case{DRAVO_SOURCE_DIR "/platform/automation/tests/libreoffice/slides.fodp", "pptx", "slides.pptx"}}) {
        const std::string name = std::filesystem::path(c.fixture).filename();
        std::filesystem::copy_file(c.fixture, root / name);
        int status = -1;
        ipntest::RunCommand(office + c.format + " " + Quoted(name) + " >/dev/null 2>&1", &status);
        ASSERT_EQ(status, 0) << c.made;
        // Converts the office document made above, not the fixture, so both counts describe the
        // same input.
        ipntest::RunCommand(office + "pdf " + Quoted(c.made) + " >/dev/null 2>&1", &status);
        ASSERT_EQ(status, 0) << c.made;
        const std::string pdf = root / (std::filesystem::path(c.made).stem().string() + ".pdf");
        const int pdfPages =
            std::atoi(ipntest::RunCommand("pdfinfo " + Quoted(pdf) + " | sed -n 's/^Pages: *//p'").c_str());
        // atoi gives 0 when pdfinfo prints no page line. Without this check, two failed counts
        // would compare equal as 0 and 0.
        ASSERT_GE(pdfPages, 1) << c.made;

        const ipntest::HostRun run =
            ipntest::RunPlugIn("RichInput.ipn", root / c.made, "",
                               "LANG=C HOME=" + Quoted(root.Path()) + " DRAVO_REGISTRY=" + Quoted(root / "registry.ini") +
                                   " XDG_RUNTIME_DIR=" + Quoted(root / "runtime"));
        ASSERT_EQ(run.status, 0) << c.made << ": " << run.messages;
        ASSERT_EQ(run.output.substr(0, 4), "%!PS") << c.made;
        ipntest::WriteFile(root / "out.ps", run.output);
        // The bbox device writes its boxes to stderr, hence 2>&1. Each page also gets a
        // %%HiResBoundingBox line, which the anchored pattern skips, so two pages count as 2.
        const int psPages = std::atoi(ipntest::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " +
                                                          Quoted(root / "out.ps") + " 2>&1 | grep -c '^%%BoundingBox'")
                                          .c_str());
        EXPECT_EQ(psPages, pdfPages) << c.made;
        // The office, its folder and the temporary file are gone.
        EXPECT_TRUE(std::filesystem::is_empty(root / "runtime/Dravo")) << c.made;
    }
    std::filesystem::remove_all(root / "convert-profile");
}

}  // namespace

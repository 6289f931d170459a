// RichInput through ipn-host with the LibreOffice host: a .docx the office
// makes from a fixture prints to PostScript that Ghostscript reads with the
// page count of the office's own PDF export.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PlugInTestSupport.h"

namespace {

using ipntest::Quoted;

TEST(RichInputLibreOffice, DocxPrintsWithTheOfficesPageCount)
{
    ipntest::Folder root;
    std::filesystem::copy_file(DRAVO_TEST_DATA "/letter.html", root / "letter.html");
    // The office's own files (profile, dconf, caches) stay in the folder.
    std::filesystem::create_directories(root / "convert-run");
    chmod((root / "convert-run").c_str(), 0700);
    const std::string office = "cd " + Quoted(root.Path()) + " && HOME=" + Quoted(root.Path()) +
                               " TMPDIR=" + Quoted(root.Path()) + " XDG_RUNTIME_DIR=" + Quoted(root / "convert-run") +
                               " timeout 300 soffice -env:UserInstallation=file://" + root.Path() +
                               "/convert-profile --headless --convert-to ";
    int status = -1;
    ipntest::RunCommand(office + "'docx:MS Word 2007 XML' letter.html >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    ipntest::RunCommand(office + "pdf letter.docx >/dev/null 2>&1", &status);
    ASSERT_EQ(status, 0);
    const int pdfPages = std::atoi(
        ipntest::RunCommand("pdfinfo " + Quoted(root / "letter.pdf") + " | sed -n 's/^Pages: *//p'").c_str());
    ASSERT_GE(pdfPages, 3);

    std::filesystem::create_directories(root / "runtime");
    chmod((root / "runtime").c_str(), 0700);
    ipntest::WriteFile(root / "registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost = libreoffice\n");
    const ipntest::HostRun run =
        ipntest::RunPlugIn("RichInput.ipn", root / "letter.docx", "",
                           "LANG=C HOME=" + Quoted(root.Path()) + " DRAVO_REGISTRY=" + Quoted(root / "registry.ini") +
                               " XDG_RUNTIME_DIR=" + Quoted(root / "runtime"));
    ASSERT_EQ(run.status, 0) << run.messages;
    ASSERT_EQ(run.output.substr(0, 4), "%!PS");
    ipntest::WriteFile(root / "letter.ps", run.output);
    const int psPages = std::atoi(ipntest::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " +
                                                      Quoted(root / "letter.ps") + " 2>&1 | grep -c '^%%BoundingBox'")
                                      .c_str());
    EXPECT_EQ(psPages, pdfPages);
    // The office, its folder and the temporary file are gone.
    EXPECT_TRUE(std::filesystem::is_empty(root / "runtime/Dravo"));
    std::filesystem::remove_all(root / "convert-profile");
}

}  // namespace

// libPrintJobIni.so over the user's QUIRPRINTER.ini, loaded as the filters load it.
#include <gtest/gtest.h>

#include "JobSettingsLibrary.h"
#include "PrinterTestSupport.h"
#include "printjob/PrintJobSettings.h"

namespace printer_test {
namespace {

// Writes the settings directly, then reads and changes them through the loaded library. This shows
// that both sides agree on the position of each string.
TEST(JobIniTest, SettingsAreReadAndWrittenByPosition)
{
    Sandbox sandbox;
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    printjob::PrintConfig config;
    config.srcFile = u"book.xlsx";
    config.destFile = u"/home/u/book.quir";
    config.tplName = u"QUIR";
    config.hongtouFile = u"/home/u/head.quir";
    config.watermarkFile = u"/home/u/mark.dat";
    config.jobId = 21000;
    ASSERT_EQ(printjob::WritePrintConfig(path, config), 0);

    printquir::JobSettingsLibrary library;
    ASSERT_TRUE(library.Loaded()) << printquir::JobSettingsLibraryPath();
    printquir::JobSettingStrings settings;
    ASSERT_TRUE(library.Read(settings));
    // Positions 0, 2 and 4 hold srcFile, tplName and watermarkFile. A changed order on one side
    // would put a value in another's place without any error.
    EXPECT_EQ(std::u16string(settings.strings[0].data()), u"book.xlsx");
    EXPECT_EQ(settings.Destination(), u"/home/u/book.quir");
    EXPECT_EQ(std::u16string(settings.strings[2].data()), u"QUIR");
    EXPECT_EQ(std::u16string(settings.strings[4].data()), u"/home/u/mark.dat");
    EXPECT_EQ(settings.jobId, 21000);
    EXPECT_EQ(settings.NotifyTitle(), u"");

    // The destination and job id given here replace those in settings; the other strings are
    // written back as they were read.
    ASSERT_TRUE(library.Write(settings, u"/tmp/u47sheet.quir", 22222));
    std::optional<printjob::PrintConfig> written = printjob::ReadPrintConfig(path);
    // Ends the test when there is nothing to read, as the lines below dereference the result.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->destFile, u"/tmp/u47sheet.quir");
    EXPECT_EQ(written->jobId, 22222);
    EXPECT_EQ(written->tplName, u"QUIR");
    // What the strings do not carry stays.
    EXPECT_EQ(written->hongtouFile, u"/home/u/head.quir");

    ASSERT_TRUE(library.WritePresentation(settings, 23000, u"254.000000", u"190.500000"));
    written = printjob::ReadPrintConfig(path);
    // The original destination returns, because Write left settings unchanged and this call takes
    // the path from there.
    EXPECT_EQ(written->destFile, u"/home/u/book.quir");
    EXPECT_EQ(written->jobId, 23000);
    // A missing width becomes 0 and fails the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(written->pptWidth.value_or(0), 254.0);
    EXPECT_DOUBLE_EQ(written->pptHeight.value_or(0), 190.5);
}

TEST(JobIniTest, WithoutAFileTheJobIdIsTheDefault)
{
    Sandbox sandbox;
    printquir::JobSettingsLibrary library;
    printquir::JobSettingStrings settings;
    // A missing file is no error: Read succeeds and fills in the default job id, 19999.
    ASSERT_TRUE(library.Read(settings));
    EXPECT_EQ(settings.jobId, 19999);
    EXPECT_EQ(settings.Destination(), u"");
}

TEST(JobIniTest, AMissingLibraryIsNoCrash)
{
    // The path outlives the test, so it is set back at the end. The checks between are EXPECTs,
    // which do not return early, so that last line is reached.
    printquir::SetJobSettingsLibraryPath("/nonexistent/libPrintJobIni.so");
    printquir::JobSettingsLibrary library;
    EXPECT_FALSE(library.Loaded());
    printquir::JobSettingStrings settings;
    EXPECT_FALSE(library.Read(settings));
    EXPECT_FALSE(library.Write(settings, u"/x", 1));
    printquir::SetJobSettingsLibraryPath("");
}

}  // namespace
}  // namespace printer_test

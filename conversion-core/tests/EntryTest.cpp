// ConvertFileToQUIR from the caller's record to the saved book, with the
// engines replaced by the fake engine of the tests.
#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "CoreTestSupport.h"
#include "FakeEngine.h"
#include "core/BookInfo.h"
#include "core/EngineTable.h"
#include "core/QUIREngine.h"

namespace {

// Both texts are compared in full with what the conversion sends, so they must keep the exact
// spelling used there.
const std::string kSavingEnglish = "Saving QUIR file...";
const std::string kEmptyEnglish = "The reslut file is empty, has been deleted";

// Gives each test a fresh script for the fake engine, English messages and one caller's record.
// The record holds bare pointers, so the texts and options it points to are members that live as
// long as the fixture does.
class Entry : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The script is shared between tests. Without this reset, the pages, result or features
        // set by one test would carry over into the next.
        Script() = FakeScript();
        // The factory is global as well. The previous one is kept so that TearDown can put it
        // back, even after a test has set a null factory itself.
        m_previous = SetEngineFactory(&MakeFakeEngine);
        WriteSysParam("[LanguageVersion]\r\nLanguage=ENU\r\n");
        m_options = std::make_unique<ConvertOptions>();
        m_options->QUIRFileType = 2;
        m_options->QUIRVersion = 2;
    }
    void TearDown() override
    {
        SetEngineFactory(m_previous);
        CoreTest::TearDown();
    }

    // A record converting `source` (a name in the test folder, made empty
    // when missing: the fake engines read nothing) into book.quir.
    ConvertParams& Params(const std::string& source)
    {
        // The entry refuses a missing source, so the file has to exist. One that is already there
        // keeps its content, which lets a test write its own source before calling this.
        if (!FileExists(Path(source)))
            WriteFile(Path(source), "");
        m_source = WidePath(source);
        m_output = WidePath("book.quir");
        // Each call starts from an empty record, so a field changed for an earlier conversion does
        // not leak into this one. All callers get a reference to the same member, and a second
        // call therefore also changes the record returned by the first.
        m_params = ConvertParams{};
        m_params.SourcePath = m_source.c_str();
        m_params.FirstPage = 1;
        m_params.LastPage = -1;
        m_params.OutputPath = m_output.c_str();
        m_params.FirstPageNumber = 1;
        m_params.Options = m_options.get();
        m_params.UserValue1 = 7;
        m_params.UserValue2 = 9;
        // Has to come after the reset above, which would otherwise wipe the callbacks.
        m_recorder.Attach(m_params);
        return m_params;
    }

    // Gives the kinds of the messages with exactly this text, in order of arrival. Comparing the
    // result with a list of one element checks both the kind and that the message came only once.
    std::vector<int32_t> MessageKinds(const std::string& text) const
    {
        std::vector<int32_t> kinds;
        for (const auto& message : m_recorder.messages)
            if (message.text == text)
                kinds.push_back(message.kind);
        return kinds;
    }

    EngineFactory m_previous = nullptr;
    std::unique_ptr<ConvertOptions> m_options;
    std::u16string m_source;
    std::u16string m_output;
    ConvertParams m_params{};
    CallbackRecorder m_recorder;
};

TEST_F(Entry, BuildsABookThatTheIndependentReaderAccepts)
{
    ConvertParams& params = Params("scan.png");
    params.FirstPageNumber = 3;
    Script().pages = 2;
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    ASSERT_TRUE(FileExists(Path("book.quir")));

    int status = 0;
    std::string listing = ReadBookListing(Path("book.quir"), &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_EQ(listing.find("VIOLATION"), std::string::npos) << listing;
    // The space before and the line break after pin the whole name, so a longer path ending the
    // same way does not pass.
    EXPECT_NE(listing.find(" /__main.xml\n"), std::string::npos) << listing;

    std::string main = ReadBookItem(Path("book.quir"), "/__main.xml", &status);
    ASSERT_EQ(status, 0) << main;
    EXPECT_NE(main.find("SubsetType=\"QUIR_A\""), std::string::npos) << main;
    EXPECT_NE(main.find("KorrindVemra"), std::string::npos) << main;
    EXPECT_NE(main.find("开发商ID"), std::string::npos) << main;
    EXPECT_NE(main.find("Vemra Dravo 5.0.0.0"), std::string::npos) << main;
    EXPECT_NE(main.find(U8(FormatCreationDate(std::time(nullptr)))), std::string::npos) << main;
    // Page events count from FirstPageNumber: two pages starting at 3 give 3 and 4.
    EXPECT_EQ(m_recorder.pageEvents, (std::vector<int32_t>{3, 4}));
}

TEST_F(Entry, AConversionThatBuildsNoPageFailsWithItsOwnCodeAndMessage)
{
    ConvertParams& params = Params("scan.png");
    Script().pages = 0;
    EXPECT_EQ(ConvertFileToQUIR(&params), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_EQ(MessageKinds(kEmptyEnglish), (std::vector<int32_t>{QUIR_MESSAGE_ERROR}));
    // The empty result is noticed before saving is announced, so the caller sees the error and no
    // status message about a save.
    EXPECT_EQ(m_recorder.CountText(kSavingEnglish), 0u);
}

TEST_F(Entry, AnEngineFailureIsTheResultAndNothingIsSaved)
{
    ConvertParams& params = Params("scan.png");
    // The engine's own code must reach the caller unchanged and not turn into the code for an
    // empty result.
    Script().result = QUIR_E_NO_PAGE;
    EXPECT_EQ(ConvertFileToQUIR(&params), QUIR_E_NO_PAGE);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_EQ(m_recorder.CountText(kSavingEnglish), 0u);
}

TEST_F(Entry, SavingIsAnnouncedOnceWithTheCallersValues)
{
    ConvertParams& params = Params("scan.png");
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    ASSERT_EQ(m_recorder.CountText(kSavingEnglish), 1u);
    // The caller's two values come back with every message, not only with the one about saving.
    for (const auto& message : m_recorder.messages) {
        EXPECT_EQ(message.userValue1, 7);
        EXPECT_EQ(message.userValue2, 9);
        if (message.text == kSavingEnglish) {
            EXPECT_EQ(message.kind, QUIR_MESSAGE_STATUS);
        }
    }
}

TEST_F(Entry, PageEventsCarryThePageNumberInAnOtherwiseEmptyRecord)
{
    ConvertParams& params = Params("scan.png");
    params.FirstPageNumber = 5;
    Script().pages = 2;
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    ASSERT_EQ(m_recorder.pageEvents, (std::vector<int32_t>{5, 6}));
    // Checks the record byte by byte: byte 4 is 1, byte 8 holds the page number and all others are
    // zero. The first event carries 5 + 0 = 5 and the second 5 + 1 = 6. Such small numbers fit in
    // one byte, so the bytes after it must be zero too.
    for (size_t i = 0; i < m_recorder.rawEvents.size(); ++i) {
        const std::string& raw = m_recorder.rawEvents[i];
        ASSERT_EQ(raw.size(), 548u);
        for (size_t at = 0; at < raw.size(); ++at) {
            if (at == 4)
                EXPECT_EQ(raw[at], 1);
            else if (at == 8)
                EXPECT_EQ(raw[at], static_cast<char>(5 + i));
            else
                EXPECT_EQ(raw[at], 0) << "byte " << at;
        }
    }
}

TEST_F(Entry, TheWorkRecordGetsTheCallersFieldsAndEmptyTextsArriveAsNull)
{
    ConvertParams& params = Params("scan.png");
    // An empty text and a null pointer mean the same to the engine: both fields must arrive as
    // null.
    std::u16string empty;
    params.CoverImagePath = empty.c_str();
    params.WorkingFolder = nullptr;
    params.FirstPage = 2;
    params.LastPage = 4;
    params.LastPageNumber = 11;
    params.Reserved72 = 13;
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    const ConvertContext& seen = Script().seen;
    // The paths are compared as the texts the fake engine noted, not through the pointers in its
    // copy of the record.
    EXPECT_EQ(Script().seenSource, m_source);
    EXPECT_EQ(Script().seenOutput, m_output);
    EXPECT_EQ(seen.CoverImagePath, nullptr);
    EXPECT_EQ(seen.WorkingFolder, nullptr);
    EXPECT_EQ(seen.FirstPage, 2);
    EXPECT_EQ(seen.LastPage, 4);
    EXPECT_EQ(seen.LastPageNumber, 11);
    EXPECT_EQ(seen.Reserved72, 13);
    EXPECT_EQ(seen.UserValue1, 7);
    EXPECT_EQ(seen.Mode, 0);
    // The engine gets the caller's own options pointer, so the addresses must be equal, not just
    // the contents.
    EXPECT_EQ(seen.Options, m_options.get());
    EXPECT_TRUE(Script().seenOptionsCopy);
}

// Sources the entry does not convert, by name and the PrintQUIR setting.
struct SkippedSource {
    const char* name;
    const char* printQuir;  // null: no such key
    int32_t result;
    // How many engines the conversion may create; 0 means that the name alone settled the result.
    int32_t engines;
};

class Skipped : public Entry, public testing::WithParamInterface<SkippedSource>
{
};

TEST_P(Skipped, GivesItsResultWithoutOutputOrMessage)
{
    const SkippedSource& c = GetParam();
    // This replaces the file written by SetUp, so the language section has to be repeated.
    std::string sysParam = "[LanguageVersion]\r\nLanguage=ENU\r\n";
    if (c.printQuir != nullptr)
        sysParam += std::string("[Others]\r\nPrintQUIR=") + c.printQuir + "\r\n";
    WriteSysParam(sysParam);
    ConvertParams& params = Params(c.name);
    EXPECT_EQ(ConvertFileToQUIR(&params), c.result);
    EXPECT_EQ(Script().engines, c.engines);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(m_recorder.messages.empty());
}

// Office documents give 0 without a book unless PrintQUIR is exactly UP_TRUE; "up_true" does not
// count. With it they are refused as a source. A source that is already .quir gives 0 either way.
// Callers can therefore not take 0 as proof that the output exists.
INSTANTIATE_TEST_SUITE_P(Entry, Skipped, testing::Values(
    SkippedSource{"letter.doc", nullptr, 0, 0},
    SkippedSource{"slides.PPTX", "UP_FALSE", 0, 0},
    SkippedSource{"sheet.xls", "up_true", 0, 0},
    SkippedSource{"letter.doc", "UP_TRUE", QUIR_E_SOURCE, 0},
    SkippedSource{"done.quir", nullptr, 0, 0},
    SkippedSource{"done.QUIR", "UP_TRUE", 0, 0},
    SkippedSource{"archive.tar.gz", nullptr, QUIR_E_SOURCE, 0},
    SkippedSource{"noextension", nullptr, QUIR_E_SOURCE, 0}));

// Sources whose engine the engines area does not have (yet) are refused
// like unknown ones, never converted into an empty book. Kinds that have
// their engine are the engines' tests' business.
class WithoutEngine : public Entry, public testing::WithParamInterface<const char*>
{
};

TEST_P(WithoutEngine, SourcesAreRefusedWithoutOutput)
{
    // Takes out the fake factory, so that the engine table answers for itself.
    SetEngineFactory(nullptr);
    std::u16string path = U16(GetParam());
    std::unique_ptr<CQUIREngine> engine(CreateEngine(EngineKindForPath(path.c_str()), path.c_str()));
    // The probe uses the same path as the conversion would. If an engine comes back, the refusal
    // tested here does not apply to this extension.
    if (engine)
        GTEST_SKIP() << GetParam() << " has its engine";
    ConvertParams& params = Params(GetParam());
    EXPECT_EQ(ConvertFileToQUIR(&params), QUIR_E_SOURCE);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(m_recorder.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Entry, WithoutEngine, testing::Values(
    "a.pdf", "a.zid", "a.tmp", "a.txt", "a.html", "a.htm", "a.tif", "a.tiff", "a.djvu", "a.png", "a.bmp",
    "a.jpg", "a.jpeg", "a.epub", "a.zip", "a.rar"));

// The engine of .html sources builds nothing: the conversion fails with
// the empty-result code and message rather than reporting success.
TEST_F(Entry, AnHtmlSourceEndsAsAnEmptyResult)
{
    SetEngineFactory(nullptr);
    std::unique_ptr<CQUIREngine> engine(CreateEngine(EngineKind::Html, nullptr));
    if (!engine)
        GTEST_SKIP() << "no engine for .html sources";
    // Written before Params, which would otherwise create the source empty. The page has text, so
    // the empty result does not come from an empty source.
    WriteFile(Path("page.html"), "<html><body>text</body></html>");
    ConvertParams& params = Params("page.html");
    EXPECT_EQ(ConvertFileToQUIR(&params), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_EQ(MessageKinds(kEmptyEnglish), (std::vector<int32_t>{QUIR_MESSAGE_ERROR}));
}

TEST_F(Entry, UnsupportedFeaturesOfAPdfSourceAreReportedInOrderBeforeSaving)
{
    ConvertParams& params = Params("paper.pdf");
    // Three features are noted but two warnings are expected, so a feature may pass without a
    // message.
    Script().features = {3, 0, 9};
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    std::vector<std::string> texts;
    for (const auto& message : m_recorder.messages)
        texts.push_back(message.text);
    // Comparing the complete list proves the order, warnings first and saving last, and that
    // nothing else was sent. It must stop the test on failure because the next checks index into
    // the messages.
    ASSERT_EQ(texts, (std::vector<std::string>{"Source file have the shadings that can not be converted yet",
                                                "Source file has functions that can not be converted yet",
                                                kSavingEnglish}));
    EXPECT_EQ(m_recorder.messages[0].kind, QUIR_MESSAGE_WARNING);
    EXPECT_EQ(m_recorder.messages[1].kind, QUIR_MESSAGE_WARNING);

    // The next conversion starts with no noted feature.
    m_recorder = CallbackRecorder();
    Script().features.clear();
    // Params is called again to attach the new recorder; the single message left is the one about
    // saving.
    ASSERT_EQ(ConvertFileToQUIR(&Params("paper.pdf")), 0);
    ASSERT_EQ(m_recorder.messages.size(), 1u);
}

TEST_F(Entry, FeaturesOfOtherSourcesAreNotReported)
{
    ConvertParams& params = Params("scan.png");
    // The same kind of note in an image source stays silent, which leaves only the message about
    // saving.
    Script().features = {0};
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    EXPECT_EQ(m_recorder.messages.size(), 1u);
}

// The language of the messages follows SysParam.ini.
struct LanguageCase {
    const char* sysParam;  // null: no SysParam.ini
    // Kept as UTF-8 here and converted to GBK for the comparison, because that is how the callback
    // receives it. The English text is the same in both.
    std::string saving;
};

class Language : public Entry, public testing::WithParamInterface<LanguageCase>
{
};

TEST_P(Language, MessagesArriveInTheChosenLanguage)
{
    const LanguageCase& c = GetParam();
    // SetUp has already written this file, so the case without one has to delete it first.
    std::string file = Path("config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini");
    if (c.sysParam != nullptr)
        WriteSysParam(c.sysParam);
    else
        std::remove(file.c_str());
    ConvertParams& params = Params("scan.png");
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    EXPECT_EQ(m_recorder.CountText(Gbk(c.saving)), 1u);
}

// Only the exact value ENU gives English. Lower case "enu" and a missing file both fall back to
// Chinese.
INSTANTIATE_TEST_SUITE_P(Entry, Language, testing::Values(
    LanguageCase{"[LanguageVersion]\r\nLanguage=ENU\r\n", "Saving QUIR file..."},
    LanguageCase{"[LanguageVersion]\r\nLanguage=CHS\r\n", "正在保存成QUIR文件..."},
    LanguageCase{"[LanguageVersion]\r\nLanguage=enu\r\n", "正在保存成QUIR文件..."},
    LanguageCase{nullptr, "正在保存成QUIR文件..."}));

TEST_F(Entry, ProgressGoesThroughTheDocumentedPhases)
{
    RecordingSink sink;
    ConvertParams& params = Params("scan.png");
    params.EstimateSink = &sink;
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    const std::vector<std::string> expected = {"phases 1 1", "phases 2 50 10", "sub 1 1", "begin",
                                               "fraction 0.5", "end", "notify 1"};
    // The list must be longer than the expected start: the range below would otherwise run past
    // its end, and the save has to add steps of its own.
    ASSERT_GT(sink.calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sink.calls.begin(), sink.calls.begin() + expected.size()), expected);
    EXPECT_EQ(sink.calls.back(), "end");
    // Between the notice and the last step only the save's own steps come.
    for (size_t i = expected.size(); i + 1 < sink.calls.size(); ++i)
        EXPECT_TRUE(sink.calls[i] == "begin" || sink.calls[i].rfind("fraction ", 0) == 0) << sink.calls[i];
    for (float fraction : sink.fractions) {
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
    }
}

TEST_F(Entry, ASecondPassMakesTwoTopLevelPhases)
{
    RecordingSink sink;
    ConvertParams& params = Params("scan.png");
    std::u16string second = WidePath("second.pdf");
    // Setting the path is enough to change the first call from "phases 1 1" to "phases 2 2 1". The
    // test never creates second.pdf, and the conversion still succeeds.
    params.SecondPassPath = second.c_str();
    params.EstimateSink = &sink;
    ASSERT_EQ(ConvertFileToQUIR(&params), 0);
    ASSERT_GE(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0], "phases 2 2 1");
    EXPECT_EQ(sink.calls[1], "phases 2 50 10");
}

TEST_F(Entry, AFailedConversionEndsNoStep)
{
    RecordingSink sink;
    ConvertParams& params = Params("scan.png");
    params.EstimateSink = &sink;
    Script().pages = 0;
    ASSERT_EQ(ConvertFileToQUIR(&params), QUIR_E_NOTHING_BUILT);
    // The step that was begun gets neither an "end" nor a notice, so a sink must be able to cope
    // with a step left open.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"phases 1 1", "phases 2 50 10", "sub 1 1", "begin"}));
}

TEST_F(Entry, WithoutSinkOrCallbacksTheConversionRunsTheSame)
{
    ConvertParams& params = Params("scan.png");
    // Cleared after Params, which attaches the recorder's callbacks.
    params.MessageCallback = nullptr;
    params.EventCallback = nullptr;
    params.EstimateSink = nullptr;
    EXPECT_EQ(ConvertFileToQUIR(&params), 0);
    EXPECT_TRUE(FileExists(Path("book.quir")));
}

// Bad records give codes, never a crash.
TEST_F(Entry, BadRecordsGiveCodes)
{
    EXPECT_EQ(ConvertFileToQUIR(nullptr), QUIR_E_SOURCE);

    ConvertParams& noSource = Params("scan.png");
    // All the records below are the same member under different names. Each call to Params
    // restores a valid one, so every case has exactly one bad field.
    noSource.SourcePath = nullptr;
    EXPECT_EQ(ConvertFileToQUIR(&noSource), QUIR_E_SOURCE);

    std::u16string empty;
    ConvertParams& emptySource = Params("scan.png");
    emptySource.SourcePath = empty.c_str();
    EXPECT_EQ(ConvertFileToQUIR(&emptySource), QUIR_E_SOURCE);

    ConvertParams& noOutput = Params("scan.png");
    noOutput.OutputPath = nullptr;
    // Problems with the source give QUIR_E_SOURCE, while a bad output path or working folder gives
    // QUIR_E_ARGUMENT.
    EXPECT_EQ(ConvertFileToQUIR(&noOutput), QUIR_E_ARGUMENT);

    // The name alone has 304 characters. Params still gets a short name, because a file with the
    // long one is never created.
    std::u16string longSource = WidePath(std::string(300, 'x') + ".png");
    ConvertParams& longName = Params("scan.png");
    longName.SourcePath = longSource.c_str();
    EXPECT_EQ(ConvertFileToQUIR(&longName), QUIR_E_SOURCE);

    std::u16string longFolder = WidePath(std::string(300, 'w'));
    ConvertParams& longWork = Params("scan.png");
    longWork.WorkingFolder = longFolder.c_str();
    EXPECT_EQ(ConvertFileToQUIR(&longWork), QUIR_E_ARGUMENT);

    // What is no regular file is refused before any engine, never waited on.
    ::mkfifo(Path("fifo.png").c_str(), 0600);
    // A pipe, a name that does not exist and a folder: none of them is a regular file.
    for (const char* name : {"fifo.png", "missing.png", "."}) {
        std::u16string path = WidePath(name);
        ConvertParams& params = Params("scan.png");
        params.SourcePath = path.c_str();
        EXPECT_EQ(ConvertFileToQUIR(&params), QUIR_E_SOURCE) << name;
    }

    // Checked once after all the records, so it covers every case above: no engine was created for
    // any of them.
    EXPECT_EQ(Script().engines, 0);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

}  // namespace

// The logged runs over a scripted fake Word: the file run with the structure
// pass (docinfo-tool extract-logged), its retry without structure, its log
// kept on failure and deleted on success, the DocInfo section in UTF-16LE;
// the run over the user's open document, which reports what its retry gave
// and never closes the document.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "DocInfoTestSupport.h"
#include "FakeHost.h"
#include "docinfo/DocInfoProbe.h"
#include "platform/automation/Dispatch.h"

namespace {

using docinfotest::Folder;
using docinfotest::ReadText;


// The structure model with what a run needs besides: the documents, the
// window's view, the summary properties, no links.
std::string LoggedModel(const std::string& callLog, const std::string& failures)
{
    std::string model = docinfotest::StructureModel(true);
    const auto insert = [&model](const std::string& at, const std::string& members) {
        const size_t found = model.find(at);
        model.insert(found + at.size(), members);
    };
    insert(R"("app": {)", R"("6": {"get": {"t": "obj", "v": "documents"}}, "23": {"get": {"t": "bool", "v": 0}, "put": true},
        "1105": {"call": {"t": "empty"}}, )");
    insert(R"("doc": {)", R"("3": {"get": {"t": "bstr", "v": "/home/user/docs"}}, "0": {"get": {"t": "bstr", "v": "report.docx"}},
        "1000": {"get": {"t": "obj", "v": "props"}}, "61": {"get": {"t": "obj", "v": "hyperlinks"}},
        "4": {"get": {"t": "obj", "v": "bookmarks"}}, "20": {"get": {"t": "obj", "v": "fields"}},
        "1105": {"call": {"t": "empty"}}, )");
    insert(R"("view": {)", R"("0": {"put": true}, )");
    insert(R"("objects": {)", R"(
      "documents": {"12": {"call": {"t": "obj", "v": "doc"}}, "2": {"get": {"t": "i4", "v": 0}}},
      "props": {"0": {"byName": {"Title": {"t": "obj", "v": "title"}, "Author": {"t": "obj", "v": "author"},
                                  "Subject": {"t": "obj", "v": "noText"}, "Keywords": {"t": "obj", "v": "noText"}}}},
      "title": {"0": {"get": {"t": "bstr", "v": "年度报告"}}}, "author": {"0": {"get": {"t": "bstr", "v": "Li Lei"}}},
      "noText": {"0": {"get": {"t": "empty"}}},
      "hyperlinks": {"1": {"get": {"t": "i4", "v": 0}}}, "bookmarks": {"4": {"put": true}},
      "fields": {"1": {"get": {"t": "i4", "v": 0}}},)");
    insert(R"({"progIds": {"Word.Application": "app"}, )", "\"callLog\": \"" + callLog + "\", ");
    model.replace(model.find("FAILURES"), 8, failures);
    return model;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class LoggedRun : public ::testing::Test {
protected:
    // docinfo-tool extract-logged over the model; its exit status.
    int Extract(const std::string& failures, const std::string& structure = "1")
    {
        docinfotest::WriteText(m_folder.Path("model.json"), LoggedModel(m_folder.Path("calls.txt"), failures));
        int status = -1;
        docinfotest::Run("XDG_RUNTIME_DIR='" + m_folder.Path("") + "' XDG_CONFIG_HOME='" + m_folder.Path("config") + "' '" DOCINFO_TOOL
            "' extract-logged '" + m_folder.Path("model.json") + "' '" + m_folder.Path("out.xml") + "' " + structure +
                " 2>/dev/null",
            &status);
        return status;
    }
    std::string Log() { return docinfotest::Run("iconv -f GBK -t UTF-8 '" + m_folder.Path("model.json.log") + "'"); }
    Folder m_folder;
};

}  // namespace

TEST_F(LoggedRun, StructureOutlineAndSummary)
{
    ASSERT_EQ(Extract(""), 0) << ReadText(m_folder.Path("calls.txt"));
    const std::string xml = ReadText(m_folder.Path("out.xml"));
    EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><FilePath>/home/user/docs</FilePath>"
                       "<FileName>report.docx</FileName><StructureInfo ParagraphCount=\"8\" PageCount=\"5\"><PageInfo "),
              0u)
        << xml;
    EXPECT_NE(xml.find("</StructureInfo><Outlines Level=\"0\" Num=\"2\"><Outline Level=\"1\" Title=\"1 Intro\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("</Outlines><GotoPageLinks Num=\"0\" /><AddressLinks Num=\"0\" /></WordInfo>"), std::string::npos)
        << xml;
    int status = -1;
    docinfotest::Run("xmllint --noout '" + m_folder.Path("out.xml") + "'", &status);
    EXPECT_EQ(status, 0);
    // A clean success leaves no log.
    EXPECT_FALSE(Exists(m_folder.Path("model.json.log")));
    // [DocInfo] of the user's job settings, UTF-16LE from its FF FE on.
    const std::string settings = docinfotest::Run("find '" + m_folder.Path("") + "' -name QUIRPRINTER.ini");
    ASSERT_FALSE(settings.empty());
    const std::string path = settings.substr(0, settings.find('\n'));
    EXPECT_EQ(ReadText(path).substr(0, 2), "\xFF\xFE");
    const std::string text = docinfotest::Run("iconv -f UTF-16LE -t UTF-8 '" + path + "'");
    EXPECT_NE(text.find("[DocInfo]\r\nTitle=年度报告\r\nAuthor=Li Lei\r\nSubject=\r\nKeywords=\r\n"), std::string::npos)
        << text;
    // The document is closed unsaved and Word quit.
    const std::string calls = ReadText(m_folder.Path("calls.txt"));
    EXPECT_NE(calls.find("call doc 1105 Close (i2&:0, missing&, missing&)\nget documents 2 Count ()\n"
                         "call app 1105 Quit (i2&:0, missing&, missing&)"),
              std::string::npos)
        << calls;
}

TEST_F(LoggedRun, FailedStructurePassIsRetriedWithoutIt)
{
    // Counting the tables fails: the pass is repeated without structure,
    // whose outline comes from the outline pass; the run reports false and
    // keeps its log.
    EXPECT_EQ(Extract(R"({"object": "doc", "dispid": 6, "op": "get", "nth": 0})"), 1);
    const std::string xml = ReadText(m_folder.Path("out.xml"));
    EXPECT_NE(xml.find("<FileName>report.docx</FileName><StructureInfo ParagraphCount=\"0\" PageCount=\"0\" />"
                       "<Outlines Level=\"0\" Num=\"2\"><Outline Level=\"1\" Title=\"1 Intro\" PageNum=\"1\""),
              std::string::npos)
        << xml;
    const std::string log = Log();
    EXPECT_EQ(log.find("开始提取Word结构信息...\r\n提取Word逻辑结构信息失败！\r\n反初始化COM成功\r\n开始提取Word目录链接信息...\r\n"), 0u)
        << log;
    EXPECT_NE(log.find("保存XML文件成功\r\n释放XML解析器成功\r\ndocWord.m_lpDispatch != UP_NULL\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("提取结构信息结束，总共耗时："), std::string::npos) << log;
}

TEST_F(LoggedRun, DocumentThatDoesNotOpenLeavesAOneLineLog)
{
    EXPECT_EQ(Extract(R"({"object": "documents", "dispid": 12, "op": "call", "nth": 0})"), 1);
    EXPECT_FALSE(Exists(m_folder.Path("out.xml")));
    EXPECT_EQ(Log(), "开始提取Word结构信息...\r\n");
}

TEST_F(LoggedRun, OptionsOffStillRunWithStructure)
{
    docinfotest::Run("mkdir -p '" + m_folder.Path("config/Korrind/Vemra Dravo/5.0/Sysdata") + "'");
    docinfotest::WriteText(m_folder.Path("config/Korrind/Vemra Dravo/5.0/Sysdata/OfficeAddinParam.ini"),
                           "[WordInfoOption]\r\nKeepOutline=FALSE\r\nKeepHyperlink=FALSE\r\nKeepCrossRef=FALSE\r\n");
    // Nothing asked for: Word is not started.
    EXPECT_EQ(Extract("", "0"), 1);
    EXPECT_FALSE(Exists(m_folder.Path("calls.txt")));
    // The structure alone runs, without outline entries.
    EXPECT_EQ(Extract("", "1"), 0);
    const std::string xml = ReadText(m_folder.Path("out.xml"));
    EXPECT_NE(xml.find("<StructureInfo ParagraphCount=\"8\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Outlines Level=\"0\" Num=\"0\" />"), std::string::npos) << xml;
}

// The add-in's road: the user's document stays open, the result is the
// retry's when the structure pass fails.
TEST(DocumentRun, ResultOfTheRetryAndTheLog)
{
    Folder folder;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", folder.Path("").c_str(), 1);
    const std::u16string xml = docinfotest::Wide(folder.Path("out.xml"));
    const std::string logPath = folder.Path("out.xml.log");
    const WordInfoOptions options{1, 1, 1, 1};
    struct Case {
        const char* failures;
        uint8_t result;
        bool logKept;
        const char* structure;
    } cases[] = {
        {"", 1, false, "<StructureInfo ParagraphCount=\"8\" PageCount=\"5\">"},
        {R"({"object": "doc", "dispid": 6, "op": "get", "nth": 0})", 1, true, "<StructureInfo ParagraphCount=\"0\" PageCount=\"0\" />"},
        // The retry fails too (no paragraphs can be had): false.
        {R"({"object": "doc", "dispid": 16, "op": "get", "nth": 0})", 0, true, nullptr},
    };
    for (const Case& c : cases) {
        ::unlink(logPath.c_str());
        ::unlink(folder.Path("out.xml").c_str());
        auto host = platform::automation::CFakeHost::FromText(LoggedModel(folder.Path("calls.txt"), c.failures));
        auto provider = platform::automation::CFakeHost::Provider(host);
        {
            const platform::automation::DispatchLite app(provider, provider->Create(u"Word.Application"));
            EXPECT_EQ(ExtractWordInfoForAddin(nullptr, const_cast<platform::automation::DispatchLite*>(&app), xml.c_str(),
                                              &options, 1),
                      c.result)
                << c.failures;
        }
        EXPECT_EQ(Exists(logPath), c.logKept) << c.failures;
        if (c.logKept) {
            const std::string log = docinfotest::Run("iconv -f GBK -t UTF-8 '" + logPath + "'");
            EXPECT_NE(log.find("提取Word逻辑结构信息失败！"), std::string::npos) << log;
        }
        if (c.structure) {
            EXPECT_NE(ReadText(folder.Path("out.xml")).find(c.structure), std::string::npos) << c.failures;
        }
        for (const std::string& line : host->CallLog()) {
            EXPECT_EQ(line.find("Close"), std::string::npos) << line;
            EXPECT_EQ(line.find("Quit"), std::string::npos) << line;
        }
        EXPECT_EQ(host->LiveObjects(), 0u);
    }
    // Without a Word object nothing runs.
    EXPECT_EQ(ExtractWordInfoForAddin(nullptr, nullptr, xml.c_str(), &options, 1), 0);
    saved.empty() ? ::unsetenv("XDG_RUNTIME_DIR") : ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

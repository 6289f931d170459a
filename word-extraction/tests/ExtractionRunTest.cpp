// The file run over a scripted fake Word (docinfo-tool extract): the XML it
// writes, the options that keep Word from being started, a document that
// does not open, and Word left running while it holds other documents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DocInfoTestSupport.h"
#include "platform/TempNames.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that need
// to know whether a file was written at all ask Exists instead.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the command's exit status, or -1 when it was ended by a signal, so that a crash is not
// taken for the status 1 some tests expect. Output is dropped, which is why failures print the
// call log.
int Shell(const std::string& command)
{
    const int raw = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// One heading on page 2, no links; Documents.Count after the close given.
std::string RunModel(const std::string& callLog, int documentsLeft, const std::string& failures = "[]")
{
    // Each object maps dispatch ids to scripted answers, and "obj" answers lead on to the next
    // object: app, documents, doc, paragraphs, p1, r1. The list string "1" and the text
    // "Introduction" make the title "1 Introduction"; id 313 answers argument 3 with page 2, 5
    // with 90 and 6 with 120.5. In the raw string \r stays two characters, for the JSON parser to
    // decode. An entry in failures names the object, the id, the operation and which occurrence
    // fails.
    return R"({"progIds": {"Word.Application": "app"}, "callLog": ")" + callLog + R"(", "objects": {
      "app": {"6": {"get": {"t": "obj", "v": "documents"}}, "23": {"get": {"t": "bool", "v": 0}, "put": true},
              "1105": {"call": {"t": "empty"}}, "24": {"get": {"t": "bstr", "v": "16.0"}},
              "5": {"get": {"t": "obj", "v": "selection"}}},
      "documents": {"12": {"call": {"t": "obj", "v": "doc"}}, "2": {"get": {"t": "i4", "v": )" +
           std::to_string(documentsLeft) + R"(}}},
      "doc": {"3": {"get": {"t": "bstr", "v": "/home/user/docs"}}, "0": {"get": {"t": "bstr", "v": "report.docx"}},
              "42": {"get": {"t": "obj", "v": "window"}}, "16": {"get": {"t": "obj", "v": "paragraphs"}},
              "61": {"get": {"t": "obj", "v": "hyperlinks"}}, "4": {"get": {"t": "obj", "v": "bookmarks"}},
              "20": {"get": {"t": "obj", "v": "fields"}}, "1105": {"call": {"t": "empty"}}},
      "window": {"14": {"get": {"t": "obj", "v": "view"}}, "25": {"get": {"t": "bool", "v": 0}, "put": true},
                 "11": {"put": true}},
      "view": {"0": {"put": true}, "10": {"get": {"t": "obj", "v": "zoom"}}}, "zoom": {"0": {"put": true}},
      "paragraphs": {"2": {"get": {"t": "i4", "v": 1}}, "0": {"items": [{"t": "obj", "v": "p1"}]}},
      "p1": {"202": {"get": {"t": "i4", "v": 1}}, "0": {"get": {"t": "obj", "v": "r1"}}},
      "r1": {"68": {"get": {"t": "obj", "v": "lf1"}}, "0": {"get": {"t": "bstr", "v": "Introduction\r"}},
             "313": {"byArg": {"12": {"t": "bool", "v": 0}, "3": {"t": "i4", "v": 2}, "5": {"t": "r4", "v": 90},
                               "6": {"t": "r4", "v": 120.5}}},
             "65535": {"call": {"t": "empty"}, "select": true}, "53": {"get": {"t": "obj", "v": "chars1"}}},
      "lf1": {"75": {"get": {"t": "bstr", "v": "1"}}},
      "chars1": {"2": {"get": {"t": "i4", "v": 1}}},
      "selection": {"401": {"fromSelection": 313}},
      "hyperlinks": {"1": {"get": {"t": "i4", "v": 0}}},
      "bookmarks": {"4": {"put": true}},
      "fields": {"1": {"get": {"t": "i4", "v": 0}}}},
      "failures": )" + failures + "}";
}

// Gives each test its own temporary folder for the model, the XML, the call log and the
// configuration. XDG_CONFIG_HOME points into it, so the options of the user running the tests have
// no influence, and a test that writes none runs with the defaults.
class ExtractionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "extractrun", ec);
        ASSERT_FALSE(m_folder.empty());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Kept as an optional so that TearDown can tell a variable that was unset from one set to
        // an empty string.
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        m_saved ? ::setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    // docinfo-tool extract over the model; its exit status.
    int Extract(const std::string& model)
    {
        // The stream is a temporary and closes at the end of the statement, so the model is
        // completely on disk before the tool starts.
        std::ofstream(m_folder + "/model.json") << model;
        return Shell("'" DOCINFO_TOOL "' extract '" + m_folder + "/model.json' '" + m_folder + "/out.xml'");
    }
    // Replaces the whole option file, so a second call in one test leaves nothing of the first. It
    // has to come before Extract, since the tool is a separate process that reads the options when
    // it runs.
    void WriteOptions(const std::string& body)
    {
        const std::string folder = m_folder + "/config/Korrind/Vemra Dravo/5.0/Sysdata";
        // The folder must exist first, because opening a stream creates the file but not the
        // directories above it.
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::ofstream(folder + "/OfficeAddinParam.ini") << "[WordInfoOption]\r\n" << body;
    }
    std::string m_folder;
    std::optional<std::string> m_saved;
};

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST_F(ExtractionRun, FileRunWritesTheWordStructureXml)
{
    const std::string log = m_folder + "/calls.txt";
    ASSERT_EQ(Extract(RunModel(log, 0)), 0) << Slurp(log);
    // The heading appears with the model's page 2 and position 90 and 120.5. Both link lists are
    // written even though the model has no hyperlinks and no fields, each with Num 0.
    EXPECT_EQ(Slurp(m_folder + "/out.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><FilePath>/home/user/docs</FilePath>"
              "<FileName>report.docx</FileName><Outlines Level=\"0\" Num=\"1\"><Outline Level=\"1\" Title=\"1 Introduction\" "
              "PageNum=\"2\" PageMode=\"1\" Param1=\"90\" Param2=\"120.5\" Param3=\"0\" /></Outlines>"
              "<GotoPageLinks Num=\"0\" /><AddressLinks Num=\"0\" /></WordInfo>");
    EXPECT_EQ(Shell("xmllint --noout '" + m_folder + "/out.xml'"), 0);
    const std::string calls = Slurp(log);
    // Opened read-only with the other arguments left out, Visible set back,
    // closed unsaved and Word quit.
    EXPECT_NE(calls.find("call documents 12 Open (bstr&:\"" + m_folder +
                         "/model.json\", missing&, i2&:1, missing&, missing&, missing&, missing&, missing&, missing&, missing&)"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("put view 0 Type (i4:3)"), std::string::npos) << calls;
    // The four calls are matched as one block of adjacent lines, so their order is fixed too. The
    // count is read after Close, when the run's own document no longer belongs to it, and only
    // then is Quit called.
    EXPECT_NE(calls.find("put app 23 Visible (bool:0)\ncall doc 1105 Close (i2&:0, missing&, missing&)\n"
                         "get documents 2 Count ()\ncall app 1105 Quit (i2&:0, missing&, missing&)\n"),
              std::string::npos)
        << calls;
}

// The model reports one document left after the close. The run's own document must still be
// closed, but a Quit would take the other one down with it.
TEST_F(ExtractionRun, WordHoldingOtherDocumentsIsNotQuit)
{
    const std::string log = m_folder + "/calls.txt";
    ASSERT_EQ(Extract(RunModel(log, 1)), 0);
    const std::string calls = Slurp(log);
    EXPECT_NE(calls.find("call doc 1105 Close"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("Quit"), std::string::npos) << calls;
}

TEST_F(ExtractionRun, DocumentThatDoesNotOpenQuitsWord)
{
    const std::string log = m_folder + "/calls.txt";
    // The first Open call fails, so there is no document to close and no XML, and the tool ends
    // with status 1. Word was already started by then and still has to be quit.
    EXPECT_EQ(Extract(RunModel(log, 0, R"([{"object": "documents", "dispid": 12, "op": "call", "nth": 0}])")), 1);
    EXPECT_FALSE(Exists(m_folder + "/out.xml"));
    const std::string calls = Slurp(log);
    EXPECT_NE(calls.find("call app 1105 Quit"), std::string::npos) << calls;
}

TEST_F(ExtractionRun, PassFailureGivesNoXmlButClosesTheDocument)
{
    const std::string log = m_folder + "/calls.txt";
    // Reading the heading's text fails while the document is open, so the error path has to close
    // it, and no partly filled XML may be left behind.
    EXPECT_EQ(Extract(RunModel(log, 0, R"([{"object": "r1", "dispid": 0, "op": "get", "nth": 0}])")), 1);
    EXPECT_FALSE(Exists(m_folder + "/out.xml"));
    EXPECT_NE(Slurp(log).find("call doc 1105 Close"), std::string::npos);
}

TEST_F(ExtractionRun, OptionsAllOffNeverStartWord)
{
    const std::string log = m_folder + "/calls.txt";
    WriteOptions("KeepOutline=FALSE\r\nKeepHyperlink=FALSE\r\nKeepCrossRef=FALSE\r\n");
    EXPECT_EQ(Extract(RunModel(log, 0)), 1);
    // The fake host writes the log named in the model, so a missing log shows that no call reached
    // Word. This has to be checked before the second run, which does start it.
    EXPECT_FALSE(Exists(log)) << "Word was started";
    // Only "FALSE" exactly turns an option off: lower case keeps the outline.
    WriteOptions("KeepOutline=false\r\nKeepHyperlink=FALSE\r\nKeepCrossRef=FALSE\r\n");
    EXPECT_EQ(Extract(RunModel(log, 0)), 0);
    EXPECT_NE(Slurp(m_folder + "/out.xml").find("Title=\"1 Introduction\""), std::string::npos);
}

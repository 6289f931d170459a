// The WPS add-ins over scripted hosts: the button by language, its removal
// (either caption), the print at the hosts' interface positions with the
// printer set back, the messages, and the registration.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "FakeHost.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/TempNames.h"
#include "wps-addins/WpsAddin.h"
#include "wps-addins/WpsRegistration.h"

namespace {

namespace pa = platform::automation;
using namespace wpsaddin;

// Runs the real add-in object against a command-bar model and a scripted application, then
// compares the bar's description, the message boxes and the log of host calls. Site stands for the
// host's side and records each box as "title: text". The fixture gives every test its own settings
// folder and registry file through environment variables, so they have to be set before the add-in
// reads a language or writes a key. A site has to outlive the add-in connected to it, as the
// add-in keeps only a pointer.
class Site : public addins::IAddInSite {
public:
    explicit Site(std::vector<std::u16string> bars) : model(bars) {}
    addins::ICommandBars* CommandBars() override { return &model; }
    void MessageBox(const std::u16string& caption, const std::u16string& text) override
    {
        boxes.push_back(platform::Utf16ToUtf8(caption).value_or("") + ": " + platform::Utf16ToUtf8(text).value_or(""));
    }
    addins::CommandBarModel model;
    std::vector<std::string> boxes;
};

// Holds the temporary root and the scripted host of the latest Application call. Until a test
// calls Language there is no SysParam.ini, and the add-in speaks Chinese.
class Wps : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "wps", ec);
        ASSERT_FALSE(m_root.empty());
        // The folder in which IsChineseUI looks for SysParam.ini once XDG_CONFIG_HOME points below
        // the root.
        m_sysdata = m_root + "/config/Korrind/Vemra Dravo/5.0/Sysdata";
        // Parents come before children, since mkdir creates a single level.
        for (const char* sub : {"/config", "/config/Korrind", "/config/Korrind/Vemra Dravo",
                                "/config/Korrind/Vemra Dravo/5.0", "/config/Korrind/Vemra Dravo/5.0/Sysdata", "/run"})
            ::mkdir((m_root + sub).c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("DRAVO_REGISTRY", (m_root + "/registry.ini").c_str(), 1);
        // Kept so that TearDown can put the value back for later tests.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_runtime = runtime;
        // No print server here: the QUIR queue is absent.
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("DRAVO_REGISTRY");
        ASSERT_EQ(std::system(("rm -rf '" + m_root + "'").c_str()), 0);
    }
    void Language(const char* value)
    {
        // The stream is a temporary: the file is replaced, written and closed by the end of this
        // statement, before the add-in can read it.
        std::ofstream(m_sysdata + "/SysParam.ini") << "[LanguageVersion]\nLanguage=" << value << "\n";
    }
    // Replaces m_host, so Calls covers only the application made last.
    pa::DispatchLite Application(const std::string& model, const char16_t* progId)
    {
        m_host = pa::CFakeHost::FromText(model);
        auto provider = pa::CFakeHost::Provider(m_host);
        return pa::DispatchLite(provider, provider->Create(progId));
    }
    // Joins the log into one text, one call per line, so that a test can search it and print all
    // of it on failure.
    std::string Calls() const
    {
        std::string out;
        for (const std::string& line : m_host->CallLog())
            out += line + "\n";
        return out;
    }
    std::string m_root, m_sysdata, m_runtime;
    std::shared_ptr<pa::CFakeHost> m_host;
};

// A one-paragraph document whose active printer is "Office Printer", the name the print code reads
// before it switches.
constexpr char kWriter[] = R"({"word": {"name": "a.wps", "activePrinter": "Office Printer",
                                         "paragraphs": [{"text": "One", "page": 1}]}})";

TEST_F(Wps, ButtonCaptionFollowsTheLanguage)
{
    {
        // Declared before the add-in and therefore destroyed after it.
        Site site({u"Standard"});
        WpsConnect addin(WpsHost::Writer);
        addin.OnConnection(Application(kWriter, u"WPS.Application"), 0, &site, nullptr);
        // No language file exists yet, hence the Chinese caption, which also serves as the tip.
        // "sinks=1" shows that the add-in subscribed to the click.
        EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Standard\"\n"
                                         "  button \"转换为QUIR\" tag=\"\" tip=\"转换为QUIR\" picture sinks=1\n");
        addin.OnDisconnection(0, nullptr);
        EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Standard\"\n");
    }
    // The language is read at each connection, so a new add-in in the same process already gets
    // the English caption.
    Language("ENU");
    Site site({u"Standard"});
    WpsConnect addin(WpsHost::Writer);
    addin.OnConnection(Application(kWriter, u"WPS.Application"), 0, &site, nullptr);
    EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Standard\"\n"
                                     "  button \"Converted to QUIR\" tag=\"\" tip=\"Converted to QUIR\" picture sinks=1\n");
    EXPECT_TRUE(site.boxes.empty());
}

TEST_F(Wps, RemovalTakesButtonsOfEitherCaption)
{
    Language("ENU");
    Site site({u"Standard"});
    addins::ICommandBarControls* controls = site.model.Find(u"Standard")->Controls();
    // Stands for a button left by a session in Chinese. With the second one below, the removal has
    // to find the same caption twice.
    controls->Add(addins::kControlButton, 0, u"", 0, false)->SetCaption(u"转换为QUIR");
    controls->Add(addins::kControlButton, 0, u"", 0, false)->SetCaption(u"Keep me");
    controls->Add(addins::kControlButton, 0, u"", 0, false)->SetCaption(u"转换为QUIR");
    WpsConnect addin(WpsHost::Writer);
    // Adds the English button as the fourth control, so both captions are on the bar when shutdown
    // begins.
    addin.OnConnection(Application(kWriter, u"WPS.Application"), 0, &site, nullptr);
    EXPECT_EQ(addin.OnBeginShutdown(nullptr), 0);
    // Only the add-in's two captions are searched for, so a foreign button survives.
    EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Standard\"\n  button \"Keep me\" tag=\"\" tip=\"\"\n");
    // The second removal meets a bar without its buttons and must pass quietly.
    EXPECT_EQ(addin.OnDisconnection(0, nullptr), 0);
    EXPECT_TRUE(site.boxes.empty());
}

TEST_F(Wps, WithoutStandardBarNothingIsAdded)
{
    // The model has its "Menu Bar" besides the bars named here, but neither name is "Standard".
    Site site({u"Formatting"});
    WpsConnect addin(WpsHost::Writer);
    EXPECT_EQ(addin.OnConnection(Application(kWriter, u"WPS.Application"), 0, &site, nullptr), 0);
    EXPECT_EQ(site.model.Describe(), "bar \"Menu Bar\" visible\nbar \"Formatting\"\n");
    // With no "Standard" bar the removal returns early, so no message appears.
    EXPECT_EQ(addin.OnDisconnection(0, nullptr), 0);
    EXPECT_TRUE(site.boxes.empty());
}

TEST_F(Wps, ErrorsShowTheirMessages)
{
    Language("ENU");
    Site site({u"Standard"});
    // Makes adding the button fail, which OnConnection answers with its message.
    site.model.FailOn("Add", 0);
    WpsConnect addin(WpsHost::Writer);
    addin.OnConnection(Application(kWriter, u"WPS.Application"), 0, &site, nullptr);
    // No button was added, so the removal finds none to delete and this failure is not reached:
    // the count below stays at one box.
    site.model.FailOn("Delete", 0);
    site.model.Find(u"Standard")->Controls();
    addin.OnBeginShutdown(nullptr);
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0], "Vemra Dravo: Initialization Vemra Dravo ZID/X conversion plug-in error!");
}

TEST_F(Wps, WriterPrintWithoutTheQueueShowsTheFailure)
{
    Language("ENU");
    Site site({u"Standard"});
    WpsConnect addin(WpsHost::Writer);
    // Kept in a variable so that the printer can be read from the same application after the
    // click.
    pa::DispatchLite app = Application(kWriter, u"WPS.Application");
    addin.OnConnection(app, 0, &site, nullptr);
    // Goes through the model's button and thus also proves the subscription, unlike a direct call
    // of PrintActiveDocument.
    EXPECT_TRUE(site.model.Click(u"Converted to QUIR"));
    ASSERT_EQ(site.boxes.size(), 1u);
    // The space at the end belongs to the message text.
    EXPECT_EQ(site.boxes[0], "Vemra Dravo: Call Korrind QUIR Converter printer failure! ");
    // The printer is not set back after a failure.
    EXPECT_EQ(app.Get(42, "ActivePrinter").AsString("ActivePrinter"), u"Korrind QUIR Converter");
    const std::string calls = Calls();
    EXPECT_NE(calls.find("get app 42 ActivePrinter"), std::string::npos) << calls;
    // The printer was switched before PrintOut failed, which is why the QUIR name is still the
    // active one above.
    EXPECT_NE(calls.find("put app 43 ActivePrinter (bstr:\"Korrind QUIR Converter\")"), std::string::npos) << calls;
    // The log names each argument's type, so a number in place of the text "0" would fail here.
    // True is logged as -1, the automation value for it.
    EXPECT_NE(calls.find("call app 41 PrintOut (i4:0, i4:0, i4:0, bstr:\"0\", i4:0, i4:0, i4:0, i4:1, bstr:\"0\", i4:0, i4:0, "
                         "bool:-1, bstr:\"0\", bstr:\"\", i4:0, i4:1, i4:1, i4:0, i4:0, i4:0, i4:0, i4:0, i4:0)"),
              std::string::npos)
        << calls;
}

TEST_F(Wps, SpreadsheetAndPresentationPrintAtTheirPositions)
{
    // Members are keyed by position: the application's 18 leads to the book, the book's 40 to the
    // sheet, and the sheet's 18 is the print. Reading the printer (31) and setting it (32) are
    // separate members.
    const std::string sheet = R"({"progIds": {"ET.Application": "app"}, "objects": {
        "app": {"31": {"get": {"t": "bstr", "v": "Office Printer"}}, "32": {"put": true}, "18": {"get": {"t": "obj", "v": "book"}}},
        "book": {"40": {"get": {"t": "obj", "v": "sheet"}}},
        "sheet": {"18": {"call": {"t": "empty"}}}}})";
    Site site({u"Standard"});
    {
        WpsConnect addin(WpsHost::Spreadsheet);
        addin.OnConnection(Application(sheet, u"ET.Application"), 0, &site, nullptr);
        addin.PrintActiveDocument();
        const std::string calls = Calls();
        EXPECT_NE(calls.find("call sheet 18 PrintOut (missing, missing, i4:1, missing, bstr:\"Korrind QUIR Converter\", "
                             "missing, bool:-1, missing)"),
                  std::string::npos)
            << calls;
        // The old name is put back only after PrintOut has returned without an error.
        EXPECT_NE(calls.find("put app 32 ActivePrinter (bstr:\"Office Printer\")"), std::string::npos) << calls;
        // Takes the button off, so that the second add-in starts on an empty "Standard" bar of the
        // same site.
        addin.OnDisconnection(0, nullptr);
    }
    // Here the printer members 39 and 40 sit on the print options and not on the application.
    const std::string show = R"({"progIds": {"WPP.Application": "app"}, "objects": {
        "app": {"19": {"get": {"t": "obj", "v": "show"}}},
        "show": {"33": {"get": {"t": "obj", "v": "options"}}, "34": {"call": {"t": "empty"}}},
        "options": {"19": {"put": true}, "21": {"put": true}, "23": {"put": true}, "25": {"put": true}, "29": {"put": true},
                    "39": {"get": {"t": "bstr", "v": "Office Printer"}}, "40": {"put": true}}}})";
    WpsConnect addin(WpsHost::Presentation);
    // A new scripted host starts a new log, so the calls below are the presentation's alone.
    addin.OnConnection(Application(show, u"WPP.Application"), 0, &site, nullptr);
    addin.PrintActiveDocument();
    const std::string calls = Calls();
    // Each entry is searched for on its own: the calls must all occur, but their order is not
    // checked.
    for (const char* expected : {"put options 25 NumberOfCopies (i4:1)", "put options 19 PrintInBackground (bool:-1)",
                                 "put options 29 FitToPage (bool:-1)", "put options 21 FrameSlides (bool:0)",
                                 "put options 23 PrintHiddenSlides (bool:0)",
                                 "put options 40 ActivePrinter (bstr:\"Korrind QUIR Converter\")",
                                 "call show 34 PrintOut (i4:-1, i4:-1, bstr:\"\", i4:0, bool:-1, i4:0, i4:0, i4:0)",
                                 "put options 40 ActivePrinter (bstr:\"Office Printer\")"})
        EXPECT_NE(calls.find(expected), std::string::npos) << expected << "\n" << calls;
    EXPECT_TRUE(site.boxes.empty());
}

TEST_F(Wps, RegistrationWritesTheHostKey)
{
    // Two hosts are registered in the same file, so the removal below can show that it touches
    // just one of them.
    ASSERT_EQ(RegisterWpsAddin(WpsHost::Spreadsheet), 0);
    ASSERT_EQ(RegisterWpsAddin(WpsHost::Writer), 0);
    auto file = platform::RegistryFile::Load(m_root + "/registry.ini");
    ASSERT_TRUE(file);
    const std::string et = "HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\ET\\AddIns\\QVETAddIn.Connect";
    EXPECT_EQ(file->GetString(et, "FriendlyName"), "ZID Dravo ET AddIn");
    EXPECT_EQ(file->GetString(et, "Description"), "Add-In Project Template");
    // Registration passes the text "dword:00000003"; reading it as a number proves the type.
    EXPECT_EQ(file->GetDword(et, "LoadBehavior"), 3u);
    EXPECT_EQ(file->GetString("HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\WPS\\AddIns\\QVWpsAddIn.Connect", "FriendlyName"),
              "ZID Dravo WPS Word AddIn");
    ASSERT_EQ(UnregisterWpsAddin(WpsHost::Spreadsheet), 0);
    // Loaded again because the object above was read before the key was removed.
    file = platform::RegistryFile::Load(m_root + "/registry.ini");
    EXPECT_FALSE(file->HasKey(et));
    // The writer's key is not under the deleted tree and has to remain.
    EXPECT_TRUE(file->HasKey("HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\WPS\\AddIns\\QVWpsAddIn.Connect"));
}

}  // namespace

// Shared host steps over the fake host: starting with retries, the Word page
// count, and the active printer set for a print and set back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "FakeHost.h"
#include "platform/TempNames.h"
#include "platform/automation/HostSteps.h"

namespace {

using namespace platform::automation;

// Gives each test its own folder and lets it choose a model that StartHost then uses through the
// host override. A test may call UseModel several times; each call overwrites the same model file.
class HostSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "hoststeps", ec);
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        // The override is cleared first, so it does not go on naming a model file that the next
        // line deletes.
        SetAutomationHostOverride("");
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    void UseModel(const std::string& model)
    {
        // The temporary stream closes at the end of this statement, so the model is complete
        // before the override points to it.
        std::ofstream(m_folder + "/model.json") << model;
        SetAutomationHostOverride("fake:" + m_folder + "/model.json");
    }
    std::string m_folder;
};

// The only paragraph item that is an object is the third of three, so page 7 is reached through
// paragraphs, p3, r3 and then member 313 with argument 3. The %FAILURES% mark is filled in by
// Model before use.
constexpr char kWord[] = R"({"progIds": {"Word.Application": "app"}, "objects": {
    "app": {"66": {"get": {"t": "bstr", "v": "HP LaserJet on USB001"}, "put": true}},
    "doc": {"16": {"get": {"t": "obj", "v": "paragraphs"}}},
    "paragraphs": {"2": {"get": {"t": "i4", "v": 3}}, "0": {"items": [{"t": "empty"}, {"t": "empty"}, {"t": "obj", "v": "p3"}]}},
    "p3": {"0": {"get": {"t": "obj", "v": "r3"}}},
    "r3": {"313": {"byArg": {"3": {"t": "i4", "v": 7}}}},
    "emptyDoc": {"16": {"get": {"t": "obj", "v": "none"}}}, "none": {"2": {"get": {"t": "i4", "v": 0}}}},
  "failures": [%FAILURES%]})";

std::string Model(const std::string& failures)
{
    std::string model = kWord;
    // 10 is the length of "%FAILURES%". An empty argument leaves an empty failures list, which is
    // still valid JSON.
    model.replace(model.find("%FAILURES%"), 10, failures);
    return model;
}

}  // namespace

TEST_F(HostSteps, StartTriesFiveTimesApartThenGivesUp)
{
    UseModel(Model(""));
    EXPECT_FALSE(StartHost(u"Word.Application", 5, 10).IsNull());
    // With nth 0 the failure has to hit each create, since a single success among the five tries
    // would end the retries without an error.
    UseModel(Model(R"({"object": "Word.Application", "op": "create", "nth": 0})"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(StartHost(u"Word.Application", 5, 100), AutomationError);
    const auto took = std::chrono::steady_clock::now() - start;
    // Four pauses between five tries.
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(HostStepsPages, WordPageCountIsTheLastParagraphsPage)
{
    std::string model = Model("");
    // Replaces the 25 characters of the program entry, so that creating "Doc" or "Empty" hands out
    // a document directly, with no application in between.
    model.replace(model.find(R"("Word.Application": "app")"), 25, R"("Doc": "doc", "Empty": "emptyDoc")");
    auto host = CFakeHost::FromText(model);
    auto provider = CFakeHost::Provider(host);
    EXPECT_EQ(WordPageCount(DispatchLite(provider, provider->Create(u"Doc"))), 7);
    // A document without paragraphs has no last one to ask for its page, and still counts as one
    // page.
    EXPECT_EQ(WordPageCount(DispatchLite(provider, provider->Create(u"Empty"))), 1);
}

TEST(HostStepsPrinter, ActivePrinterIsSetAndPutBack)
{
    auto host = CFakeHost::FromText(Model(""));
    auto provider = CFakeHost::Provider(host);
    DispatchLite app(provider, provider->Create(u"Word.Application"));
    {
        // The current "HP LaserJet on USB001" does not begin with the wanted name, so the scope
        // sets it and puts the old name back when the block ends.
        ActivePrinterScope scope(app, 66, u"Korrind QUIR Converter", PrinterMatch::Prefix);
        EXPECT_TRUE(scope.Changed());
        EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Korrind QUIR Converter");
    }
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"HP LaserJet on USB001");
    {
        // Already set: a prefix match, or the same name in other letter case.
        ActivePrinterScope prefix(app, 66, u"HP LaserJet", PrinterMatch::Prefix);
        EXPECT_FALSE(prefix.Changed());
        ActivePrinterScope same(app, 66, u"hp laserjet on usb001", PrinterMatch::SameNoCase);
        EXPECT_FALSE(same.Changed());
        // An empty name means no printer is wanted, so the current one stays.
        ActivePrinterScope empty(app, 66, u"", PrinterMatch::Prefix);
        EXPECT_FALSE(empty.Changed());
    }
    // The last logged call is still the read before the block. Had one of the three unchanged
    // scopes put a printer back on its way out, a put would come last.
    EXPECT_EQ(host->CallLog().back(), "get app 66 ActivePrinter ()");
}

TEST(HostStepsQueues, PrinterNamesFindTheirQueues)
{
    // Each entry starts with the queue name and its description. The last has no description, so
    // it can be found only by its name.
    const std::vector<platform::PrintQueue> queues = {
        {"Korrind_QUIR_Converter", "Korrind QUIR Converter", "dravo:/quir", 3, ""},
        {"Korrind_QUIR_Converter_Copy2", "Korrind QUIR Converter(Copy2)", "dravo:/quir", 3, ""},
        {"office", "Office laser", "ipp://printer/", 3, ""},
        {"Plain_Name", "", "ipp://other/", 3, ""},
    };
    // A printer name may match a description ("Office laser") or a queue name ("office"), and
    // "Plain Name" finds "Plain_Name" with the space as an underscore. An unknown name gives an
    // empty result. So must the empty name, although "Plain_Name" has an empty description.
    struct Case {
        const char16_t* printer;
        const char* queue;
    } cases[] = {{u"Korrind QUIR Converter", "Korrind_QUIR_Converter"},
                 {u"Korrind QUIR Converter(Copy2)", "Korrind_QUIR_Converter_Copy2"},
                 {u"Office laser", "office"},
                 {u"office", "office"},
                 {u"Plain Name", "Plain_Name"},
                 {u"Korrind ZID Converter", ""},
                 {u"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(QueueForPrinter(queues, c.printer), c.queue) << c.queue;
}

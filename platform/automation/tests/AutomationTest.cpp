// Late-bound automation: variants, the line protocol and its reply checks,
// the scripted fake host with its call log and scripted failures, and the
// choice of the provider by the machine setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "FakeHost.h"
#include "platform/TempNames.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Protocol.h"

namespace {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::CFakeHost;
using platform::automation::DispatchLite;
using platform::automation::ObjectHandle;
using platform::automation::WireReply;
using platform::automation::WireRequest;

// A small Word: the application, its documents, one document with a
// window whose GetPoint writes its four out-arguments, and bookmarks by name.
constexpr char kWordModel[] = R"({
  "progIds": {"Word.Application": "app"},
  "objects": {
    "app": {"6": {"get": {"t": "obj", "v": "documents"}},
            "23": {"get": {"t": "bool", "v": 0}, "put": true},
            "24": {"get": {"t": "bstr", "v": "16.0"}}},
    "documents": {"2": {"get": {"t": "i4", "v": 1}},
                  "0": {"items": [{"t": "obj", "v": "doc"}]}},
    "doc": {"0": {"get": {"t": "bstr", "v": "报告.docx"}},
            "42": {"get": {"t": "obj", "v": "window"}},
            "4": {"get": {"t": "obj", "v": "bookmarks"}}},
    "window": {"112": {"call": {"t": "empty"},
                       "out": {"0": {"t": "i4", "v": 100}, "1": {"t": "i4", "v": 200},
                               "2": {"t": "i4", "v": 30}, "3": {"t": "i4", "v": 40}}}},
    "bookmarks": {"0": {"byName": {"_top": {"t": "obj", "v": "doc"}}}}
  },
  "failures": [{"object": "app", "dispid": 24, "op": "get", "nth": 2, "code": -2147352567, "text": "busy"}]
})";

// Gives each test its own temporary folder holding the scripted model, and points DRAVO_REGISTRY
// at a registry file inside it. That file does not exist until SetHost writes it, so a test that
// goes through CreateAutomationObject calls SetHost first.
class AutomationHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "automation", ec);
        ASSERT_FALSE(m_folder.empty());
        const char* old = std::getenv("DRAVO_REGISTRY");
        // Copied into a string because the pointer from getenv need not stay valid once setenv
        // changes the variable.
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("DRAVO_REGISTRY", (m_folder + "/registry.ini").c_str(), 1);
        // The temporary stream closes at the end of the statement, so the model is on disk before
        // a test opens it.
        std::ofstream(m_folder + "/word.json") << kWordModel;
    }
    void TearDown() override
    {
        // A variable that was not set before is removed, not left as an empty string, so later
        // tests see the environment as it was.
        m_saved ? ::setenv("DRAVO_REGISTRY", m_saved->c_str(), 1) : ::unsetenv("DRAVO_REGISTRY");
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    // Opening the stream truncates the file, so each call replaces the earlier setting. Section
    // and value name must match kAutomationKey and "Host" in Providers.cpp, or the provider falls
    // back to its default.
    void SetHost(const std::string& host)
    {
        std::ofstream(m_folder + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost=" << host << "\n";
    }
    std::string m_folder;
    std::optional<std::string> m_saved;
};

// Turns a thrown AutomationError into its code, and a normal return into 0. EXPECT_NE(CodeOf(...),
// 0) therefore means "threw an AutomationError, whichever code"; an exception of another type
// passes through and fails the test.
int32_t CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationError& e) {
        return e.Code();
    }
    return 0;
}

}  // namespace

TEST(AutomationVariant, ConversionsAndMismatches)
{
    // True converts to -1, the automation convention for a boolean, and not to the 1 of C++.
    EXPECT_EQ(AutoVariant(true).AsInt32("Visible"), -1);
    EXPECT_EQ(AutoVariant(int16_t(7)).AsInt32("Item"), 7);
    // Rounds to the nearest integer; truncation would give 2.
    EXPECT_EQ(AutoVariant(2.6f).AsInt32("Count"), 3);
    EXPECT_DOUBLE_EQ(AutoVariant(int32_t(5)).AsDouble("Width"), 5.0);
    EXPECT_TRUE(AutoVariant(int32_t(-1)).AsBool("Visible"));
    EXPECT_EQ(AutoVariant(u"x").AsString("Name"), u"x");
    // Written out instead of using CodeOf because the member name carried by the error is checked
    // too.
    try {
        AutoVariant(u"text").AsInt32("Count");
        FAIL() << "a string is no integer";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), platform::automation::kTypeMismatch);
        EXPECT_EQ(e.Member(), "Count");
    }
    // Far outside the range of int32_t, so the conversion has to throw and not wrap or clamp.
    EXPECT_NE(CodeOf([] { AutoVariant(1e300).AsInt32("Count"); }), 0);
    // Handle 0 stands for no object, so AsObject refuses it even though the variant has the object
    // type.
    EXPECT_NE(CodeOf([] { AutoVariant(ObjectHandle{0}).AsObject("Range"); }), 0);
    EXPECT_TRUE(AutoVariant::MissingArgument().IsMissing());
}

TEST(AutomationProtocol, RequestsAndRepliesRoundTrip)
{
    WireRequest request;
    request.id = 9;
    request.op = "call";
    request.object = 4;
    request.dispId = 112;
    request.member = "GetPoint";
    // One argument for each encoding that could lose something: a by-reference flag, a missing
    // argument, text outside ASCII, a false boolean, a float and a negative short. 1.5 is exact in
    // binary, so comparing with == is sound.
    request.args = {AutoArg{int32_t(0), true}, AutoArg{AutoVariant::MissingArgument(), false},
                    AutoArg{u"目录", false}, AutoArg{false, false}, AutoArg{1.5f, false}, AutoArg{int16_t(-2), false}};
    WireRequest decoded;
    std::string error;
    // The decoded request is read below, so a failure stops the test here and prints the decoder's
    // message.
    ASSERT_TRUE(platform::automation::DecodeRequest(platform::automation::EncodeRequest(request), decoded, error)) << error;
    EXPECT_EQ(decoded.id, 9u);
    EXPECT_EQ(decoded.member, "GetPoint");
    ASSERT_EQ(decoded.args.size(), request.args.size());
    for (size_t k = 0; k < request.args.size(); ++k) {
        EXPECT_EQ(decoded.args[k].value, request.args[k].value) << k;
        EXPECT_EQ(decoded.args[k].byRef, request.args[k].byRef) << k;
    }
    WireReply reply;
    reply.id = 9;
    reply.ok = true;
    reply.result = AutoVariant(ObjectHandle{12});
    reply.out = {{0, AutoVariant(int32_t(33))}};
    // DecodeReply checks the reply against its request: the id 9 has to match, and the value
    // written to index 0 is accepted because that argument was passed by reference.
    const WireReply back = platform::automation::DecodeReply(platform::automation::EncodeReply(reply), request);
    EXPECT_EQ(back.result, AutoVariant(ObjectHandle{12}));
    ASSERT_EQ(back.out.size(), 1u);
    EXPECT_EQ(back.out[0].second, AutoVariant(int32_t(33)));
}

TEST(AutomationProtocol, BadRepliesAreAutomationErrors)
{
    WireRequest request;
    request.id = 5;
    request.op = "call";
    request.member = "GetPoint";
    // Argument 0 is by reference and argument 1 by value. The cases writing to index 1 and index 7
    // thus fail for different reasons: the first names an argument that may not be written, the
    // second one that does not exist.
    request.args = {AutoArg{int32_t(0), true}, AutoArg{int32_t(0), false}};
    // Each line breaks one rule: 40000 exceeds the 32767 of a 16-bit integer, true must travel as
    // -1, and \xC3 must be followed by a continuation byte, which \x28 is not. Only the last is a
    // well-formed reply; it reports the host's own failure, so its code comes through instead of
    // kHostFailed.
    struct Case {
        const char* name;
        std::string line;
        int32_t code;
    } cases[] = {
        {"not JSON", "garbage", platform::automation::kHostFailed},
        {"empty", "", platform::automation::kHostFailed},
        {"another call", R"({"id":6,"ok":true,"result":{"t":"empty"}})", platform::automation::kHostFailed},
        {"unknown type", R"({"id":5,"ok":true,"result":{"t":"date","v":1}})", platform::automation::kHostFailed},
        {"bool of 1", R"({"id":5,"ok":true,"result":{"t":"bool","v":1}})", platform::automation::kHostFailed},
        {"i2 too large", R"({"id":5,"ok":true,"result":{"t":"i2","v":40000}})", platform::automation::kHostFailed},
        {"bad UTF-8", "{\"id\":5,\"ok\":true,\"result\":{\"t\":\"bstr\",\"v\":\"\xC3\x28\"}}", platform::automation::kHostFailed},
        {"writes a value argument", R"({"id":5,"ok":true,"out":[{"i":1,"v":{"t":"i4","v":1}}]})",
         platform::automation::kHostFailed},
        {"writes past the arguments", R"({"id":5,"ok":true,"out":[{"i":7,"v":{"t":"i4","v":1}}]})",
         platform::automation::kHostFailed},
        {"too long", std::string(platform::automation::kMaxReplyBytes + 1, ' '), platform::automation::kHostFailed},
        {"the host's error", R"({"id":5,"ok":false,"code":-2147352567,"text":"busy"})",
         platform::automation::kDispException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf([&] { platform::automation::DecodeReply(c.line, request); }), c.code) << c.name;
}

// Walks the scripted model through one provider, then compares the complete call log. Adding,
// removing or reordering a call in the block means changing the expected list in the same place.
TEST_F(AutomationHostTest, FakeHostAnswersAndRecordsEveryCall)
{
    // Held outside the block so that the live object count and the log can still be read after the
    // provider and its wrappers are gone.
    auto host = CFakeHost::FromFile(m_folder + "/word.json");
    {
        auto provider = CFakeHost::Provider(host);
        DispatchLite app(provider, provider->Create(u"Word.Application"));
        EXPECT_EQ(app.Get(24, "Version").AsString("Version"), u"16.0");
        EXPECT_FALSE(app.Get(23, "Visible").AsBool("Visible"));
        // The put replaces the scripted value 0, so the next read gives true.
        app.Put(23, "Visible", true);
        EXPECT_TRUE(app.Get(23, "Visible").AsBool("Visible"));
        DispatchLite documents = app.GetObject(6, "Documents");
        EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), 1);
        // Items count from 1: the list holds one entry, so 1 finds the document and 2 fails
        // further down.
        DispatchLite doc = documents.CallObject(0, "Item", {int32_t(1)});
        EXPECT_EQ(doc.Get(0, "Name").AsString("Name"), u"报告.docx");
        // Four by-reference slots for the results, then the document itself by value. The model
        // writes 100, 200, 30 and 40 into indexes 0 to 3 and leaves the fifth alone.
        std::vector<AutoArg> point = {{int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true},
                                      {AutoVariant(doc.Handle()), false}};
        // The window is a temporary wrapper, released at the end of this statement; the results
        // stay in the point vector.
        doc.GetObject(42, "ActiveWindow").Call(112, "GetPoint", point);
        EXPECT_EQ(point[0].value.AsInt32("GetPoint"), 100);
        EXPECT_EQ(point[3].value.AsInt32("GetPoint"), 40);
        EXPECT_EQ(doc.GetObject(4, "Bookmarks").CallObject(0, "Item", {u"_top"}).Get(0, "Name").AsString("Name"),
                  u"报告.docx");
        // The second Version read is scripted to fail; unknown members and items fail too.
        EXPECT_EQ(CodeOf([&] { app.Get(24, "Version"); }), platform::automation::kDispException);
        EXPECT_EQ(CodeOf([&] { app.Get(999, "Nothing"); }), platform::automation::kMemberNotFound);
        // Only a failure is required here, not a particular code.
        EXPECT_NE(CodeOf([&] { documents.Call(0, "Item", {int32_t(2)}); }), 0);
        EXPECT_NE(CodeOf([&] { doc.GetObject(4, "Bookmarks").Call(0, "Item", {u"missing"}); }), 0);
        // An object a call returned and nobody wrapped is released all the same.
        app.Call(6, "Documents", {AutoVariant::MissingArgument()});
        EXPECT_EQ(CodeOf([&] { app.Call(5, "Selection", {AutoVariant::MissingArgument()}); }),
                  platform::automation::kMemberNotFound);
        // Shows that objects are counted at all, so that the zero after the block means they were
        // released.
        EXPECT_GT(host->LiveObjects(), 0u);
    }
    // Every object handed out was released with its last holder.
    EXPECT_EQ(host->LiveObjects(), 0u);
    // Failed calls are logged like successful ones, "&" marks an argument passed by reference, and
    // releases do not appear. Objects go by their names in the model, so the document reads "doc"
    // whether it was reached by index or by bookmark.
    const std::vector<std::string> expected = {
        "create Word.Application 0 CreateObject ()",
        "get app 24 Version ()",
        "get app 23 Visible ()",
        "put app 23 Visible (bool:-1)",
        "get app 23 Visible ()",
        "get app 6 Documents ()",
        "get documents 2 Count ()",
        "call documents 0 Item (i4:1)",
        "get doc 0 Name ()",
        "get doc 42 ActiveWindow ()",
        "call window 112 GetPoint (i4&:0, i4&:0, i4&:0, i4&:0, obj)",
        "get doc 4 Bookmarks ()",
        "call bookmarks 0 Item (bstr:\"_top\")",
        "get doc 0 Name ()",
        "get app 24 Version ()",
        "get app 999 Nothing ()",
        "call documents 0 Item (i4:2)",
        "get doc 4 Bookmarks ()",
        "call bookmarks 0 Item (bstr:\"missing\")",
        "call app 6 Documents (missing)",
        "call app 5 Selection (missing)",
    };
    EXPECT_EQ(host->CallLog(), expected);
}

// Members marked "select" make their object the selected one, and "fromSelection": 313 lets member
// 401 of the selection answer with member 313 of that object. "byArg" picks the value by the
// argument: 3 gives 1 on the first object and 4 on the second.
TEST(AutomationFakeHost, SelectionAnswersForTheObjectSelectedLast)
{
    auto host = CFakeHost::FromText(R"({"progIds": {"Word.Application": "app"}, "objects": {
        "app": {"5": {"get": {"t": "obj", "v": "selection"}}, "1": {"get": {"t": "obj", "v": "first"}},
                "2": {"get": {"t": "obj", "v": "second"}}},
        "first": {"65535": {"call": {"t": "empty"}, "select": true},
                  "313": {"byArg": {"3": {"t": "i4", "v": 1}, "5": {"t": "r4", "v": 72.5}}}},
        "second": {"65535": {"call": {"t": "empty"}, "select": true},
                   "313": {"byArg": {"3": {"t": "i4", "v": 4}}}},
        "selection": {"401": {"fromSelection": 313}}}})");
    auto provider = CFakeHost::Provider(host);
    DispatchLite app(provider, provider->Create(u"Word.Application"));
    DispatchLite selection = app.GetObject(5, "Selection");
    EXPECT_NE(CodeOf([&] { selection.Get(401, "Information", {{int32_t(3), false}}); }), 0) << "nothing selected yet";
    app.GetObject(1, "First").Call(65535, "Select");
    EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 1);
    // 72.5 is exact as a 32-bit float, so widening it to double loses nothing.
    EXPECT_DOUBLE_EQ(selection.Get(401, "Information", {{int32_t(5), false}}).AsDouble("Information"), 72.5);
    // The same selection wrapper is kept: its answer follows the newly selected object without
    // being fetched again.
    app.GetObject(2, "Second").Call(65535, "Select");
    EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 4);
    // Argument 6 has no scripted value on the second object, so the get fails; the next check
    // shows that it was logged all the same.
    EXPECT_NE(CodeOf([&] { selection.Get(401, "Information", {{int32_t(6), false}}); }), 0);
    EXPECT_EQ(host->CallLog().back(), "get selection 401 Information (i4:6)");
}

// Members 42 and 43 point to 66, which holds the value. A put through 43 must therefore be seen
// through both 42 and 66, and a copy kept for each member would fail here.
TEST(AutomationFakeHost, MembersAtTwoPositionsShareTheirValue)
{
    auto host = CFakeHost::FromText(R"({"progIds": {"WPS.Application": "app"}, "objects": {
        "app": {"66": {"get": {"t": "bstr", "v": "Office Printer"}, "put": true}, "42": {"sameAs": 66},
                "43": {"sameAs": 66}, "50": {"sameAs": 51}, "51": {"sameAs": 50}, "52": {"sameAs": 99}}}})");
    auto provider = CFakeHost::Provider(host);
    DispatchLite app(provider, provider->Create(u"WPS.Application"));
    EXPECT_EQ(app.Get(42, "ActivePrinter").AsString("ActivePrinter"), u"Office Printer");
    app.Put(43, "ActivePrinter", AutoVariant(u"Korrind QUIR Converter"));
    EXPECT_EQ(app.Get(42, "ActivePrinter").AsString("ActivePrinter"), u"Korrind QUIR Converter");
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Korrind QUIR Converter");
    // Members naming each other, or one that is not there, are no members.
    EXPECT_EQ(CodeOf([&] { app.Get(50, "Loop"); }), platform::automation::kMemberNotFound);
    // 52 names 99, which the model lacks, and the error is the same as for a member that was never
    // scripted.
    EXPECT_EQ(CodeOf([&] { app.Get(52, "Gone"); }), platform::automation::kMemberNotFound);
}

TEST_F(AutomationHostTest, TheMachineSettingChoosesTheProvider)
{
    // The path after "fake:" is the model that SetUp wrote.
    SetHost("fake:" + m_folder + "/word.json");
    DispatchLite app = platform::automation::CreateAutomationObject(u"Word.Application");
    // Read only once, since the model scripts the second read of this member to fail.
    EXPECT_EQ(app.Get(24, "Version").AsString("Version"), u"16.0");
    // The model lists Word.Application as its only program, so the provider opens but creating
    // this object fails.
    EXPECT_NE(CodeOf([] { platform::automation::CreateAutomationObject(u"Excel.Application"); }), 0);
    // Three ways to end in kHostFailed: the provider is switched off, the model file cannot be
    // read, or the name matches no known provider.
    for (const std::string& host : {std::string("none"), std::string("fake:") + m_folder + "/missing.json",
                                    std::string("other")}) {
        SetHost(host);
        EXPECT_EQ(CodeOf([] { platform::automation::CreateAutomationObject(u"Word.Application"); }),
                  platform::automation::kHostFailed)
            << host;
    }
    // The LibreOffice host's helper answers for the programs it serves only
    // (no office is started for others).
    SetHost("libreoffice");
    EXPECT_EQ(CodeOf([] { platform::automation::CreateAutomationObject(u"Visio.Application"); }),
              platform::automation::kHostFailed);
    // The JSON stops inside an array, so the file opens but does not parse. The check asks for an
    // AutomationError of whatever code, so a parser's own exception escaping would fail the test.
    std::ofstream(m_folder + "/bad.json") << "{\"objects\": [";
    SetHost("fake:" + m_folder + "/bad.json");
    EXPECT_NE(CodeOf([] { platform::automation::CreateAutomationObject(u"Word.Application"); }), 0);
}

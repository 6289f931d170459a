// The line protocol's batching: releases sent with the next request, the
// gets a host offered with an object answered without an exchange, inert
// puts not sent, offered values dropped after an edit or a failed call, the
// values a reply gives afresh for another object held (taking back the
// objects offered with it), and offered objects handed out here and released
// when nothing holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/automation/Protocol.h"
#include "platform/automation/ProtocolHost.h"

namespace {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::InvokeKind;
using platform::automation::ObjectHandle;
using platform::automation::ProtocolHost;
using platform::automation::WireRequest;
using Json = nlohmann::json;

// A host in the test: each request line is kept, the reply made by a rule.
class ScriptedTransport final : public platform::automation::ILineTransport {
public:
    using Rule = std::function<Json(const Json& request)>;
    // The vector is held by reference, so a test declares it before the host. Locals are destroyed
    // in reverse order, and the host, which owns the transport, is then gone before the vector the
    // transport writes to.
    ScriptedTransport(std::vector<Json>& seen, Rule rule) : m_seen(seen), m_rule(std::move(rule)) {}
    // Stands in for one round trip: the line is parsed, kept, and answered by the rule. One call
    // adds one entry to the vector, so its size is the number of exchanges and its last entry is
    // the request sent last. Both are what the tests measure.
    std::string Exchange(const std::string& line) override
    {
        const Json request = Json::parse(line);
        // Kept before the rule runs, so a request the rule answers with a failure is counted like
        // the others.
        m_seen.push_back(request);
        Json reply = m_rule(request);
        // The rules build replies without an id. It is copied here from the request, so a rule
        // needs to know nothing of how the host numbers its requests.
        reply["id"] = request["id"];
        return reply.dump();
    }

private:
    std::vector<Json>& m_seen;
    Rule m_rule;
};

// The form of a successful reply whose result is an object. The rules build on it by adding the
// hints that go beside the result: offer, inert, objects, also and keyed.
Json Object(uint64_t handle)
{
    return Json{{"ok", true}, {"result", {{"t", "obj"}, {"v", handle}}}};
}

// Word's objects in small: the application (1) hands out a paragraph (2)
// offering its outline level and whether it is in a table, with an inert
// zoom put; a range (3) offers its text. A put of Visible edits; a call of
// Fail fails.
Json WordRule(const Json& request)
{
    // Both fields are read before the kind of request is known, so a request that reaches this
    // rule has to carry a member string even when it is a create or a release. On a const Json,
    // operator[] does not add a missing key.
    const std::string op = request["op"], member = request["member"];
    if (op == "create")
        return Object(1);
    if (op == "release")
        return Json{{"ok", true}, {"result", {{"t", "empty"}}}};
    // The op and the arguments are not looked at, so Item hands out 2 whether it is called with an
    // index or with none. Asking again gives the same number again.
    if (member == "Item") {
        Json reply = Object(2);
        // Two gets are answered in advance: OutlineLevel without arguments is 3, and Information
        // with the single argument 12 is false. The arguments are part of the key, so Information
        // with 5 is not covered by this.
        reply["offer"] = Json::array({Json{{"m", "OutlineLevel"}, {"v", {{"t", "i4"}, {"v", 3}}}},
                                      Json{{"m", "Information"},
                                           {"a", Json::array({Json{{"t", "i4"}, {"v", 12}}})},
                                           {"v", {{"t", "bool"}, {"v", 0}}}}});
        // An inert member is named without a value. It says that a put of it need not be sent,
        // whatever the value put.
        reply["inert"] = Json::array({"Percentage"});
        return reply;
    }
    if (member == "Range") {
        Json reply = Object(3);
        reply["offer"] = Json::array({Json{{"m", "Text"}, {"v", {{"t", "bstr"}, {"v", "Harbour"}}}}});
        return reply;
    }
    // The mark is on the put alone. A get of Visible falls through to the common answer below and
    // counts as no edit.
    if (member == "Visible" && op == "put")
        return Json{{"ok", true}, {"result", {{"t", "empty"}}}, {"edited", true}};
    // The failure carries no edited mark, so when offers are dropped after it, the failure itself
    // is the cause.
    if (member == "Fail")
        return Json{{"ok", false}, {"code", -2147352567}, {"text", "failed halfway"}};
    // The common answer, 7, is used for no offered value in these tests. A get that yields the
    // integer 7 was therefore asked of the rule, and one that yields something else was answered
    // from an offer or by a rule of the test's own.
    return Json{{"ok", true}, {"result", {{"t", "i4"}, {"v", 7}}}};
}

// A get by bare handle number, so a test can also address objects that were released or never
// handed out. The arguments are taken by value: Invoke gets a vector it may write to, while
// callers can pass a const one or a braced list and use theirs again.
AutoVariant Get(ProtocolHost& host, uint64_t object, const std::string& member, std::vector<AutoArg> args = {})
{
    return host.Invoke(ObjectHandle{object, nullptr}, InvokeKind::Get, 0, member, args);
}

}  // namespace

// Two exchanges set up the paragraph, three requests are answered here, and four that miss the
// offers bring the count to six. Each miss differs from an offer in one way or more: the
// argument's value, its passing by reference, the member, or the kind of request.
TEST(AutomationBatching, OfferedGetsAndInertPutsNeedNoExchange)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, WordRule));
    // Batching has to be switched on. The test OffWithoutBatching runs the same rule without it
    // and finds the offers ignored.
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> one{AutoArg{int32_t(1), false}};
    const AutoVariant paragraph = host.Invoke(app, InvokeKind::Call, 0, "Item", one);
    // The create and the Item call. What follows on handle 2 has to leave this count as it is
    // until something not offered is asked for.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(Get(host, 2, "OutlineLevel"), AutoVariant(int32_t(3)));
    EXPECT_EQ(Get(host, 2, "Information", {AutoArg{int32_t(12), false}}), AutoVariant(false));
    std::vector<AutoArg> zoom{AutoArg{int32_t(100), false}};
    // The put goes to the object whose reply named Percentage as inert. The same value put to
    // Alignment further down is sent, since that member was not named.
    host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Put, 0, "Percentage", zoom);
    EXPECT_EQ(seen.size(), 2u) << "offered gets and inert puts are answered here";
    // Other arguments, arguments by reference and other members are asked for.
    EXPECT_EQ(Get(host, 2, "Information", {AutoArg{int32_t(5), false}}), AutoVariant(int32_t(7)));
    // The value 12 matches the offer, but the argument is by reference and the offer is not marked
    // for calls, so the rule is asked and 7 comes back instead of false.
    EXPECT_EQ(Get(host, 2, "Information", {AutoArg{int32_t(12), true}}), AutoVariant(int32_t(7)));
    host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Put, 0, "Alignment", zoom);
    // A call is not answered from an offer made for gets. Here the argument differs as well, as
    // the offer of OutlineLevel has none.
    EXPECT_EQ(host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Call, 0, "OutlineLevel", zoom), AutoVariant(int32_t(7)));
    EXPECT_EQ(seen.size(), 6u);
    // The host's own counter has to agree with the transport's: create, Item, Information twice,
    // the put of Alignment and the call of OutlineLevel make six.
    EXPECT_EQ(host.Exchanges(), 6u);
    // An object of another handle has no offers.
    EXPECT_EQ(Get(host, 1, "OutlineLevel"), AutoVariant(int32_t(7)));
    (void)paragraph;
}

// With three objects held, releases of 3 and 2 only queue. The next request carries them, in the
// order in which they were released. Releasing the application leaves nothing held, so no later
// request can be counted on and a release request is sent at once.
TEST(AutomationBatching, ReleasesGoWithTheNextRequestAndTheLastAtOnce)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, WordRule));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    host.Invoke(app, InvokeKind::Call, 0, "Item", none);
    host.Release(ObjectHandle{3, nullptr});
    host.Release(ObjectHandle{2, nullptr});
    // Create, Range and Item are the three. The size is asserted rather than expected because
    // entries are indexed by number below.
    ASSERT_EQ(seen.size(), 3u) << "releases wait while the application lives";
    // The offers of a released object are gone with it.
    Get(host, 1, "Version");
    ASSERT_EQ(seen.size(), 4u);
    // The list keeps the order of the Release calls, 3 and then 2, not the order in which the
    // objects were handed out by number.
    EXPECT_EQ(seen[3]["release"], Json::array({3, 2}));
    // The rule hands out 3 again after it was released. It counts as a newly held object, so it
    // needs a release of its own, which is the one seen in the last request.
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    host.Release(ObjectHandle{3, nullptr});
    // The last object is released at once, with those still waiting.
    host.Release(app);
    ASSERT_EQ(seen.size(), 6u);
    // The last object goes in the request's own object field, and the one that was waiting goes in
    // the list beside it. One exchange thus covers both.
    EXPECT_EQ(seen[5]["op"], "release");
    EXPECT_EQ(seen[5]["object"], 1);
    EXPECT_EQ(seen[5]["release"], Json::array({3}));
}

// Offers are dropped for two reasons, one after the other: a reply marked edited, and a call that
// failed. In both cases the request goes to the application while the offers belong to another
// object, so the drop covers all held objects and not only the one addressed.
TEST(AutomationBatching, EditsAndFailedCallsDropOfferedValues)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, WordRule));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    // Answered here: this leaves the count at two, which is what the next line takes as its
    // starting point.
    EXPECT_EQ(Get(host, 3, "Text"), AutoVariant(u"Harbour"));
    const size_t before = seen.size();
    std::vector<AutoArg> visible{AutoArg{true, false}};
    host.Invoke(app, InvokeKind::Put, 0, "Visible", visible);
    EXPECT_EQ(Get(host, 3, "Text"), AutoVariant(int32_t(7))) << "an edit drops what was offered";
    // The put is one exchange and the get of Text, no longer offered, is the other. Without the
    // drop it would be one, and Text would still read Harbour.
    EXPECT_EQ(seen.size(), before + 2);

    // Handing out the paragraph again brings new offers after the edit, so the next check starts
    // from a value that is known here.
    host.Invoke(app, InvokeKind::Call, 0, "Item", none);
    EXPECT_EQ(Get(host, 2, "OutlineLevel"), AutoVariant(int32_t(3)));
    // A reply with ok false surfaces as an exception. The offers have to be dropped before it
    // leaves Invoke, since the caller may catch it and go on asking, as this test does.
    EXPECT_THROW(host.Invoke(app, InvokeKind::Call, 0, "Fail", none), AutomationError);
    EXPECT_EQ(Get(host, 2, "OutlineLevel"), AutoVariant(int32_t(7))) << "a failed call may have changed it";
    // Inert puts stay inert.
    const size_t now = seen.size();
    // The edit mark and the failure take away values only. The inert list says something about the
    // member, not about its current value, so it outlives both.
    host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Put, 0, "Percentage", visible);
    EXPECT_EQ(seen.size(), now);
}

// A list format (4) offers its count of numbered items for a call with the
// arguments the paragraph pass passes (by reference, the second one left
// out) and its list string for gets only.
TEST(AutomationBatching, OfferedValuesMarkedSoAnswerCallsToo)
{
    std::vector<Json> seen;
    // The rule answers ListFormat itself and passes the rest to the common rule, so the release,
    // the edit and the answer 7 work as in the other tests.
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [](const Json& request) {
        if (request["member"] == "ListFormat") {
            Json reply = Object(4);
            // The two entries differ in the call mark. The first answers calls and gets with the
            // arguments 3 and missing; the second, unmarked, answers gets without arguments only.
            // The missing argument is part of the key and has to be given to match.
            reply["offer"] = Json::array(
                {Json{{"m", "CountNumberedItems"},
                      {"a", Json::array({Json{{"t", "i4"}, {"v", 3}}, Json{{"t", "missing"}}})},
                      {"v", {{"t", "i4"}, {"v", 0}}},
                      {"call", true}},
                 Json{{"m", "ListString"}, {"v", {{"t", "bstr"}, {"v", "1."}}}}});
            return reply;
        }
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "ListFormat", none);
    ASSERT_EQ(seen.size(), 2u);
    const ObjectHandle list{4, nullptr};
    // Both arguments are by reference, the way an offer for gets only would not match. The call
    // mark is what lets the offer answer here.
    std::vector<AutoArg> args{AutoArg{int32_t(3), true}, AutoArg{AutoVariant::MissingArgument(), true}};
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "CountNumberedItems", args), AutoVariant(int32_t(0)));
    // The offer has no values to write back, so the by-reference arguments have to come out as
    // they went in. The second one also has to stay missing and not turn into an empty value.
    EXPECT_EQ(args[0].value, AutoVariant(int32_t(3))) << "nothing is written back";
    EXPECT_EQ(args[1].value.Type(), platform::automation::VariantType::Missing);
    std::vector<AutoArg> byValue{AutoArg{int32_t(3), false}, AutoArg{AutoVariant::MissingArgument(), false}};
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "CountNumberedItems", byValue), AutoVariant(int32_t(0)));
    EXPECT_EQ(host.Invoke(list, InvokeKind::Get, 0, "CountNumberedItems", byValue), AutoVariant(int32_t(0)));
    EXPECT_EQ(seen.size(), 2u) << "the offer answers the call, by reference or not, and the get";
    // Other arguments, fewer of them, and a call of a value offered for gets
    // only are asked for.
    std::vector<AutoArg> other{AutoArg{int32_t(4), true}, AutoArg{AutoVariant::MissingArgument(), true}};
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "CountNumberedItems", other), AutoVariant(int32_t(7)));
    std::vector<AutoArg> fewer{AutoArg{int32_t(3), true}};
    // A list that is only the beginning of the offered one is no match: 3 alone does not stand for
    // 3 and missing, even though the second argument was left out.
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "CountNumberedItems", fewer), AutoVariant(int32_t(7)));
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "ListString", none), AutoVariant(int32_t(7)));
    // The call just above was sent and answered with 7. That reply does not replace the offer, so
    // the get still finds the offered string.
    EXPECT_EQ(host.Invoke(list, InvokeKind::Get, 0, "ListString", none), AutoVariant(u"1."));
    // Two for the setup and three for the requests that missed: the argument 4, the single
    // argument, and the call of ListString.
    EXPECT_EQ(seen.size(), 5u);
    // An edit drops it with the other offered values.
    std::vector<AutoArg> visible{AutoArg{true, false}};
    host.Invoke(app, InvokeKind::Put, 0, "Visible", visible);
    // Uses the same arguments that were answered with 0 before, so only the edit in between can
    // explain the 7. The put and this call raise the count from five to seven.
    EXPECT_EQ(host.Invoke(list, InvokeKind::Call, 0, "CountNumberedItems", args), AutoVariant(int32_t(7)));
    EXPECT_EQ(seen.size(), 7u);
}

// The selection (7) offers its page; each Select of a range (3) moves it and
// gives its values afresh, for the selection and for an object never handed
// out (8), which is no concern here.
TEST(AutomationBatching, ValuesGivenAfreshReplaceWhatWasOffered)
{
    std::vector<Json> seen;
    int page = 1;
    // Captures the page by reference and reads it when a reply is built, so the same helper gives
    // 1 with the selection and 2 and 3 with the two moves that follow.
    auto information = [&page] {
        return Json::array({Json{{"m", "Information"},
                                 {"a", Json::array({Json{{"t", "i4"}, {"v", 3}}})},
                                 {"v", {{"t", "i4"}, {"v", page}}}}});
    };
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [&](const Json& request) {
        const std::string member = request["member"];
        if (member == "Selection") {
            Json reply = Object(7);
            reply["offer"] = information();
            return reply;
        }
        if (member == "Select") {
            // Raised before the reply is built, so the values sent along are those of the place
            // after the move.
            ++page;
            // The result is empty and the values are not for the object that was called. Each
            // entry in also names its object by handle: 7, which the test holds, and 8, which it
            // never got.
            return Json{{"ok", true},
                        {"result", {{"t", "empty"}}},
                        {"also", Json::array({Json{{"o", 7}, {"offer", information()}},
                                              Json{{"o", 8}, {"offer", information()}}})}};
        }
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    host.Invoke(app, InvokeKind::Get, 0, "Selection", none);
    // Can be const and used throughout, since Get copies it for each request.
    const std::vector<AutoArg> three{AutoArg{int32_t(3), false}};
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(1)));
    host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Call, 0, "Select", none);
    // The value changes from 1 to 2 without a question to the rule: the Select was sent, and its
    // reply brought the new page for the selection.
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(2)));
    host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Call, 0, "Select", none);
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(3)));
    // Create, Range, Selection and the two Selects. The three gets of the page add nothing.
    EXPECT_EQ(seen.size(), 5u) << "the pages came with the replies";
    // What was given afresh replaces every value: one not given is asked for.
    EXPECT_EQ(Get(host, 7, "Information", {AutoArg{int32_t(5), false}}), AutoVariant(int32_t(7)));
    // An object never handed out keeps nothing; a released one neither.
    EXPECT_EQ(Get(host, 8, "Information", three), AutoVariant(int32_t(7)));
    // The release waits and goes with the Select that follows. That Select's reply still names 7,
    // and its values must not bring the released object's offers back.
    host.Release(ObjectHandle{7, nullptr});
    host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Call, 0, "Select", none);
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(7)));
    // Five up to the moves, then the get with the argument 5, the get on 8, the third Select and
    // the get on the released 7.
    EXPECT_EQ(seen.size(), 9u);
}

// A paragraph range (3) offers its characters (4, offering their count) and
// its list format (5); the application offers nothing.
Json OfferingRule(const Json& request)
{
    if (request["member"] == "Range") {
        Json reply = Object(3);
        // The two entries show what an offered object can bring: values of its own, as the count
        // 14 of the characters, or an inert member, as with the list format. The empty argument
        // list of the second is the long form of leaving it out.
        reply["objects"] = Json::array(
            {Json{{"m", "Characters"}, {"v", {{"t", "obj"}, {"v", 4}}}, {"offer", Json::array({Json{{"m", "Count"}, {"v", {{"t", "i4"}, {"v", 14}}}}})}},
             Json{{"m", "ListFormat"}, {"a", Json::array()}, {"v", {{"t", "obj"}, {"v", 5}}}, {"inert", Json::array({"Percentage"})}}});
        return reply;
    }
    return WordRule(request);
}

// Collects the handles given back over a whole run, from both places a release can stand: the
// object of a release request and the list any request may carry. Repeated handles are kept, so
// the result counts references, and sorting makes it independent of the order in which they went.
std::vector<uint64_t> Released(const std::vector<Json>& seen)
{
    std::vector<uint64_t> all;
    for (const Json& request : seen) {
        // This and the next check are not alternatives. The request that releases the last object
        // has a handle in its object field and may carry the waiting ones in its list.
        if (request["op"] == "release")
            all.push_back(request["object"].get<uint64_t>());
        if (request.contains("release"))
            for (const Json& h : request["release"])
                all.push_back(h.get<uint64_t>());
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Follows who holds handle 4. It is held by the range's offer and by the caller for each time it
// was handed out, and goes back to the host only once neither is left. Handle 5 is never asked
// for, so the offer alone holds it and it goes with the range.
TEST(AutomationBatching, OfferedObjectsAreHandedOutAndReleasedWhenNothingHoldsThem)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, OfferingRule));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    ASSERT_EQ(seen.size(), 2u);
    const AutoVariant characters = Get(host, 3, "Characters");
    ASSERT_EQ(characters.Type(), platform::automation::VariantType::Object);
    // The object comes from the range's offer, and its own offered count is usable straight away
    // by its handle.
    EXPECT_EQ(std::get<ObjectHandle>(characters.Raw()).id, 4u);
    EXPECT_EQ(Get(host, 4, "Count"), AutoVariant(int32_t(14)));
    std::vector<AutoArg> zoom{AutoArg{int32_t(100), false}};
    // The caller never asked for the list format, yet its handle is known from the range's reply,
    // and so is its inert member.
    host.Invoke(ObjectHandle{5, nullptr}, InvokeKind::Put, 0, "Percentage", zoom);
    EXPECT_EQ(seen.size(), 2u) << "the offered objects and their offers came with the range";
    // Asked twice, handed out twice: both are released before the host hears.
    Get(host, 3, "Characters");
    // Takes back one of the two times the characters were handed out. One is left with the caller,
    // and the offer holds them besides.
    host.Release(ObjectHandle{4, nullptr});
    Get(host, 1, "Version");
    EXPECT_FALSE(seen.back().contains("release")) << "the range's offer still holds the characters";
    // The range goes: its unasked list format with it; the characters stay
    // while the caller holds them, and keep their offers.
    host.Release(ObjectHandle{3, nullptr});
    Get(host, 1, "Version");
    // 5 follows 3 because releasing the range took away the only thing that held it. 4 is absent,
    // as the caller still has it from the second time it was handed out.
    EXPECT_EQ(seen.back()["release"], Json::array({3, 5}));
    EXPECT_EQ(Get(host, 4, "Count"), AutoVariant(int32_t(14)));
    // The caller's last hold, and the offer went with the range: now 4 is released. Get with
    // Version serves here to have a request the waiting release can travel with.
    host.Release(ObjectHandle{4, nullptr});
    Get(host, 1, "Version");
    EXPECT_EQ(seen.back()["release"], Json::array({4}));
    // Once more: the last release takes back every reference at once.
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    host.Release(ObjectHandle{3, nullptr});
    host.Release(app);
    EXPECT_EQ(seen.back()["op"], "release");
    // The first range accounts for 3, 5 and later 4, and the second for all three again, with 1 as
    // the application. One release too few would leave an object alive in the host; one too many
    // would release a reference it never counted.
    EXPECT_EQ(Released(seen), (std::vector<uint64_t>{1, 3, 3, 4, 4, 5, 5}))
        << "each reference the host counted is released once";
}

// A paragraph (6) offers the next one (7) for its method Next(1); a get
// offer answers gets only.
TEST(AutomationBatching, OfferedObjectsMarkedSoAnswerCallsToo)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [](const Json& request) {
        // Limited to the application's Next. The same member asked of 6 falls through to the
        // common answer, so a request that was not answered from the offer can be told by its
        // exchange.
        if (request["member"] == "Next" && request["object"] == 1) {
            Json reply = Object(6);
            // Next is marked for calls and keyed by the argument 1, and brings an outline level
            // for 7. Range is not marked, so only a get without arguments finds 8.
            reply["objects"] = Json::array(
                {Json{{"m", "Next"}, {"a", Json::array({Json{{"t", "i4"}, {"v", 1}}})}, {"v", {{"t", "obj"}, {"v", 7}}},
                      {"call", true}, {"offer", Json::array({Json{{"m", "OutlineLevel"}, {"v", {{"t", "i4"}, {"v", 2}}}}})}},
                 Json{{"m", "Range"}, {"v", {{"t", "obj"}, {"v", 8}}}}});
            return reply;
        }
        return OfferingRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> one{AutoArg{int32_t(1), false}};
    host.Invoke(app, InvokeKind::Call, 0, "Next", one);
    ASSERT_EQ(seen.size(), 2u);
    // Matched by member, kind and argument on handle 6, which was itself just handed out. The
    // application's call of the same name was sent because nothing was offered for it.
    const AutoVariant next = host.Invoke(ObjectHandle{6, nullptr}, InvokeKind::Call, 0, "Next", one);
    EXPECT_EQ(std::get<ObjectHandle>(next.Raw()).id, 7u);
    EXPECT_EQ(Get(host, 7, "OutlineLevel"), AutoVariant(int32_t(2)));
    EXPECT_EQ(seen.size(), 2u) << "the next paragraph came with the first";
    // Other arguments, arguments by reference, and a call of a get offer
    // are asked for.
    std::vector<AutoArg> two{AutoArg{int32_t(2), false}};
    host.Invoke(ObjectHandle{6, nullptr}, InvokeKind::Call, 0, "Next", two);
    std::vector<AutoArg> byRef{AutoArg{int32_t(1), true}};
    // The call mark does not reach by-reference arguments here, unlike with offered values, where
    // a marked offer answers them too.
    host.Invoke(ObjectHandle{6, nullptr}, InvokeKind::Call, 0, "Next", byRef);
    std::vector<AutoArg> none;
    // Sent as a call, so the rule answers with its own range, 3. The offer of 8 is left alone, and
    // the get that follows still finds it.
    host.Invoke(ObjectHandle{6, nullptr}, InvokeKind::Call, 0, "Range", none);
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 6, "Range").Raw()).id, 8u);
    EXPECT_EQ(seen.size(), 5u);
}

// The selection (7) offers its paragraphs (20, then 21 after a move; 30
// when asked); a Select of the range (3) gives its values afresh, which takes the
// offered paragraphs back too: they were those of the place before.
TEST(AutomationBatching, ValuesGivenAfreshDropTheObjectsOffered)
{
    std::vector<Json> seen;
    uint64_t paragraphs = 20;
    // Reads the number when a reply is built: 20 with the first selection and 21 with the one
    // asked for after a move. Each offered object brings its count, so it can also be tested
    // whether those values outlive the offer.
    auto offered = [&paragraphs] {
        return Json::array({Json{{"m", "Paragraphs"},
                                 {"v", {{"t", "obj"}, {"v", paragraphs}}},
                                 {"offer", Json::array({Json{{"m", "Count"}, {"v", {{"t", "i4"}, {"v", 1}}}}})}}});
    };
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [&](const Json& request) {
        const std::string member = request["member"];
        if (member == "Selection") {
            Json reply = Object(7);
            reply["objects"] = offered();
            return reply;
        }
        if (member == "Select") {
            // The reply gives the selection an empty list of values and names no objects. That is
            // still a full replacement: it leaves the selection with neither values nor objects
            // offered.
            ++paragraphs;
            return Json{{"ok", true}, {"result", {{"t", "empty"}}}, {"also", Json::array({Json{{"o", 7}, {"offer", Json::array()}}})}};
        }
        // Answers with a number no offer uses, so 30 shows that the rule was asked.
        if (member == "Paragraphs")
            return Object(30);
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    host.Invoke(app, InvokeKind::Get, 0, "Selection", none);
    // Handing 20 out gives the caller a hold of its own beside the offer's, which decides what the
    // move below does with it.
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 7, "Paragraphs").Raw()).id, 20u);
    EXPECT_EQ(Get(host, 20, "Count"), AutoVariant(int32_t(1)));
    ASSERT_EQ(seen.size(), 3u) << "the paragraphs came with the selection";
    host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Call, 0, "Select", none);
    // The move took the offer of 20 away, so the get is sent. Keeping the offer would hand the
    // caller the paragraphs of the place before.
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 7, "Paragraphs").Raw()).id, 30u) << "asked afresh after the move";
    ASSERT_EQ(seen.size(), 5u);
    // Held by the caller, the paragraphs of before stay (with their offers)
    // until released.
    EXPECT_FALSE(seen.back().contains("release"));
    // Losing the selection's offer does not touch what is known of 20 itself. That this get was
    // not sent shows in the count of six below.
    EXPECT_EQ(Get(host, 20, "Count"), AutoVariant(int32_t(1)));
    host.Release(ObjectHandle{20, nullptr});
    Get(host, 1, "Version");
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.back()["release"], Json::array({20}));
    // Not held, an offer taken back goes back to the host.
    host.Invoke(app, InvokeKind::Get, 0, "Selection", none);
    host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Call, 0, "Select", none);
    Get(host, 1, "Version");
    // The second Select's reply dropped the offer, which released 21. It travels with the request
    // after that one, since the Select itself had already been sent.
    EXPECT_EQ(seen.back()["release"], Json::array({21}));
}

// Values given afresh may come with objects: the application (1) offers the
// selection (7) once a document opened, and each move gives the selection's
// values and its paragraphs afresh. The caller reaches all of them without
// an exchange; what an entry replaced goes back when nothing holds it, and
// the objects offered afresh with an object not held go back at once.
TEST(AutomationBatching, ObjectsOfferedAfreshWithValues)
{
    std::vector<Json> seen;
    uint64_t paragraphs = 20;
    int32_t page = 1;
    auto information = [&page] {
        return Json::array({Json{{"m", "Information"},
                                 {"a", Json::array({Json{{"t", "i4"}, {"v", 3}}})},
                                 {"v", {{"t", "i4"}, {"v", page}}}}});
    };
    auto selectionParagraphs = [&paragraphs] {
        return Json::array({Json{{"m", "Paragraphs"},
                                 {"v", {{"t", "obj"}, {"v", paragraphs}}},
                                 {"offer", Json::array({Json{{"m", "Count"}, {"v", {{"t", "i4"}, {"v", 1}}}}})}}});
    };
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [&](const Json& request) {
        const std::string member = request["member"];
        // The document is the result, while the selection comes in an also entry for the
        // application, object 1. An object can thus be given new offers by a reply to a request
        // that returned something else.
        if (member == "Open") {
            Json reply = Object(4);
            reply["also"] = Json::array({Json{{"o", 1},
                                              {"offer", Json::array()},
                                              {"objects", Json::array({Json{{"m", "Selection"},
                                                                            {"v", {{"t", "obj"}, {"v", 7}}},
                                                                            {"offer", information()}}})}}});
            return reply;
        }
        // Raises both counters, so after the first move the page is 2 and the paragraphs are 21,
        // and after the second 3 and 22. Values and objects come in the same entry for the
        // selection.
        if (member == "Select") {
            ++paragraphs;
            ++page;
            return Json{{"ok", true},
                        {"result", {{"t", "empty"}}},
                        {"also", Json::array({Json{{"o", 7}, {"offer", information()}, {"objects", selectionParagraphs()}}})}};
        }
        // Offers 50 with object 40, which the test never held. The host has counted a reference to
        // 50 all the same, so ignoring the entry altogether would leave it unreleased.
        if (member == "Stray") {
            paragraphs = 50;
            return Json{{"ok", true},
                        {"result", {{"t", "empty"}}},
                        {"also", Json::array({Json{{"o", 40}, {"offer", Json::array()}, {"objects", selectionParagraphs()}}})}};
        }
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Call, 0, "Open", none);
    const std::vector<AutoArg> three{AutoArg{int32_t(3), false}};
    // Asks the application for its selection and returns the handle. Each use is another time
    // handed out, and so another hold by the caller.
    const auto selection = [&] {
        std::vector<AutoArg> args;
        return std::get<ObjectHandle>(host.Invoke(app, InvokeKind::Get, 0, "Selection", args).Raw()).id;
    };
    EXPECT_EQ(selection(), 7u);
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(1)));
    ASSERT_EQ(seen.size(), 2u) << "the selection came with the document";
    // The caller lets go, but the application's offer still holds 7. It therefore counts as held
    // when the move names it, and the new values and paragraphs are kept for it.
    host.Release(ObjectHandle{7, nullptr});
    host.Invoke(ObjectHandle{4, nullptr}, InvokeKind::Call, 0, "Select", none);
    EXPECT_EQ(selection(), 7u);
    EXPECT_EQ(Get(host, 7, "Information", three), AutoVariant(int32_t(2)));
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 7, "Paragraphs").Raw()).id, 21u);
    EXPECT_EQ(Get(host, 21, "Count"), AutoVariant(int32_t(1)));
    ASSERT_EQ(seen.size(), 3u) << "the move gave the selection's values and paragraphs";
    // Gives up the caller's hold on 21. The selection's offer is now its only holder, so the next
    // move, which replaces that offer, releases it.
    host.Release(ObjectHandle{21, nullptr});
    host.Invoke(ObjectHandle{4, nullptr}, InvokeKind::Call, 0, "Select", none);
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 7, "Paragraphs").Raw()).id, 22u);
    ASSERT_EQ(seen.size(), 4u);
    // 21 became free when this request's reply was read, so it can only go with a later request.
    EXPECT_FALSE(seen.back().contains("release")) << "nothing was released yet";
    Get(host, 1, "Version");
    EXPECT_EQ(seen.back()["release"], Json::array({21})) << "the paragraphs the move replaced go back";
    host.Invoke(app, InvokeKind::Call, 0, "Stray", none);
    Get(host, 1, "Version");
    // The reply to Stray freed 50 as soon as it was read, and the next request takes it back. The
    // list has nothing else in it, since the paragraphs 22 are still offered by the selection.
    EXPECT_EQ(seen.back()["release"], Json::array({50})) << "offered with an object not held";
}

// An offered range (11, 21) may answer its Select here: the selection (7)
// then offers the values the host gave for it, and the next request names
// the range. Once only; not when the selection is not held here, nor after
// an edit.
TEST(AutomationBatching, OfferedSelectsAreAnsweredHereAndToldWithTheNextRequest)
{
    std::vector<Json> seen;
    uint64_t next = 10;
    // One position for the argument 5. The value tells where it came from: 1 with the opened
    // document, the paragraph's number with an offered Select, and -1 when the Select was sent.
    auto x = [](double value) {
        return Json::array({Json{{"m", "Information"},
                                 {"a", Json::array({Json{{"t", "i4"}, {"v", 5}}})},
                                 {"v", {{"t", "r8"}, {"v", value}}}}});
    };
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [&](const Json& request) {
        const std::string member = request["member"];
        if (member == "Open") {
            Json reply = Object(4);
            reply["also"] = Json::array(
                {Json{{"o", 1},
                      {"offer", Json::array()},
                      {"objects", Json::array({Json{{"m", "Selection"}, {"v", {{"t", "obj"}, {"v", 7}}}, {"offer", x(1)}}})}}});
            return reply;
        }
        if (member == "Item") {
            // The handles go by tens, so they can be read off: the first Item gives 20 with the
            // range 21 and the characters 22, the second 30 with 31 and 32.
            next += 10;
            Json reply = Object(next);
            // A selects entry names the selection and the values it will have once the object is
            // selected. The range names 7, which is held here; the characters name 99, which is
            // not.
            reply["objects"] = Json::array(
                {Json{{"m", "Range"},
                      {"v", {{"t", "obj"}, {"v", next + 1}}},
                      {"selects", {{"o", 7}, {"offer", x(double(next))}}}},
                 Json{{"m", "Characters"},
                      {"v", {{"t", "obj"}, {"v", next + 2}}},
                      {"selects", {{"o", 99}, {"offer", x(0)}}}}});
            return reply;
        }
        // Gives -1, which no offered Select gives, so the value alone shows that the rule was
        // asked.
        if (member == "Select")
            return Json{{"ok", true}, {"result", {{"t", "empty"}}}, {"also", Json::array({Json{{"o", 7}, {"offer", x(-1)}}})}};
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    const ObjectHandle document = host.Invoke(app, InvokeKind::Call, 0, "Open", none).AsObject("Open");
    const std::vector<AutoArg> five{AutoArg{int32_t(5), false}};
    // A call without arguments by bare handle number, with a new argument vector for each.
    const auto call = [&](uint64_t object, const char* member) {
        std::vector<AutoArg> args;
        return host.Invoke(ObjectHandle{object, nullptr}, InvokeKind::Call, 0, member, args);
    };
    call(document.id, "Item");
    EXPECT_EQ(std::get<ObjectHandle>(Get(host, 20, "Range").Raw()).id, 21u);
    call(21, "Select");
    // The selection now gives the values that came with range 21, in place of the 1 it had from
    // the opening, though nothing has been sent yet.
    EXPECT_EQ(Get(host, 7, "Information", five), AutoVariant(20.0));
    ASSERT_EQ(seen.size(), 3u) << "the Select was answered here";
    Get(host, 1, "Version");
    ASSERT_EQ(seen.size(), 4u);
    // The host has not seen the Select, so its own selection is still where it was. Naming 21 in
    // the next request lets it catch up before it answers that request.
    EXPECT_EQ(seen.back()["selected"], Json::array({21})) << "the next request tells it";
    // The offered Select was used up by the first one. The range was also already reported, so
    // this request carries no selected list.
    call(21, "Select");
    ASSERT_EQ(seen.size(), 5u) << "a second Select is sent";
    EXPECT_FALSE(seen.back().contains("selected"));
    EXPECT_EQ(Get(host, 7, "Information", five), AutoVariant(-1.0));
    // Answered by the rule even though the characters offered a Select: with 99 not held, there is
    // nothing here whose values could be replaced.
    call(22, "Select");
    ASSERT_EQ(seen.size(), 6u) << "the selection it names is not held here";
    call(document.id, "Item");
    std::vector<AutoArg> on{AutoArg{true, false}};
    host.Invoke(app, InvokeKind::Put, 0, "Visible", on);
    const size_t before = seen.size();
    // Range 31 came with an offered Select and was not used before the edit. The values promised
    // with it may no longer hold, so it is dropped like the offered values.
    call(31, "Select");
    EXPECT_EQ(seen.size(), before + 1) << "an edit dropped the offered Select";

    // The wire form by itself: the selected list has to come back from encoding and decoding with
    // the same handles in the same order.
    platform::automation::WireRequest request;
    request.op = "get";
    request.selected = {21, 31};
    platform::automation::WireRequest decoded;
    std::string error;
    ASSERT_TRUE(platform::automation::DecodeRequest(platform::automation::EncodeRequest(request), decoded, error));
    EXPECT_EQ(decoded.selected, (std::vector<uint64_t>{21, 31}));
}

// A paragraph (6) offers the next one (7), and that one the one after it
// (8): the caller walks both without an exchange, and each goes back once
// nothing holds it.
TEST(AutomationBatching, ObjectsOfferedWithOfferedObjects)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, [](const Json& request) {
        if (request["member"] == "Next" && request["object"] == 1) {
            const Json one = Json::array({Json{{"t", "i4"}, {"v", 1}}});
            Json reply = Object(6);
            // The list is flat. The second entry says by its field of that it belongs to 7 and not
            // to the result, and 7 has to stand before it. Both have the same member and argument
            // and do not clash, as they are offers of different objects.
            reply["objects"] = Json::array(
                {Json{{"m", "Next"}, {"a", one}, {"v", {{"t", "obj"}, {"v", 7}}}, {"call", true}},
                 Json{{"m", "Next"}, {"a", one}, {"v", {{"t", "obj"}, {"v", 8}}}, {"call", true}, {"of", 7},
                      {"offer", Json::array({Json{{"m", "OutlineLevel"}, {"v", {{"t", "i4"}, {"v", 2}}}}})}}});
            return reply;
        }
        return WordRule(request);
    }));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> one{AutoArg{int32_t(1), false}};
    host.Invoke(app, InvokeKind::Call, 0, "Next", one);
    const AutoVariant second = host.Invoke(ObjectHandle{6, nullptr}, InvokeKind::Call, 0, "Next", one);
    EXPECT_EQ(std::get<ObjectHandle>(second.Raw()).id, 7u);
    // Drops the offers of 6, and with them one hold on 7. The caller has 7 already, so it stays,
    // together with its own offer of 8.
    host.Release(ObjectHandle{6, nullptr});
    const AutoVariant third = host.Invoke(ObjectHandle{7, nullptr}, InvokeKind::Call, 0, "Next", one);
    EXPECT_EQ(std::get<ObjectHandle>(third.Raw()).id, 8u);
    EXPECT_EQ(Get(host, 8, "OutlineLevel"), AutoVariant(int32_t(2)));
    ASSERT_EQ(seen.size(), 2u) << "the paragraph after the next came with the first";
    // The next paragraph's offer went with the first; 7 goes when released,
    // 8 only when the caller lets go of it too.
    host.Release(ObjectHandle{7, nullptr});
    Get(host, 1, "Version");
    // 8 is not in the list: it lost its place as an offer when 7 was released, but the caller got
    // it before that.
    EXPECT_EQ(seen.back()["release"], Json::array({6, 7}));
    EXPECT_EQ(Get(host, 8, "OutlineLevel"), AutoVariant(int32_t(2)));
    host.Release(ObjectHandle{8, nullptr});
    Get(host, 1, "Version");
    EXPECT_EQ(seen.back()["release"], Json::array({8}));
    // Unasked, the chain goes back with the paragraph that offered it.
    host.Invoke(app, InvokeKind::Call, 0, "Next", one);
    host.Release(ObjectHandle{6, nullptr});
    Get(host, 1, "Version");
    // Releasing 6 frees 7, and freeing 7 in turn frees 8. The handles are sorted because only
    // their being there matters, not the order in which the chain was followed.
    std::vector<uint64_t> back = seen.back()["release"].get<std::vector<uint64_t>>();
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<uint64_t>{6, 7, 8}));
}

// The window (2) measures a range by GetPoint, writing four arguments by
// reference. Handing out a range (3, or 4 offered with it) offers the
// window's rectangle of it keyed by the range's handle, and one naming an
// object never handed out (9) and one for a window not held (8), which are
// passed by. Asked for, GetPoint writes 1, 1, 1, 1 (those by reference).
Json KeyedRule(const Json& request)
{
    const auto i4 = [](int v) { return Json{{"t", "i4"}, {"v", v}}; };
    // One keyed offer: the object it belongs to, the member, and the arguments to match, of which
    // the last is the range. The out list gives the written values by argument index, so for range
    // 3 the arguments 0 to 3 become 96, 20, 300 and 16, and the result itself is empty.
    const auto rectangle = [&i4](uint64_t window, uint64_t range, int left) {
        return Json{{"o", window},
                    {"m", "GetPoint"},
                    {"a", Json::array({i4(0), i4(0), i4(0), i4(0), Json{{"t", "obj"}, {"v", range}}})},
                    {"v", {{"t", "empty"}}},
                    {"out", Json::array({Json{{"i", 0}, {"v", i4(left)}}, Json{{"i", 1}, {"v", i4(20)}},
                                         Json{{"i", 2}, {"v", i4(300)}}, Json{{"i", 3}, {"v", i4(16)}}})},
                    {"call", true}};
    };
    if (request["member"] == "ActiveWindow")
        return Object(2);
    if (request["member"] == "Range") {
        Json reply = Object(3);
        // Offers 4 with the range, so it is held here and the rectangle keyed by it can be kept.
        // The entries for range 9 and window 8 name an object that is not held.
        reply["objects"] = Json::array({Json{{"m", "Next"}, {"v", {{"t", "obj"}, {"v", 4}}}}});
        reply["keyed"] = Json::array({rectangle(2, 3, 96), rectangle(2, 4, 97), rectangle(2, 9, 98), rectangle(8, 3, 99)});
        return reply;
    }
    if (request["member"] == "GetPoint") {
        // Writes 1 to those of the first four arguments that were sent by reference. The ref field
        // may be absent, which counts as by value. Values of 1 are easily told from the offered
        // ones, where 96 or 97 comes first.
        Json out = Json::array();
        for (int k = 0; k < 4; ++k)
            if (request["args"][k].value("ref", false))
                out.push_back(Json{{"i", k}, {"v", i4(1)}});
        return Json{{"ok", true}, {"result", {{"t", "empty"}}}, {"out", std::move(out)}};
    }
    return WordRule(request);
}

// The arguments as the offers have them: four zeros and the range. The zeros are part of the
// match, and an answered call overwrites them, so the tests build a new list before each call.
std::vector<AutoArg> RectangleOf(uint64_t range, bool byRef = true)
{
    return {AutoArg{int32_t(0), byRef}, AutoArg{int32_t(0), byRef}, AutoArg{int32_t(0), byRef},
            AutoArg{int32_t(0), byRef}, AutoArg{AutoVariant(ObjectHandle{range, nullptr}), false}};
}

// Checks both sides of the key. The window and the range must be held for the rectangle to be
// kept, and the call must have the same values, with the four written arguments by reference. Ten
// exchanges in all: three for the setup, and seven for what the offers do not cover.
TEST(AutomationBatching, OffersKeyedByObjectArgumentsHoldWhileTheyAreHeld)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, KeyedRule));
    host.SetBatching(true);
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    const AutoVariant window = host.Invoke(app, InvokeKind::Get, 0, "ActiveWindow", none);
    host.Invoke(app, InvokeKind::Get, 0, "Range", none);
    ASSERT_EQ(seen.size(), 3u);
    // Calls GetPoint on the window and returns the four arguments as they stand after the call, so
    // the same helper shows an offered rectangle and one the rule wrote.
    const auto getPoint = [&host](std::vector<AutoArg>& args) {
        host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Call, 0, "GetPoint", args);
        return std::vector<int32_t>{args[0].value.AsInt32("l"), args[1].value.AsInt32("t"),
                                    args[2].value.AsInt32("w"), args[3].value.AsInt32("h")};
    };
    std::vector<AutoArg> rect = RectangleOf(3);
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{96, 20, 300, 16}));
    rect = RectangleOf(3);
    // A keyed offer is not used up by answering, unlike an offered Select.
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{96, 20, 300, 16})) << "as often as it is asked";
    rect = RectangleOf(4);
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{97, 20, 300, 16})) << "an offered object is held";
    EXPECT_EQ(seen.size(), 3u);
    // An object never handed out, arguments that are not by reference,
    // other values and a get of another object are asked for.
    rect = RectangleOf(9);
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{1, 1, 1, 1}));
    std::vector<AutoArg> byValue = RectangleOf(3, false);
    // With nothing by reference there is nowhere to write the rectangle, so the offer does not
    // match. The rule writes nothing either, and the zeros stay.
    host.Invoke(ObjectHandle{2, nullptr}, InvokeKind::Call, 0, "GetPoint", byValue);
    EXPECT_EQ(byValue[0].value, AutoVariant(int32_t(0)));
    rect = RectangleOf(3);
    // The first argument would be overwritten anyway, but what goes in is still compared: 5 is not
    // the offered 0, so the call is sent.
    rect[0].value = AutoVariant(int32_t(5));
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{1, 1, 1, 1}));
    rect = RectangleOf(3);
    host.Invoke(ObjectHandle{8, nullptr}, InvokeKind::Call, 0, "GetPoint", rect);
    EXPECT_EQ(rect[0].value, AutoVariant(int32_t(1))) << "a window not held offers nothing";
    // Three for the setup and four misses: range 9, the arguments by value, the 5 in place of 0,
    // and window 8.
    EXPECT_EQ(seen.size(), 7u);

    // Released, the range's rectangle goes with it; that of the range
    // offered with it, handed out, stays.
    EXPECT_EQ(host.Invoke(ObjectHandle{3, nullptr}, InvokeKind::Get, 0, "Next", none), AutoVariant(ObjectHandle{4, nullptr}));
    host.Release(ObjectHandle{3, nullptr});
    rect = RectangleOf(3);
    // The window is still held, but the range in the key is not. Keeping the rectangle could
    // answer for another object, should the host give the number 3 out again.
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(seen.size(), 8u);
    rect = RectangleOf(4);
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{97, 20, 300, 16}));
    EXPECT_EQ(seen.size(), 8u);
    // An edit drops it with the other offered values.
    std::vector<AutoArg> visible{AutoArg{true, false}};
    host.Invoke(app, InvokeKind::Put, 0, "Visible", visible);
    rect = RectangleOf(4);
    EXPECT_EQ(getPoint(rect), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(seen.size(), 10u);
    (void)window;
}

// Without batching, the same replies lead to plain exchanges: the offered outline level is asked
// for and reads 7, and the release is a request of its own although the application is still held.
// Create, Item, the get and the release make four.
TEST(AutomationBatching, OffWithoutBatching)
{
    std::vector<Json> seen;
    ProtocolHost host(std::make_unique<ScriptedTransport>(seen, WordRule));
    const ObjectHandle app = host.Create(u"Word.Application");
    std::vector<AutoArg> none;
    host.Invoke(app, InvokeKind::Call, 0, "Item", none);
    EXPECT_EQ(Get(host, 2, "OutlineLevel"), AutoVariant(int32_t(7)));
    host.Release(ObjectHandle{2, nullptr});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3]["op"], "release");
    EXPECT_FALSE(seen[3].contains("release"));
}

// Takes the protocol by itself, without a host object. First a reply with each kind of hint is
// encoded, decoded and compared; then replies that break one of the rules for hints have to be
// refused.
TEST(AutomationBatching, HintsRoundTripAndBadOffersAreErrors)
{
    using platform::automation::kHostFailed;
    // Serves twice: its released list is checked for the round trip, and it is the request the
    // replies below are decoded against. The replies therefore carry its id, 4, so that a refusal
    // comes from the hints and not from the id.
    WireRequest request;
    request.id = 4;
    request.op = "get";
    request.member = "Item";
    request.released = {8, 9};
    WireRequest decoded;
    std::string error;
    ASSERT_TRUE(platform::automation::DecodeRequest(platform::automation::EncodeRequest(request), decoded, error));
    EXPECT_EQ(decoded.released, (std::vector<uint64_t>{8, 9}));

    platform::automation::WireReply reply;
    reply.id = 4;
    reply.ok = true;
    // An object as result, since offers that belong to the result need one. The case list below
    // has the same kind of hints with a number as result, and they are refused.
    reply.result = AutoVariant(ObjectHandle{5});
    platform::automation::WireHints hints;
    hints.offers.push_back({"Information", {AutoVariant(int32_t(12))}, AutoVariant(true)});
    hints.offers.push_back({"Text", {}, AutoVariant(u"码头")});
    // The true at the end is the call mark. The missing argument is included to see that it
    // survives the wire as missing.
    hints.offers.push_back({"CountNumberedItems", {AutoVariant(int32_t(3)), AutoVariant::MissingArgument()},
                            AutoVariant(int32_t(0)), true});
    hints.inert = {"Percentage"};
    hints.edited = true;
    hints.also.push_back({9, {{"Information", {AutoVariant(int32_t(3))}, AutoVariant(int32_t(4))}}, {}});
    // An entry with nothing in it has a meaning of its own, to drop what was offered for the
    // object. It must not get lost on the way. Objects are added to this one below.
    hints.also.push_back({11, {}, {}});
    // Sets the fields by name, and leaves those for the selection at their defaults. An of of 0
    // means that the object is offered with the result, or with the object of the also entry it
    // stands in.
    const auto offered = [](const char* member, std::vector<AutoVariant> args, uint64_t object,
                            std::vector<platform::automation::WireOffer> offers = {}, bool call = false, uint64_t of = 0) {
        platform::automation::WireObjectOffer o;
        o.member = member;
        o.args = std::move(args);
        o.object = object;
        o.offers = std::move(offers);
        o.call = call;
        o.of = of;
        return o;
    };
    hints.also.back().objects.push_back(offered("Paragraphs", {}, 12, {{"Count", {}, AutoVariant(int32_t(1))}}));
    // 13 is offered with 12, which stands before it in the same list. The order matters: an entry
    // may only name an object offered earlier.
    hints.also.back().objects.push_back(offered("First", {}, 13, {}, false, 12));
    hints.objects.push_back(offered("Characters", {}, 6, {{"Count", {}, AutoVariant(int32_t(3))}}));
    hints.objects.back().inert = {"Percentage"};
    hints.objects.push_back(offered("Next", {AutoVariant(int32_t(1))}, 7, {}, true));
    hints.objects.push_back(offered("Next", {AutoVariant(int32_t(1))}, 8, {}, true, 7));
    hints.objects.push_back(offered("Range", {}, 14));
    // Says that selecting 14 gives object 9 the values that follow. The other entries keep 0 here,
    // which stands for no offered Select.
    hints.objects.back().selection = 9;
    hints.objects.back().selectionOffers = {{"Information", {AutoVariant(int32_t(5))}, AutoVariant(2.5)}};
    platform::automation::WireKeyedOffer keyed;
    keyed.object = 2;
    // Keyed by object 14. A keyed offer needs an object among its arguments, which the plain
    // offers may not have.
    keyed.offer = {"GetPoint", {AutoVariant(int32_t(0)), AutoVariant(ObjectHandle{14})}, AutoVariant(), true};
    keyed.out = {{0, AutoVariant(int32_t(96))}};
    hints.keyed.push_back(keyed);
    platform::automation::WireHints back;
    platform::automation::DecodeReply(platform::automation::EncodeReply(reply, hints), request, back);
    ASSERT_EQ(back.offers.size(), 3u);
    EXPECT_EQ(back.offers[0].member, "Information");
    EXPECT_FALSE(back.offers[0].call);
    EXPECT_TRUE(back.offers[2].call);
    ASSERT_EQ(back.offers[2].args.size(), 2u);
    EXPECT_EQ(back.offers[2].args[1].Type(), platform::automation::VariantType::Missing);
    EXPECT_EQ(back.offers[0].args, std::vector<AutoVariant>{AutoVariant(int32_t(12))});
    EXPECT_EQ(back.offers[1].value, AutoVariant(u"码头"));
    EXPECT_EQ(back.inert, std::vector<std::string>{"Percentage"});
    EXPECT_TRUE(back.edited);
    ASSERT_EQ(back.also.size(), 2u);
    EXPECT_EQ(back.also[0].object, 9u);
    ASSERT_EQ(back.also[0].offers.size(), 1u);
    EXPECT_EQ(back.also[0].offers[0].value, AutoVariant(int32_t(4)));
    EXPECT_EQ(back.also[1].object, 11u);
    // Entry 11 comes back with an empty list of values, not left out, and with its two objects.
    EXPECT_TRUE(back.also[1].offers.empty());
    EXPECT_TRUE(back.also[0].objects.empty());
    ASSERT_EQ(back.also[1].objects.size(), 2u);
    EXPECT_EQ(back.also[1].objects[0].member, "Paragraphs");
    EXPECT_EQ(back.also[1].objects[0].object, 12u);
    ASSERT_EQ(back.also[1].objects[0].offers.size(), 1u);
    EXPECT_EQ(back.also[1].objects[1].of, 12u);
    ASSERT_EQ(back.objects.size(), 4u);
    // The fields that were not set have to read as 0 after decoding too, both the selection here
    // and the of of an object offered with the result.
    EXPECT_EQ(back.objects[0].selection, 0u);
    EXPECT_EQ(back.objects[3].selection, 9u);
    ASSERT_EQ(back.objects[3].selectionOffers.size(), 1u);
    EXPECT_EQ(back.objects[3].selectionOffers[0].value, AutoVariant(2.5));
    EXPECT_EQ(back.objects[1].of, 0u);
    EXPECT_EQ(back.objects[2].of, 7u);
    EXPECT_FALSE(back.objects[0].call);
    EXPECT_TRUE(back.objects[1].call);
    EXPECT_EQ(back.objects[1].args, std::vector<AutoVariant>{AutoVariant(int32_t(1))});
    EXPECT_EQ(back.objects[0].member, "Characters");
    EXPECT_EQ(back.objects[0].object, 6u);
    ASSERT_EQ(back.objects[0].offers.size(), 1u);
    EXPECT_EQ(back.objects[0].offers[0].value, AutoVariant(int32_t(3)));
    EXPECT_EQ(back.objects[0].inert, std::vector<std::string>{"Percentage"});
    ASSERT_EQ(back.keyed.size(), 1u);
    EXPECT_EQ(back.keyed[0].object, 2u);
    EXPECT_EQ(back.keyed[0].offer.member, "GetPoint");
    EXPECT_TRUE(back.keyed[0].offer.call);
    EXPECT_EQ(back.keyed[0].offer.args, keyed.offer.args);
    ASSERT_EQ(back.keyed[0].out.size(), 1u);
    EXPECT_EQ(back.keyed[0].out[0].first, 0u);
    EXPECT_EQ(back.keyed[0].out[0].second, AutoVariant(int32_t(96)));

    std::string many = R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[)";
    // The loop runs up to and including the limit, so it makes one entry more than is allowed. The
    // entries themselves are in order, which leaves their number as the only reason to refuse the
    // reply. The other lists below are built the same way.
    for (size_t k = 0; k <= platform::automation::kMaxOffers; ++k)
        many += std::string(k ? "," : "") + R"({"m":"A","v":{"t":"i4","v":1}})";
    many += "]}";
    std::string manyAlso = R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[)";
    for (size_t k = 0; k <= platform::automation::kMaxAlsoObjects; ++k)
        manyAlso += std::string(k ? "," : "") + R"({"o":)" + std::to_string(k + 1) + R"(,"offer":[]})";
    manyAlso += "]}";
    std::string manyObjects = R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[)";
    for (size_t k = 0; k <= platform::automation::kMaxOfferedObjects; ++k)
        manyObjects += std::string(k ? "," : "") + R"({"m":"A","v":{"t":"obj","v":)" + std::to_string(k + 10) + "}}";
    manyObjects += "]}";
    // The limit on offered objects holds for the list inside an also entry as well, not only for
    // the one beside the result.
    std::string manyAfresh = R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[],"objects":[)";
    for (size_t k = 0; k <= platform::automation::kMaxOfferedObjects; ++k)
        manyAfresh += std::string(k ? "," : "") + R"({"m":"A","v":{"t":"obj","v":)" + std::to_string(k + 10) + "}}";
    manyAfresh += "]}]}";
    std::string manyKeyed = R"({"id":4,"ok":true,"result":{"t":"empty"},"keyed":[)";
    for (size_t k = 0; k <= platform::automation::kMaxKeyedOffers; ++k)
        manyKeyed += std::string(k ? "," : "") + R"({"o":2,"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1}})";
    manyKeyed += "]}";
    // The common beginning of the keyed cases, up to and including the opening bracket of the
    // list. The case for a keyed hint that is no list cuts that bracket off again and puts an
    // object in its place.
    const std::string keyedHead = R"({"id":4,"ok":true,"result":{"t":"empty"},"keyed":[)";
    // The name says what is wrong with the line and is printed when a case fails, as the cases
    // share one loop.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"too many keyed offers", manyKeyed},
        {"keyed in no list", keyedHead.substr(0, keyedHead.size() - 1) + R"({"o":2}})"},
        {"keyed without an object argument", keyedHead + R"({"o":2,"m":"A","a":[{"t":"i4","v":3}],"v":{"t":"i4","v":1}}]})"},
        {"keyed without arguments", keyedHead + R"({"o":2,"m":"A","v":{"t":"i4","v":1}}]})"},
        {"keyed for no object", keyedHead + R"({"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1}}]})"},
        {"keyed for object 0", keyedHead + R"({"o":0,"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1}}]})"},
        {"keyed by object 0", keyedHead + R"({"o":2,"m":"A","a":[{"t":"obj","v":0}],"v":{"t":"i4","v":1}}]})"},
        {"keyed of no name", keyedHead + R"({"o":2,"m":"a b","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1}}]})"},
        {"keyed object value", keyedHead + R"({"o":2,"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"obj","v":4}}]})"},
        {"keyed call that is no boolean",
         keyedHead + R"({"o":2,"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1},"call":1}]})"},
        {"keyed writing an argument it has not",
         keyedHead + R"({"o":2,"m":"A","a":[{"t":"obj","v":3}],"v":{"t":"i4","v":1},"out":[{"i":1,"v":{"t":"i4","v":1}}]}]})"},
        {"keyed writing an argument twice",
         keyedHead + R"({"o":2,"m":"A","a":[{"t":"i4","v":0},{"t":"obj","v":3}],"v":{"t":"i4","v":1},"out":[{"i":0,"v":{"t":"i4","v":1}},{"i":0,"v":{"t":"i4","v":2}}]}]})"},
        {"keyed writing an object",
         keyedHead + R"({"o":2,"m":"A","a":[{"t":"i4","v":0},{"t":"obj","v":3}],"v":{"t":"i4","v":1},"out":[{"i":0,"v":{"t":"obj","v":5}}]}]})"},
        {"keyed writing in no list",
         keyedHead + R"({"o":2,"m":"A","a":[{"t":"i4","v":0},{"t":"obj","v":3}],"v":{"t":"i4","v":1},"out":{"i":0}}]})"},
        {"offers without an object", R"({"id":4,"ok":true,"result":{"t":"i4","v":1},"inert":["Zoom"]})"},
        {"offers an object", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"A","v":{"t":"obj","v":6}}]})"},
        {"offers a missing value", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"A","v":{"t":"missing"}}]})"},
        {"offers for an object argument",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"A","a":[{"t":"obj","v":1}],"v":{"t":"i4","v":1}}]})"},
        {"a member of no name", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"a b","v":{"t":"i4","v":1}}]})"},
        {"an inert put of no name", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"inert":[""]})"},
        {"no list", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":{"m":"A"}})"},
        {"an edit that is no boolean", R"({"id":4,"ok":true,"result":{"t":"empty"},"edited":1})"},
        {"too many offers", many},
        {"afresh for too many objects", manyAlso},
        {"too many objects offered", manyObjects},
        {"objects offered without an object", R"({"id":4,"ok":true,"result":{"t":"i4","v":1},"objects":[{"m":"A","v":{"t":"obj","v":6}}]})"},
        {"an offered object that is none", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"i4","v":6}}]})"},
        {"a value's call that is no boolean",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"A","v":{"t":"i4","v":1},"call":"yes"}]})"},
        {"offers for an object argument of a call",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"offer":[{"m":"A","a":[{"t":"obj","v":1}],"v":{"t":"i4","v":1},"call":true}]})"},
        {"an offered call that is no boolean",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"call":1}]})"},
        {"an offered object 0", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":0}}]})"},
        {"offered with an object not offered before",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"of":7},{"m":"A","v":{"t":"obj","v":7}}]})"},
        {"offered with the result by name",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"of":5}]})"},
        {"offered with an object of no number",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6}},{"m":"A","v":{"t":"obj","v":7},"of":"6"}]})"},
        {"offered with itself further down",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6}},{"m":"A","v":{"t":"obj","v":7},"of":6},{"m":"A","v":{"t":"obj","v":6},"of":7}]})"},
        {"the result offered as its own", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":5}}]})"},
        {"an offered object of no name", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"","v":{"t":"obj","v":6}}]})"},
        {"an offered object offering an object",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"offer":[{"m":"B","v":{"t":"obj","v":7}}]}]})"},
        {"afresh for no object", R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"offer":[]}]})"},
        {"afresh for object 0", R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":0,"offer":[]}]})"},
        {"afresh without values", R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2}]})"},
        {"afresh in no list", R"({"id":4,"ok":true,"result":{"t":"empty"},"also":{"o":2,"offer":[]}})"},
        {"an object afresh",
         R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[{"m":"A","v":{"t":"obj","v":6}}]}]})"},
        {"too many objects afresh", manyAfresh},
        {"a selection of no object",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"selects":{"o":0,"offer":[]}}]})"},
        {"a selection that is the object selected",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"selects":{"o":6,"offer":[]}}]})"},
        {"a selection without values",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"selects":{"o":7}}]})"},
        {"a selection offering an object",
         R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"selects":{"o":7,"offer":[{"m":"B","v":{"t":"obj","v":8}}]}}]})"},
        {"a selection of no form", R"({"id":4,"ok":true,"result":{"t":"obj","v":5},"objects":[{"m":"A","v":{"t":"obj","v":6},"selects":7}]})"},
        {"an object offered afresh with itself",
         R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[],"objects":[{"m":"A","v":{"t":"obj","v":2}}]}]})"},
        {"objects afresh in no list",
         R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[],"objects":{"m":"A","v":{"t":"obj","v":6}}}]})"},
        {"an object afresh offered with one not offered before",
         R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[],"objects":[{"m":"A","v":{"t":"obj","v":6},"of":9}]}]})"},
        {"a value afresh offered as an object",
         R"({"id":4,"ok":true,"result":{"t":"empty"},"also":[{"o":2,"offer":[],"objects":[{"m":"A","v":{"t":"i4","v":6}}]}]})"},
    };
    // Each line has to end in an AutomationError with the code for a failed host. A reply that
    // breaks the rules is refused as a whole, and not taken with the bad hint left out.
    for (const auto& c : cases) {
        platform::automation::WireHints ignored;
        try {
            platform::automation::DecodeReply(c.line, request, ignored);
            // Reached only if decoding returned normally. It records the failure without leaving
            // the loop, so one run shows each line that was wrongly accepted.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const AutomationError& e) {
            // The code is compared too, so an error raised for another cause does not pass for a
            // refusal. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(e.Code(), kHostFailed) << c.name;
        }
    }
}

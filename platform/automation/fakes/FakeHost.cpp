// The scripted fake host.
#include "FakeHost.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "WordModel.h"
#include "WordPrint.h"
#include "platform/CodePage.h"

namespace platform::automation {
namespace {

using Json = nlohmann::json;

// At most this many objects handed out at once.
constexpr size_t kMaxFakeHandles = 1 << 20;

// Builds the "<type>[&]:<value>" part of a log line. Types without a branch below, such as
// objects, are logged by their type name alone, so handle numbers stay out of the log and it does
// not change with the order in which objects are handed out.
std::string ArgText(const AutoArg& arg)
{
    std::string out = AutoVariant::TypeName(arg.value.Type());
    if (arg.byRef)
        out += "&";
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Appended piece by piece (GCC 12 warns wrongly on literal + string here).
            if constexpr (std::is_same_v<T, bool>) {
                // Booleans are logged as -1 and 0, the same numbers the model uses for them, so
                // true reads ":-1".
                out.append(v ? ":-1" : ":0");
            } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>) {
                out.push_back(':');
                out.append(std::to_string(v));
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                // A default stream prints six significant digits and drops trailing zeros: 72.0 is
                // logged as 72 and 1234567.0 as 1.23457e+06. Expected log lines have to be written
                // that way.
                std::ostringstream number;
                number << v;
                out.push_back(':');
                out.append(number.str());
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                out.append(":\"");
                out.append(platform::Utf16ToUtf8(v).value_or(""));
                out.push_back('"');
            }
        },
        arg.value.Raw());
    return out;
}

// Joins the protocol client to the fake in one process: a request line goes straight into Serve
// and the reply line is its return value. It shares ownership of the host, so the host lives as
// long as the provider that uses it.
class FakeTransport final : public ILineTransport {
public:
    explicit FakeTransport(std::shared_ptr<CFakeHost> host) : m_host(std::move(host)) {}
    std::string Exchange(const std::string& request) override { return m_host->Serve(request); }

private:
    std::shared_ptr<CFakeHost> m_host;
};

}  // namespace

// Defined here so that FakeHost.h can do with a forward declaration and its users need not include
// the JSON library.
struct CFakeHost::Model {
    Json json;
};

std::shared_ptr<CFakeHost> CFakeHost::FromText(const std::string& text)
{
    // With exceptions switched off, unreadable text gives a discarded value that is not an object,
    // so it ends in the AutomationError below instead of a parser exception.
    Json json = Json::parse(text, nullptr, false);
    // A Word document described as a document: its object graph.
    if (json.is_object() && (json.contains("word") || json.contains("presentation") || json.contains("workbook") ||
                             json.contains("drawing"))) {
        // The first description found wins, in the order word, presentation, workbook, drawing; a
        // model holding two of them is served as the earlier one.
        Json expanded = json.contains("word")           ? ExpandWordDocument(json["word"])
                        : json.contains("presentation") ? ExpandPresentation(json["presentation"])
                        : json.contains("workbook")     ? ExpandWorkbook(json["workbook"])
                                                        : ExpandDrawing(json["drawing"]);
        // The expansion replaces these two entries and leaves the rest of the model in place.
        // "failures" and "callLog" therefore work with descriptions too, and the description
        // itself stays for the print branches of AnswerMember, which draw from it.
        json["objects"] = std::move(expanded["objects"]);
        json["progIds"] = std::move(expanded["progIds"]);
    }
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_object())
        throw AutomationError(kHostFailed, "fake host", "the model is not a JSON object with \"objects\"");
    auto host = std::make_shared<CFakeHost>();
    host->m_model = std::make_shared<Model>(Model{std::move(json)});
    const Json& model = host->m_model->json;
    if (model.contains("failures") && model["failures"].is_array())
        for (const Json& f : model["failures"]) {
            if (!f.is_object())
                continue;
            Failure failure;
            // An entry may be as short as {"object": "app", "dispid": 6}: that fails each "call"
            // of member 6 with kDispException, because op defaults to "call" and nth to 0. A get
            // of the same member needs "op": "get" spelled out.
            failure.object = f.value("object", "");
            failure.op = f.value("op", "call");
            failure.dispId = f.value("dispid", 0);
            failure.nth = f.value("nth", 0);
            failure.code = f.value("code", kDispException);
            failure.text = f.value("text", "scripted failure");
            host->m_failures.push_back(std::move(failure));
        }
    return host;
}

std::shared_ptr<CFakeHost> CFakeHost::FromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw AutomationError(kHostFailed, "fake host", "no model file " + path);
    std::stringstream text;
    // An empty file leaves the text empty, which FromText then refuses as not being a JSON object.
    text << in.rdbuf();
    return FromText(text.str());
}

std::shared_ptr<IAutomationHost> CFakeHost::Provider(std::shared_ptr<CFakeHost> host)
{
    return std::make_shared<ProtocolHost>(std::make_unique<FakeTransport>(std::move(host)));
}

// Logs a request before it is answered, so calls that go on to fail are in the log as well. A get
// of member 6 named Documents on "app" gives "get app 6 Documents ()". For "create" the program id
// stands in the object's place.
void CFakeHost::Record(const WireRequest& request, const std::string& object)
{
    std::string line = request.op;
    for (const std::string& part : {object, std::to_string(request.dispId), request.member}) {
        line.push_back(' ');
        line.append(part);
    }
    line.append(" (");
    for (size_t k = 0; k < request.args.size(); ++k) {
        if (k)
            line.append(", ");
        line.append(ArgText(request.args[k]));
    }
    line.push_back(')');
    m_log.push_back(std::move(line));
    const Json& model = m_model->json;
    // The file is opened for appending and closed again for each line, so earlier lines are kept
    // and a tool's log can be read while the host process is still running.
    if (model.contains("callLog") && model["callLog"].is_string())
        std::ofstream(model["callLog"].get<std::string>(), std::ios::app | std::ios::binary) << m_log.back() << "\n";
}

// Turns a model value into a reply value. The parameter is a void pointer because the header does
// not know the JSON type; callers must pass the address of a Json. An object value gets a new
// handle on each call: reading "documents" twice gives two handles with the same name, which are
// released separately and count as two in LiveObjects.
AutoVariant CFakeHost::Resolve(const void* value)
{
    const Json& v = *static_cast<const Json*>(value);
    if (v.is_object() && v.value("t", "") == "obj") {
        const std::string name = v.contains("v") && v["v"].is_string() ? v["v"].get<std::string>() : "";
        if (name.empty() || !m_model->json["objects"].contains(name))
            throw AutomationError(kHostFailed, "fake host", "the model names no object \"" + name + "\"");
        // The limit is on handles live at this moment; released ones make room again. Handle
        // numbers themselves are not reused, so a stale handle cannot come to mean a newer object.
        if (m_handles.size() >= kMaxFakeHandles)
            throw AutomationError(kHostFailed, "fake host", "too many objects");
        const uint64_t handle = m_nextHandle++;
        m_handles[handle] = name;
        return AutoVariant(ObjectHandle{handle});
    }
    // The model's values are the protocol's own.
    AutoVariant out;
    // Going through text lets the protocol's own decoder read the value, so a model accepts
    // exactly what a reply line may carry.
    if (!DecodeVariant(v.dump(), out))
        throw AutomationError(kHostFailed, "fake host", "the model holds a value of no known type: " + v.dump());
    return out;
}

// Handles what concerns handles and program ids, and passes member calls on to AnswerMember.
// Failures leave by exception, and Serve turns them into replies.
WireReply CFakeHost::Answer(const WireRequest& request)
{
    WireReply reply;
    reply.id = request.id;
    reply.ok = true;
    // Objects released along with this request go first.
    for (const uint64_t released : request.released)
        m_handles.erase(released);
    if (request.op == "create") {
        const std::string progId = platform::Utf16ToUtf8(request.progId).value_or("");
        // The conditional yields a temporary, which this reference keeps alive to the end of the
        // block. Without "progIds" it is an empty object, and the lookup below reports the program
        // as unknown.
        const Json& ids = m_model->json.contains("progIds") ? m_model->json["progIds"] : Json::object();
        Record(request, progId);
        // The count goes up just for matching calls, because && stops before ++ otherwise. With
        // nth 2 the first match passes, the second throws and the third passes. nth 0 needs its
        // own test since seen is at least 1 by then. An entry that throws ends the loop, so
        // entries after it do not count that call.
        for (Failure& failure : m_failures)
            if (failure.op == "create" && failure.object == progId && (++failure.seen == failure.nth || failure.nth == 0))
                throw AutomationError(failure.code, "CreateObject", failure.text);
        if (!ids.is_object() || !ids.contains(progId) || !ids[progId].is_string())
            throw AutomationError(kHostFailed, "CreateObject", "no program " + progId);
        // The root object is wrapped as a model value so that Resolve checks its name and issues
        // its handle as for any other object.
        const Json root{{"t", "obj"}, {"v", ids[progId]}};
        reply.result = Resolve(&root);
        return reply;
    }
    const auto found = m_handles.find(request.object);
    if (found == m_handles.end())
        throw AutomationError(kHostFailed, request.member, "no such object");
    const std::string object = found->second;
    // Releases are answered without a log line, so a test's expected log does not depend on when
    // the client drops its objects.
    if (request.op == "release") {
        m_handles.erase(found);
        return reply;
    }
    // Recorded here and not in AnswerMember, because forwarded members call that method again and
    // one request must give one line.
    Record(request, object);
    return AnswerMember(request, object);
}

// Answers a get, put or call on a named object. The order matters: scripted failures come first,
// then forwarding, then the selection, and after that a put, a print or a value. A forwarded
// request runs through the whole method again under its new object or member, so failures scripted
// for the target apply too.
WireReply CFakeHost::AnswerMember(const WireRequest& request, const std::string& object)
{
    WireReply reply;
    reply.id = request.id;
    reply.ok = true;
    Json& objects = m_model->json["objects"];
    for (Failure& failure : m_failures)
        if (failure.object == object && failure.op == request.op && failure.dispId == request.dispId &&
            (++failure.seen == failure.nth || failure.nth == 0))
            throw AutomationError(failure.code, request.member, failure.text);
    // A selected name that the model lacks gets a null entry from this lookup; the is_object test
    // below turns that into a member-not-found error.
    Json& members = objects[object];
    const std::string key = std::to_string(request.dispId);
    if (!members.is_object() || !members.contains(key) || !members[key].is_object())
        throw AutomationError(kMemberNotFound, request.member, "the object " + object + " has no member " + key);
    Json& member = members[key];
    // Members of the selection answer for the object selected last.
    if (member.contains("fromSelection") && member["fromSelection"].is_number_integer()) {
        if (m_selected.empty())
            throw AutomationError(kDispException, request.member, "nothing is selected");
        // Operation and arguments stay as they were and just the member changes. With "r2"
        // selected, a get of the Word selection's member 401 is answered as a get of member 313 of
        // "r2".
        WireRequest forwarded = request;
        forwarded.dispId = member["fromSelection"].get<int32_t>();
        return AnswerMember(forwarded, m_selected);
    }
    // A member at another position of the same object ("sameAs": D), as a
    // property whose read and write stand apart in an interface.
    if (member.contains("sameAs") && member["sameAs"].is_number_integer()) {
        WireRequest forwarded = request;
        forwarded.dispId = member["sameAs"].get<int32_t>();
        const std::string target = std::to_string(forwarded.dispId);
        // One step only: a member named by another does not name a third.
        if (!members.contains(target) || !members[target].is_object() || members[target].contains("sameAs"))
            throw AutomationError(kMemberNotFound, request.member, "the object " + object + " has no member " + target);
        return AnswerMember(forwarded, object);
    }
    // Done whatever the operation is, and before the answer is worked out, so the selection has
    // moved even if the rest of the call fails. Member 65535 of "fld1", for instance, has
    // "select": "fr1" and so selects that range, not the field.
    if (member.contains("select") && member["select"].is_boolean() && member["select"].get<bool>())
        m_selected = object;
    else if (member.contains("select") && member["select"].is_string())
        m_selected = member["select"].get<std::string>();
    if (request.op == "put") {
        if (!member.value("put", false) || request.args.empty())
            throw AutomationError(kMemberNotFound, request.member, "the member cannot be set");
        // The new value is the last argument, so index arguments may stand before it.
        const AutoVariant& value = request.args.back().value;
        if (value.Type() == VariantType::Object) {
            const auto named = m_handles.find(value.AsObject(request.member.c_str()).id);
            if (named == m_handles.end())
                throw AutomationError(kHostFailed, request.member, "no such object");
            // The object's name is stored, not its handle, since the client may release that
            // handle. A later get resolves the name and issues a new one.
            member["get"] = Json{{"t", "obj"}, {"v", named->second}};
        } else {
            // Stored in the same form as the values written in a model, so Resolve can read it
            // back. The change stays for the life of the host and is seen through each handle of
            // the object.
            member["get"] = Json::parse(EncodeVariant(value));
        }
        return reply;
    }
    // The described Word document printed: PrintOut with OutputFileName
    // (argument 4) and PrintToFile (argument 11) of Word's two forms.
    if (member.value("printOut", false) && request.op == "call" && m_model->json.contains("word")) {
        // Positions count from 0 here, so argument 4 is at 3 and argument 11 at 10. A list that is
        // too short and an argument passed as missing both give nullptr, which lets callers leave
        // out trailing arguments or skip some in between.
        const auto argument = [&request](size_t at) -> const AutoVariant* {
            return at < request.args.size() && !request.args[at].value.IsMissing() ? &request.args[at].value : nullptr;
        };
        const bool toFile = argument(10) && argument(10)->AsBool("PrintOut");
        const std::string output =
            argument(3) ? platform::Utf16ToUtf8(argument(3)->AsString("PrintOut")).value_or("") : std::string();
        std::u16string printer;
        // Read from the object graph and not from the description, so a printer set by a put since
        // then is the one used, including a put through member 43, which is forwarded to 66.
        const Json& app = objects["app"];
        if (app.contains("66") && app["66"].contains("get") && app["66"]["get"].value("t", "") == "bstr")
            printer = platform::Utf8ToUtf16(app["66"]["get"].value("v", "")).value_or(u"");
        PrintWordDocument(m_model->json["word"], toFile, output, printer);
        return reply;
    }
    // The described presentation printed: PrintOut(From, To, ...) into the
    // queue of the print options' ActivePrinter (2015).
    if (member.value("printSlides", false) && request.op == "call" && m_model->json.contains("presentation")) {
        if (request.args.size() < 2)
            throw AutomationError(kDispException, request.member, "From and To are needed");
        std::u16string printer;
        // The print options start with an empty printer name, so a client has to put 2015 before
        // printing for its choice to arrive here.
        const Json& options = objects["printOptions"];
        if (options.contains("2015") && options["2015"].contains("get") && options["2015"]["get"].value("t", "") == "bstr")
            printer = platform::Utf8ToUtf16(options["2015"]["get"].value("v", "")).value_or(u"");
        // PrintToFile (the third) names a file: PostScript goes there.
        std::string output;
        if (request.args.size() > 2 && request.args[2].value.Type() == VariantType::String)
            output = platform::Utf16ToUtf8(request.args[2].value.AsString("PrintOut")).value_or("");
        PrintPresentation(m_model->json["presentation"], request.args[0].value.AsInt32("From"),
                          request.args[1].value.AsInt32("To"), printer, output);
        return reply;
    }
    // The described Visio drawing printed: PrinterName (argument 5),
    // PrintToFile (6) with OutputFilename (7).
    if (member.value("printDrawing", false) && request.op == "call" && m_model->json.contains("drawing")) {
        const auto argument = [&request](size_t at) -> const AutoVariant* {
            return at < request.args.size() && !request.args[at].value.IsMissing() ? &request.args[at].value : nullptr;
        };
        const bool toFile = argument(5) && argument(5)->AsBool("PrintOut");
        const std::string output =
            argument(6) ? platform::Utf16ToUtf8(argument(6)->AsString("PrintOut")).value_or("") : std::string();
        const std::u16string printer = argument(4) ? argument(4)->AsString("PrintOut") : u"";
        PrintDrawing(m_model->json["drawing"], toFile, output, printer);
        return reply;
    }
    // A described sheet (or, from the workbook's sheets, every sheet) printed
    // into the queue its ActivePrinter argument (the fifth) names, or with
    // PrintToFile (the sixth) into PrToFileName (the eighth).
    if ((member.value("printSheet", false) || member.value("printSheets", false)) && request.op == "call" &&
        m_model->json.contains("workbook")) {
        if (request.args.size() < 5 || request.args[4].value.Type() != VariantType::String)
            throw AutomationError(kDispException, request.member, "no ActivePrinter argument");
        // The file name is the eighth argument, so with fewer than eight the flag is disregarded
        // and the sheet goes to the printer.
        const bool toFile = request.args.size() > 7 && request.args[5].value.Type() == VariantType::Bool &&
                            request.args[5].value.AsBool("PrintOut");
        const std::string output =
            toFile ? platform::Utf16ToUtf8(request.args[7].value.AsString("PrintOut")).value_or("") : std::string();
        const Json described = m_model->json["workbook"].value("sheets", Json::array());
        Json printed = Json::array();
        if (member.value("printSheets", false)) {
            printed = described;
        } else {
            // "name" stands among the sheet's members without being a number. Requests look
            // members up by number, so no client call can reach it; it serves to find the sheet's
            // description here.
            const std::string name = members.contains("name") ? members["name"]["get"].value("v", "") : "";
            Json sheet = Json::object();
            for (const Json& one : described)
                if (one.is_object() && one.value("name", "") == name)
                    sheet = one;
            // A sheet described without a name matches nothing above and is printed as an object
            // holding just the name it was given on expansion, such as "sheet2".
            sheet["name"] = name;
            printed.push_back(sheet);
        }
        PrintSheets(printed, toFile, output, request.args[4].value.AsString("PrintOut"));
        return reply;
    }
    // From here on the first form present decides: "items", then "byArg", then "byName", then the
    // value for this operation, then the value for the other one. A member with just a "get" thus
    // also answers a call. With none of them the reply succeeds and carries no value.
    const char* answer = request.op == "get" ? "get" : "call";
    if (member.contains("items") && member["items"].is_array()) {
        // No argument counts as index 0, which is outside the range from 1 and fails like an index
        // past the end.
        const int32_t index = request.args.empty() ? 0 : request.args[0].value.AsInt32(request.member.c_str());
        if (index < 1 || size_t(index) > member["items"].size())
            throw AutomationError(kDispException, request.member, "no item " + std::to_string(index));
        reply.result = Resolve(&member["items"][size_t(index) - 1]);
    } else if (member.contains("byArg") && member["byArg"].is_object()) {
        const std::string arg = request.args.empty() ? "" : std::to_string(request.args[0].value.AsInt32(request.member.c_str()));
        if (!member["byArg"].contains(arg))
            throw AutomationError(kDispException, request.member, "no value for argument " + arg);
        reply.result = Resolve(&member["byArg"][arg]);
    } else if (member.contains("byName") && member["byName"].is_object()) {
        const std::string name =
            request.args.empty() ? "" : platform::Utf16ToUtf8(request.args[0].value.AsString(request.member.c_str())).value_or("");
        if (!member["byName"].contains(name))
            throw AutomationError(kDispException, request.member, "no item named " + name);
        reply.result = Resolve(&member["byName"][name]);
    } else if (member.contains(answer)) {
        reply.result = Resolve(&member[answer]);
    } else if (member.contains("get") || member.contains("call")) {
        reply.result = Resolve(&member[member.contains("get") ? "get" : "call"]);
    }
    // Out values chosen by the object argument (a window measuring objects):
    // an object the member has none for fails the call.
    const Json* outs = member.contains("out") && member["out"].is_object() ? &member["out"] : nullptr;
    if (member.contains("outByObject") && member["outByObject"].is_object()) {
        // The handle is turned back into the model name, which is the key: measuring range "r1"
        // through the Word window picks the rectangle stored under "r1". If several objects are
        // passed, the last one decides.
        std::string argument;
        for (const AutoArg& arg : request.args)
            if (arg.value.Type() == VariantType::Object) {
                const auto named = m_handles.find(arg.value.AsObject(request.member.c_str()).id);
                argument = named == m_handles.end() ? "" : named->second;
            }
        if (!member["outByObject"].contains(argument) || !member["outByObject"][argument].is_object())
            throw AutomationError(kDispException, request.member, "no values for the object \"" + argument + "\"");
        outs = &member["outByObject"][argument];
    }
    if (outs)
        for (const auto& [index, value] : outs->items()) {
            // Keys are argument positions from 0. A value for an argument that was not passed, or
            // not passed by reference, is left out of the reply without an error.
            const size_t at = size_t(std::stoul(index));
            if (at < request.args.size() && request.args[at].byRef)
                reply.out.emplace_back(at, Resolve(&value));
        }
    return reply;
}

// Turns a request line into a reply line and errors into failed replies. A line that cannot be
// decoded is answered with id 0, as no request id can be relied on. AutomationError keeps its
// code, while other exceptions, such as a JSON value of the wrong type, become kHostFailed.
std::string CFakeHost::Serve(const std::string& line)
{
    WireRequest request;
    std::string error;
    if (!DecodeRequest(line, request, error))
        return EncodeReply(WireReply{0, false, {}, {}, kHostFailed, error});
    try {
        return EncodeReply(Answer(request));
    } catch (const AutomationError& e) {
        return EncodeReply(WireReply{request.id, false, {}, {}, e.Code(), e.what()});
    } catch (const std::exception& e) {
        return EncodeReply(WireReply{request.id, false, {}, {}, kHostFailed, e.what()});
    }
}

}  // namespace platform::automation

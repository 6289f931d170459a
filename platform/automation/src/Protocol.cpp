// The line protocol of host processes.
#include "platform/automation/Protocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/CodePage.h"

namespace platform::automation {
namespace {

using Json = nlohmann::json;

// Turns requests, replies and single values into one-line JSON texts and back. Values pass through
// VariantJson on the way out and JsonVariant on the way in, as an object with the type in "t" and
// the content in "v". A successful reply may also carry hints, such as values offered ahead of a
// get, which DecodeReply checks piece by piece before it returns. Malformed replies end in
// Garbled, which throws, while DecodeRequest returns false with an error text. No state is kept
// between calls; a reply is matched to its request by id.
[[noreturn]] void Garbled(const std::string& member, const std::string& what)
{
    throw AutomationError(kHostFailed, member, "the host's reply " + what);
}

// Text that cannot be converted is sent as an empty string, so encoding goes on without an error.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

Json VariantJson(const AutoVariant& v)
{
    Json j;
    j["t"] = AutoVariant::TypeName(v.Type());
    std::visit(
        [&j](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // True travels as -1 and false as 0, the two values JsonVariant accepts for "bool". A
            // held type that matches none of these branches leaves "v" out, and the reader then
            // has only "t" to go by.
            if constexpr (std::is_same_v<T, bool>)
                j["v"] = value ? -1 : 0;
            else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
                j["v"] = value;
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                j["v"] = std::isfinite(value) ? double(value) : 0.0;
            else if constexpr (std::is_same_v<T, std::u16string>)
                j["v"] = Utf8(value);
            else if constexpr (std::is_same_v<T, ObjectHandle>)
                j["v"] = value.id;
        },
        v.Raw());
    return j;
}

// False for a value of no known type or out of its type's range.
bool JsonVariant(const Json& j, AutoVariant& out)
{
    // The checks run from left to right: a key is looked up only after contains has found it,
    // because reading a missing key of a const Json is undefined. The decoders below follow the
    // same order.
    if (!j.is_object() || !j.contains("t") || !j["t"].is_string())
        return false;
    const std::string t = j["t"].get<std::string>();
    if (t == "empty") {
        out = AutoVariant();
        return true;
    }
    if (t == "missing") {
        out = AutoVariant::MissingArgument();
        return true;
    }
    if (!j.contains("v"))
        return false;
    const Json& v = j["v"];
    if (t == "bool") {
        // A JSON true or false is refused here, and so is 1; only the integers -1 and 0 stand for
        // a bool.
        if (!v.is_number_integer() || (v.get<int64_t>() != -1 && v.get<int64_t>() != 0))
            return false;
        out = AutoVariant(v.get<int64_t>() == -1);
        return true;
    }
    if (t == "i2" || t == "i4") {
        if (!v.is_number_integer())
            return false;
        const int64_t n = v.get<int64_t>();
        const int64_t low = t == "i2" ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
        const int64_t high = t == "i2" ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
        // The range is tested on the 64-bit value, before the cast could cut it: 40000 fails as
        // "i2", whose top is 32767, but passes as "i4".
        if (n < low || n > high)
            return false;
        out = t == "i2" ? AutoVariant(int16_t(n)) : AutoVariant(int32_t(n));
        return true;
    }
    if (t == "r4" || t == "r8") {
        if (!v.is_number())
            return false;
        const double d = v.get<double>();
        // A number too large for a float is refused rather than turned into infinity: 1e39 fails
        // as "r4" and passes as "r8".
        if (!std::isfinite(d) || (t == "r4" && std::fabs(d) > std::numeric_limits<float>::max()))
            return false;
        out = t == "r4" ? AutoVariant(float(d)) : AutoVariant(d);
        return true;
    }
    if (t == "bstr") {
        if (!v.is_string())
            return false;
        const auto text = platform::Utf8ToUtf16(v.get<std::string>(), platform::OnInvalid::Fail);
        if (!text)
            return false;
        out = AutoVariant(*text);
        return true;
    }
    if (t == "obj") {
        // The parser stores a non-negative literal as unsigned, while a Json built in code may
        // hold the same number as signed; both are taken. Id 0 passes too, so callers that need a
        // real object test for it themselves.
        if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
            return false;
        // The handle gets an id but no owner. DispatchLite::Own relies on that to tell an object
        // fresh from the host from one already held.
        out = AutoVariant(ObjectHandle{v.get<uint64_t>()});
        return true;
    }
    return false;
}

Json Parse(std::string_view line)
{
    // With exceptions switched off, bad JSON gives a discarded value, which is not an object. The
    // callers' is_object test therefore covers syntax errors too.
    return Json::parse(line.begin(), line.end(), nullptr, false);
}

bool IsMemberName(const Json& j)
{
    if (!j.is_string())
        return false;
    const std::string& name = j.get_ref<const std::string&>();
    // One to 64 letters, digits or underscores. The cast to unsigned char is needed because
    // isalnum is undefined for negative char values, which bytes above 127 can be.
    return !name.empty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; });
}

// A plain value the caller may keep: no object, no missing argument.
bool JsonPlainVariant(const Json& j, AutoVariant& out)
{
    // When this returns false, out may already hold the refused object or missing argument, so
    // callers must not use it then.
    return JsonVariant(j, out) && out.Type() != VariantType::Object && out.Type() != VariantType::Missing;
}

// The offered arguments of a get (missing ones too: a call's optional
// arguments left out).
void DecodeOfferArgs(const Json& o, const std::string& member, std::vector<AutoVariant>& out)
{
    // No "a" means a get without arguments, the same as an empty list.
    if (!o.contains("a"))
        return;
    if (!o["a"].is_array() || o["a"].size() > 16)
        Garbled(member, "offers a value for arguments of no known form");
    for (const Json& a : o["a"]) {
        AutoVariant arg;
        // An object argument is refused here; values that depend on one come as keyed offers,
        // through DecodeKeyed.
        if (!JsonVariant(a, arg) || arg.Type() == VariantType::Object)
            Garbled(member, "offers a value for arguments of no known form");
        out.push_back(std::move(arg));
    }
}

// A list of offered values (member, arguments, plain value).
void DecodeOffers(const Json& list, const std::string& member, std::vector<WireOffer>& out)
{
    // The cap is tested before the loop, so an overlong list is refused as a whole and not cut
    // short.
    if (!list.is_array() || list.size() > kMaxOffers)
        Garbled(member, "offers no list of values");
    for (const Json& o : list) {
        WireOffer offer;
        // The last test also fills offer.value, so the offer is complete in this respect once the
        // condition has passed.
        if (!o.is_object() || !o.contains("m") || !IsMemberName(o["m"]) || !o.contains("v") ||
            !JsonPlainVariant(o["v"], offer.value))
            Garbled(member, "offers a value of no known form");
        offer.member = o["m"].get<std::string>();
        DecodeOfferArgs(o, member, offer.args);
        // "call" is optional because the encoder writes it only when true; without it the offer
        // keeps its default.
        if (o.contains("call")) {
            if (!o["call"].is_boolean())
                Garbled(member, "offers a value of no known form");
            offer.call = o["call"].get<bool>();
        }
        out.push_back(std::move(offer));
    }
}

// The names of inert puts.
void DecodeInert(const Json& list, const std::string& member, std::vector<std::string>& out)
{
    if (!list.is_array() || list.size() > kMaxOffers)
        Garbled(member, "names no list of inert puts");
    for (const Json& name : list) {
        if (!IsMemberName(name))
            Garbled(member, "names an inert put of no known form");
        out.push_back(name.get<std::string>());
    }
}

// The gets of the result that return objects, with those objects' offers.
void DecodeObjectOffers(const Json& list, const std::string& member, uint64_t result,
                        std::vector<WireObjectOffer>& out)
{
    if (!list.is_array() || list.size() > kMaxOfferedObjects)
        Garbled(member, "offers no list of objects");
    // Searches only the entries already finished, since an entry joins out at the end of its
    // round. That makes the order of the list part of the format.
    const auto offeredBefore = [&out](uint64_t object) {
        return std::any_of(out.begin(), out.end(), [object](const WireObjectOffer& o) { return o.object == object; });
    };
    for (const Json& o : list) {
        WireObjectOffer offer;
        AutoVariant value;
        if (!o.is_object() || !o.contains("m") || !IsMemberName(o["m"]) || !o.contains("v") ||
            !JsonVariant(o["v"], value) || value.Type() != VariantType::Object)
            Garbled(member, "offers an object of no known form");
        offer.object = std::get<ObjectHandle>(value.Raw()).id;
        // An offered object must be real and differ from the object it is offered with, or it
        // would be offered as its own member.
        if (offer.object == 0 || offer.object == result)
            Garbled(member, "offers an object of no known form");
        offer.member = o["m"].get<std::string>();
        DecodeOfferArgs(o, member, offer.args);
        if (o.contains("offer"))
            DecodeOffers(o["offer"], member, offer.offers);
        if (o.contains("inert"))
            DecodeInert(o["inert"], member, offer.inert);
        if (o.contains("call")) {
            if (!o["call"].is_boolean())
                Garbled(member, "offers an object of no known form");
            offer.call = o["call"].get<bool>();
        }
        // Suppose the result is 5 and the list offers 6, then 7 with "of" 6: that passes. With 7
        // listed first, 6 is not known yet and the reply is refused, as it is when 7 carries "of"
        // but was offered before. These two rules keep the chain of parents free of cycles.
        if (o.contains("of")) {
            // One of an object offered before it, and none offered before
            // (no object is offered with itself, however far down).
            if (!o["of"].is_number_unsigned() || !offeredBefore(o["of"].get<uint64_t>()) || offeredBefore(offer.object))
                Garbled(member, "offers an object with no object offered before");
            offer.of = o["of"].get<uint64_t>();
        }
        if (o.contains("selects")) {
            // The selection's values once the object is selected: another
            // object's, plain values.
            const Json& s = o["selects"];
            if (!s.is_object() || !s.contains("o") || !s["o"].is_number_unsigned() || s["o"].get<uint64_t>() == 0 ||
                s["o"].get<uint64_t>() == offer.object || !s.contains("offer"))
                Garbled(member, "offers a selection of no known form");
            // The selection's id is kept apart from the offered object's own, so its values are
            // not mixed with those in offer.offers.
            offer.selection = s["o"].get<uint64_t>();
            DecodeOffers(s["offer"], member, offer.selectionOffers);
        }
        out.push_back(std::move(offer));
    }
}

// The values given afresh for other objects, and the objects offered
// afresh with them.
void DecodeAlso(const Json& list, const std::string& member, std::vector<WireAlso>& out)
{
    if (!list.is_array() || list.size() > kMaxAlsoObjects)
        Garbled(member, "gives values afresh in no list");
    for (const Json& a : list) {
        // "offer" must be there even when only objects are given afresh; EncodeReply writes it as
        // an empty list in that case.
        if (!a.is_object() || !a.contains("o") || !a["o"].is_number_unsigned() || a["o"].get<uint64_t>() == 0 ||
            !a.contains("offer"))
            Garbled(member, "gives values afresh for no object");
        WireAlso also;
        also.object = a["o"].get<uint64_t>();
        DecodeOffers(a["offer"], member, also.offers);
        // These entries are checked against also.object in the place of the reply's result, so the
        // object named in "o" cannot appear among its own objects.
        if (a.contains("objects"))
            DecodeObjectOffers(a["objects"], member, also.object, also.objects);
        out.push_back(std::move(also));
    }
}

// Gets and calls of held objects keyed by object arguments, with what each
// writes into its arguments by reference.
void DecodeKeyed(const Json& list, const std::string& member, std::vector<WireKeyedOffer>& out)
{
    if (!list.is_array() || list.size() > kMaxKeyedOffers)
        Garbled(member, "offers no list of keyed values");
    for (const Json& k : list) {
        WireKeyedOffer keyed;
        // Unlike in DecodeOfferArgs, "a" is required here, since a keyed offer without arguments
        // could not name an object.
        if (!k.is_object() || !k.contains("o") || !k["o"].is_number_unsigned() || k["o"].get<uint64_t>() == 0 ||
            !k.contains("m") || !IsMemberName(k["m"]) || !k.contains("v") || !JsonPlainVariant(k["v"], keyed.offer.value) ||
            !k.contains("a") || !k["a"].is_array() || k["a"].size() > 16)
            Garbled(member, "offers a keyed value of no known form");
        keyed.object = k["o"].get<uint64_t>();
        keyed.offer.member = k["m"].get<std::string>();
        // Becomes true at the first object argument. An offer that ends the loop without one is
        // refused, because nothing would key it.
        bool named = false;
        for (const Json& a : k["a"]) {
            AutoVariant arg;
            if (!JsonVariant(a, arg))
                Garbled(member, "offers a keyed value of no known form");
            if (arg.Type() == VariantType::Object) {
                if (std::get<ObjectHandle>(arg.Raw()).id == 0)
                    Garbled(member, "offers a keyed value of no known form");
                named = true;
            }
            keyed.offer.args.push_back(std::move(arg));
        }
        if (!named)
            Garbled(member, "offers a keyed value without an object argument");
        if (k.contains("call")) {
            if (!k["call"].is_boolean())
                Garbled(member, "offers a keyed value of no known form");
            keyed.offer.call = k["call"].get<bool>();
        }
        if (k.contains("out")) {
            // Each argument can be written at most once, so a list longer than the arguments is
            // refused before its entries are read.
            if (!k["out"].is_array() || k["out"].size() > keyed.offer.args.size())
                Garbled(member, "offers keyed written arguments of no known form");
            for (const Json& o : k["out"]) {
                AutoVariant value;
                if (!o.is_object() || !o.contains("i") || !o["i"].is_number_unsigned() || !o.contains("v") ||
                    !JsonPlainVariant(o["v"], value))
                    Garbled(member, "offers keyed written arguments of no known form");
                const size_t index = o["i"].get<size_t>();
                // With two arguments, indexes 0 and 1 pass in either order, but a 2 or a second 1
                // is refused. A reader can then apply the writes in any order without one
                // replacing another.
                const bool twice = std::any_of(keyed.out.begin(), keyed.out.end(),
                                               [index](const auto& written) { return written.first == index; });
                if (index >= keyed.offer.args.size() || twice)
                    Garbled(member, "offers keyed written arguments of no known form");
                keyed.out.emplace_back(index, std::move(value));
            }
        }
        out.push_back(std::move(keyed));
    }
}

// The values offered and the puts named inert with an object result, and
// the values of other objects given afresh.
void DecodeHints(const Json& j, const std::string& member, const AutoVariant& result, WireHints& reply)
{
    // Only these three hints describe the reply's own result. "also" and "keyed" name their
    // objects themselves, so they are decoded before the result's type is tested and may come with
    // a plain result.
    const bool offers = j.contains("offer"), inert = j.contains("inert"), objects = j.contains("objects");
    if (j.contains("edited")) {
        if (!j["edited"].is_boolean())
            Garbled(member, "tells no edit");
        reply.edited = j["edited"].get<bool>();
    }
    if (j.contains("also"))
        DecodeAlso(j["also"], member, reply.also);
    if (j.contains("keyed"))
        DecodeKeyed(j["keyed"], member, reply.keyed);
    if (!offers && !inert && !objects)
        return;
    // Offers, inert names and objects belong to the returned object; with a plain result there
    // would be nothing to attach them to.
    if (result.Type() != VariantType::Object)
        Garbled(member, "offers values without an object");
    if (offers)
        DecodeOffers(j["offer"], member, reply.offers);
    if (inert)
        DecodeInert(j["inert"], member, reply.inert);
    // The result's id goes along so that DecodeObjectOffers can refuse an entry that offers the
    // result itself.
    if (objects)
        DecodeObjectOffers(j["objects"], member, std::get<ObjectHandle>(result.Raw()).id, reply.objects);
}

}  // namespace

std::string EncodeVariant(const AutoVariant& value)
{
    // An indent of -1 keeps the text on one line, and line breaks inside strings are escaped,
    // which a line protocol depends on. The replace handler puts a replacement character for
    // invalid UTF-8 where dump would otherwise throw.
    return VariantJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool DecodeVariant(std::string_view json, AutoVariant& out)
{
    // Text that is no JSON gives false as well, since a discarded value fails JsonVariant's first
    // test.
    return JsonVariant(Parse(json), out);
}

const char* OpName(InvokeKind kind)
{
    // Kinds other than Get and Put are sent as "call".
    return kind == InvokeKind::Get ? "get" : kind == InvokeKind::Put ? "put" : "call";
}

std::string EncodeRequest(const WireRequest& request)
{
    Json j;
    j["id"] = request.id;
    j["op"] = request.op;
    j["object"] = request.object;
    j["dispid"] = request.dispId;
    j["member"] = request.member;
    // Empty fields from here on are left out of the line, and DecodeRequest reads a missing key as
    // the default.
    if (!request.progId.empty())
        j["progid"] = Utf8(request.progId);
    Json args = Json::array();
    // Arguments keep their order, because the reply names a written argument by its index in this
    // list.
    for (const AutoArg& arg : request.args) {
        Json a = VariantJson(arg.value);
        if (arg.byRef)
            a["ref"] = true;
        args.push_back(std::move(a));
    }
    j["args"] = std::move(args);
    if (!request.released.empty())
        j["release"] = request.released;
    if (!request.selected.empty())
        j["selected"] = request.selected;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool DecodeRequest(std::string_view line, WireRequest& out, std::string& error)
{
    const Json j = Parse(line);
    // Only "id" and "op" are required. Other fields that are missing or of the wrong type are
    // passed over and keep their defaults, except that a bad argument fails the request.
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_unsigned() || !j.contains("op") ||
        !j["op"].is_string()) {
        error = "not a request";
        return false;
    }
    // Clears what an earlier decode left in out, so optional fields absent from this line do not
    // keep old values. A line refused above leaves out untouched.
    out = WireRequest{};
    out.id = j["id"].get<uint64_t>();
    out.op = j["op"].get<std::string>();
    if (j.contains("object") && j["object"].is_number_unsigned())
        out.object = j["object"].get<uint64_t>();
    if (j.contains("dispid") && j["dispid"].is_number_integer())
        out.dispId = int32_t(j["dispid"].get<int64_t>());
    if (j.contains("member") && j["member"].is_string())
        out.member = j["member"].get<std::string>();
    if (j.contains("progid") && j["progid"].is_string())
        out.progId = platform::Utf8ToUtf16(j["progid"].get<std::string>()).value_or(u"");
    if (j.contains("args") && j["args"].is_array())
        for (const Json& a : j["args"]) {
            AutoArg arg;
            // A bad argument cannot be skipped, as the ones behind it would move to other indexes.
            // On this failure out already holds the fields read so far.
            if (!JsonVariant(a, arg.value)) {
                error = "an argument of no known type";
                return false;
            }
            arg.byRef = a.contains("ref") && a["ref"].is_boolean() && a["ref"].get<bool>();
            out.args.push_back(std::move(arg));
        }
    if (j.contains("release") && j["release"].is_array())
        for (const Json& h : j["release"])
            if (h.is_number_unsigned())
                out.released.push_back(h.get<uint64_t>());
    if (j.contains("selected") && j["selected"].is_array())
        for (const Json& h : j["selected"])
            if (h.is_number_unsigned())
                out.selected.push_back(h.get<uint64_t>());
    return true;
}

std::string EncodeReply(const WireReply& reply)
{
    return EncodeReply(reply, WireHints{});
}

namespace {

Json OffersJson(const std::vector<WireOffer>& offers)
{
    Json list = Json::array();
    for (const WireOffer& offer : offers) {
        Json args = Json::array();
        for (const AutoVariant& a : offer.args)
            args.push_back(VariantJson(a));
        // "a" is written even when empty, while "call" appears only when true; the decoder accepts
        // both forms.
        Json entry{{"m", offer.member}, {"a", std::move(args)}, {"v", VariantJson(offer.value)}};
        if (offer.call)
            entry["call"] = true;
        list.push_back(std::move(entry));
    }
    return list;
}

Json ObjectOffersJson(const std::vector<WireObjectOffer>& offered)
{
    // The entries are written in the order given, which DecodeObjectOffers needs: an object named
    // in "of" has to come before those that refer to it.
    Json objects = Json::array();
    for (const WireObjectOffer& o : offered) {
        Json args = Json::array();
        for (const AutoVariant& a : o.args)
            args.push_back(VariantJson(a));
        Json entry{{"m", o.member}, {"a", std::move(args)}, {"v", VariantJson(AutoVariant(ObjectHandle{o.object}))}};
        if (!o.offers.empty())
            entry["offer"] = OffersJson(o.offers);
        if (!o.inert.empty())
            entry["inert"] = o.inert;
        if (o.call)
            entry["call"] = true;
        // 0 means no parent here, and no selection below, so neither key is written for it.
        if (o.of != 0)
            entry["of"] = o.of;
        if (o.selection != 0)
            entry["selects"] = Json{{"o", o.selection}, {"offer", OffersJson(o.selectionOffers)}};
        objects.push_back(std::move(entry));
    }
    return objects;
}

}  // namespace

std::string EncodeReply(const WireReply& reply, const WireHints& hints)
{
    Json j;
    j["id"] = reply.id;
    j["ok"] = reply.ok;
    // Results, written arguments and hints go out only with a success; a failed reply carries just
    // its code and text.
    if (reply.ok) {
        j["result"] = VariantJson(reply.result);
        if (!reply.out.empty()) {
            Json out = Json::array();
            for (const auto& [index, value] : reply.out)
                out.push_back(Json{{"i", index}, {"v", VariantJson(value)}});
            j["out"] = std::move(out);
        }
        if (!hints.offers.empty())
            j["offer"] = OffersJson(hints.offers);
        if (!hints.inert.empty())
            j["inert"] = hints.inert;
        if (hints.edited)
            j["edited"] = true;
        if (!hints.objects.empty())
            j["objects"] = ObjectOffersJson(hints.objects);
        if (!hints.also.empty()) {
            Json also = Json::array();
            for (const WireAlso& a : hints.also) {
                Json entry{{"o", a.object}, {"offer", OffersJson(a.offers)}};
                if (!a.objects.empty())
                    entry["objects"] = ObjectOffersJson(a.objects);
                also.push_back(std::move(entry));
            }
            j["also"] = std::move(also);
        }
        if (!hints.keyed.empty()) {
            Json keyed = Json::array();
            for (const WireKeyedOffer& k : hints.keyed) {
                // Builds a list of one offer and takes its entry out, so a keyed offer shares the
                // "m", "a", "v" and "call" form of a plain one; "o" and "out" are then added to
                // it.
                Json entry = std::move(OffersJson({k.offer})[0]);
                entry["o"] = k.object;
                if (!k.out.empty()) {
                    Json out = Json::array();
                    for (const auto& [index, value] : k.out)
                        out.push_back(Json{{"i", index}, {"v", VariantJson(value)}});
                    entry["out"] = std::move(out);
                }
                keyed.push_back(std::move(entry));
            }
            j["keyed"] = std::move(keyed);
        }
    } else {
        j["code"] = reply.code;
        j["text"] = reply.text;
    }
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WireReply DecodeReply(std::string_view line, const WireRequest& request)
{
    WireHints hints;
    // The hints are still decoded and then dropped, so a malformed hint makes this form throw too.
    return DecodeReply(line, request, hints);
}

WireReply DecodeReply(std::string_view line, const WireRequest& request, WireHints& hints)
{
    // Names the call in error messages. A request without a member, such as one that only has an
    // operation, is named by its op.
    const std::string& member = request.member.empty() ? request.op : request.member;
    // The length is tested first, so an overlong line is refused without the cost of parsing it.
    if (line.size() > kMaxReplyBytes)
        Garbled(member, "is too long");
    const Json j = Parse(line);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_unsigned() || !j.contains("ok") ||
        !j["ok"].is_boolean())
        Garbled(member, "is not a reply");
    WireReply reply;
    reply.id = j["id"].get<uint64_t>();
    // The id ties the reply to this request; a line left over from another call would otherwise
    // pass as this call's result.
    if (reply.id != request.id)
        Garbled(member, "answers another call");
    reply.ok = j["ok"].get<bool>();
    if (!reply.ok) {
        // The code is clamped rather than cut, so 3000000000 becomes 2147483647 and does not wrap
        // to a negative number. A missing or non-integer code becomes kDispException.
        reply.code = j.contains("code") && j["code"].is_number_integer()
                         ? int32_t(std::clamp<int64_t>(j["code"].get<int64_t>(), INT32_MIN, INT32_MAX))
                         : kDispException;
        reply.text = j.contains("text") && j["text"].is_string() ? j["text"].get<std::string>() : "failed";
        // A failure leaves as an exception carrying the host's code and text, so a WireReply that
        // is returned has ok set to true.
        throw AutomationError(reply.code, member, reply.text);
    }
    // A reply without "result" is accepted and keeps the default value of reply.result.
    if (j.contains("result") && !JsonVariant(j["result"], reply.result))
        Garbled(member, "holds a value of no known type");
    if (j.contains("out")) {
        if (!j["out"].is_array())
            Garbled(member, "holds no list of written arguments");
        for (const Json& o : j["out"]) {
            AutoVariant value;
            if (!o.is_object() || !o.contains("i") || !o["i"].is_number_unsigned() || !o.contains("v") ||
                !JsonVariant(o["v"], value))
                Garbled(member, "holds a written argument of no known form");
            const size_t index = o["i"].get<size_t>();
            // The host may write only what the caller passed by reference. If the request has a
            // by-value argument at 0 and a by-reference one at 1, index 1 passes while 0 and 2 are
            // refused.
            if (index >= request.args.size() || !request.args[index].byRef)
                Garbled(member, "writes an argument that is not by reference");
            reply.out.emplace_back(index, std::move(value));
        }
    }
    // The caller's hints are cleared only now, so a reply refused above leaves them as they were.
    // If DecodeHints throws, they may be partly filled and must not be used.
    hints = WireHints{};
    DecodeHints(j, member, reply.result, hints);
    return reply;
}

}  // namespace platform::automation

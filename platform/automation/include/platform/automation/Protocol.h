#pragma once
// The line protocol between the automation layer and a host process (the
// LibreOffice helper; the scripted fake host speaks it too): one JSON object
// per line each way, UTF-8.
//
//   request: {"id":N,"op":"create"|"get"|"put"|"call"|"release","object":H,
//             "dispid":D,"member":"Name","progid":"Word.Application",
//             "args":[{"t":"i4","v":1,"ref":true},...],"release":[H,...],
//             "selected":[H,...]}
//   reply:   {"id":N,"ok":true,"result":{"t":...},"out":[{"i":0,"v":{...}}],
//             "offer":[{"m":"Name","a":[...],"v":{...},"call":true}],"inert":["Name"],
//             "objects":[{"m":"Name","a":[...],"v":{"t":"obj","v":H2},
//                         "offer":[...],"inert":[...],"call":true,"of":H3,
//                         "selects":{"o":H4,"offer":[...]}}],
//             "edited":true,"also":[{"o":H,"offer":[...],"objects":[...]},...],
//             "keyed":[{"o":H,"m":"Name","a":[...,{"t":"obj","v":H5}],"v":{...},
//                       "out":[{"i":0,"v":{...}}],"call":true}]}
//            {"id":N,"ok":false,"code":-2147352567,"text":"..."}
//
// "release" (optional) lists objects released since the last request; the
// host frees them before it serves the request. With an object result a host
// may offer the values of some of that object's gets (by member and
// arguments) and name the puts that change nothing ("inert"); the caller
// answers those itself until a reply says "edited" (the host changed
// something an offered value may show). An offered value with "call"
// answers a call of that member with those arguments too, arguments passed
// by reference included (a method that changes nothing and writes no
// argument back: a range's count of numbered items). Offered arguments may
// be missing ones, never objects. "objects" offers gets of the result
// that return an object, with that object's own offers: each holds one
// reference of the offered object, which the caller releases when it no
// longer needs the offer (its object was released, or the value it offered
// handed out and released); with "call" a call of that member with those
// arguments is answered too (a method that changes nothing, such as a
// paragraph's Next). With "of" the get is one of an object offered earlier
// in the list (H3), not of the result: the next paragraph's next, and so on;
// such an object is none offered before it, nor the result. "also" (with any reply) gives the
// values of other objects afresh, replacing what was offered with them: a
// call that moved the selection gives the selection's. With "selects" an offered
// object's Select (a call without arguments) is answered by the caller
// once: the object H4 (the selection, which the caller holds) then offers
// these values instead of its own, and the next request names the object
// in "selected" (the host selects those, in order, before it frees what
// "release" lists). An entry of "also" may offer
// that object's gets returning objects as well ("objects", as with a
// result, "of" naming objects offered before it in the same entry).
// "keyed" (with any reply) offers gets or calls of held objects whose
// arguments name other objects by handle (a window's rectangle of a range):
// added to what those objects offer, held while the object and every object
// argument are held here, each with the by-reference arguments it writes
// ("out"); one for an object not held, or naming one not held, is passed by.
//
// Variants: {"t":"empty"}, {"t":"missing"}, {"t":"bool","v":-1|0},
// {"t":"i2"|"i4","v":integer}, {"t":"r4"|"r8","v":number},
// {"t":"bstr","v":"text"}, {"t":"obj","v":handle}.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/AutoVariant.h"
#include "platform/automation/Dispatch.h"

namespace platform::automation {

// A reply line longer than this is refused.
inline constexpr size_t kMaxReplyBytes = size_t(1) << 20;
// The most values offered, or puts named inert, with one object.
inline constexpr size_t kMaxOffers = 64;
// The most other objects whose values one reply gives afresh, and the most
// objects offered with one object.
inline constexpr size_t kMaxAlsoObjects = 8;
inline constexpr size_t kMaxOfferedObjects = 64;
// The most offers keyed by object arguments one reply carries, and the
// most one object keeps (past it, later ones are passed by).
inline constexpr size_t kMaxKeyedOffers = 64;
inline constexpr size_t kMaxKeyedKept = 2048;

struct WireRequest {
    uint64_t id = 0;
    std::string op;
    uint64_t object = 0;
    int32_t dispId = 0;
    std::string member;
    std::u16string progId;
    std::vector<AutoArg> args;
    std::vector<uint64_t> released;
    std::vector<uint64_t> selected;  // objects whose Select was answered here
};

// A get of the result object that the caller may answer itself.
struct WireOffer {
    std::string member;
    std::vector<AutoVariant> args;
    AutoVariant value;
    bool call = false;  // answers a call of the member too (one that writes no argument back)
};

struct WireReply {
    uint64_t id = 0;
    bool ok = false;
    AutoVariant result;
    std::vector<std::pair<size_t, AutoVariant>> out;
    int32_t code = 0;
    std::string text;
};

// A get of the result object that returns another object, offered with
// that object's own offers.
struct WireObjectOffer {
    std::string member;
    std::vector<AutoVariant> args;
    uint64_t object = 0;
    std::vector<WireOffer> offers;
    std::vector<std::string> inert;
    bool call = false;  // answers a call of the member too
    uint64_t of = 0;    // offered with this object offered before it; 0: with the result
    // Its Select answered here: the selection (0: none) and its values then.
    uint64_t selection = 0;
    std::vector<WireOffer> selectionOffers;
};

// The values of another object, given afresh, and the objects its gets
// return, offered afresh.
struct WireAlso {
    uint64_t object = 0;
    std::vector<WireOffer> offers;
    std::vector<WireObjectOffer> objects;
};

// A get or call of a held object with object arguments, answered by the
// caller: the value, and what it writes into arguments by reference.
struct WireKeyedOffer {
    uint64_t object = 0;
    WireOffer offer;
    std::vector<std::pair<size_t, AutoVariant>> out;
};

// What a reply offers with its object result, and whether the host edited.
struct WireHints {
    std::vector<WireOffer> offers;
    std::vector<std::string> inert;
    bool edited = false;
    std::vector<WireAlso> also;
    std::vector<WireObjectOffer> objects;
    std::vector<WireKeyedOffer> keyed;
};

const char* OpName(InvokeKind kind);
// One variant as its JSON text, and back (false for no known type).
std::string EncodeVariant(const AutoVariant& value);
bool DecodeVariant(std::string_view json, AutoVariant& out);
std::string EncodeRequest(const WireRequest& request);
// False with a reason for a line that is no request.
bool DecodeRequest(std::string_view line, WireRequest& out, std::string& error);
std::string EncodeReply(const WireReply& reply);
std::string EncodeReply(const WireReply& reply, const WireHints& hints);
// The reply to that request: a line too long, not JSON, for another call,
// with a value of no known type, writing an argument that is not by
// reference, or offering values other than with an object result (more than
// kMaxOffers, objects among them; more than kMaxOfferedObjects objects
// offered, or one offered that is no object or is the result itself, or
// offering a selection of no known form or the object itself; values
// afresh for more than kMaxAlsoObjects objects or for none; more than
// kMaxKeyedOffers keyed offers, one without an object argument, or writing
// an argument it does not have, twice, or an object) raises an
// AutomationError (kHostFailed); a
// reply that reports the host's error raises it with the host's code.
WireReply DecodeReply(std::string_view line, const WireRequest& request);
// The same, with what the reply offers.
WireReply DecodeReply(std::string_view line, const WireRequest& request, WireHints& hints);

}  // namespace platform::automation

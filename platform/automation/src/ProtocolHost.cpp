// A provider over the line protocol.
#include "platform/automation/ProtocolHost.h"

namespace platform::automation {
namespace {

// The key of a get with these arguments; empty when the get cannot be
// answered from offered values (an argument by reference).
std::string OfferKey(const std::string& member, const std::vector<AutoArg>& args)
{
    std::string key = member;
    for (const AutoArg& a : args) {
        if (a.byRef || a.value.Type() == VariantType::Object)
            return {};
        key += '\x1f';
        key += EncodeVariant(a.value);
    }
    return key;
}

std::string OfferKey(const std::string& member, const std::vector<AutoVariant>& args)
{
    std::string key = member;
    for (const AutoVariant& a : args) {
        key += '\x1f';
        key += EncodeVariant(a);
    }
    return key;
}

// Offered values that answer calls too are kept under their key so marked.
constexpr char kCallMark = '\x1e';

// The key of a call with these arguments among those offered values (by
// reference or not: such a call writes none back); empty with an object
// argument.
std::string CallKey(const std::string& member, const std::vector<AutoArg>& args)
{
    std::string key(1, kCallMark);
    key += member;
    for (const AutoArg& a : args) {
        if (a.value.Type() == VariantType::Object)
            return {};
        key += '\x1f';
        key += EncodeVariant(a.value);
    }
    return key;
}

// The key of a get or call keyed by object arguments: the member and every
// argument's value, handles included; empty without an object argument.
std::string KeyedKey(const std::string& member, const std::vector<AutoArg>& args)
{
    std::string key = member;
    bool named = false;
    for (const AutoArg& a : args) {
        named = named || a.value.Type() == VariantType::Object;
        key += '\x1f';
        key += EncodeVariant(a.value);
    }
    return named ? key : std::string();
}

}  // namespace

WireReply ProtocolHost::Send(WireRequest& request, WireHints& hints)
{
    request.id = m_nextId++;
    request.released = std::move(m_released);
    m_released.clear();
    request.selected = std::move(m_selected);
    m_selected.clear();
    return DecodeReply(m_transport->Exchange(EncodeRequest(request)), request, hints);
}

void ProtocolHost::SetValues(uint64_t id, const std::vector<WireOffer>& offers)
{
    Hints& hints = m_hints[id];
    for (const WireOffer& offer : offers) {
        const std::string key = OfferKey(offer.member, offer.args);
        hints.values[key] = offer.value;
        if (offer.call)
            hints.values[kCallMark + key] = offer.value;
    }
}

void ProtocolHost::Balance(uint64_t id)
{
    Refs& refs = m_refs[id];
    // A reference of the host's that neither an offer nor the caller holds
    // goes back with the next request.
    while (refs.host > refs.offers + refs.caller) {
        --refs.host;
        m_released.push_back(id);
    }
    if (refs.host == 0 && refs.caller == 0) {
        m_refs.erase(id);
        DropHints(id);
        // What was offered keyed by it goes with it.
        const auto keyed = m_keyedBy.find(id);
        if (keyed != m_keyedBy.end()) {
            for (const auto& [holder, key] : keyed->second) {
                const auto hints = m_hints.find(holder);
                if (hints != m_hints.end())
                    hints->second.keyed.erase(key);
            }
            m_keyedBy.erase(keyed);
        }
    }
}

void ProtocolHost::KeepKeyed(const std::vector<WireKeyedOffer>& keyed)
{
    const auto held = [this](uint64_t id) {
        const auto found = m_refs.find(id);
        return found != m_refs.end() && found->second.host > 0;
    };
    for (const WireKeyedOffer& k : keyed) {
        if (!held(k.object))
            continue;
        std::vector<AutoArg> args;
        bool named = true;
        for (const AutoVariant& a : k.offer.args) {
            if (a.Type() == VariantType::Object && !held(std::get<ObjectHandle>(a.Raw()).id))
                named = false;
            args.push_back(AutoArg{a, false});
        }
        const std::string key = KeyedKey(k.offer.member, args);
        if (!named || key.empty())
            continue;
        Hints& hints = m_hints[k.object];
        const bool fresh = !hints.keyed.count(key);
        if (fresh && hints.keyed.size() >= kMaxKeyedKept)
            continue;
        hints.keyed[key] = Hints::Keyed{k.offer.value, k.out, k.offer.call};
        if (!fresh)
            continue;
        for (const AutoVariant& a : k.offer.args)
            if (a.Type() == VariantType::Object)
                m_keyedBy[std::get<ObjectHandle>(a.Raw()).id].emplace_back(k.object, key);
    }
}

bool ProtocolHost::AnswerKeyed(Hints& hints, InvokeKind kind, const std::string& member, std::vector<AutoArg>& args,
                               AutoVariant& result)
{
    if (hints.keyed.empty())
        return false;
    const std::string key = KeyedKey(member, args);
    if (key.empty())
        return false;
    const auto found = hints.keyed.find(key);
    if (found == hints.keyed.end() || (kind == InvokeKind::Call && !found->second.call))
        return false;
    // It writes only into arguments passed by reference (else it is asked
    // for, and the host's reply decides).
    for (const auto& [index, value] : found->second.out)
        if (index >= args.size() || !args[index].byRef)
            return false;
    for (const auto& [index, value] : found->second.out)
        args[index].value = value;
    result = found->second.value;
    return true;
}

void ProtocolHost::DropHints(uint64_t id)
{
    const auto found = m_hints.find(id);
    if (found == m_hints.end())
        return;
    std::vector<uint64_t> offered;
    for (const auto& [key, object] : found->second.objects)
        offered.push_back(object);
    m_hints.erase(found);
    for (uint64_t object : offered) {
        --m_refs[object].offers;
        Balance(object);
    }
}

void ProtocolHost::DropOfferedObjects(uint64_t id)
{
    const auto found = m_hints.find(id);
    if (found == m_hints.end() || found->second.objects.empty())
        return;
    std::vector<uint64_t> offered;
    for (const auto& [key, object] : found->second.objects)
        offered.push_back(object);
    found->second.objects.clear();
    found->second.calls.clear();
    for (uint64_t object : offered) {
        --m_refs[object].offers;
        Balance(object);
    }
}

void ProtocolHost::OfferObjects(uint64_t id, const std::vector<WireObjectOffer>& objects)
{
    for (const WireObjectOffer& object : objects) {
        // Each offered object comes with a reference, held by the offer.
        ++m_refs[object.object].host;
        ++m_refs[object.object].offers;
        SetValues(object.object, object.offers);
        Hints& own = m_hints[object.object];
        own.inert.insert(object.inert.begin(), object.inert.end());
        if (object.selection != 0) {
            own.selection = object.selection;
            own.selectionValues = object.selectionOffers;
        }
        const std::string key = OfferKey(object.member, object.args);
        Hints& parent = m_hints[object.of != 0 ? object.of : id];
        if (object.call)
            parent.calls.insert(key);
        else
            parent.calls.erase(key);
        auto& slot = parent.objects[key];
        const uint64_t replaced = slot;
        slot = object.object;
        if (replaced != 0) {
            --m_refs[replaced].offers;
            Balance(replaced);
        }
    }
}

void ProtocolHost::Keep(const WireReply& reply, const WireHints& offered)
{
    if (!m_batching)
        return;
    KeepOffers(reply, offered);
    // After the result and the objects offered with it are held: keyed
    // offers may name them.
    KeepKeyed(offered.keyed);
}

void ProtocolHost::KeepOffers(const WireReply& reply, const WireHints& offered)
{
    if (offered.edited)
        DropValues();
    // Values afresh for objects held here (one released meanwhile, or
    // never handed out, is no concern of the caller's).
    for (const WireAlso& also : offered.also) {
        if (!m_refs.count(also.object)) {
            // The references of the objects offered with it go back.
            for (const WireObjectOffer& object : also.objects) {
                ++m_refs[object.object].host;
                Balance(object.object);
            }
            continue;
        }
        // What was offered for it goes, objects too (a moved selection's
        // paragraphs are others), and what is offered now takes its place.
        DropOfferedObjects(also.object);
        m_hints[also.object].values.clear();
        m_hints[also.object].keyed.clear();
        SetValues(also.object, also.offers);
        OfferObjects(also.object, also.objects);
    }
    if (reply.result.Type() != VariantType::Object)
        return;
    const uint64_t id = std::get<ObjectHandle>(reply.result.Raw()).id;
    Refs& refs = m_refs[id];
    ++refs.host;
    ++refs.caller;
    ++m_heldTotal;
    if (offered.offers.empty() && offered.inert.empty() && offered.objects.empty())
        return;
    SetValues(id, offered.offers);
    Hints& hints = m_hints[id];
    hints.inert.insert(offered.inert.begin(), offered.inert.end());
    OfferObjects(id, offered.objects);
}

void ProtocolHost::DropValues()
{
    for (auto& [id, hints] : m_hints) {
        hints.values.clear();
        hints.keyed.clear();
        hints.selection = 0;
        hints.selectionValues.clear();
    }
    m_keyedBy.clear();
}

bool ProtocolHost::SelectHere(uint64_t id)
{
    const auto found = m_hints.find(id);
    if (found == m_hints.end() || found->second.selection == 0)
        return false;
    const uint64_t selection = found->second.selection;
    // The selection is held here, or its values would have no place.
    const auto held = m_refs.find(selection);
    if (held == m_refs.end() || held->second.host == 0)
        return false;
    std::vector<WireOffer> values = std::move(found->second.selectionValues);
    found->second.selection = 0;
    found->second.selectionValues.clear();
    // As if the host had given the moved selection's values afresh.
    DropOfferedObjects(selection);
    m_hints[selection].values.clear();
    SetValues(selection, values);
    m_selected.push_back(id);
    return true;
}

ObjectHandle ProtocolHost::Create(const std::u16string& progId)
{
    WireRequest request;
    request.op = "create";
    request.member = "CreateObject";
    request.progId = progId;
    WireHints hints;
    WireReply reply = Send(request, hints);
    const ObjectHandle root = reply.result.AsObject("CreateObject");
    Keep(reply, hints);
    return root;
}

AutoVariant ProtocolHost::Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                                 std::vector<AutoArg>& args)
{
    if (m_batching) {
        if (kind == InvokeKind::Call && member == "Select" && args.empty() && SelectHere(object.id))
            return AutoVariant();
        const auto hints = m_hints.find(object.id);
        if (hints != m_hints.end()) {
            if (kind == InvokeKind::Put && hints->second.inert.count(member))
                return AutoVariant();
            if (kind == InvokeKind::Get || kind == InvokeKind::Call) {
                AutoVariant answered;
                if (AnswerKeyed(hints->second, kind, member, args, answered))
                    return answered;
                const std::string key = OfferKey(member, args);
                const bool get = kind == InvokeKind::Get;
                auto value = key.empty() || !get ? hints->second.values.end() : hints->second.values.find(key);
                if (!get) {
                    const std::string callKey = CallKey(member, args);
                    if (!callKey.empty())
                        value = hints->second.values.find(callKey);
                }
                if (value != hints->second.values.end())
                    return value->second;
                auto offered = key.empty() ? hints->second.objects.end() : hints->second.objects.find(key);
                if (!get && offered != hints->second.objects.end() && !hints->second.calls.count(key))
                    offered = hints->second.objects.end();
                if (offered != hints->second.objects.end()) {
                    // Handed out as if the host had returned it again.
                    ++m_refs[offered->second].caller;
                    ++m_heldTotal;
                    return AutoVariant(ObjectHandle{offered->second});
                }
            }
        }
    }
    WireRequest request;
    request.op = OpName(kind);
    request.object = object.id;
    request.dispId = dispId;
    request.member = member;
    request.args = args;
    WireReply reply;
    WireHints hints;
    try {
        reply = Send(request, hints);
    } catch (const AutomationError&) {
        // A put or call that failed may have changed something halfway.
        if (kind != InvokeKind::Get)
            DropValues();
        throw;
    }
    Keep(reply, hints);
    for (auto& [index, value] : reply.out)
        args[index].value = std::move(value);
    return std::move(reply.result);
}

void ProtocolHost::Release(ObjectHandle object)
{
    if (m_batching) {
        const auto found = m_refs.find(object.id);
        if (found == m_refs.end() || found->second.caller == 0) {
            // Not handed out here: the host is told as it is.
            m_released.push_back(object.id);
        } else {
            --found->second.caller;
            --m_heldTotal;
            // Its offers, and what they hold, go when the host's last
            // reference does (an offer of another object may hold it).
            Balance(object.id);
        }
        // While other objects live, the releases go with the next request.
        if (m_heldTotal > 0)
            return;
        // The last one: everything offered goes back too, at once.
        while (!m_hints.empty())
            DropHints(m_hints.begin()->first);
        if (m_released.empty())
            return;
        WireRequest request;
        request.op = "release";
        request.member = "Release";
        request.object = m_released.back();
        m_released.pop_back();
        WireHints hints;
        Send(request, hints);
        return;
    }
    WireRequest request;
    request.op = "release";
    request.member = "Release";
    request.object = object.id;
    WireHints hints;
    Send(request, hints);
}

}  // namespace platform::automation

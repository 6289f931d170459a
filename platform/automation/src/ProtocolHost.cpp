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

std::string OfferKey(const WireOffer& offer)
{
    std::string key = offer.member;
    for (const AutoVariant& a : offer.args) {
        key += '\x1f';
        key += EncodeVariant(a);
    }
    return key;
}

}  // namespace

WireReply ProtocolHost::Send(WireRequest& request, WireHints& hints)
{
    request.id = m_nextId++;
    request.released = std::move(m_released);
    m_released.clear();
    return DecodeReply(m_transport->Exchange(EncodeRequest(request)), request, hints);
}

void ProtocolHost::Keep(const WireReply& reply, const WireHints& offered)
{
    if (!m_batching)
        return;
    if (offered.edited)
        for (auto& [id, hints] : m_hints)
            hints.values.clear();
    // Values afresh for objects held here (one released meanwhile, or
    // never handed out, is no concern of the caller's).
    for (const WireAlso& also : offered.also) {
        if (!m_held.count(also.object))
            continue;
        Hints& hints = m_hints[also.object];
        hints.values.clear();
        for (const WireOffer& offer : also.offers)
            hints.values[OfferKey(offer)] = offer.value;
    }
    if (reply.result.Type() != VariantType::Object)
        return;
    const uint64_t id = std::get<ObjectHandle>(reply.result.Raw()).id;
    ++m_held[id];
    ++m_heldTotal;
    if (offered.offers.empty() && offered.inert.empty())
        return;
    Hints& hints = m_hints[id];
    for (const WireOffer& offer : offered.offers)
        hints.values[OfferKey(offer)] = offer.value;
    hints.inert.insert(offered.inert.begin(), offered.inert.end());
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
        const auto hints = m_hints.find(object.id);
        if (hints != m_hints.end()) {
            if (kind == InvokeKind::Put && hints->second.inert.count(member))
                return AutoVariant();
            if (kind == InvokeKind::Get) {
                const std::string key = OfferKey(member, args);
                const auto value = key.empty() ? hints->second.values.end() : hints->second.values.find(key);
                if (value != hints->second.values.end())
                    return value->second;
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
            for (auto& [id, hints] : m_hints)
                hints.values.clear();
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
        m_hints.erase(object.id);
        const auto held = m_held.find(object.id);
        if (held != m_held.end()) {
            --m_heldTotal;
            if (--held->second == 0)
                m_held.erase(held);
        }
        // While other objects live, the release goes with the next request.
        if (m_heldTotal > 0) {
            m_released.push_back(object.id);
            return;
        }
    }
    WireRequest request;
    request.op = "release";
    request.member = "Release";
    request.object = object.id;
    WireHints hints;
    Send(request, hints);
}

}  // namespace platform::automation

#pragma once
// A provider that reaches its host through the line protocol: each call is
// one request line and one reply line over a transport (a pipe to a helper
// process, or the scripted fake host in the same process).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/automation/Protocol.h"

namespace platform::automation {

class ILineTransport {
public:
    virtual ~ILineTransport() = default;
    // Sends one request line and returns the reply line; throws
    // AutomationError when the host is gone, silent or too talkative.
    virtual std::string Exchange(const std::string& request) = 0;
};

class ProtocolHost final : public IAutomationHost {
public:
    explicit ProtocolHost(std::unique_ptr<ILineTransport> transport) : m_transport(std::move(transport)) {}

    ObjectHandle Create(const std::u16string& progId) override;
    AutoVariant Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                       std::vector<AutoArg>& args) override;
    void Release(ObjectHandle object) override;

    // Fewer exchanges with a host out of process: a release goes with the
    // next request while other objects live (the last one is sent at once,
    // with every reference still held), and the gets a host offered with an
    // object (values, and objects with their own offers), and its inert
    // puts, are answered here, and so is an offered object's Select once (the
    // selection held here then offers the values given for it; the next
    // request tells the host). An offered value holds until a reply tells an edit,
    // gives the object's values afresh, or a put or call fails; an offered
    // object until the object's values are given afresh. Gets and calls
    // offered keyed by object arguments hold as offered values do, and only
    // while every object they name is held. Off by
    // default (every call is an exchange).
    void SetBatching(bool on) { m_batching = on; }
    // Exchanges made so far (for tests and measurements).
    uint64_t Exchanges() const { return m_nextId - 1; }

private:
    struct Hints {
        // By member and encoded arguments; those answering calls too once
        // more, their keys marked.
        std::map<std::string, AutoVariant> values;
        std::set<std::string> inert;
        std::map<std::string, uint64_t> objects;  // offered objects, by member and encoded arguments
        std::set<std::string> calls;              // those of them that answer calls too
        // Its Select answered here (once): the selection's values then.
        uint64_t selection = 0;
        std::vector<WireOffer> selectionValues;
        // Gets and calls keyed by object arguments (by member and encoded
        // arguments, handles included), with what they write back.
        struct Keyed {
            AutoVariant value;
            std::vector<std::pair<size_t, AutoVariant>> out;
            bool call = false;
        };
        std::map<std::string, Keyed> keyed;
    };
    // References of one object: the host's count of those this side holds,
    // those held by offers, those handed out to the caller.
    struct Refs {
        size_t host = 0, offers = 0, caller = 0;
    };
    WireReply Send(WireRequest& request, WireHints& hints);
    void Keep(const WireReply& reply, const WireHints& hints);
    void KeepOffers(const WireReply& reply, const WireHints& hints);
    void SetValues(uint64_t id, const std::vector<WireOffer>& offers);
    // The objects offered with an object (each holds one host reference).
    void OfferObjects(uint64_t id, const std::vector<WireObjectOffer>& objects);
    // Releases the host's references that nothing holds any more.
    void Balance(uint64_t id);
    // Forgets an object's offers, and the references its offered objects held.
    void DropHints(uint64_t id);
    // Forgets the objects offered with an object (their references go).
    void DropOfferedObjects(uint64_t id);
    // Forgets every offered value and Select (an edit, or a failed call).
    void DropValues();
    // Keeps the offers keyed by object arguments that name objects held here.
    void KeepKeyed(const std::vector<WireKeyedOffer>& keyed);
    // Answers a get or call keyed by an object argument; false when it is
    // to be sent.
    bool AnswerKeyed(Hints& hints, InvokeKind kind, const std::string& member, std::vector<AutoArg>& args,
                     AutoVariant& result);
    // A Select of the object answered here; false when it is to be sent.
    bool SelectHere(uint64_t id);
    std::unique_ptr<ILineTransport> m_transport;
    uint64_t m_nextId = 1;
    bool m_batching = false;
    std::unordered_map<uint64_t, Hints> m_hints;
    std::unordered_map<uint64_t, Refs> m_refs;
    size_t m_heldTotal = 0;  // references handed out to the caller
    std::vector<uint64_t> m_released;
    std::vector<uint64_t> m_selected;  // Selects answered here, for the next request
    // By object argument: the objects and keys of the offers naming it,
    // which go when it does.
    std::unordered_map<uint64_t, std::vector<std::pair<uint64_t, std::string>>> m_keyedBy;
};

}  // namespace platform::automation

#pragma once
// A provider that reaches its host through the line protocol: each call is
// one request line and one reply line over a transport (a pipe to a helper
// process, or the scripted fake host in the same process).
#include <cstdint>
#include <memory>
#include <string>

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

private:
    WireReply Send(WireRequest& request);
    std::unique_ptr<ILineTransport> m_transport;
    uint64_t m_nextId = 1;
};

}  // namespace platform::automation

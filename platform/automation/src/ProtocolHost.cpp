// A provider over the line protocol.
#include "platform/automation/ProtocolHost.h"

namespace platform::automation {

WireReply ProtocolHost::Send(WireRequest& request)
{
    request.id = m_nextId++;
    return DecodeReply(m_transport->Exchange(EncodeRequest(request)), request);
}

ObjectHandle ProtocolHost::Create(const std::u16string& progId)
{
    WireRequest request;
    request.op = "create";
    request.member = "CreateObject";
    request.progId = progId;
    return Send(request).result.AsObject("CreateObject");
}

AutoVariant ProtocolHost::Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                                 std::vector<AutoArg>& args)
{
    WireRequest request;
    request.op = OpName(kind);
    request.object = object.id;
    request.dispId = dispId;
    request.member = member;
    request.args = args;
    WireReply reply = Send(request);
    for (auto& [index, value] : reply.out)
        args[index].value = std::move(value);
    return std::move(reply.result);
}

void ProtocolHost::Release(ObjectHandle object)
{
    WireRequest request;
    request.op = "release";
    request.member = "Release";
    request.object = object.id;
    Send(request);
}

}  // namespace platform::automation

// Late-bound automation objects.
#include "platform/automation/Dispatch.h"

namespace platform::automation {

// Reaches the members of a host's object by dispatch id and releases that object when the last
// reference to its shared Held goes. Get, Put and Call first check through Host that there is an
// object, then invoke on the host with the bare id and pass the result to Own. Own gives a
// returned object a Held of its own, and Wrap turns such a result into another DispatchLite.
DispatchLite::DispatchLite(std::shared_ptr<IAutomationHost> host, ObjectHandle object)
{
    if (host && object.id != 0)
        m_object = std::shared_ptr<Held>(new Held{std::move(host), object.id});
}

DispatchLite::Held::~Held()
{
    // Releasing never throws: a host that is gone has nothing left to free.
    try {
        host->Release(ObjectHandle{id, nullptr});
    } catch (...) {
    }
}

IAutomationHost& DispatchLite::Host(const std::string& member) const
{
    if (IsNull())
        throw AutomationError(kHostFailed, member, "no object");
    return *m_object->host;
}

AutoVariant DispatchLite::Own(AutoVariant result) const
{
    if (result.Type() != VariantType::Object)
        return result;
    const ObjectHandle handle = std::get<ObjectHandle>(result.Raw());
    if (handle.id == 0 || handle.owner)
        return result;
    // The new Held shares this object's host, which so stays alive as long as the returned object
    // does. A handle that already has an owner was returned above, since a second Held would
    // release the same id twice.
    auto held = std::shared_ptr<Held>(new Held{m_object->host, handle.id});
    return AutoVariant(ObjectHandle{handle.id, held});
}

AutoVariant DispatchLite::Get(int32_t dispId, const std::string& member, std::vector<AutoArg> args) const
{
    IAutomationHost& host = Host(member);
    return Own(host.Invoke(ObjectHandle{m_object->id, nullptr}, InvokeKind::Get, dispId, member, args));
}

void DispatchLite::Put(int32_t dispId, const std::string& member, AutoVariant value) const
{
    std::vector<AutoArg> args{AutoArg{std::move(value), false}};
    IAutomationHost& host = Host(member);
    // Own's result is dropped at once, so an object that a put happens to return is released here.
    Own(host.Invoke(ObjectHandle{m_object->id, nullptr}, InvokeKind::Put, dispId, member, args));
}

AutoVariant DispatchLite::Call(int32_t dispId, const std::string& member, std::vector<AutoArg>& args) const
{
    IAutomationHost& host = Host(member);
    return Own(host.Invoke(ObjectHandle{m_object->id, nullptr}, InvokeKind::Call, dispId, member, args));
}

AutoVariant DispatchLite::Call(int32_t dispId, const std::string& member, std::initializer_list<AutoVariant> values) const
{
    std::vector<AutoArg> args;
    for (const AutoVariant& v : values)
        args.push_back(AutoArg{v, false});
    return Call(dispId, member, args);
}

DispatchLite DispatchLite::Wrap(const AutoVariant& result, const std::string& member) const
{
    const ObjectHandle handle = result.AsObject(member.c_str());
    // Own reads m_object to find the host, so a null wrapper has to be stopped before it gets
    // there.
    if (!handle.owner)
        Host(member);
    const AutoVariant owned = handle.owner ? result : Own(result);
    return DispatchLite(std::static_pointer_cast<Held>(owned.AsObject(member.c_str()).owner));
}

DispatchLite DispatchLite::GetObject(int32_t dispId, const std::string& member, std::vector<AutoArg> args) const
{
    return Wrap(Get(dispId, member, std::move(args)), member);
}

DispatchLite DispatchLite::CallObject(int32_t dispId, const std::string& member,
                                      std::initializer_list<AutoVariant> args) const
{
    return Wrap(Call(dispId, member, args), member);
}

}  // namespace platform::automation

#pragma once
// Writer adapters of the model classes.
//
// TQuirModelAdapter puts IQuirObject on an adapter base (the plain adapter or
// the part adapter): a cast on any write interface is the owner's cast, so
// every identifier of the class is reachable from the write side, and the
// owner answers its write identifiers with the adapter's WriteInterface.
// Destroying the adapter through one of its interfaces frees the adapter
// only; the owner forgets it and makes a new one on the next request.
//
// TQuirWriterLevel adds one write interface to an adapter: `Id` answers it,
// other identifiers go to the level below. Levels stack base first, as the
// classes do (resource, graphic, control, the class's own).
#include "model/QuirNode.h"
#include "zem/QuirObject.h"

class CQuirModelNode;

template <typename Base>
class TQuirModelAdapter : public Base, public virtual IQuirObject {
public:
    explicit TQuirModelAdapter(CQuirNode* owner) : Base(owner) {}
    ~TQuirModelAdapter() override
    {
        if (this->m_owner)
            this->m_owner->ForgetAdapter(this);
    }
    void* CastTo(int32_t id) override;
    void* WriteInterface(int32_t) override { return static_cast<IQuirObject*>(this); }
};

// The owner's cast; defined where CQuirModelNode is complete.
void* CastOwnerNode(CQuirNode* owner, int32_t id);

template <typename Base>
void* TQuirModelAdapter<Base>::CastTo(int32_t id)
{
    return this->m_owner ? CastOwnerNode(this->m_owner, id) : nullptr;
}

template <typename Owner, typename Base, typename Interface, int32_t Id>
class TQuirWriterLevel : public Base, public Interface {
public:
    explicit TQuirWriterLevel(CQuirNode* owner) : Base(owner) {}
    void* WriteInterface(int32_t id) override
    {
        return id == Id ? static_cast<void*>(static_cast<Interface*>(this)) : Base::WriteInterface(id);
    }

protected:
    Owner& Node() const { return static_cast<Owner&>(*this->m_owner); }
};

using CQuirPlainAdapter = TQuirModelAdapter<CQuirWriterAdapter>;
using CQuirModelPartAdapter = TQuirModelAdapter<CQuirPartAdapter>;

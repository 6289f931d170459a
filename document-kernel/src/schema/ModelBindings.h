#pragma once
// The binding objects that connect grammar descriptors to the model classes:
// member accessors, factory accessors, assign, append and copy setters, and
// the attach and completion hooks. Each calls a function template over the
// classes it links, so that the untyped objects of the reader are cast back
// to the exact types that made them.
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "model/ModelNode.h"
#include "storage/SaxHandler.h"
#include "schema/SchemaBinding.h"

// Where a binding stores, for reading the model back: each stored value or
// object of the item inside one parent object, in list order (the accessors
// of values held in place and the setters of made objects implement it).
class IQuirItemView {
public:
    virtual ~IQuirItemView() = default;
    virtual void Visit(void* parent, const std::function<void(void* storage)>& visit) const = 0;
};

class CQuirSchemaItem;

namespace quir_binding {

// Objects travel through the reader untyped: as a pointer to their class,
// or, where one descriptor serves parents of several classes, as a pointer
// to the base V that those classes share.
template <typename C, typename V>
C* FromUntyped(void* object)
{
    return static_cast<C*>(static_cast<V*>(object));
}

// The object of a list or pointer entry when it is of class C, else null.
template <typename C, typename H>
C* EntryOf(H* entry)
{
    if constexpr (std::is_same_v<C, H> || !std::is_polymorphic_v<H>)
        return entry;
    else
        return dynamic_cast<C*>(entry);
}

// A pointer to a data member, kept as its bytes: the binding classes below are
// not templates, only the one small function each keeps per pair of classes
// (a grammar makes thousands of bindings over a few hundred such pairs).
class CMemberBytes {
public:
    template <typename P, typename M>
    explicit CMemberBytes(M P::*member)
    {
        static_assert(sizeof member <= sizeof m_bytes);
        std::memcpy(m_bytes, &member, sizeof member);
    }
    template <typename P, typename M>
    M P::*As() const
    {
        M P::*member;
        std::memcpy(&member, m_bytes, sizeof member);
        return member;
    }

private:
    alignas(std::max_align_t) unsigned char m_bytes[2 * sizeof(void*)];
};

// A member of the parent object; Commit and Discard do nothing.
class CMemberAccessor final : public IQuirSchemaAccessor, public IQuirItemView {
public:
    // The member's storage inside a (non-null) parent.
    using Locate = void* (*)(void* parent, const CMemberBytes& member);
    CMemberAccessor(Locate locate, const CMemberBytes& member) : m_locate(locate), m_member(member) {}
    void* Get(void* parent) override { return parent ? m_locate(parent, m_member) : nullptr; }
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (parent)
            visit(m_locate(parent, m_member));
    }

private:
    Locate m_locate;
    CMemberBytes m_member;
};

template <typename P, typename M, typename V>
void* LocateMember(void* parent, const CMemberBytes& member)
{
    return &(FromUntyped<P, V>(parent)->*member.As<P, M>());
}

// The accessor of a member of P (the parent travelling as a V).
template <typename P, typename M, typename V = P>
CMemberAccessor* MemberAccessor(M P::*member)
{
    return new CMemberAccessor(&LocateMember<P, M, V>, CMemberBytes(member));
}

// The parent object itself (an element read straight into its parent).
class CSelfAccessor final : public IQuirSchemaAccessor, public IQuirItemView {
public:
    void* Get(void* parent) override { return parent; }
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (parent)
            visit(parent);
    }
};

// A new object per occurrence; Commit destroys it when the setter stored a
// copy.
class CFactoryAccessor final : public IQuirSchemaAccessor {
public:
    // Makes a new object (null when memory is short) or destroys the given one.
    using Life = void* (*)(bool make, void* object);
    CFactoryAccessor(Life life, bool copied) : m_life(life), m_copied(copied) {}
    void* Get(void*) override { return m_life(true, nullptr); }
    void Commit(void* storage) override
    {
        if (m_copied)
            m_life(false, storage);
    }
    void Discard(void* storage) override { m_life(false, storage); }

private:
    Life m_life;
    bool m_copied;
};

template <typename C, typename V>
void* MakeOrDestroy(bool make, void* object)
{
    if (make)
        return static_cast<V*>(new (std::nothrow) C());
    delete FromUntyped<C, V>(object);
    return nullptr;
}

// The accessor that makes a C per occurrence (travelling as a V).
template <typename C, bool kCopied = false, typename V = C>
CFactoryAccessor* FactoryAccessor()
{
    return new CFactoryAccessor(&MakeOrDestroy<C, V>, kCopied);
}

// The setters that store made objects into a member of the parent: one
// function per binding either visits what the member holds (visit given) or
// stores a made object (0, or 8 when memory is short).
using StoreOrVisit = int32_t (*)(void* parent, const CMemberBytes& member,
                                 const std::function<void(void*)>* visit, void* made);

class CStoreSetter final : public IQuirSchemaSetter, public IQuirItemView {
public:
    CStoreSetter(StoreOrVisit apply, const CMemberBytes& member) : m_apply(apply), m_member(member) {}
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (parent)
            m_apply(parent, m_member, &visit, nullptr);
    }
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        if (!parent)
            return 5;
        return m_apply(parent, m_member, nullptr, record->storage);
    }

private:
    StoreOrVisit m_apply;
    CMemberBytes m_member;
};

// The parent's owning pointer H receives the made object of class C.
template <typename P, typename C, typename H, typename V>
int32_t AssignObject(void* parent, const CMemberBytes& member, const std::function<void(void*)>* visit, void* made)
{
    std::unique_ptr<H>& held = static_cast<P*>(parent)->*member.As<P, std::unique_ptr<H>>();
    if (visit) {
        if (auto* object = EntryOf<C>(held.get()))
            (*visit)(static_cast<V*>(object));
        return 0;
    }
    held.reset(FromUntyped<C, V>(made));
    return 0;
}

template <typename P, typename C, typename H, typename V = C>
CStoreSetter* AssignSetter(std::unique_ptr<H> P::*member)
{
    return new CStoreSetter(&AssignObject<P, C, H, V>, CMemberBytes(member));
}

// The made object of class C is appended to the parent's list of H; a visit
// sees only the objects of class C (a list may hold several classes).
template <typename P, typename C, typename H, typename PV>
int32_t AppendObject(void* parent, const CMemberBytes& member, const std::function<void(void*)>* visit, void* made)
{
    auto& list = FromUntyped<P, PV>(parent)->*member.As<P, std::vector<std::unique_ptr<H>>>();
    if (visit) {
        for (auto& item : list)
            if (auto* object = EntryOf<C>(item.get()))
                (*visit)(object);
        return 0;
    }
    try {
        list.emplace_back(static_cast<C*>(made));
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

template <typename P, typename C, typename H, typename PV = P>
CStoreSetter* AppendSetter(std::vector<std::unique_ptr<H>> P::*member)
{
    return new CStoreSetter(&AppendObject<P, C, H, PV>, CMemberBytes(member));
}

// The out-of-line halves of the grammar's binding calls (ModelBindings.cpp):
// the templates of the grammar builders only pick the functions and pass the
// member on.
// The item reads into a member of its parent.
void BindMember(CQuirSchemaItem& item, CMemberAccessor::Locate locate, const CMemberBytes& member);
// The item makes an object per occurrence that `store` keeps in a member of its
// parent (`copied`: the stored object is a copy, the made one is destroyed).
void BindMade(CQuirSchemaItem& item, CFactoryAccessor::Life life, bool copied, StoreOrVisit store,
              const CMemberBytes& member);

// A copy of the made value of class C is appended to the parent's list.
template <typename P, typename C>
class CAppendCopySetter final : public IQuirSchemaSetter, public IQuirItemView {
public:
    explicit CAppendCopySetter(std::vector<C> P::*member) : m_member(member) {}
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (!parent)
            return;
        for (C& item : static_cast<P*>(parent)->*m_member)
            visit(&item);
    }
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        if (!parent)
            return 5;
        try {
            (static_cast<P*>(parent)->*m_member).push_back(*static_cast<const C*>(record->storage));
        } catch (const std::bad_alloc&) {
            return 8;
        }
        return 0;
    }

private:
    std::vector<C> P::*m_member;
};

// Links a made node to its parent node before anything is stored into it;
// a parent that is not a node leaves the object unattached.
class CAttachHook final : public IQuirSchemaHook {
public:
    // Null where the object or the parent is not a node.
    using Attach = void (*)(void* object, void* parent);
    CAttachHook(Attach attach, bool needsParent) : m_attach(attach), m_needsParent(needsParent) {}
    int32_t Call(void* object, void* parent) override
    {
        if (!object)
            return 1;
        if (!parent)
            return m_needsParent ? 5 : 0;
        if (m_attach)
            m_attach(object, parent);
        return 0;
    }

private:
    Attach m_attach;
    bool m_needsParent;
};

template <typename C, typename P>
void AttachNode(void* object, void* parent)
{
    static_cast<CQuirNode*>(static_cast<C*>(object))->Attach(static_cast<P*>(parent));
}

template <typename C, typename P>
CAttachHook* AttachHook(bool needsParent)
{
    if constexpr (std::is_base_of_v<CQuirNode, C> && std::is_base_of_v<CQuirNode, P>)
        return new CAttachHook(&AttachNode<C, P>, needsParent);
    else
        return new CAttachHook(nullptr, needsParent);
}

// The made node's completion check.
class CCheckHook final : public IQuirSchemaHook {
public:
    using Check = int32_t (*)(void* object);
    explicit CCheckHook(Check check) : m_check(check) {}
    int32_t Call(void* object, void*) override { return object ? m_check(object) : 1; }

private:
    Check m_check;
};

template <typename C>
int32_t CheckNode(void* object)
{
    return static_cast<C*>(object)->CheckComplete();
}

template <typename C>
CCheckHook* CheckHook()
{
    return new CCheckHook(&CheckNode<C>);
}

// A function of the object (and its parent).
template <typename C, typename P>
class CFunctionHook final : public IQuirSchemaHook {
public:
    using Function = int32_t (*)(C& object, P* parent);
    explicit CFunctionHook(Function function) : m_function(function) {}
    int32_t Call(void* object, void* parent) override
    {
        return object ? m_function(*static_cast<C*>(object), static_cast<P*>(parent)) : 1;
    }

private:
    Function m_function;
};

// A data reference: the text names a package item and becomes the name of
// the named node N the storage is.
template <typename N>
class CDataReferenceConverter final : public IQuirSchemaConverter {
public:
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        if (!storage || !value || value->kind != SAX_VALUE_TEXT)
            return 5;
        static_cast<N*>(storage)->Name().AssignText(value->text ? value->text : u"");
        return 0;
    }
    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        if (!storage)
            return false;
        text = const_cast<N*>(static_cast<const N*>(storage))->Name();
        form = "text";
        return true;
    }
};

}  // namespace quir_binding

#pragma once
// The binding objects that connect grammar descriptors to the model classes:
// member accessors, factory accessors, assign, append and copy setters, and
// the attach and completion hooks. Each is a template over the classes it
// links, so that the untyped objects of the reader are cast back to the
// exact types that made them.
#include <functional>
#include <new>
#include <type_traits>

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

// A member of the parent object; Commit and Discard do nothing.
template <typename P, typename M, typename V = P>
class CMemberAccessor final : public IQuirSchemaAccessor, public IQuirItemView {
public:
    explicit CMemberAccessor(M P::*member) : m_member(member) {}
    void* Get(void* parent) override { return parent ? &(FromUntyped<P, V>(parent)->*m_member) : nullptr; }
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (parent)
            visit(&(FromUntyped<P, V>(parent)->*m_member));
    }

private:
    M P::*m_member;
};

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

// A new object of class C per occurrence; Commit destroys it when the
// setter stored a copy.
template <typename C, bool kCopied = false, typename V = C>
class CFactoryAccessor final : public IQuirSchemaAccessor {
public:
    void* Get(void*) override { return static_cast<V*>(new (std::nothrow) C()); }
    void Commit(void* storage) override
    {
        if (kCopied)
            delete FromUntyped<C, V>(storage);
    }
    void Discard(void* storage) override { delete FromUntyped<C, V>(storage); }
};

// The parent's owning pointer H receives the made object of class C.
template <typename P, typename C, typename H, typename V = C>
class CAssignSetter final : public IQuirSchemaSetter, public IQuirItemView {
public:
    explicit CAssignSetter(std::unique_ptr<H> P::*member) : m_member(member) {}
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (!parent)
            return;
        if (auto* object = EntryOf<C>((static_cast<P*>(parent)->*m_member).get()))
            visit(static_cast<V*>(object));
    }
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        if (!parent)
            return 5;
        (static_cast<P*>(parent)->*m_member).reset(FromUntyped<C, V>(record->storage));
        return 0;
    }

private:
    std::unique_ptr<H> P::*m_member;
};

// The made object of class C is appended to the parent's list of H.
template <typename P, typename C, typename H, typename PV = P>
class CAppendSetter final : public IQuirSchemaSetter, public IQuirItemView {
public:
    explicit CAppendSetter(std::vector<std::unique_ptr<H>> P::*member) : m_member(member) {}
    // Only the objects of class C: a list may hold several classes.
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (!parent)
            return;
        for (auto& item : FromUntyped<P, PV>(parent)->*m_member)
            if (auto* object = EntryOf<C>(item.get()))
                visit(object);
    }
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        if (!parent)
            return 5;
        auto& list = FromUntyped<P, PV>(parent)->*m_member;
        try {
            list.emplace_back(static_cast<C*>(record->storage));
        } catch (const std::bad_alloc&) {
            return 8;
        }
        return 0;
    }

private:
    std::vector<std::unique_ptr<H>> P::*m_member;
};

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
template <typename C, typename P>
class CAttachHook final : public IQuirSchemaHook {
public:
    explicit CAttachHook(bool needsParent) : m_needsParent(needsParent) {}
    int32_t Call(void* object, void* parent) override
    {
        if (!object)
            return 1;
        if (!parent)
            return m_needsParent ? 5 : 0;
        if constexpr (std::is_base_of_v<CQuirNode, C> && std::is_base_of_v<CQuirNode, P>)
            static_cast<CQuirNode*>(static_cast<C*>(object))->Attach(static_cast<P*>(parent));
        return 0;
    }

private:
    bool m_needsParent;
};

// The made node's completion check.
template <typename C>
class CCheckHook final : public IQuirSchemaHook {
public:
    int32_t Call(void* object, void*) override { return object ? static_cast<C*>(object)->CheckComplete() : 1; }
};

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

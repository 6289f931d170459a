#pragma once
// CQuirModelNode: the base of the model classes that the part grammars make.
// Each class names its catalogue row (QuirCatalogue.h); GetKind and CastTo
// answer from that row: 0 the node, a view identifier of the row the node's
// view side, a write identifier the writer adapter (made on first request).
// CheckComplete is the class's completion check, run at the element's end
// tag; a non-zero result drops the element.
//
// The typed view interfaces (QuirViews.h) share the node's one IQuirObject
// (a virtual base), so the node's CastTo answers through every one of them.
// A class with a view interface of its own answers it in ViewInterface and
// hands other identifiers to its base; one with typed writers makes its own
// adapter in GetWriterAdapter (ModelAdapters.h).
//
// The deep trees of the model (page blocks, outline entries, sections) are
// destroyed without recursion: DestroyFlat moves the descendants reached
// through one list member into a work list first.
#include <memory>
#include <utility>
#include <vector>

#include "model/ModelWriting.h"
#include "model/QuirCatalogue.h"
#include "model/QuirNode.h"
#include "zem/QuirIds.h"
#include "zem/QuirObject.h"

class CQuirModelNode : public CQuirNode, public virtual IQuirObject {
public:
    int32_t GetKind() const override;
    void* CastTo(int32_t id) override;
    CQuirWriterAdapter* GetWriterAdapter() override;
    virtual const QuirClassEntry* ClassEntry() const = 0;
    virtual int32_t CheckComplete() { return 0; }
    // The view interface of a view identifier the class answers; the plain
    // IQuirObject for identifiers without a typed interface.
    virtual void* ViewInterface(int32_t) { return static_cast<IQuirObject*>(this); }
};

// Declares the view interface a class adds: `Id` answers it, other
// identifiers go to `Base`.
#define QUIR_VIEW_INTERFACE(Id, Interface, Base)                                    \
public:                                                                              \
    void* ViewInterface(int32_t id) override                                         \
    {                                                                                \
        return id == (Id) ? static_cast<void*>(static_cast<Interface*>(this)) : Base::ViewInterface(id); \
    }

// Declares the catalogue row of a model class.
#define QUIR_MODEL_CLASS(Row)                                                        \
public:                                                                              \
    static const QuirClassEntry* Entry()                                             \
    {                                                                                \
        static const QuirClassEntry* entry = FindQuirClass(Row);                     \
        return entry;                                                                \
    }                                                                                \
    const QuirClassEntry* ClassEntry() const override { return Entry(); }

template <typename T>
using QuirList = std::vector<std::unique_ptr<T>>;

// Destroys the nodes of `list` and everything below them through `member`
// without recursing: the children of each node are taken out before it is
// destroyed.
template <typename T>
void DestroyFlat(QuirList<T>& list, QuirList<T> T::*member)
{
    QuirList<T> pending = std::move(list);
    list.clear();
    while (!pending.empty()) {
        std::unique_ptr<T> node = std::move(pending.back());
        pending.pop_back();
        if (!node)
            continue;
        QuirList<T>& children = (*node).*member;
        for (auto& child : children)
            pending.push_back(std::move(child));
        children.clear();
    }
}

#pragma once
// The three patterns of the write interfaces: a property setter stores the
// value into the owner's member and then reports the change through the
// owner's writer adapter (also when the value did not change); a list
// appender inserts at the end; a list remover destroys the child at an
// index (5 when the index is not below the count). The result of a setter
// is that of NotifyModified: where the change stopped, or null when an
// adapter could not be made.
#include <memory>
#include <new>
#include <vector>

#include "base/WideString.h"
#include "model/ModelUtilities.h"
#include "model/QuirNode.h"

// A text as the view getters give it: null for an empty member.
inline const char16_t* TextOrNull(const CWideString& text)
{
    return text.IsEmpty() ? nullptr : text.GetText();
}

// The adapter's NotifyModified; null when the node has no adapter.
inline void* NotifyNodeModified(CQuirNode& node)
{
    CQuirWriterAdapter* adapter = node.GetWriterAdapter();
    return adapter ? adapter->NotifyModified() : nullptr;
}

template <typename T, typename M, typename B>
void* SetMember(T& owner, M B::*member, const M& value)
{
    owner.*member = value;
    return NotifyNodeModified(owner);
}

// A text member: a null text empties it; the member's own characters are
// left as they are. AssignTextMember stores without reporting.
inline void AssignTextMember(CWideString& target, const char16_t* text)
{
    if (text != target.GetText())
        target.AssignText(text ? text : u"");
}

template <typename T, typename B>
void* SetTextMember(T& owner, CWideString B::*member, const char16_t* text)
{
    AssignTextMember(owner.*member, text);
    return NotifyNodeModified(owner);
}

// Appends a child made elsewhere and attaches it: 0, or 8 without memory.
template <typename T, typename C, typename B>
int32_t AppendChild(T& owner, std::vector<std::unique_ptr<C>> B::*member, std::unique_ptr<C> child)
{
    C* raw = child.get();
    auto& list = owner.*member;
    if (InsertListItem(list, list.size(), std::move(child)) != 0)
        return 8;
    if (raw)
        raw->Attach(&owner);
    NotifyNodeModified(owner);
    return 0;
}

// Destroys the child at `index`: 5 when it is not below the count.
template <typename T, typename C, typename B>
int32_t RemoveChild(T& owner, std::vector<std::unique_ptr<C>> B::*member, size_t index)
{
    auto& list = owner.*member;
    if (index >= list.size())
        return 5;
    std::unique_ptr<C> child = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    NotifyNodeModified(owner);
    return 0;
}

// Makes a node of type T, attaches it to `owner` and inserts it into `list`
// at `position`; the node's write interface `id`, null without memory.
template <typename R, typename T, typename L, typename O>
R* InsertNewNode(O& owner, L& list, size_t position, int32_t id)
{
    auto* node = new (std::nothrow) T();
    if (!node)
        return nullptr;
    auto* raw = node;
    node->Attach(&owner);
    if (InsertListItem(list, position, typename L::value_type(node)) != 0)
        return nullptr;
    NotifyNodeModified(owner);
    return static_cast<R*>(raw->CastTo(id));
}

// A list edit that notifies only when it moved something.
template <typename O, typename L>
int32_t MoveNotifying(O& owner, L& list, int32_t from, int32_t to)
{
    if (from < 0 || to < 0)
        return 5;
    int32_t result = MoveListItem(&list, static_cast<size_t>(from), static_cast<size_t>(to));
    if (result == 0)
        NotifyNodeModified(owner);
    return result;
}

template <typename O, typename L>
int32_t RemoveNotifying(O& owner, L& list, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return 5;
    RemoveListItem(list, static_cast<size_t>(index));
    NotifyNodeModified(owner);
    return 0;
}

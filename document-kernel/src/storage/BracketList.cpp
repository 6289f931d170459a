/*
 * Turns text such as "[1 [2 3] 4]" into a tree of nodes. ParseBracketList has Init store a copy of
 * the text, then Parse walks it through ParseAt, which calls itself for a nested '['. The levels
 * index the same text, so the index a nested call returns tells its caller where to go on. Token
 * nodes own copies of their tokens and do not depend on the root's text.
 */
#include "storage/BracketList.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

std::unique_ptr<char16_t[]> Copy(std::u16string_view text)
{
    std::unique_ptr<char16_t[]> copy(new (std::nothrow) char16_t[text.size() + 1]);
    if (copy) {
        std::copy(text.begin(), text.end(), copy.get());
        copy[text.size()] = 0;
    }
    return copy;
}

}  // namespace

void CBracketList::Init(const char16_t* text, bool copy)
{
    Clear();
    m_kind = kValue;
    if (copy && text) {
        m_owned = Copy(text);
        m_text = m_owned.get();
    } else {
        m_text = text;
    }
}

void CBracketList::Clear()
{
    m_children.clear();
    m_owned.reset();
    m_text = nullptr;
}

bool CBracketList::Append(std::unique_ptr<CBracketList> child)
{
    try {
        m_children.push_back(std::move(child));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const CBracketList& CBracketList::GetChild(int32_t index) const
{
    if (index >= 0 && index < GetCount())
        return *m_children[static_cast<size_t>(index)];
    // One shared node serves every index out of range; it has no children, so GetChild on it
    // answers the same node again.
    static const CBracketList absent(kAbsent);
    return absent;
}

int32_t CBracketList::Parse(int32_t start)
{
    return ParseAt(start, 0);
}

int32_t CBracketList::ParseAt(int32_t start, int32_t depth)
{
    // The outermost list has depth 0, so 32 nested levels parse and a 33rd fails the whole text.
    if (!m_text || start < 0 || depth >= kMaxDepth)
        return -1;
    int32_t i = start;
    while (m_text[i] == u' ')
        ++i;
    if (m_text[i] != u'[')
        return -1;
    m_kind = kList;
    for (++i; m_text[i]; ) {
        char16_t c = m_text[i];
        if (c == u' ') {
            ++i;
        } else if (c == u'[') {
            auto child = std::make_unique<CBracketList>();
            child->m_text = m_text;
            // In "[1 [2 3] 4]" the child starts at index 3 and answers 7, its own ']', so this
            // level goes on at 8.
            int32_t end = child->ParseAt(i, depth + 1);
            if (end < 0)
                return -1;
            // The text was only lent for the walk; a kept list node must not point into the root's
            // buffer.
            child->m_text = nullptr;
            Append(std::move(child));
            i = end + 1;
        } else if (c == u']') {
            return i;
        } else {
            int32_t end = i;
            while (m_text[end] && m_text[end] != u' ' && m_text[end] != u'[' && m_text[end] != u']')
                ++end;
            auto child = std::make_unique<CBracketList>();
            child->m_owned = Copy(std::u16string_view(m_text + i, size_t(end - i)));
            child->m_text = child->m_owned.get();
            if (child->m_text)
                Append(std::move(child));
            i = end;
        }
    }
    return -1;
}

CBracketList* ParseBracketList(CBracketList& node, const char16_t* text)
{
    node.Init(text, true);
    return node.Parse(0) < 0 ? nullptr : &node;
}

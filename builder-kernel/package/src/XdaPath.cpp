// Shared item path text.
#include "XdaPath.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

// Two zero-terminated texts by code unit; of two with equal starts the shorter goes first.
template <typename L, typename R>
int CompareUnits(const L* left, const R* right)
{
    // Both units widen to char16_t before the test, so a byte text and a two-byte text compare by
    // value. For "ab" against "abc" the third step has l = 0 and r = 'c', which gives -1.
    for (;; ++left, ++right) {
        char16_t l = static_cast<char16_t>(*left);
        char16_t r = static_cast<char16_t>(*right);
        if (l != r)
            return l < r ? -1 : 1;
        if (l == 0)
            return 0;
    }
}

// A zero-terminated text against a counted one.
template <typename L>
int CompareUnits(const L* left, std::u16string_view right)
{
    for (size_t i = 0;; ++i, ++left) {
        char16_t l = static_cast<char16_t>(*left);
        // The end of the counted text is tested before right[i] is read. "abc" against "ab" stops
        // here at i = 2 with l = 'c' and gives 1.
        if (i == right.size())
            return l == 0 ? 0 : 1;
        if (l == 0)
            return -1;
        if (l != right[i])
            return l < right[i] ? -1 : 1;
    }
}

}  // namespace

XdaPath::XdaPath(std::u16string_view text)
{
    // With no zero unit, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    // An empty text gets no block, so a null m_text stands for the empty path, and IsEmpty and
    // Compare rely on that.
    if (text.empty())
        return;
    // Keeps the block size, even at two bytes a unit, and the length returned by GetLength within
    // int32_t.
    if (text.size() > static_cast<size_t>(INT32_MAX) / sizeof(char16_t) - kUnits - 1)
        throw std::bad_alloc();
    bool wide = false;
    // One unit above 0xFF makes the whole text two-byte, as the block has a single kWide flag.
    for (char16_t unit : text)
        wide = wide || unit > 0xFF;
    size_t unitSize = wide ? sizeof(char16_t) : 1;
    void* block = ::operator new(kUnits + (text.size() + 1) * unitSize);
    Text* made = new (block) Text;
    // The count starts at 1 for this path; relaxed order is enough because no other holder can see
    // the block yet.
    made->state.store(1 | (wide ? kWide : 0), std::memory_order_relaxed);
    uint8_t* units = static_cast<uint8_t*>(block) + kUnits;
    if (wide) {
        std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
        std::memset(units + text.size() * sizeof(char16_t), 0, sizeof(char16_t));
    } else {
        for (size_t i = 0; i < text.size(); ++i)
            units[i] = static_cast<uint8_t>(text[i]);
        units[text.size()] = 0;
    }
    m_text = made;
}

XdaPath& XdaPath::operator=(const XdaPath& other) noexcept
{
    if (other.m_text)
        other.m_text->state.fetch_add(1, std::memory_order_relaxed);
    Drop();
    m_text = other.m_text;
    return *this;
}

XdaPath& XdaPath::operator=(XdaPath&& other) noexcept
{
    // Moving a path onto itself must skip Drop, which would release the text and null the pointer
    // about to be read. The holder count stays as it is, since the reference changes hands.
    if (this != &other) {
        Drop();
        m_text = other.m_text;
        other.m_text = nullptr;
    }
    return *this;
}

void XdaPath::Drop() noexcept
{
    // fetch_sub returns the state before the decrement, so 1 without the kWide bit means this was
    // the last holder: a wide text with one holder reads 0x80000001. The acquire-release order
    // makes other holders' use of the block finish before it is freed.
    if (m_text && (m_text->state.fetch_sub(1, std::memory_order_acq_rel) & ~kWide) == 1) {
        m_text->~Text();
        ::operator delete(static_cast<void*>(m_text));
    }
    m_text = nullptr;
}

int32_t XdaPath::GetLength() const
{
    if (!m_text)
        return 0;
    // The length is counted anew on each call, so its cost grows with the path.
    size_t length = 0;
    if (IsWide()) {
        for (const char16_t* unit = Wide(); *unit; ++unit)
            ++length;
    } else {
        length = std::strlen(reinterpret_cast<const char*>(Narrow()));
    }
    return static_cast<int32_t>(length);
}

char16_t XdaPath::At(int32_t index) const
{
    // Needs a non-empty path and does no range check; the index equal to the length reads the
    // closing zero unit.
    return IsWide() ? Wide()[index] : static_cast<char16_t>(Narrow()[index]);
}

std::u16string XdaPath::ToU16() const
{
    if (!m_text)
        return std::u16string();
    if (IsWide())
        return std::u16string(Wide());
    const uint8_t* narrow = Narrow();
    return std::u16string(narrow, narrow + GetLength());
}

CWideString XdaPath::ToWide() const
{
    CWideString text;
    try {
        // Running out of memory in ToU16 gives an empty text instead of an exception, so a caller
        // can't tell it from an empty path.
        text = ToU16().c_str();
    } catch (const std::bad_alloc&) {
        text.Empty();
    }
    return text;
}

bool XdaPath::StartsWith(const CWideString& prefix) const
{
    int32_t length = prefix.GetLength();
    // Tested before m_text, so an empty path also starts with an empty prefix.
    if (length == 0)
        return true;
    if (!m_text)
        return false;
    // The zero unit at the end stops a shorter path.
    for (int32_t i = 0; i < length; ++i) {
        if (At(i) != prefix.GetAt(i))
            return false;
    }
    return true;
}

int XdaPath::Compare(const XdaPath& other) const
{
    if (m_text == other.m_text)
        return 0;
    // Just one side is empty here, as two null pointers were equal above; the empty path goes
    // first.
    if (!m_text || !other.m_text)
        return m_text ? 1 : -1;
    if (IsWide())
        return other.IsWide() ? CompareUnits(Wide(), other.Wide()) : CompareUnits(Wide(), other.Narrow());
    if (other.IsWide())
        return CompareUnits(Narrow(), other.Wide());
    // Narrow units are bytes compared as unsigned values, as the library's
    // comparison of zero-terminated texts compares them.
    const int order = std::strcmp(reinterpret_cast<const char*>(Narrow()), reinterpret_cast<const char*>(other.Narrow()));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int XdaPath::Compare(std::u16string_view other) const
{
    if (!m_text)
        return other.empty() ? 0 : -1;
    return IsWide() ? CompareUnits(Wide(), other) : CompareUnits(Narrow(), other);
}

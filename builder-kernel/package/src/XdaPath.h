#pragma once
// XdaPath: an item path shared by the records of the item and the path map.
// The text is immutable and counted; one copy serves every holder. Paths
// whose code units all lie below 0x100 (nearly all) keep one byte per unit.
// The text ends with a zero unit (item paths hold none) and carries no
// length, so a path of some 35 units fits one small heap block. Order and
// equality are those of the UTF-16 code units.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/WideString.h"

class XdaPath
{
public:
    XdaPath() = default;
    // The text up to its first zero unit. Throws std::bad_alloc.
    explicit XdaPath(std::u16string_view text);
    explicit XdaPath(const CWideString& text)
        : XdaPath(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())))
    {
    }
    XdaPath(const XdaPath& other) noexcept : m_text(other.m_text)
    {
        if (m_text)
            m_text->state.fetch_add(1, std::memory_order_relaxed);
    }
    XdaPath(XdaPath&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
    XdaPath& operator=(const XdaPath& other) noexcept;
    XdaPath& operator=(XdaPath&& other) noexcept;
    ~XdaPath() { Drop(); }

    int32_t GetLength() const;
    bool IsEmpty() const { return m_text == nullptr; }
    char16_t At(int32_t index) const;
    CWideString ToWide() const;
    // Throws std::bad_alloc.
    std::u16string ToU16() const;
    // <0, 0, >0 as this path orders before, equal to, after the other.
    int Compare(const XdaPath& other) const;
    int Compare(std::u16string_view other) const;
    int Compare(const CWideString& other) const
    {
        return Compare(std::u16string_view(other.GetText(), static_cast<size_t>(other.GetLength())));
    }
    bool StartsWith(const CWideString& prefix) const;
    bool IsLess(const XdaPath& other) const { return Compare(other) < 0; }
    bool operator==(const XdaPath& other) const { return Compare(other) == 0; }
    // The same shared text.
    bool Shares(const XdaPath& other) const { return m_text == other.m_text; }

private:
    struct Text {
        // Holders counted in the low bits; kWide set for two-byte units.
        std::atomic<uint32_t> state;
        // The units follow: uint8_t or char16_t, then a zero unit.
    };
    static constexpr uint32_t kWide = 0x80000000u;
    static constexpr size_t kUnits = sizeof(Text);
    bool IsWide() const { return (m_text->state.load(std::memory_order_relaxed) & kWide) != 0; }
    const uint8_t* Narrow() const { return reinterpret_cast<const uint8_t*>(m_text) + kUnits; }
    const char16_t* Wide() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(m_text) + kUnits);
    }
    void Drop() noexcept;

    Text* m_text = nullptr;
};

// Orders the path map; also finds by CWideString without making a path.
struct XdaPathLess {
    using is_transparent = void;
    bool operator()(const XdaPath& a, const XdaPath& b) const { return a.Compare(b) < 0; }
    bool operator()(const XdaPath& a, const CWideString& b) const { return a.Compare(b) < 0; }
    bool operator()(const CWideString& a, const XdaPath& b) const { return b.Compare(a) > 0; }
};

// Built-in name atoms and the per-document name table.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <cstdint>
#include <string_view>

#include "hul/PdfNames.h"

namespace {

#define HUL_LIST_NAME(n) PdfNames::n,
constexpr std::array<PdfNameAtom, 354> kBuiltinNames = {PDF_BUILTIN_NAMES(HUL_LIST_NAME)};
#undef HUL_LIST_NAME

}  // namespace

std::span<const PdfNameAtom> PdfBuiltinNames()
{
    return kBuiltinNames;
}

namespace {

// FNV-1a of a name's text.
constexpr uint32_t NameHash(std::string_view text)
{
    uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// The built-in atoms by text: an open-addressed table of their indexes + 1
// (0: an empty slot), made while compiling, so that neither the process nor
// a document builds an index of them.
constexpr size_t kBuiltinSlots = 1024;
static_assert(kBuiltinSlots >= 2 * kBuiltinNames.size());
struct BuiltinSlots {
    uint16_t index[kBuiltinSlots] = {};
    constexpr BuiltinSlots()
    {
        for (size_t i = 0; i < kBuiltinNames.size(); ++i) {
            size_t slot = NameHash(kBuiltinNames[i]) % kBuiltinSlots;
            while (index[slot] != 0)
                slot = (slot + 1) % kBuiltinSlots;
            index[slot] = static_cast<uint16_t>(i + 1);
        }
    }
};
constexpr BuiltinSlots kBuiltinIndex;

PdfNameAtom FindBuiltin(std::string_view text)
{
    for (size_t slot = NameHash(text) % kBuiltinSlots;; slot = (slot + 1) % kBuiltinSlots) {
        const uint16_t entry = kBuiltinIndex.index[slot];
        if (entry == 0)
            return nullptr;
        const PdfNameAtom atom = kBuiltinNames[entry - 1];
        if (std::string_view(atom) == text)
            return atom;
    }
}

}  // namespace

PdfNameAtom PdfFindBuiltinName(const char* text)
{
    return text ? FindBuiltin(text) : nullptr;
}

// The built-in atoms are found in their constant table; the set holds the
// document's own copies only.
CPdfNameTable::CPdfNameTable() = default;

CPdfNameTable::~CPdfNameTable()
{
    for (char* copy : m_copies)
        delete[] copy;
}

int32_t CPdfNameTable::Release()
{
    const int32_t count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

PdfNameAtom CPdfNameTable::Find(const char* text) const
{
    return text ? Find(std::string_view(text)) : PdfEmptyName;
}

PdfNameAtom CPdfNameTable::Find(std::string_view text) const
{
    if (const PdfNameAtom builtin = FindBuiltin(text))
        return builtin;
    auto it = m_names.find(text);
    return it != m_names.end() ? it->data() : PdfEmptyName;
}

PdfNameAtom CPdfNameTable::Intern(const char* text)
{
    if (text == nullptr)
        return PdfEmptyName;
    return Intern(text, std::strlen(text));
}

PdfNameAtom CPdfNameTable::Intern(const char* text, size_t length)
{
    if (text == nullptr)
        return PdfEmptyName;
    // Names with a NUL inside end at it, as C text does; the FNV-1a hash of
    // a short name is taken on the way.
    uint32_t hash = 2166136261u;
    size_t size = 0;
    for (; size < length && text[size] != '\0'; ++size)
        hash = (hash ^ static_cast<unsigned char>(text[size])) * 16777619u;
    const std::string_view key(text, size);
    RecentName* recent = nullptr;
    if (size <= kRecentLength) {
        recent = &m_recent[(hash ^ (hash >> 16)) % kRecentSlots];
        if (recent->atom != nullptr && recent->length == size) {
            size_t same = 0;
            while (same < size && recent->atom[same] == text[same])
                ++same;
            if (same == size)
                return recent->atom;
        }
    }
    PdfNameAtom found = Find(key);
    if (found != PdfEmptyName) {
        if (recent != nullptr)
            *recent = {found, key.size()};
        return found;
    }
    char* copy = new (std::nothrow) char[key.size() + 1];
    if (copy == nullptr)
        return PdfEmptyName;
    std::memcpy(copy, key.data(), key.size());
    copy[key.size()] = '\0';
    try {
        m_copies.push_back(copy);
    } catch (const std::bad_alloc&) {
        delete[] copy;
        return PdfEmptyName;
    }
    m_names.emplace(copy, key.size());
    if (recent != nullptr)
        *recent = {copy, key.size()};
    return copy;
}

// Built-in name atoms and the per-document name table.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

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

// The built-in atoms by text (a hash of the sorted array, for speed).
const std::unordered_map<std::string_view, PdfNameAtom>& BuiltinIndex()
{
    static const std::unordered_map<std::string_view, PdfNameAtom> index = [] {
        std::unordered_map<std::string_view, PdfNameAtom> made;
        for (PdfNameAtom atom : kBuiltinNames)
            made.emplace(atom, atom);
        return made;
    }();
    return index;
}

PdfNameAtom FindBuiltin(std::string_view text)
{
    const auto& index = BuiltinIndex();
    auto it = index.find(text);
    return it != index.end() ? it->second : nullptr;
}

}  // namespace

PdfNameAtom PdfFindBuiltinName(const char* text)
{
    return text ? FindBuiltin(text) : nullptr;
}

CPdfNameTable::CPdfNameTable()
{
    m_names.reserve(2 * kBuiltinNames.size());
    for (PdfNameAtom atom : kBuiltinNames)
        m_names.emplace(atom);
}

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

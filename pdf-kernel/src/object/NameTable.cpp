// Built-in name atoms and the per-document name table.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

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

PdfNameAtom PdfFindBuiltinName(const char* text)
{
    auto it = std::lower_bound(kBuiltinNames.begin(), kBuiltinNames.end(), text,
                               [](PdfNameAtom a, const char* b) { return std::strcmp(a, b) < 0; });
    if (it != kBuiltinNames.end() && std::strcmp(*it, text) == 0)
        return *it;
    return nullptr;
}

bool CPdfNameTable::TextLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

CPdfNameTable::~CPdfNameTable()
{
    for (const char* name : m_names)
        delete[] name;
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
    if (text == nullptr)
        return PdfEmptyName;
    if (PdfNameAtom builtin = PdfFindBuiltinName(text))
        return builtin;
    auto it = m_names.find(text);
    return it != m_names.end() ? *it : PdfEmptyName;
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
    // Names with a NUL inside end at it, as C text does.
    length = std::find(text, text + length, '\0') - text;
    char stackCopy[128];
    std::string heapCopy;
    const char* key = text;
    if (text[length] != '\0') {
        if (length < sizeof(stackCopy)) {
            std::memcpy(stackCopy, text, length);
            stackCopy[length] = '\0';
            key = stackCopy;
        } else {
            heapCopy.assign(text, length);
            key = heapCopy.c_str();
        }
    }
    PdfNameAtom found = Find(key);
    if (found != PdfEmptyName)
        return found;
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr)
        return PdfEmptyName;
    std::memcpy(copy, key, length);
    copy[length] = '\0';
    m_names.insert(copy);
    return copy;
}

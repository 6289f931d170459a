#pragma once
// Small text helpers the add-in's sources share.
#include <string>

namespace officeaddin {

// Equal without regard to ASCII letter case, as the host names are compared.
inline bool SameNoCaseAscii(const std::u16string& a, const std::u16string& b)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k]))
            return false;
    return true;
}

}  // namespace officeaddin

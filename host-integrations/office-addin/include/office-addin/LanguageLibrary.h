#pragma once
// The language resource library of the add-in (libLangEng.so or
// libLangChs.so beside it): its numbered texts and icons.
#include <string>
#include <vector>

#include "office-addin/AddinLibrary.h"

namespace officeaddin {

class LanguageLibrary {
public:
    // Loads the library of that language from the folder; false when it is
    // missing (no texts, no icons).
    bool Load(const std::string& folder, bool english);
    void Free() { m_library.Free(); }
    bool Loaded() const { return m_library.Loaded(); }
    // Empty when the library or the text is missing.
    std::u16string Text(int id) const;
    // The icon's PNG bytes; empty when missing.
    std::vector<uint8_t> Icon(int id) const;

private:
    LoadedLibrary m_library;
};

}  // namespace officeaddin

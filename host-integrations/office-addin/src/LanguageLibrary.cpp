// The add-in's language resource library.
#include "office-addin/LanguageLibrary.h"

#include "platform/CodePage.h"

namespace officeaddin {

// Fetches the add-in's texts and icons from one shared library per language, through functions
// looked up by name; a text or icon that can't be had comes back empty, so callers test for
// emptiness.
bool LanguageLibrary::Load(const std::string& folder, bool english)
{
    m_library = LoadedLibrary(folder, english ? "libLangEng.so" : "libLangChs.so");
    return m_library.Loaded();
}

std::u16string LanguageLibrary::Text(int id) const
{
    auto text = m_library.Function<const char* (*)(int)>("DravoLang_String");
    const char* utf8 = text ? text(id) : nullptr;
    return utf8 ? platform::Utf8ToUtf16(utf8).value_or(std::u16string()) : std::u16string();
}

std::vector<uint8_t> LanguageLibrary::Icon(int id) const
{
    auto icon = m_library.Function<const unsigned char* (*)(int, size_t*)>("DravoLang_Icon");
    size_t size = 0;
    const unsigned char* png = icon ? icon(id, &size) : nullptr;
    // Copies the bytes, so the result doesn't depend on the library's buffer.
    return png ? std::vector<uint8_t>(png, png + size) : std::vector<uint8_t>();
}

}  // namespace officeaddin

#pragma once
// The text of a profile file held as lines, for several changes in one write
// (GetProfileText and WriteProfileText load and save it for each call).
// A file beginning with FF FE is UTF-16, one beginning with EF BB BF UTF-8,
// any other the ANSI code page; it is written back in the same form.
#include <string>
#include <string_view>
#include <vector>

#include "settings_env/FileIO.h"

class CProfileText
{
public:
    // A missing file loads empty. A ProfileResult.
    int Load(std::u16string_view path);
    int Save(std::u16string_view path, FileDurability durability = FileDurability::Durable) const;

    bool Get(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
    // kProfileBadArgument for an empty section or a line break in any text.
    int Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    void DeleteKey(std::u16string_view section, std::u16string_view key);
    void EraseSection(std::u16string_view section);

    // Whether the last Load read the file (a missing one loads empty).
    bool Loaded() const { return m_loaded; }
    // Whether Save would write the same text in the same form for both.
    bool SameText(const CProfileText& other) const
    {
        return m_encoding == other.m_encoding && m_lines == other.m_lines;
    }

private:
    enum class Encoding { Ansi, Utf8, Utf16 };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t FindSection(std::u16string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::u16string_view key) const;

    std::vector<std::u16string> m_lines;
    Encoding m_encoding = Encoding::Ansi;
    bool m_loaded = false;
};

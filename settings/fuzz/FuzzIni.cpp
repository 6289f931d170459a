// Fuzzes the INI reader: parsing, lookups, typed reads, the written form, and
// the enciphered form's decoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/IniCipher.h"
#include "settings/IniFile.h"

// Parses the input as INI text in an object with no path, no load and no save on destruction, so
// no file is touched. Every key found is read back through each typed reader. If a section exists,
// the raw input then serves as both key and value, up to its first NUL, while deciphering gets all
// the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    COptimizeIniFile ini(nullptr, 0, 0, 0);
    ini.ParseText(text.data(), text.size());

    IniStringList sections, keys, lines;
    ini.ReadSections(&sections);
    for (const std::string& section : sections) {
        ini.ReadSection(section.c_str(), &keys);
        for (const std::string& key : keys) {
            ini.ReadString(section.c_str(), key.c_str(), "default", 1);
            ini.ReadInteger(section.c_str(), key.c_str(), 7);
            ini.ReadFloat(section.c_str(), key.c_str(), 1.5);
            ini.ReadBool(section.c_str(), key.c_str(), 1);
        }
        ini.ReadSectionValues(section.c_str(), &keys);
    }
    ini.GetLines(lines);
    if (!sections.empty()) {
        ini.WriteString(sections[0].c_str(), text.c_str(), text.c_str(), 1);
        ini.DeleteKey(sections[0].c_str(), text.c_str());
    }

    std::string plain;
    DecipherIniText(text, plain);
    return 0;
}

/*
 * Lists the parameter templates, builds and checks their file paths, and loads and saves the last
 * used folders and template names. Template files and the history are both INI text in the ANSI
 * code page, so values are converted to UTF-16 on reading and back on writing. The last template
 * name and the history record share one section of the map file: SaveLastQUIRTemplate and
 * SaveFileHistory write the same QUIRTpl key, and the later call wins.
 */
#include "TemplateLists.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "MainFolders.h"
#include "MainIni.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace {

// Ties an INI key to its record member. The capacity is in bytes and includes the closing zero, so
// 128 leaves room for 127 bytes of ANSI text.
struct HistoryField {
    const char* key;
    std::u16string FileHistoryRecord::*member;
    std::size_t capacity;
};

constexpr HistoryField kHistoryFields[] = {
    {"Directory", &FileHistoryRecord::Directory, 260},
    {"DstDirectory", &FileHistoryRecord::DstDirectory, 260},
    {"FileName", &FileHistoryRecord::FileName, 260},
    {"ResetFontDir", &FileHistoryRecord::ResetFontDir, 260},
    {"AddFontDir", &FileHistoryRecord::AddFontDir, 260},
    {"ParamTpl", &FileHistoryRecord::ParamTpl, 128},
    {"QUIRTpl", &FileHistoryRecord::QUIRTpl, 128},
};

std::string ReadTemplateText(const std::u16string& path)
{
    // The read's result is not needed: if text stays null the template counts as empty, and the
    // callers' fallback values apply.
    char* text = nullptr;
    std::size_t length = 0;
    ReadWholeFile(AnsiPath(path).c_str(), &text, &length);
    std::string out = text != nullptr ? std::string(text) : std::string();
    FreeFileBuffer(&text);
    return out;
}

std::u16string IniText(const std::string& text, const char* section, const char* key, const char* fallback,
                       std::size_t capacity)
{
    // The buffer has a fixed size, so the value is cut back to its first zero byte before
    // conversion. Text that cannot be converted becomes empty.
    std::string value(capacity, '\0');
    IniGetString(section, key, value.data(), capacity, fallback, text.c_str());
    value.resize(std::strlen(value.c_str()));
    return platform::AnsiToUtf16(value).value_or(u"");
}

// A value cut to capacity - 1 bytes ends at a whole GBK character.
std::string CutAnsi(const std::string& value)
{
    // Bytes are dropped from the end until the whole value converts. A two-byte character cut in
    // half costs one byte, but an invalid byte further forward costs everything from there on.
    std::string out = value;
    while (!out.empty() && !platform::AnsiToUtf16(out, platform::OnInvalid::Fail))
        out.pop_back();
    return out;
}

}  // namespace

std::u16string TemplateMapPath() { return GetRoamingDataFolder() + u"ParamTPL/dirtpl.map"; }

// Entries are appended, built-in templates first and the user's after them; list is not emptied
// beforehand.
void LoadTemplateList(std::vector<TemplateListEntry>& list)
{
    struct BuiltIn {
        const char16_t* base;
        int kind;
    };
    static constexpr BuiltIn kBuiltIns[] = {{u"QUIR", 1}, {u"QUIR(OCR)", 1}, {u"QUIRA", 2}, {u"QUIRM", 3}};
    for (const BuiltIn& b : kBuiltIns) {
        std::u16string path = GetUserDataFolder() + u"ParamTPL/" + b.base + u".tpdx";
        if (!PathExists(path))
            continue;
        std::string text = ReadTemplateText(path);
        // A template without a name of its own is listed under its base name.
        std::string fallback = platform::Utf16ToAnsi(b.base).value_or("");
        list.push_back({IniText(text, "GeneralInformation", "ParameterTemplateName", fallback.c_str(), 260), path,
                        b.kind});
    }
    AppendUserTemplates(GetRoamingDataFolder() + u"ParamTPL/", u"tplx", list);
}

void AppendUserTemplates(const std::u16string& folder, const std::u16string& extension,
                         std::vector<TemplateListEntry>& list)
{
    // The folder must end in a separator, because file names are joined to it directly below.
    auto system = platform::Utf16ToUtf8(folder, platform::OnInvalid::Fail);
    if (!system)
        return;
    std::error_code ec;
    for (const platform::FolderEntry& entry : platform::ListFolder(*system, ec)) {
        if (entry.kind != platform::EntryKind::File)
            continue;
        auto name = platform::Utf8ToUtf16(entry.name, platform::OnInvalid::Fail);
        if (!name || !HasExtension(*name, extension))
            continue;
        std::u16string path = folder + *name;
        std::string text = ReadTemplateText(path);
        TemplateListEntry e;
        e.path = path;
        e.name = IniText(text, "GeneralInformation", "ParameterTemplateName", "", 260);
        std::u16string kind = IniText(text, "GeneralInformation", "QUIRFileType", "", 8);
        // A missing type gives 4, while an unknown one counts as 1: "2" gives 2, "7" gives 1.
        e.kind = kind == u"1" ? 1 : kind == u"2" ? 2 : kind == u"3" ? 3 : kind.empty() ? 4 : 1;
        list.push_back(std::move(e));
    }
}

int GetTemplateQUIRFileType(const std::u16string& path)
{
    std::string text = ReadTemplateText(path);
    // A missing type gives 1 here, unlike the 4 in AppendUserTemplates.
    return IniGetInt("GeneralInformation", "QUIRFileType", 1, text.c_str());
}

std::u16string TemplateFileStem(std::u16string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    for (char16_t c : name)
        if (c != u'/')
            out.push_back(c);
    return out;
}

bool IsTemplateFileName(std::u16string_view fileName)
{
    // Refusing a leading dot also rules out "." and "..".
    if (fileName.empty() || fileName.front() == u'.')
        return false;
    for (char16_t c : fileName)
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

std::u16string GetUserTemplatePath(const std::u16string& name)
{
    return GetRoamingDataFolder() + u"ParamTPL/" + TemplateFileStem(name) + u".tplx";
}

std::u16string RenamedTemplatePath(const std::u16string& newName)
{
    // What is left of the name must be one plain file name inside ParamTPL/.
    std::u16string file = TemplateFileStem(newName);
    // The empty result tells the caller that the name was refused. "a/b" passes as "ab.tplx",
    // whereas ".." is turned down.
    if (!IsTemplateFileName(file))
        return {};
    return GetRoamingDataFolder() + u"ParamTPL/" + file + u".tplx";
}

std::u16string GetLastQUIRTemplate()
{
    char value[260] = {};
    IniGetStringFromFile("FileHistory", "QUIRTpl", value, sizeof value, "QUIR", AnsiPath(TemplateMapPath()).c_str());
    return platform::AnsiToUtf16(value).value_or(u"QUIR");
}

bool SaveLastQUIRTemplate(const std::u16string& name)
{
    // A name the code page cannot hold is refused, and the stored one stays, rather than being
    // saved with altered characters.
    auto ansi = platform::Utf16ToAnsi(name, platform::OnInvalid::Fail);
    if (!ansi)
        return false;
    return IniWriteString("FileHistory", "QUIRTpl", ansi->c_str(), AnsiPath(TemplateMapPath()).c_str()) == 1;
}

void LoadFileHistory(FileHistoryRecord& record)
{
    char* text = nullptr;
    std::size_t length = 0;
    // Without a readable file every field is cleared, the two font folders included; their
    // defaults below apply only when the file exists but lacks the key.
    if (ReadWholeFile(AnsiPath(TemplateMapPath()).c_str(), &text, &length) != 1) {
        for (const HistoryField& f : kHistoryFields)
            (record.*f.member).clear();
        return;
    }
    for (const HistoryField& f : kHistoryFields) {
        std::string value(f.capacity, '\0');
        const char* fallback = std::string_view(f.key) == "ResetFontDir" ? "C:\\ResetFont\\"
                               : std::string_view(f.key) == "AddFontDir" ? "C:\\AddFont\\"
                                                                          : "";
        IniGetString("FileHistory", f.key, value.data(), f.capacity, fallback, text);
        value.resize(std::strlen(value.c_str()));
        // A value that filled its buffer may end in half a character, which CutAnsi removes before
        // the conversion.
        record.*f.member = platform::AnsiToUtf16(CutAnsi(value)).value_or(u"");
    }
    FreeFileBuffer(&text);
}

int SaveFileHistory(const FileHistoryRecord* record, const LeftOutReport& report)
{
    if (record == nullptr)
        return 1;
    std::string path = AnsiPath(TemplateMapPath());
    for (const HistoryField& f : kHistoryFields) {
        const std::u16string& value = record->*f.member;
        // An empty field is not written, so a value saved earlier stays in the file.
        if (value.empty())
            continue;
        auto ansi = platform::Utf16ToAnsi(value, platform::OnInvalid::Fail);
        // The limit matches what LoadFileHistory can read back: for ParamTpl 127 bytes are written
        // and 128 are left out. A refused value is reported and the remaining fields are still
        // saved.
        if (!ansi || ansi->size() >= f.capacity) {
            if (report)
                report(value);
            continue;
        }
        IniWriteString("FileHistory", f.key, ansi->c_str(), path.c_str());
    }
    // Values left out are made known through report alone, not through this result.
    return 0;
}

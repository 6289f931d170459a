// The context-menu extension's rules.
#include "context-menu/ContextMenuExt.h"

#include <dirent.h>
#include <sys/utsname.h>

#include <cstdio>
#include <memory>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "settings_env/DataFolders.h"

namespace ctxmenu {

namespace {

// Decides which menu commands a file selection gets and carries out the one chosen. Initialize
// comes first: it reads the installation folder, sorts the files into two counts and builds the
// request text. QueryContextMenu turns those counts into entries, and InvokeCommand sends the
// stored text to a running window or, failing that, to a newly started program. Contact with the
// system goes through the callbacks in m_env, so the same rules run over the registry or over a
// scripted shell.
constexpr char kInstallInfo32[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";
constexpr char kInstallInfo64[] = "HKLM\\SOFTWARE\\Wow6432Node\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";
// The longest installation folder read, in units, before the terminator.
constexpr size_t kMaxInstallDirUnits = 259;

// Compared without regard to ASCII case and accepted in either interface language, before the
// installation folder is looked at.
constexpr const char* kAlwaysConvertible[] = {
    ".epub", ".pdf", ".zid", ".png", ".bmp", ".txt", ".jpg", ".jpeg", ".tif", ".tiff",
    ".doc", ".docx", ".ppt", ".pptx", ".xls", ".xlsx", ".wps", ".dps", ".et", ".djvu", ".eio", ".rtf",
    ".zip", ".rar",
};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds ASCII letters only, so other bytes must match exactly. The size test also keeps b[k]
// within b.
bool SameWithoutCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (LowerAscii(a[k]) != LowerAscii(b[k]))
            return false;
    return true;
}

// The extension with its dot ("" when none), at most 255 bytes.
std::string_view ExtensionOf(std::string_view path)
{
    // The folder part is cut off first, so the dot in "/d.x/c" does not count: the name is "c",
    // which has no extension.
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || name.size() - dot > 255)
        return {};
    return name.substr(dot);
}

std::u16string Wide(std::string_view utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(u"");
}

}  // namespace

// An index past the end is clamped, so consecutive inserts from such an index still land in order
// at the end.
void MenuModel::Insert(size_t index, MenuEntry entry)
{
    if (index > entries.size())
        index = entries.size();
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
}

// Maps a plug-in's file name to the extensions it makes convertible. The table is built on the
// first call and lives until the program ends, so the reference stays valid.
const std::vector<PlugInKinds>& PlugInTable()
{
    static const std::vector<PlugInKinds> kTable = {
        {"EpsInput.ipn", {".eps"}},
        {"SebInput.ipn", {".seb"}},
        {"SgmInput.ipn", {".sgm", ".sgml", ".sgl"}},
        {"FtxInput.ipn", {".ftx"}},
        {"KdsInput.ipn", {".kds"}},
    };
    return kTable;
}

std::string InstallInfoKey()
{
    utsname system{};
    if (uname(&system) == 0) {
        std::string_view machine = system.machine;
        // On these machines the key lies under Wow6432Node, where 64-bit Windows keeps the
        // registry view of 32-bit programs. Other machines, and a failing uname, get the plain
        // key.
        if (machine == "x86_64" || machine == "ia64")
            return kInstallInfo64;
    }
    return kInstallInfo32;
}

ContextMenuEnvironment SystemEnvironment()
{
    ContextMenuEnvironment env;
    // The registry is read at each call, so a later Initialize sees a changed folder.
    env.readInstallDir = [] { return platform::RegistryReadString(InstallInfoKey(), "InstallDir"); };
    env.englishInterface = [] { return GetUILanguage() == 1; };
    env.delivery = SystemDelivery();
    env.showMessage = [](const std::u16string& text, const std::u16string& caption) {
        std::fprintf(stderr, "%s: %s\n", platform::Utf16ToUtf8(caption).value_or("").c_str(),
                     platform::Utf16ToUtf8(text).value_or("").c_str());
    };
    return env;
}

// Each callback may be left empty; the methods test for that before calling one.
CZulContextMenuExt::CZulContextMenuExt(ContextMenuEnvironment environment) : m_env(std::move(environment)) {}

// On failure m_installFolder keeps its earlier value; on success it ends in a slash, which the
// later joins with "Plugins" and "bin/VemDravo" rely on.
bool CZulContextMenuExt::ReadInstallDir()
{
    std::optional<std::string> dir = m_env.readInstallDir ? m_env.readInstallDir() : std::nullopt;
    if (!dir || dir->empty())
        return false;
    // A longer value is refused whole: a cut folder would be another folder.
    std::optional<std::u16string> units = platform::Utf8ToUtf16(*dir, platform::OnInvalid::Fail);
    // The limit counts UTF-16 units, not bytes: a Chinese character of three UTF-8 bytes is
    // usually one unit. The slash added below is not counted.
    if (!units || units->size() > kMaxInstallDirUnits)
        return false;
    m_installFolder = *dir;
    if (m_installFolder.back() != '/')
        m_installFolder += '/';
    return true;
}

// Tests run from cheap to costly: the fixed list, the language, ".ps", then the plug-in folder.
// With a Chinese interface and "EpsInput.ipn" present, "/d/a.eps" passes at the last step; with an
// English one it is refused before the folder is opened.
bool CZulContextMenuExt::IsConvertibleFile(std::string_view path) const
{
    if (path.empty())
        return false;
    std::string_view extension = ExtensionOf(path);
    if (extension.empty())
        return false;
    for (const char* known : kAlwaysConvertible)
        if (SameWithoutCase(extension, known))
            return true;
    const bool english = m_env.englishInterface && m_env.englishInterface();
    if (english)
        return false;
    if (SameWithoutCase(extension, ".ps"))
        return true;
    // Without this, the lookup would fall on a "Plugins" folder in the current directory.
    if (m_installFolder.empty())
        return false;
    // The unique_ptr closes the folder on each return below, and does not call closedir when
    // opendir gave null.
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir((m_installFolder + "Plugins").c_str()), closedir);
    if (!folder)
        return false;
    while (dirent* entry = readdir(folder.get())) {
        std::string_view name = entry->d_name;
        // The size test must come first, since name.size() - 4 would wrap for short names such as
        // "." and "..".
        if (name.size() < 4 || !SameWithoutCase(name.substr(name.size() - 4), ".ipn"))
            continue;
        // A plug-in counts by its file name alone; the file is not opened.
        for (const PlugInKinds& kinds : PlugInTable()) {
            if (!SameWithoutCase(name, kinds.fileName))
                continue;
            for (const char* known : kinds.extensions)
                if (SameWithoutCase(extension, known))
                    return true;
        }
    }
    return false;
}

// Whatever can be converted can also be merged; ".quir" is the one kind that can be merged but not
// converted.
bool CZulContextMenuExt::IsMergeableFile(std::string_view path) const
{
    if (path.empty())
        return false;
    return SameWithoutCase(ExtensionOf(path), ".quir") || IsConvertibleFile(path);
}

// Both counts start at the number of files and are lowered for each file that does not qualify.
// For "/d/a b.pdf", "/d/b.quir" and "/d/c.exe" they go from 3 and 3 to 1 convertible and 2
// mergeable.
HResult CZulContextMenuExt::Initialize(const std::vector<std::string>& files)
{
    // Must precede the sorting below, because IsConvertibleFile looks for plug-ins under this
    // folder.
    if (!ReadInstallDir())
        return kInvalidArg;
    const int n = static_cast<int>(files.size());
    m_convertible = n;
    m_mergeable = n;
    m_requestList.clear();
    if (n == 0)
        return kInvalidArg;
    for (const std::string& file : files) {
        if (IsConvertibleFile(file)) {
            m_requestList += RequestEntry(Wide(file));
        } else if (IsMergeableFile(file)) {
            // A file that can only be merged still enters the list, so the one request text serves
            // both commands.
            m_requestList += RequestEntry(Wide(file));
            --m_convertible;
        } else {
            --m_convertible;
            --m_mergeable;
        }
    }
    // A lone ".quir" ends here with counts 1 and 0: there is nothing to convert and no second file
    // to merge with.
    if (m_mergeable < 2 && m_convertible == 0)
        return kInvalidArg;
    return kOk;
}

HResult CZulContextMenuExt::QueryContextMenu(MenuModel& menu, size_t index, unsigned firstId, unsigned,
                                             unsigned flags, unsigned* inserted)
{
    if (inserted != nullptr)
        *inserted = 0;
    if (flags & kCmfDefaultOnly)
        return kOk;
    const bool english = m_env.englishInterface && m_env.englishInterface();
    unsigned count = 0;
    // count is both the offset of the next entry and the total reported at the end, so the entries
    // stay adjacent whichever of them are present.
    menu.Insert(index + count++, MenuEntry{true, {}, 0, false});
    if (m_convertible > 0)
        menu.Insert(index + count++,
                    MenuEntry{false, english ? u"Convert to QUIR" : u"转换为 QUIR 文件", firstId + 0, m_bitmap});
    // The merge entry keeps firstId + 1 even when the convert entry is absent, because
    // InvokeCommand tells the commands apart by that offset.
    if (m_convertible > 1 || m_mergeable > 1)
        menu.Insert(index + count++, MenuEntry{false, english ? u"Merge in Vemra Dravo..." : u"在 Vemra Dravo 中合并...",
                                               firstId + 1, m_bitmap});
    menu.Insert(index + count++, MenuEntry{true, {}, 0, false});
    if (inserted != nullptr)
        *inserted = count;
    return kOk;
}

HResult CZulContextMenuExt::GetCommandString(unsigned command, unsigned flags, std::u16string* wide,
                                             std::string* narrow, size_t size)
{
    if (command > 1 || (flags & (kGcsHelpText | kGcsUnicode)) == 0)
        return kInvalidArg;
    const std::u16string text = command == 0 ? u"使用Vemra Dravo转换" : u"使用Vemra Dravo合并";
    if (flags & kGcsUnicode) {
        // size includes room for a terminator, so 4 leaves three units. Zero is handled apart
        // because size - 1 would wrap and let the whole text through.
        if (wide != nullptr)
            *wide = size == 0 ? std::u16string() : text.substr(0, size - 1);
        return kOk;
    }
    if (narrow != nullptr) {
        std::string ansi = platform::Utf16ToAnsi(text).value_or("");
        *narrow = size == 0 ? std::string() : ansi.substr(0, size - 1);
    }
    return kOk;
}

HResult CZulContextMenuExt::InvokeCommand(unsigned command, const char* verbText)
{
    // Commands are known by number only; a verb given as text is refused before anything is sent.
    if (verbText != nullptr)
        return kInvalidArg;
    bool ran = false;
    if (command == 0)
        ran = RunConvert();
    else if (command == 1)
        ran = RunMeld();
    else
        return kInvalidArg;
    return ran ? kOk : kInvalidArg;
}

bool CZulContextMenuExt::RunConvert()
{
    return Run(RequestVerb::Convert);
}

bool CZulContextMenuExt::RunMeld()
{
    return Run(RequestVerb::Meld);
}

// Tries the carriers in order and stops at the first that succeeds, so a running window is
// preferred to a second program. The message appears only when both have failed.
bool CZulContextMenuExt::Run(RequestVerb verb)
{
    m_requestList = MakeConversionRequest(verb, m_requestList);
    if (m_env.delivery.sendToWindow && m_env.delivery.sendToWindow(RequestPayload(m_requestList)))
        return true;
    if (m_env.delivery.startProgram && m_env.delivery.startProgram(m_installFolder + "bin/VemDravo", m_requestList))
        return true;
    const bool english = m_env.englishInterface && m_env.englishInterface();
    if (m_env.showMessage)
        m_env.showMessage(english ? u"Failed start Dravo!" : u"启动Dravo失败！", u"Vemra Dravo");
    return false;
}

}  // namespace ctxmenu

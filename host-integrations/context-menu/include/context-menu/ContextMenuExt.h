#pragma once
// The file manager's context-menu extension: for a selection of files it
// offers "Convert to QUIR" (files the suite converts) and "Merge in Vemra
// Dravo..." (two or more files it merges), and hands the chosen files to the
// main program as a conversion request. The shell is the caller: a file list
// in place of the drop data, a small menu model in place of the menu.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context-menu/ConversionRequest.h"

namespace ctxmenu {

using HResult = int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005u);

inline constexpr unsigned kCmfDefaultOnly = 0x1;
inline constexpr unsigned kGcsHelpText = 0x1;
inline constexpr unsigned kGcsUnicode = 0x4;

struct MenuEntry {
    bool separator = false;
    std::u16string text;
    unsigned commandId = 0;
    bool bitmap = false;
};
// The menu the shell shows, in the order of its entries.
struct MenuModel {
    std::vector<MenuEntry> entries;
    void Insert(size_t index, MenuEntry entry);
};

// What the extension needs of its surroundings; the defaults are the
// system's (registry stand-in, SysParam.ini, uname, the message channel).
struct ContextMenuEnvironment {
    // The InstallDir value of the InstallInfo key (the 64-bit key on 64-bit systems).
    std::function<std::optional<std::string>()> readInstallDir;
    std::function<bool()> englishInterface;
    RequestDelivery delivery;
    // The message box: text and caption.
    std::function<void(const std::u16string& text, const std::u16string& caption)> showMessage;
};
ContextMenuEnvironment SystemEnvironment();

// The registry key of the installation folder on this machine: the
// Wow6432Node key when the native architecture (uname) is 64-bit x86 or IA-64.
std::string InstallInfoKey();

class CZulContextMenuExt {
public:
    explicit CZulContextMenuExt(ContextMenuEnvironment environment = SystemEnvironment());

    // The selection, in its order; kInvalidArg when there is no menu to show.
    HResult Initialize(const std::vector<std::string>& files);
    // Inserts the entries at index; *inserted = entries inserted.
    HResult QueryContextMenu(MenuModel& menu, size_t index, unsigned firstId, unsigned lastId, unsigned flags,
                             unsigned* inserted);
    // The help text of a command, in UTF-16 (flags with kGcsUnicode) or in
    // the ANSI code page, cut to size units or bytes with the terminator.
    HResult GetCommandString(unsigned command, unsigned flags, std::u16string* wide, std::string* narrow,
                             size_t size);
    // A command by number (0 convert, 1 merge) or a verb given as text, which is refused.
    HResult InvokeCommand(unsigned command, const char* verbText = nullptr);
    bool RunConvert();
    bool RunMeld();

    bool IsConvertibleFile(std::string_view path) const;
    bool IsMergeableFile(std::string_view path) const;
    bool ReadInstallDir();

    int ConvertibleCount() const { return m_convertible; }
    int MergeableCount() const { return m_mergeable; }
    const std::u16string& RequestList() const { return m_requestList; }
    const std::string& InstallFolder() const { return m_installFolder; }

private:
    bool Run(RequestVerb verb);

    ContextMenuEnvironment m_env;
    std::u16string m_requestList;
    int m_convertible = 0;
    int m_mergeable = 0;
    std::string m_installFolder;  // ends with '/'
    bool m_bitmap = true;         // the 13 x 13 menu picture ships with the extension
};

// The plug-ins in the installation's Plugins/ folder that make further
// extensions convertible (Chinese interface only): file name and extensions.
struct PlugInKinds {
    const char* fileName;
    std::vector<const char*> extensions;
};
const std::vector<PlugInKinds>& PlugInTable();

}  // namespace ctxmenu

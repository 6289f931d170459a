#pragma once
// The main frame's template list, the file history of ParamTPL/dirtpl.map
// ([FileHistory]) and the installed face names of the template dialogs.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TemplateListEntry {
    std::u16string name;
    std::u16string path;
    int kind = 4;  // 1 QUIR, 2 QUIR/A, 3 QUIR/M, 4 a user template without QUIRFileType
};

struct FileHistoryRecord {
    std::u16string Directory, DstDirectory, FileName, ResetFontDir, AddFontDir;
    std::u16string ParamTpl = u"\u6807\u51c6\u6a21\u677f";  // "standard template"
    std::u16string QUIRTpl = u"QUIR";
};

struct FontFaceEntry {
    std::u16string faceName;
    std::u16string second;
};

// Lines of what was left out of a stored file (the caller logs them).
using LeftOutReport = std::function<void(const std::u16string& what)>;

void LoadTemplateList(std::vector<TemplateListEntry>& list);
void AppendUserTemplates(const std::u16string& folder, const std::u16string& extension,
                         std::vector<TemplateListEntry>& list);
int GetTemplateQUIRFileType(const std::u16string& path);
// The one rule from a template name (or file name) to its file's name: every
// "/" removed. Such a name is refused (IsTemplateFileName false) when it is
// empty, begins with ".", or holds "\", a NUL or another control character,
// so that no name leads out of the template folder.
std::u16string TemplateFileStem(std::u16string_view name);
bool IsTemplateFileName(std::u16string_view fileName);
// <data folder>ParamTPL/ + the name without '/' + ".tplx".
std::u16string GetUserTemplatePath(const std::u16string& name);
// The new file of a renamed template: GetUserTemplatePath's rule for the new
// name, refused (empty) when it would leave ParamTPL/ or names no file.
std::u16string RenamedTemplatePath(const std::u16string& newName);
std::u16string GetLastQUIRTemplate();
// False (nothing written) when the name cannot be held in the ANSI code page.
bool SaveLastQUIRTemplate(const std::u16string& name);
void LoadFileHistory(FileHistoryRecord& record);
// Writes the non-empty fields; a field the ANSI code page cannot hold is left
// out and reported. 1 for a null record, else 0.
int SaveFileHistory(const FileHistoryRecord* record, const LeftOutReport& report = {});
// Face names of the installed TrueType and OpenType fonts (each family once,
// by its first name) without those beginning with '@'.
void CollectFontFaceNames(std::vector<FontFaceEntry>& list);
std::u16string TemplateMapPath();

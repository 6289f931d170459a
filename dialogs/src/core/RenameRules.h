#pragma once
// The rules of renaming a template by editing its label in the manager's tree:
// the edited text checked and normalised, and the files the rename writes and
// removes. Built-in templates are never renamed.
#include <functional>
#include <optional>
#include <string>

namespace dravoui {

enum RenameStrings : int {
    kStrRenameBuiltIn = 48,
};

struct RenameCheck {
    enum Outcome {
        Accept,     // `name` is the new label (upper case)
        End,        // nothing happens (a message when `message` is set)
        Reopen,     // the edit opens again (after `message` when set)
    } outcome = End;
    int message = 0;
    std::u16string name;
};

// `edited` is null for a cancelled edit; `builtIn` answers for the old label,
// `taken` whether a template of the kind bears a name (scanned afresh).
RenameCheck CheckTemplateRename(bool quir, const std::u16string& oldLabel, const std::optional<std::u16string>& edited,
                                const std::function<bool(const std::u16string&)>& builtIn,
                                const std::function<bool(const std::u16string&)>& taken);

// The name an export gives the template from the chosen file name (steps
// of the export command): Accept with the upper-case name, or Reopen (the file
// dialog opens again) after `message` (47 no name, 24 malformed, 25 too long,
// 26 taken). `proposedFile` is the proposed file name without extension.
enum ExportStrings : int { kStrExportNoName = 47 };
RenameCheck CheckExportName(bool quir, const std::u16string& chosenFileName, const std::u16string& proposedFile,
                            const std::function<bool(const std::u16string&)>& taken);

// The user file of a template: QUIR names without '/', plus ".tplx"; older
// names plus ".tpl".
std::u16string TemplateFileName(bool quir, const std::u16string& name);

// The files of a rename. Two QUIR names that differ only by '/' share a file:
// the old file is removed only when it is not the new one, and a new file that
// exists but is not the old template's belongs to another template (refused,
// string 26).
struct RenameFiles {
    std::u16string oldFile, newFile;
    bool refused = false;
    bool deleteOld = false;
};
RenameFiles PlanRenameFiles(bool quir, const std::u16string& oldLabel, const std::u16string& newName,
                            const std::function<bool(const std::u16string& file)>& fileExists);

}  // namespace dravoui

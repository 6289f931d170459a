#pragma once
// The user template files the manager's commands remove: exactly the file the
// template list holds for a template, never one built from a displayed name.
#include <string>

namespace dravoui {

enum class TemplateDeleteResult { Deleted, Refused, Failed };

// Deletes `listedPath` (a full path, or a file name inside `folder`) when it
// names a regular file directly inside the user template folder `folder`
// (a link is neither followed nor removed). Refused: outside the folder, not
// a regular file, or a name that does not convert; Failed: the system refused.
TemplateDeleteResult DeleteUserTemplateFile(const std::u16string& folder, const std::u16string& listedPath);

}  // namespace dravoui

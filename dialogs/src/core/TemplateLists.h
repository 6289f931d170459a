#pragma once
// The template folders scanned for display names: built-in templates in the
// installation's ParamTPL/, the user's in the per-user ParamTPL/. Nothing is
// cached; lists are appended to. Files of one folder are taken in CompareNames
// order of their names.
#include <string>
#include <vector>

namespace dravoui {

using NameList = std::vector<std::u16string>;

std::u16string UserTemplateFolder();       // per-user ParamTPL/
std::u16string InstalledTemplateFolder();  // installation ParamTPL/

// Older kind: built-ins (file names only), then the user's *.tpl in upper case.
void ListTplTemplates(NameList& names, NameList& files, bool warn);
// QUIR names: built-ins 57, 100, 95, then the user's *.tplx in upper case.
void ListQuirTemplateNames(NameList& names, bool warn);
// QUIR names with full paths for kind 0 (all), 1 or 3; kind 2 lists nothing.
void ListQuirTemplates(NameList& names, NameList& files, int kind, bool warn);

void CollectTemplateNames(const std::u16string& folder, const std::u16string& extension,
                          NameList& names, bool warn);
void CollectTemplatesWithFiles(const std::u16string& folder, const std::u16string& extension,
                               int kind, NameList& names, NameList& files, bool warn);

// [GeneralInformation] of a template file: the display name (up to 258
// units, the fallback when missing or empty) and QUIRFileType ("1" default).
std::u16string TemplateDisplayName(const std::u16string& path, const std::u16string& fallback);
int TemplateKind(const std::u16string& path);

// Rewrites ParamTPL/dirtpl.map from the folders.
int RebuildQuirTemplateMap();

// Name rules of the naming dialogs.
bool HasForbiddenNameChars(const std::u16string& name, bool allowSlash);
bool CheckNameSlashes(const std::u16string& name);
int WeightedNameLength(const std::u16string& name);
std::u16string TrimLeadingSpaces(const std::u16string& name);
std::u16string NormaliseParentheses(const std::u16string& name);

// ASCII upper case, as the lists show user templates.
std::u16string UpperName(const std::u16string& name);

}  // namespace dravoui

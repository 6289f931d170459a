#pragma once
// Finding a template's file by its display name. The folder and language
// routines (GetAppDataDir, GetUserDataFolder, GetInstallRoot, GetUILanguage,
// HasExtension) are the settings library's; every call looks again.
#include <string>
#include <string_view>

#include "settings_env/DataFolders.h"

namespace jobdeck {

// The folder of template files below the data folders.
inline constexpr char16_t kTemplateFolder[] = u"ParamTPL/";

// The built-in templates, in lookup order; their files are <name>.tpdx in
// ParamTPL/ of the installation data folder.
inline constexpr const char16_t* kBuiltInTemplates[] = {u"QUIR", u"QUIR(OCR)", u"QUIRA", u"QUIRM"};

// The name of the first *.tplx file of the folder (in the order the file
// system lists them) whose ParameterTemplateName equals `wanted` without case;
// `out` is left alone when none matches.
void FindUserTemplateFile(const std::u16string& folder, std::u16string_view wanted, std::u16string& out);

// The file name (with extension) of the template called `wanted`: a built-in
// one first, then the user's; `out` keeps what it held when none matches.
void FindTemplateFile(std::u16string_view wanted, std::u16string& out);

// ASCII case-insensitive equality, as names and extensions are compared.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace jobdeck

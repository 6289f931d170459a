#pragma once
// The folders the runner builds paths from, and the lookup of a template file
// by its template name. Folder paths are UTF-16, built with '/', and end with
// '/'. The data folder (built-in .tpdx templates) is the settings library's
// GetUserDataFolder, the user folder (.tplx templates) its GetAppDataDir.
#include <string>
#include <string_view>

namespace jobrunner {

inline constexpr char16_t kTemplateFolder[] = u"ParamTPL/";

// The built-in templates in lookup order; their files are <name>.tpdx.
inline constexpr const char16_t* kBuiltInTemplates[] = {u"QUIR", u"QUIR(OCR)", u"QUIRA", u"QUIRM"};

// The folder of the running program.
std::u16string GetExecutableFolder();
// The private temporary folder (created when missing); empty when it cannot be had.
std::u16string GetDefaultWorkFolder();

// The file name (with extension) of the template called `name`: first the
// built-in template whose ParameterTemplateName equals it, then the first
// user template (*.tplx in directory order) whose ParameterTemplateName
// (default: the file name without extension) equals it without case. Empty
// when none matches.
std::u16string FindTemplateFile(std::u16string_view name);

// The folder a template file name belongs in: the data folder's ParamTPL/ for
// .tpdx, the user folder's for .tplx; empty for any other name, and for a
// name holding a path separator (a template is a plain file name there).
std::u16string TemplateFolderFor(std::u16string_view fileName);

}  // namespace jobrunner

#pragma once
// The parameter template of a print job: chosen through dirtpl.map or by the
// subset its name names, loaded with the print path's read defaults.
#include <memory>
#include <string>
#include <string_view>

class CParaTPLX;

namespace printcap {

// The file of a template name: its dirtpl.map entry, else the built-in file
// of the data folder's ParamTPL/ that the name's subset gives ("QUIR/A" ->
// QUIRA.tpdx, else "QUIR/M" -> QUIRM.tpdx, else "QUIR(OCR)" ->
// QUIR(OCR).tpdx, else QUIR.tpdx; case-sensitive, in that order).
std::u16string ChoosePrintTemplate(std::u16string_view name);
// The built-in file name alone of that rule.
std::u16string DefaultTemplateFile(std::u16string_view name);
// A template loaded from the file; a file that cannot be read leaves the
// read defaults (QUIRVersion 2, ReadModePad and ReadModePC 1).
std::unique_ptr<CParaTPLX> LoadPrintTemplate(std::u16string_view path);

}  // namespace printcap

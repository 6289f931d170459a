#pragma once
#include "jobdeck/JobTemplate.h"

class IFontSource;

namespace jobdeck {

// The font-name map of a font name table built on the source (the installed
// fonts by default): every style's full name without blanks -> its PostScript
// name; the first value of a key stays.
TemplateTextMap BuildFontNameMap();
TemplateTextMap BuildFontNameMap(IFontSource& source);

// Empties the template's FontNames and refills it from the installed fonts.
void RefreshTemplateFontMap(CParaTPLX& paraTemplate);

}  // namespace jobdeck

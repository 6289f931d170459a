#pragma once
// How the run-form reader makes the template object of a source. The default
// builds a jobdeck::CParaTPLX for the name and fills its font-name map from the
// installed fonts; the fuzz target swaps in a lighter one.
#include <optional>

#include "base/WideString.h"
#include "jobdeck/JobTemplate.h"

namespace jobdeck {

// The font-name map of the installed fonts, built by the first template of a
// reading and copied into every template of it.
using FontNameCache = std::optional<TemplateTextMap>;

using TemplateFactory = CParaTPLX* (*)(const CWideString& templateName, FontNameCache& fontNames);

// A new template object for the name, or null when memory runs out.
CParaTPLX* MakeSourceTemplate(const CWideString& templateName, FontNameCache& fontNames);

// Replaces the factory (null restores the default); returns the previous one.
TemplateFactory SetTemplateFactory(TemplateFactory factory);

}  // namespace jobdeck

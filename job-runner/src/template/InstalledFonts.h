#pragma once
// The installed-font table of a template: upper-case face name without
// spaces -> font file. Faces come as registry-style value names ("Arial &
// Arial Narrow (TrueType)"); the font's kind is the last three characters of
// its file name, compared without case.
#include <string>

#include "jobdeck/JobTemplate.h"

namespace jobrunner {

// Adds the faces of one installed font: TTC collections split their face text
// at " & " (after renaming three known collection faces), TTF fonts rename two
// faces; other kinds are ignored. The face text is the value name up to the
// character before its last "(". A face already present keeps its file.
void AddInstalledFont(jobdeck::TemplateTextMap& table, const std::u16string& valueName,
                      const std::u16string& file);

// Empties the table and fills it from the fonts fontconfig lists, each full
// name given as "<name> (TrueType)".
void BuildInstalledFontTable(jobdeck::TemplateTextMap& table);

}  // namespace jobrunner

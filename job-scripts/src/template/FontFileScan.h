#pragma once
// The installed font files by face: the map a template carries so that the
// workflow layer can find the file of a font it embeds.
#include <string>

#include "jobdeck/JobTemplate.h"

namespace jobdeck {

// Adds one installed font: kind TTC (the file's last three characters, without
// case) splits the face text at " & " (after renaming three known collection
// faces), kind TTF renames two Chinese faces to their GB2312 names; each face
// is upper-cased with its spaces removed and mapped to the file unless it is
// there already. Other kinds are skipped.
void AddInstalledFont(TemplateTextMap& fontFiles, const std::u16string& face, const std::u16string& file);

// Fills the map from the installed fonts (fontconfig): every full name of
// every TrueType font file, or its family names when it has no full name.
// Returns 0, or 1 when the font list cannot be had (the map unchanged).
int ScanInstalledFontFiles(TemplateTextMap& fontFiles);

}  // namespace jobdeck

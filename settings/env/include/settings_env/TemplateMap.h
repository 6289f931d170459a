#pragma once
// The template map file ParamTPL/dirtpl.map in the per-user data folder: its
// section [TPLFileMap] maps the display name of every current-kind template
// to the full path of its file.
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kTemplateMapFile[] = u"dirtpl.map";
inline constexpr char16_t kTemplateMapSection[] = u"TPLFileMap";

// Path of the map file.
std::u16string GetTemplateMapPath();

// Empties [TPLFileMap] and refills it from the built-in templates (QUIR, QUIRA,
// QUIRM, QUIR(OCR)) and then from every *.tplx of the user's template folder;
// a later equal display name replaces an earlier one. A template whose name or
// path the map's ANSI code page cannot hold is left out (never stored with '?'
// in its place); its file path goes to `leftOut` when given. The map is
// rewritten under its write lock. Returns a ProfileResult.
int RebuildTemplateMap(std::vector<std::u16string>* leftOut = nullptr);

// The file mapped to a display name; empty when the name is not mapped.
std::u16string LookupTemplateMap(std::u16string_view displayName);

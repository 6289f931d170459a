#pragma once
// Shared text routines of the book: href resolution inside the package,
// whitespace collapsing and text duplication.
#include "base/WideString.h"

#include <cstdint>

// Makes `href`, found in the document at `basePath`, a path inside the package.
// False, with the href copied unchanged, for an external link ("://" after the
// first character, "mailto:") and a bare fragment. A leading "/" is kept.
bool ResolvePackagePath(const CWideString& basePath, const CWideString& href, CWideString& out);

// White-space code of the "pre-line" keeping mode: line feeds and carriage returns are not spaces.
inline constexpr int kWhiteSpaceKeepLines = 5;

// Collapses `text` in place: soft hyphens go, each run of units up to 32
// becomes one space, a leading run goes unless *endsInText is set. Returns the
// new length; *endsInText becomes whether the last unit written is above 32.
int32_t CollapseWhitespace(bool* endsInText, char16_t* text, int whiteSpaceMode);

// A new[] copy of zero-terminated text; null for null text or no memory.
char16_t* DuplicateText(const char16_t* text);

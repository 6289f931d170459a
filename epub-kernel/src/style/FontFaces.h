#pragma once
// The book's font-face registry as the style layer reaches it.
#include <vector>

struct EKBookModel;
struct EKFontGroup;
struct ManifestItem;

// Resolves the group's family names to faces of the book's registry; `files`
// (or null) are the font files of an @font-face rule.
void ResolveFontFaces(EKBookModel* book, EKFontGroup* group, const std::vector<ManifestItem*>* files,
                      bool promote);

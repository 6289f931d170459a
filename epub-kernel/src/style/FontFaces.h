#pragma once
// The book's font-face registry: every family name met in CSS, normalised,
// with one face per style and weight; @font-face rules attach font files.
#include "base/WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct EKBookModel;
struct EKFontGroup;
struct ManifestItem;
struct EKFontFamily;

struct EKFontFace {
    int32_t id = 0;
    const char16_t* familyName = nullptr;  // the family entry's text
    int32_t generic = 0;  // serif 1, sans-serif 2, cursive 3, fantasy 4, monospace 5
    int32_t style = 0;
    int32_t weight = 0;
    bool hasFiles = false;
    std::vector<ManifestItem*> files;
    EKFontFamily* family = nullptr;
};

struct EKFontFamily {
    CWideString name;
    std::vector<std::unique_ptr<EKFontFace>> faces;  // in creation order
};

using EKFontRegistry = std::map<CWideString, std::unique_ptr<EKFontFamily>>;

// Resolves the group's family names to faces of the book's registry; `files`
// (or null) are the font files of an @font-face rule. With `promote` the face
// goes to the front of the group's face list.
void ResolveFontFaces(EKBookModel* book, EKFontGroup* group, const std::vector<ManifestItem*>* files,
                      bool promote);

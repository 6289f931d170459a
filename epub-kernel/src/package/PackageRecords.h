#pragma once
// The package records of an opened book: manifest items, spine entries, links,
// guide references and nav points. The book model owns them all.
#include "base/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct EKPageDocument;

enum EKManifestKind : int32_t {
    EK_MANIFEST_OTHER = 0,
    EK_MANIFEST_STYLE = 2,
    EK_MANIFEST_NCX = 3,      // named by the spine's toc attribute
    EK_MANIFEST_SPINE = 4,    // named by a spine itemref
    EK_MANIFEST_IMAGE = 6,
    EK_MANIFEST_XHTML = 8,
};

struct SpineEntry;

// Its ids are filed in the book's manifest (EKManifest::IdsOf).
struct ManifestItem {
    CWideString href;           // resolved inside the package
    int32_t kind = EK_MANIFEST_OTHER;
    int32_t spinePosition = 0;  // of the item's last spine entry; 0 outside the spine
    SpineEntry* spineEntry = nullptr;  // the manifest's, once the item is in the spine or a frame
};

// Parse states of a spine entry besides 0 (parsed) and error codes.
enum : int32_t { EK_SPINE_NOT_PARSED = -1, EK_SPINE_PARSING = -2 };

struct SpineEntry {
    SpineEntry();
    ~SpineEntry();
    SpineEntry(const SpineEntry&) = delete;
    SpineEntry& operator=(const SpineEntry&) = delete;

    ManifestItem* item = nullptr;
    EKPageDocument* document = nullptr;  // owned; null until parsed
    int32_t id = 0;
    int32_t state = EK_SPINE_NOT_PARSED;
    std::vector<int32_t> pageSheets;
};

struct HrefLink {
    CWideString href;                // resolved
    ManifestItem* target = nullptr;  // the item of href without its fragment
    CWideString fragment;            // after the first '#'
};

enum EKGuideKind : int32_t { EK_GUIDE_OTHER = 0, EK_GUIDE_TEXT = 1, EK_GUIDE_COVER = 2, EK_GUIDE_COVER_IMAGE = 3 };

struct GuideReference {
    CWideString title;
    int32_t kind = EK_GUIDE_OTHER;
    HrefLink link;
};

// The book's nav points lie in one list in document order, each before its
// children: the children of point i are the points from i + 1 to its `end`,
// the points of one level follow each other by their `end`s.
struct NavPointRecord {
    CWideString label;
    HrefLink link;
    int32_t playOrder = 0;
    int32_t sequence = 0;
    uint32_t end = 0;  // the position after its last descendant
};

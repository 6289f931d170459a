#pragma once
// EKBookModel: everything the kernel knows about one EPUB package: container,
// manifest, spine, navigation, metadata, guide, cover candidates, images and
// the book's one id counter. Made by the book's Load and deleted with the book.
#include "jov/JOVRecords.h"
#include "package/Manifest.h"
#include "package/OCFContainer.h"
#include "package/PackageRecords.h"
#include "style/FontFaces.h"
#include "style/StyleParser.h"
#include "style/StyleStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct EKBookModel;

// The XHTML page parser as the package layer drives it: parses the item of
// `entry` into entry.document and may queue further spine entries on the
// model (frames) while it runs. Returns 0 or a code.
class IEKPageParser {
public:
    virtual ~IEKPageParser() = default;
    virtual int32_t ParsePage(COCFContainer* container, EKBookModel* book, SpineEntry* entry) = 0;
};

// The XHTML page parser of a new book (page/PageParser.cpp). Throws std::bad_alloc.
std::unique_ptr<IEKPageParser> MakePageParser();

// Indexes of the cover candidates.
enum EKCoverCandidate : int {
    EK_COVER_GUIDE_IMAGE = 0,
    EK_COVER_GUIDE = 1,
    EK_COVER_META = 2,
    EK_COVER_PAGE_BY_ID = 3,
    EK_COVER_IMAGE_BY_ID = 4,
    EK_COVER_CANDIDATES = 5,
};

inline constexpr int kMetadataKinds = 21;  // kinds 1-20; entry 0 stays empty

struct EKImageEntry {
    int32_t imageId = 0;
    ManifestItem* item = nullptr;
};

struct EKBookModel {
    // Throws std::bad_alloc when memory runs out.
    EKBookModel(const char16_t* epubPath, const char16_t* workingFolder);
    ~EKBookModel();
    EKBookModel(const EKBookModel&) = delete;
    EKBookModel& operator=(const EKBookModel&) = delete;

    int32_t NextId() { return m_nextId++; }

    std::unique_ptr<BookMetadata> metadata;
    std::vector<NavPointRecord> navigation;  // document order (see NavPointRecord)
    // Entry k holds the text of metadata kind k, or null.
    std::vector<std::unique_ptr<CWideString>> metadataTable;
    std::vector<std::unique_ptr<GuideReference>> guide;
    ManifestItem* covers[EK_COVER_CANDIDATES] = {};
    std::vector<SpineEntry*> spine;  // spine order; an entry may stand twice
    std::map<std::u16string, EKImageEntry> images;
    EKManifest manifest;  // every item, by href and by id, with their spine entries
    std::unique_ptr<COCFContainer> container;
    CWideString epubPath;
    std::unique_ptr<IEKPageParser> pageParser;
    std::unique_ptr<CJOVPageStyleParser> styleParser;
    EKStyleStore styles;
    EKFontRegistry fontFamilies;  // normalised family name -> faces
    int32_t loadStatus = -1;  // -1 not loaded, 0 loaded, else the failed load's code
    const CWideString* ncxPath = nullptr;
    std::vector<SpineEntry*> parseQueue;

private:
    int32_t m_nextId = 1;
};

// Loads container.xml, the package document, the NCX and the built-in style sheet into `book`.
int32_t LoadPackage(EKBookModel* book);

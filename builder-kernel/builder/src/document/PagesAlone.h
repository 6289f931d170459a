#pragma once
// Pages written away from the package writer's thread: which pages may be,
// how one is written, and how its parts then reach the package in the
// order a page written in place gives them (DocumentFlush.cpp).
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "kernel/ItemStore.h"
#include "kernel/XmlPart.h"
#include "qob/QOBTypes.h"

class CQOBPage;
struct SchemaRef;

// The page resource parts of a page written with WritePage's `deferred`, in
// the order the page met them.
struct DeferredPageParts {
    // The package's PartSchema, taken on its thread; null: text parts (subset A).
    const SchemaRef* schema = nullptr;
    struct Part {
        CWideString name;
        std::unique_ptr<CXmlPart> part;  // null: its writing failed after the name
        // The data items (pictures) its objects stored while it was written,
        // relative to its "Res" folder: stored before the part, as in place.
        std::vector<DeferredItem> items;
    };
    std::vector<Part> parts;
};

// True when WritePage reads only the page and its objects and writes only to
// its writers and the deferred parts' items: every page resource container
// WritesAlone (no item stored but pictures of their own bytes, no
// swapped-out object, no object made for the write).
bool PageWritesAlone(const CQOBPage& page);

// The page part ("Page" and what WritePage fills in) coded at once against
// deferred.schema, on any thread; the page resource parts are left in
// `deferred`. 0 or the first code.
int32_t WritePagePartAlone(CQOBPage* page, int32_t subset, int32_t version, CXmlPart& part,
                           DeferredPageParts& deferred);

// On the package writer's thread, with the page's folder and number
// current: reserves each part's name, stores its items in its "Res" folder
// and the part, in order, as WritePage would have. 0 or the first failure.
int32_t StoreDeferredParts(DeferredPageParts& deferred, QOBDocumentKey key, int32_t subset);

#pragma once
// The declarations of one rule into a style record: property names of the
// property list, each value read into its group's field.
#include "base/WideString.h"
#include "text/TextCompare.h"

#include <cstdint>
#include <vector>

struct EKBookModel;
struct EKStyleRecord;
struct ManifestItem;

struct EKDeclarationSlot {
    EKCharRange name;
    EKCharRange value;
};

// Where url() references of a value resolve: the book and the path of the text.
struct EKUrlContext {
    EKBookModel* book = nullptr;
    const CWideString* basePath = nullptr;
};

// A new record holding the slots' known properties, or null when memory runs
// out; *filled tells whether any group was made.
EKStyleRecord* ReadDeclarations(const EKUrlContext& context, const std::vector<EKDeclarationSlot>& slots,
                                bool* filled);

// url() references of `value` resolved against the base path; kind 6 images,
// 7 fonts. Paths without a manifest item or container file are dropped from items.
void ExtractUrls(const EKUrlContext& context, const EKCharRange& value, int32_t kind,
                 std::vector<CWideString>* paths, std::vector<ManifestItem*>* items);
// The first url() of the value: its item (when found) and path.
bool ReadUrlValue(const EKUrlContext& context, const EKCharRange& value, CWideString& path, ManifestItem*& item);

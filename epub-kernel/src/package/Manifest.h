#pragma once
// EKManifest: the book's manifest items, kept compact for books of many
// items. The items lie in blocks at fixed addresses in the order they were
// made; the href and id indexes hold positions only, keyed by the items'
// own texts (the ids in one shared text). Each item has at most one spine
// entry, made on first use and owned here too.
#include "package/PackageRecords.h"
#include "package/TextIndex.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class EKManifest {
public:
    EKManifest() = default;
    EKManifest(const EKManifest&) = delete;
    EKManifest& operator=(const EKManifest&) = delete;

    // The item of `href`, or null.
    ManifestItem* Find(std::u16string_view href);
    // The item of `href`, made (kind EK_MANIFEST_OTHER) when there is none;
    // *made tells which. Throws std::bad_alloc, leaving the manifest as it was.
    ManifestItem* Add(const CWideString& href, bool* made = nullptr);

    // The item an id was first filed for, or null.
    ManifestItem* FindById(std::u16string_view id);
    // Files `id` for `item` (an item may have several); an id filed before
    // keeps its first item. Throws std::bad_alloc.
    void AddId(std::u16string_view id, ManifestItem* item);
    // The ids filed for `item`, in the order filed.
    std::vector<std::u16string_view> IdsOf(const ManifestItem* item) const;

    // The spine entry of `item`, made when it has none. Throws std::bad_alloc.
    SpineEntry* SpineEntryOf(ManifestItem* item);

    std::size_t Size() const { return m_items.size(); }
    // Items in the order they were made.
    ManifestItem& At(std::size_t position) { return m_items[position]; }
    void Clear();

private:
    struct IdRecord {
        ManifestItem* item;
        uint32_t offset;  // in m_idText
        uint32_t length;
    };
    std::u16string_view HrefAt(uint32_t position) const;
    std::u16string_view IdAt(uint32_t position) const;

    std::deque<ManifestItem> m_items;
    std::deque<SpineEntry> m_spineEntries;  // after the items: its entries point at them
    EKTextIndex m_byHref;
    std::vector<IdRecord> m_ids;
    std::u16string m_idText;
    EKTextIndex m_byId;  // the first record of each id
};

/*
 * Keeps manifest items and spine entries in deques, where appending moves no element, so pointers
 * to them hold until Clear. The two indexes store positions only, and HrefAt and IdAt turn a
 * position back into its text for them. Therefore Add and AddId store the record first and then
 * insert its position, and take the record back if the insert throws.
 */
#include "package/Manifest.h"

#include <limits>
#include <new>

std::u16string_view EKManifest::HrefAt(uint32_t position) const
{
    const CWideString& href = m_items[position].href;
    return std::u16string_view(href.GetText(), static_cast<std::size_t>(href.GetLength()));
}

// Records hold an offset because m_idText may move as it grows. For the same reason the returned
// view is good only until the next AddId or Clear.
std::u16string_view EKManifest::IdAt(uint32_t position) const
{
    const IdRecord& record = m_ids[position];
    return std::u16string_view(m_idText).substr(record.offset, record.length);
}

ManifestItem* EKManifest::Find(std::u16string_view href)
{
    const uint32_t position = m_byHref.Find(href, [this](uint32_t at) { return HrefAt(at); });
    return position == EKTextIndex::kNone ? nullptr : &m_items[position];
}

ManifestItem* EKManifest::Add(const CWideString& href, bool* made)
{
    const std::u16string_view key(href.GetText(), static_cast<std::size_t>(href.GetLength()));
    if (ManifestItem* found = Find(key)) {
        if (made)
            *made = false;
        return found;
    }
    // kNone marks "not found" in the index, so positions must stay below it.
    if (m_items.size() >= EKTextIndex::kNone - 1)
        throw std::bad_alloc();
    ManifestItem& item = m_items.emplace_back();
    item.href = href;
    // A copy of another length is treated as memory running out.
    if (item.href.GetLength() != href.GetLength()) {
        m_items.pop_back();
        throw std::bad_alloc();
    }
    try {
        m_byHref.Insert(static_cast<uint32_t>(m_items.size() - 1), [this](uint32_t at) { return HrefAt(at); });
    } catch (...) {
        m_items.pop_back();
        throw;
    }
    if (made)
        *made = true;
    return &item;
}

ManifestItem* EKManifest::FindById(std::u16string_view id)
{
    const uint32_t position = m_byId.Find(id, [this](uint32_t at) { return IdAt(at); });
    return position == EKTextIndex::kNone ? nullptr : m_ids[position].item;
}

void EKManifest::AddId(std::u16string_view id, ManifestItem* item)
{
    if (!item)
        return;
    if (m_idText.size() + id.size() > std::numeric_limits<uint32_t>::max() || m_ids.size() >= EKTextIndex::kNone - 1)
        throw std::bad_alloc();
    // A repeated id gets a record but no index entry: after "a" is filed for item X and then for
    // Y, FindById gives X, while IdsOf lists "a" for both.
    const bool first = FindById(id) == nullptr;
    const std::size_t textSize = m_idText.size();
    bool filed = false;
    try {
        m_idText.append(id);
        m_ids.push_back(IdRecord{item, static_cast<uint32_t>(textSize), static_cast<uint32_t>(id.size())});
        filed = true;
        if (first)
            m_byId.Insert(static_cast<uint32_t>(m_ids.size() - 1), [this](uint32_t at) { return IdAt(at); });
    } catch (...) {
        // The append or the push_back may have thrown before the record was in, so it is removed
        // only when it was filed.
        if (filed)
            m_ids.pop_back();
        m_idText.resize(textSize);
        throw;
    }
}

std::vector<std::u16string_view> EKManifest::IdsOf(const ManifestItem* item) const
{
    std::vector<std::u16string_view> ids;
    for (uint32_t position = 0; position < m_ids.size(); ++position)
        if (m_ids[position].item == item)
            ids.push_back(IdAt(position));
    return ids;
}

SpineEntry* EKManifest::SpineEntryOf(ManifestItem* item)
{
    if (!item)
        return nullptr;
    if (!item->spineEntry) {
        SpineEntry& entry = m_spineEntries.emplace_back();
        entry.item = item;
        item->spineEntry = &entry;
    }
    return item->spineEntry;
}

void EKManifest::Clear()
{
    // Spine entries point at items and so go first, as in the destructor.
    m_spineEntries.clear();
    m_items.clear();
    m_byHref.Clear();
    m_ids.clear();
    m_idText.clear();
    m_byId.Clear();
}

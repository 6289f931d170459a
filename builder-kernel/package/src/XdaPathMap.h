#pragma once
// XdaPathMap: a package's record lists by item path, in path order. The lists
// lie in one array sorted by path (24 bytes an item, where a tree node took
// 64): a path past the last appends, others are inserted in place, and Assign
// makes the whole map from the records of opened entries with one sort.
// Inserting or erasing moves the lists: iterators and references to them
// hold until the next change of the map. Row lists (XdaRecordList::IsRow)
// name paths that no record list names.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "XdaItemRecord.h"
#include "XdaPath.h"
#include "XdaRecordList.h"

class XdaPathMap
{
public:
    using value_type = std::pair<XdaPath, XdaRecordList>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    iterator begin() { return m_lists.begin(); }
    iterator end() { return m_lists.end(); }
    const_iterator begin() const { return m_lists.begin(); }
    const_iterator end() const { return m_lists.end(); }
    size_t size() const { return m_lists.size(); }
    bool empty() const { return m_lists.empty(); }
    void clear()
    {
        m_lists.clear();
        m_lists.shrink_to_fit();
    }

    // The first list whose path does not order before `key` (an XdaPath or a CWideString).
    template <class Key>
    iterator lower_bound(const Key& key)
    {
        return std::lower_bound(m_lists.begin(), m_lists.end(), key,
                                [](const value_type& list, const Key& k) { return XdaPathLess{}(list.first, k); });
    }
    template <class Key>
    const_iterator lower_bound(const Key& key) const
    {
        return std::lower_bound(m_lists.begin(), m_lists.end(), key,
                                [](const value_type& list, const Key& k) { return XdaPathLess{}(list.first, k); });
    }
    template <class Key>
    iterator find(const Key& key)
    {
        iterator found = lower_bound(key);
        return found != m_lists.end() && found->first.Compare(key) == 0 ? found : m_lists.end();
    }
    template <class Key>
    size_t count(const Key& key) const
    {
        const_iterator found = lower_bound(key);
        return found != m_lists.end() && found->first.Compare(key) == 0 ? 1 : 0;
    }
    template <class Key>
    size_t erase(const Key& key)
    {
        iterator found = find(key);
        if (found == m_lists.end())
            return 0;
        m_lists.erase(found);
        return 1;
    }

    // The list of `path`, made empty when missing (second: made). Throws std::bad_alloc.
    std::pair<iterator, bool> try_emplace(const XdaPath& path)
    {
        if (m_lists.empty() || m_lists.back().first.Compare(path) < 0) {
            m_lists.emplace_back(path, XdaRecordList());
            return {m_lists.end() - 1, true};
        }
        iterator place = lower_bound(path);
        if (place != m_lists.end() && place->first.Compare(path) == 0)
            return {place, false};
        return {m_lists.emplace(place, path, XdaRecordList()), true};
    }

    // Replaces the map by the lists of `records` (kept in their order within
    // each path); each record shares its list's path. Throws std::bad_alloc.
    void Assign(std::vector<CXdaItemRecord*>& records)
    {
        clear();
        std::stable_sort(records.begin(), records.end(), [](const CXdaItemRecord* a, const CXdaItemRecord* b) {
            return a->path.Compare(b->path) < 0;
        });
        size_t paths = 0;
        for (size_t i = 0; i < records.size(); ++i)
            paths += i == 0 || records[i - 1]->path.Compare(records[i]->path) != 0 ? 1 : 0;
        m_lists.reserve(paths);
        for (CXdaItemRecord* record : records) {
            if (m_lists.empty() || m_lists.back().first.Compare(record->path) != 0)
                m_lists.emplace_back(record->path, XdaRecordList());
            value_type& list = m_lists.back();
            if (!record->path.Shares(list.first))
                record->path = list.first;
            list.second.push_back(record);
        }
    }

    // Replaces the map by row lists (path and XdaRecordList::SetRow each);
    // false, and the map left empty, when two name one path. Throws std::bad_alloc.
    bool AssignRows(std::vector<value_type>& rows)
    {
        clear();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const value_type& a, const value_type& b) { return a.first.Compare(b.first) < 0; });
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i - 1].first.Compare(rows[i].first) == 0)
                return false;
        }
        m_lists.swap(rows);
        return true;
    }

    // As Assign, but the row lists stay. Throws std::bad_alloc.
    void AssignKeepingRows(std::vector<CXdaItemRecord*>& records)
    {
        m_lists.erase(std::remove_if(m_lists.begin(), m_lists.end(),
                                     [](const value_type& list) { return !list.second.IsRow(); }),
                      m_lists.end());
        const size_t rows = m_lists.size();
        std::stable_sort(records.begin(), records.end(), [](const CXdaItemRecord* a, const CXdaItemRecord* b) {
            return a->path.Compare(b->path) < 0;
        });
        for (CXdaItemRecord* record : records) {
            if (m_lists.size() == rows || m_lists.back().first.Compare(record->path) != 0)
                m_lists.emplace_back(record->path, XdaRecordList());
            value_type& list = m_lists.back();
            if (!record->path.Shares(list.first))
                record->path = list.first;
            list.second.push_back(record);
        }
        std::inplace_merge(m_lists.begin(), m_lists.begin() + static_cast<std::ptrdiff_t>(rows), m_lists.end(),
                           [](const value_type& a, const value_type& b) { return a.first.Compare(b.first) < 0; });
    }

private:
    std::vector<value_type> m_lists;
};

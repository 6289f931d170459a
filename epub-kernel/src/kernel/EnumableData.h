#pragma once
// CEKEnumableData: elements in insertion order, found by id, walked with a
// 1-based cursor; a default element answers when nothing is found. The
// release routine frees each element when the collection is cleared.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class CEKEnumableData {
public:
    using Release = void (*)(T*);

    explicit CEKEnumableData(Release release, T* defaultElement = nullptr)
        : m_release(release), m_default(defaultElement)
    {
    }
    virtual ~CEKEnumableData() { Clear(); }
    CEKEnumableData(const CEKEnumableData&) = delete;
    CEKEnumableData& operator=(const CEKEnumableData&) = delete;

    // Takes `element` (released on failure too). Throws std::bad_alloc.
    void Add(int32_t id, T* element)
    {
        try {
            m_elements.push_back(element);
        } catch (...) {
            if (m_release)
                m_release(element);
            throw;
        }
        // Ids mostly come in rising order: the index grows at its end.
        if (m_ids.empty() || m_ids.back().first < id) {
            m_ids.emplace_back(id, element);
            return;
        }
        const auto at = Lower(id);
        if (at != m_ids.end() && at->first == id)
            at->second = element;
        else
            m_ids.emplace(at, id, element);
    }
    void Clear()
    {
        for (T* element : m_elements)
            if (element && m_release)
                m_release(element);
        m_elements.clear();
        m_ids.clear();
        m_cursor = 0;
    }
    void Reset() { m_cursor = 0; }
    bool Next()
    {
        if (m_cursor >= m_elements.size())
            return false;
        ++m_cursor;
        return true;
    }
    T* Current() const
    {
        return m_cursor >= 1 && m_cursor <= m_elements.size() ? m_elements[m_cursor - 1] : m_default;
    }
    T* Find(int32_t id) const
    {
        const auto found = Lower(id);
        return found != m_ids.end() && found->first == id && found->second ? found->second : m_default;
    }
    int32_t Count() const { return static_cast<int32_t>(m_elements.size()); }
    const std::vector<T*>& Elements() const { return m_elements; }

private:
    using Index = std::vector<std::pair<int32_t, T*>>;
    typename Index::iterator Lower(int32_t id)
    {
        return std::lower_bound(m_ids.begin(), m_ids.end(), id,
                                [](const std::pair<int32_t, T*>& entry, int32_t key) { return entry.first < key; });
    }
    typename Index::const_iterator Lower(int32_t id) const
    {
        return std::lower_bound(m_ids.begin(), m_ids.end(), id,
                                [](const std::pair<int32_t, T*>& entry, int32_t key) { return entry.first < key; });
    }

    std::vector<T*> m_elements;
    Index m_ids;  // sorted by id, the last element added under an id
    std::size_t m_cursor = 0;
    Release m_release;
    T* m_default;
};

#pragma once
// CEKEnumableData: elements in insertion order, found by id, walked with a
// 1-based cursor; a default element answers when nothing is found. The
// release routine frees each element when the collection is cleared.
#include <cstdint>
#include <map>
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
        m_ids[id] = element;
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
        const auto found = m_ids.find(id);
        return found != m_ids.end() && found->second ? found->second : m_default;
    }
    int32_t Count() const { return static_cast<int32_t>(m_elements.size()); }
    const std::vector<T*>& Elements() const { return m_elements; }

private:
    std::vector<T*> m_elements;
    std::map<int32_t, T*> m_ids;
    std::size_t m_cursor = 0;
    Release m_release;
    T* m_default;
};

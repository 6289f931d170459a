#pragma once
// CPdfNamedDestinations: the destinations named destinations stand for, as
// links of a document parsed them, kept by name so that the many links to
// one name (an index's, a table of contents') look it up and read it once.
// Only a name whose value reaches its explicit array without naming another
// is kept, with the hops it took (a parse with fewer hops left reads it
// again). The named values are taken to stay as read, as the name tree is.
// At most kMaxNames are kept. Not locked: the document's lock guards it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct PdfKeptDestination {
    int32_t hops = 0;  // from the name to its explicit array
    bool parsed = false;
    int32_t pageIndex = -1;
    int32_t fit = 0;
    uint32_t given = 0;
    double values[4] = {0, 0, 0, 0};
};

class CPdfNamedDestinations {
public:
    static constexpr size_t kMaxNames = 65536;

    const PdfKeptDestination* Find(const std::string& name) const
    {
        const auto it = m_kept.find(name);
        return it != m_kept.end() ? &it->second : nullptr;
    }
    void Keep(const std::string& name, const PdfKeptDestination& kept)
    {
        if (m_kept.size() < kMaxNames)
            m_kept.insert_or_assign(name, kept);
    }
    size_t GetCount() const { return m_kept.size(); }

private:
    std::unordered_map<std::string, PdfKeptDestination> m_kept;
};

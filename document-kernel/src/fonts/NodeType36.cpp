/*
 * Describes node kind 36 to the model and keeps a private copy of a byte buffer, which GetData
 * lends out by pointer.
 */
#include "fonts/NodeType36.h"

#include <new>

#include "zem/ZemResult.h"

const QuirClassEntry* CQuirNodeType36::ClassEntry() const
{
    static const QuirClassEntry entry{"NodeType36", kKind, 0, {}, {}, {}, false, false};
    return &entry;
}

int32_t CQuirNodeType36::SetData(const uint8_t* data, size_t size)
{
    if (!data || size < 1)
        return ZEM_E_FAIL;
    try {
        m_data.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    return 0;
}

int32_t CQuirNodeType36::GetData(const uint8_t*& data, size_t& size) const
{
    if (m_data.empty())
        return ZEM_E_FAIL;
    // The pointer holds until SetData replaces the buffer or the node is destroyed.
    data = m_data.data();
    size = m_data.size();
    return 0;
}

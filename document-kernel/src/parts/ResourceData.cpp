/*
 * Holds a resource's new data as either a file path or bytes until a save stores it. Each setter
 * replaces the other's choice and raises `m_modified`; while that flag is up, reads answer from
 * the pending side, otherwise from the package item. A save drops the pending state only when the
 * store succeeds, so after a failed one the same data can be saved again.
 */
#include "parts/ResourceData.h"

#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "platform/CodePage.h"

int32_t CQuirResourceData::SetDataFromBuffer(const uint8_t* data, int64_t length)
{
    if (!data || length < 1)
        return 5;
    try {
        m_pendingData.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    // An emptied path is what makes ReadAllData and SaveData choose the bytes, since both test the
    // path first.
    m_pendingPath = CWideString();
    m_modified = true;
    return 0;
}

int32_t CQuirResourceData::SetDataFromFile(const char16_t* path)
{
    if (!path || !*path)
        return 5;
    m_pendingData.clear();
    m_pendingPath = CWideString(path);
    m_modified = true;
    return 0;
}

int32_t CQuirResourceData::ReadAllData(const QuirKeyInfo& key, std::vector<uint8_t>& data) const
{
    data.clear();
    try {
        if (m_modified && !m_pendingPath.IsEmpty()) {
            std::ifstream in(platform::Utf16ToUtf8(m_pendingPath.GetText()).value_or(""), std::ios::binary);
            if (!in)
                return 1;
            data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return 0;
        }
        if (m_modified) {
            data = m_pendingData;
            return data.empty() ? 1 : 0;
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    if (!m_context || m_baseLoc.IsEmpty())
        return 1;
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int32_t result = m_context->ReadItem(key, m_baseLoc.GetText(), &bytes, &length);
    if (result == 0) {
        try {
            data.assign(bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            result = 8;
        }
    }
    // The buffer from ReadItem is owned here and freed on failure too; `delete[]` on null does
    // nothing.
    delete[] bytes;
    return result;
}

int32_t CQuirResourceData::SaveData(const QuirKeyInfo& key, const QuirKeyInfo* storeKey)
{
    // Only the store uses this key; ReadAllData below still gets `key`, so an item can be read
    // under one key and written under another.
    const QuirKeyInfo& store = storeKey ? *storeKey : key;
    if (!m_modified && !(m_context && m_context->GetRewriteAll()))
        return 0;
    if (m_baseLoc.IsEmpty() || !m_context)
        return 1;
    int32_t result = 0;
    if (m_modified && !m_pendingPath.IsEmpty()) {
        result = m_context->WriteItemFromFile(store, m_baseLoc.GetText(), m_pendingPath.GetText());
    } else {
        std::vector<uint8_t> data;
        if (m_modified)
            data = m_pendingData;
        else if ((result = ReadAllData(key, data)) != 0)
            return result;
        result = m_context->WriteItemData(2, store, m_baseLoc.GetText(), data.data(), static_cast<int64_t>(data.size()));
    }
    if (result == 0) {
        m_pendingData.clear();
        m_pendingPath = CWideString();
        m_modified = false;
    }
    return result;
}

#pragma once
// CQuirResourceData: the data of a file-backed resource (an image, a medium,
// an embedded file) kept in the package item `BaseLoc`, which an editor may
// replace by a file or by bytes before the next save.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "parts/FileContext.h"

class CQuirResourceData {
public:
    CQuirResourceData(CQuirFileContext* context, const char16_t* baseLoc)
        : m_context(context), m_baseLoc(baseLoc ? baseLoc : u"")
    {
    }

    // 5 without bytes; 8 on memory. Replaces any earlier pending data.
    int32_t SetDataFromBuffer(const uint8_t* data, int64_t length);
    // 5 for an empty path.
    int32_t SetDataFromFile(const char16_t* path);
    bool IsModified() const { return m_modified; }
    const CWideString& GetBaseLoc() const { return m_baseLoc; }

    // The pending file or bytes when modified, else the package item: 0 with
    // the bytes, 1 when there is nothing to read.
    int32_t ReadAllData(const QuirKeyInfo& key, std::vector<uint8_t>& data) const;
    // Stores pending data (or, when the context rewrites every part, the
    // current data) as the item `BaseLoc`; nothing when unchanged. 1 for an
    // empty `BaseLoc`. The pending data goes after a successful store. The
    // item is read with `key` and stored with `storeKey` when one is given.
    int32_t SaveData(const QuirKeyInfo& key, const QuirKeyInfo* storeKey = nullptr);

private:
    CQuirFileContext* m_context;
    CWideString m_baseLoc;
    CWideString m_pendingPath;
    std::vector<uint8_t> m_pendingData;
    bool m_modified = false;
};

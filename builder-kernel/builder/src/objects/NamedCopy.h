#pragma once
// NamedCopy: an owned copy of a QOBNamedBuffer (name and bytes), as the
// objects keep the files callers hand them.
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "qob/QOBTypes.h"

class NamedCopy
{
public:
    // Replaces the copy; false (and no copy) for null or when memory runs out.
    bool Assign(const QOBNamedBuffer* source);
    void Reset();
    // Null without copy.
    const QOBNamedBuffer* get() const { return m_record ? &*m_record : nullptr; }
    explicit operator bool() const { return m_record != nullptr; }
    // The name (the file extension), at most 31 units.
    CWideString Name() const;

private:
    std::unique_ptr<QOBNamedBuffer> m_record;
    std::unique_ptr<uint8_t[]> m_bytes;
};

// True when the name (a file extension that becomes the end of an item
// name) holds no path separator.
bool IsPlainExtension(const char16_t* name);

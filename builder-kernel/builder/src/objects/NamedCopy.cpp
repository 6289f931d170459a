/*
 * Makes deep copies of named buffers; a new record is filled completely before get() can return
 * it, so a failure midway leaves no copy.
 */
#include "objects/NamedCopy.h"

#include <cstring>
#include <new>

bool NamedCopy::Assign(const QOBNamedBuffer* source)
{
    // The object's own record is left alone, since Reset would free the very data to be copied.
    if (source == m_record.get() && source != nullptr)
        return true;
    Reset();
    if (source == nullptr || (source->count > 0 && source->data == nullptr))
        return false;
    std::unique_ptr<QOBNamedBuffer> record(new (std::nothrow) QOBNamedBuffer{});
    if (record == nullptr)
        return false;
    std::memcpy(record->name, source->name, sizeof(record->name));
    // The source may lack a terminator, so the last unit is overwritten with one.
    record->name[31] = 0;
    if (source->count > 0) {
        m_bytes.reset(new (std::nothrow) uint8_t[source->count]);
        if (m_bytes == nullptr)
            return false;
        std::memcpy(m_bytes.get(), source->data, source->count);
    }
    record->count = source->count;
    record->data = m_bytes.get();
    m_record = std::move(record);
    return true;
}

void NamedCopy::Reset()
{
    m_record.reset();
    m_bytes.reset();
}

CWideString NamedCopy::Name() const
{
    return m_record ? CWideString(m_record->name) : CWideString();
}

bool IsPlainExtension(const char16_t* name)
{
    if (name == nullptr)
        return false;
    // The bound of 32 units stops the scan of a name that has no terminator.
    for (int32_t i = 0; i < 32 && name[i] != 0; ++i) {
        if (name[i] == u'/' || name[i] == u'\\')
            return false;
    }
    return true;
}

// The security object and its segments.
#include <new>

#include "document/SecurityObjects.h"
#include "kernel/Registry.h"
#include "objects/PermissionObject.h"

namespace {

void WipeText(std::u16string& text)
{
    // Covers the capacity, not just the length: after a long password is replaced by a short one,
    // the tail of the long one could still lie behind the end.
    WipeMemory(text.data(), text.capacity() * sizeof(char16_t));
    text.clear();
}

void SetSecretText(std::u16string& target, const char16_t* text)
{
    // Given its own buffer, the string would be wiped before it could be copied.
    if (text != nullptr && text == target.c_str())
        return;
    WipeText(target);
    if (text == nullptr)
        return;
    try {
        target.assign(text);
    } catch (const std::bad_alloc&) {
        target.clear();
    }
}

}  // namespace

void WipeMemory(void* data, size_t length)
{
    // Volatile makes each store count, so zeroing a buffer that is about to be freed is not
    // optimised away.
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = 0;
}

bool SecretBytes::Assign(const uint8_t* data, size_t length)
{
    // The old content goes before data is read, so data must not point into this object. Null with
    // length 0 succeeds and leaves it empty.
    Clear();
    if (data == nullptr || length == 0)
        return length == 0;
    try {
        // Reserving first means a failure is caught here, and the assign below needs no further
        // allocation.
        m_bytes.reserve(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_bytes.assign(data, data + length);
    return true;
}

void SecretBytes::Clear()
{
    WipeMemory(m_bytes.data(), m_bytes.capacity());
    m_bytes.clear();
}

void CQOBSegment::AddPageRange(int32_t first, int32_t count)
{
    // Once frozen, calls are dropped without an error. The count is stored unchecked: HoldsPage
    // passes over a range with a count below 1, and FormatPageRanges rejects it.
    if (m_frozen)
        return;
    try {
        m_ranges.push_back(Range{first, count});
    } catch (const std::bad_alloc&) {
    }
}

void CQOBSegment::SetEncryptMethod(const char16_t* method)
{
    if (m_frozen)
        return;
    if (method == nullptr)
        m_encryptMethod.Empty();
    else
        m_encryptMethod = method;
}

void CQOBSegment::AddComponent(const char16_t* component)
{
    if (m_frozen || component == nullptr || component[0] == u'\0')
        return;
    try {
        m_components.emplace_back(component);
    } catch (const std::bad_alloc&) {
    }
}

bool CQOBSegment::HoldsPage(int32_t page) const
{
    // The pages of the ranges, without listing them one by one.
    for (const Range& range : m_ranges) {
        // First 3 with count 2 holds pages 3 and 4, not 5. The sum is taken in 64 bits because
        // first 2147483647 with count 1 would overflow 32.
        if (range.count >= 1 && page >= range.first &&
            static_cast<int64_t>(page) < static_cast<int64_t>(range.first) + range.count)
            return true;
    }
    return false;
}

CQOBSecurity::CQOBSecurity(QOBDocumentKey key, int32_t id) : m_documentKey(key), m_id(id) {}

CQOBSecurity::~CQOBSecurity()
{
    // The SecretBytes members wipe themselves; these strings do not.
    WipeText(m_adminPassword);
    WipeText(m_userPassword);
    WipeMemory(m_encryptedContentKey.data(), m_encryptedContentKey.size());
}

void CQOBSecurity::SetAdminPassword(const char16_t* password)
{
    if (!m_prepared)
        SetSecretText(m_adminPassword, password);
}

void CQOBSecurity::SetUserPassword(const char16_t* password)
{
    if (!m_prepared)
        SetSecretText(m_userPassword, password);
}

IQOBSegment* CQOBSecurity::AddSegment()
{
    if (m_prepared || LookupDocument(m_documentKey) == nullptr)
        return nullptr;
    try {
        // Growing the list first means that push_back cannot throw once an ID has been taken.
        m_segments.reserve(m_segments.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::unique_ptr<CQOBSegment> segment(new (std::nothrow) CQOBSegment(0));
    if (!segment)
        return nullptr;
    // The counter advances only for a segment that is made.
    segment->AssignId(TakeNextObjectId(m_documentKey));
    m_segments.push_back(std::move(segment));
    // The caller gets a borrowed pointer. It survives later AddSegment calls, since only the
    // owning pointers move when the list grows.
    return m_segments.back().get();
}

QOBPermission* CQOBSecurity::GetPermission()
{
    if (m_prepared)
        return nullptr;
    if (!m_permission)
        m_permission.reset(new (std::nothrow) CQOBPermission);
    return m_permission.get();
}

bool CQOBSecurity::GetPartKey(int32_t page, const uint8_t** key, int32_t* length)
{
    if (!m_prepared || m_preparedResult != 0 || key == nullptr || length == nullptr)
        return false;
    const SecretBytes* chosen = &m_contentKey;
    // With segments holding 1-5 and 5-8, page 5 takes the first one's key because the search stops
    // there. Page 0 skips the search, even if a range includes 0.
    if (page != 0) {
        for (const auto& segment : m_segments) {
            if (segment->HoldsPage(page)) {
                chosen = &segment->Key();
                break;
            }
        }
    }
    // The caller receives a pointer into this object's bytes, not a copy, so it must not outlive
    // the object.
    if (chosen->empty())
        return false;
    *key = chosen->data();
    *length = static_cast<int32_t>(chosen->size());
    return true;
}

int32_t SegmentIdOf(IQOBSegment* segment)
{
    return segment != nullptr ? static_cast<CQOBSegment*>(segment)->GetID() : 0;
}

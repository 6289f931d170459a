#pragma once
// Reading one QUIR part whose kind is not known in advance: the root
// element of the part chooses the root descriptor of the schema, and a new
// root object of that slot is filled.
#include <cstddef>
#include <cstdint>

#include "schema/Diagnostics.h"
#include "schema/SchemaItems.h"

class IXmlSaxReader;

// The root object of a part of one slot; destroys it with itself.
class CQuirPartObject {
public:
    CQuirPartObject() = default;
    ~CQuirPartObject() { Reset(); }
    CQuirPartObject(const CQuirPartObject&) = delete;
    CQuirPartObject& operator=(const CQuirPartObject&) = delete;
    CQuirPartObject(CQuirPartObject&& other) noexcept { *this = static_cast<CQuirPartObject&&>(other); }
    CQuirPartObject& operator=(CQuirPartObject&& other) noexcept;

    void Reset();
    void Take(int32_t slot, void* object);
    // Hands the object over to the caller (null without one).
    void* Release()
    {
        void* object = m_object;
        m_object = nullptr;
        m_slot = -1;
        return object;
    }
    int32_t Slot() const { return m_slot; }
    void* Object() const { return m_object; }
    template <typename T>
    T* As() const { return static_cast<T*>(m_object); }

private:
    int32_t m_slot = -1;
    void* m_object = nullptr;
};

// Reads `length` bytes with `reader` (XML text or binary XML) against the
// root of `schema` that the part's root element names (an unknown name is
// the fatal 1021); `part` receives the slot and the filled object. Sets the
// part path of the log; a failed parse adds the fatal 1001. 0 or the
// reader's failure code.
int32_t ReadQuirPartBytes(CQuirSchema& schema, IXmlSaxReader& reader, const void* bytes, size_t length,
                          const char16_t* partPath, CQuirDiagnostics& diagnostics, CQuirPartObject& part);

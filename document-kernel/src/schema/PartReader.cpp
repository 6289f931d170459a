/*
 * Reads one part by picking its grammar from the first start tag. That tag's name gives a slot,
 * the slot gives a root descriptor and a new object, and a schema handler built from both receives
 * this event and the later ones. The part object owns the root object as soon as it is made, while
 * the handler gets a plain pointer to it, so the part must not be reset during the parse.
 */
#include "schema/PartReader.h"

#include <memory>

#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/SaxHandler.h"

namespace {

// Forwards the events of a part to the schema handler of the root that the
// part's first element names.
class CRootDispatch final : public IXmlSaxHandler {
public:
    CRootDispatch(CQuirSchema& schema, CQuirDiagnostics& diagnostics, CQuirPartObject& part)
        : m_schema(schema), m_diagnostics(diagnostics), m_part(part)
    {
    }

    int32_t StartElement(const char16_t* name) override
    {
        if (!m_inner) {
            int32_t slot = FindRootSlot(name);
            // An unknown name keeps the absent element and a null object, since the part was reset
            // before parsing.
            CQuirSchemaElement* root = AbsentElement();
            if (slot >= 0) {
                root = GetQuirRoot(m_schema, static_cast<QuirRootSlot>(slot));
                // Ownership passes before the check, so the object is still freed if a missing
                // descriptor raises the abort.
                m_part.Take(slot, NewRootObject(static_cast<QuirRootSlot>(slot)));
                if (!root || !m_part.Object())
                    throw CQuirReadAbort("No memory for the part.");
            }
            m_inner = std::make_unique<CQuirSchemaSaxHandler>(root, m_part.Object(), &m_diagnostics);
        }
        return m_inner->StartElement(name);
    }
    int32_t Attribute(const char16_t* name, const SaxValue* value) override
    {
        return m_inner ? m_inner->Attribute(name, value) : 0;
    }
    int32_t Characters(const SaxValue* value) override { return m_inner ? m_inner->Characters(value) : 0; }
    int32_t EndElement(const char16_t* name) override { return m_inner ? m_inner->EndElement(name) : 0; }

private:
    CQuirSchema& m_schema;
    CQuirDiagnostics& m_diagnostics;
    CQuirPartObject& m_part;
    std::unique_ptr<CQuirSchemaSaxHandler> m_inner;
};

}  // namespace

CQuirPartObject& CQuirPartObject::operator=(CQuirPartObject&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_slot = other.m_slot;
        m_object = other.m_object;
        other.m_slot = -1;
        other.m_object = nullptr;
    }
    return *this;
}

void CQuirPartObject::Reset()
{
    // The object is untyped, so the slot it was made for selects the destructor; both are cleared
    // together.
    if (m_object)
        DeleteRootObject(static_cast<QuirRootSlot>(m_slot), m_object);
    m_object = nullptr;
    m_slot = -1;
}

void CQuirPartObject::Take(int32_t slot, void* object)
{
    Reset();
    m_slot = slot;
    m_object = object;
}

int32_t ReadQuirPartBytes(CQuirSchema& schema, IXmlSaxReader& reader, const void* bytes, size_t length,
                          const char16_t* partPath, CQuirDiagnostics& diagnostics, CQuirPartObject& part)
{
    diagnostics.SetCurrentPath(partPath);
    part.Reset();
    CRootDispatch dispatch(schema, diagnostics, part);
    reader.SetHandler(&dispatch);
    // Empty input does not reach the parser: it counts as failure 5 and is logged like a failed
    // parse.
    int32_t result = length == 0 ? 5 : reader.ParseMemory(bytes, static_cast<int64_t>(length));
    reader.SetHandler(nullptr);
    if (result != 0)
        diagnostics.ReportFatal(QUIR_READ_PARSE, nullptr);
    return result;
}

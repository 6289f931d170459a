// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "parts/FileContext.h"
#include "parts/DocSecurity.h"
#include "parts/Resources.h"
#include "parts/ResourceObjects.h"
#include "parts/GraphicUnit.h"
#include "parts/PathObjects.h"
#include "parts/FileObject.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "base/FloatMatrix.h"
#include "zem/ZemResult.h"

namespace {

// What an operation returning a reference hands out meanwhile.
template <typename T>
T& PendingValue()
{
    // Constructed on the first call for a given T and kept until the program ends, so the
    // reference stays valid after the call and later callers for the same T get the same object.
    static T value;
    return value;
}

}  // namespace

int32_t BindToDocument(CQuirResourceObject* object, CQuirParseContext* context) { return ZEM_E_PENDING; }
int32_t RegisterResource(CQuirParseContext* context, IQuirObject* resource) { return ZEM_E_PENDING; }
int32_t WriteMember(IXmlWriter* writer, CQuirResourceObject* member, const char16_t* elementName, int32_t subset,
                    int32_t version)
{
    return ZEM_E_PENDING;
}
// Returns before any out parameter is written: kind, value, revision and extra keep what the
// caller put there, so the result must be tested before they are read.
int32_t CQuirDocument::GetSignatureValue(int32_t* kind, QuirSignatureValue** value, int32_t* revision, int32_t* extra,
                                         int32_t signatureId, const char16_t* password)
{
    return ZEM_E_PENDING;
}
int32_t CQuirDocument::FreeSignatureValue(int32_t kind, QuirSignatureValue* value) { return ZEM_E_PENDING; }
// nextId is not advanced, so a loop over signatures has to end on the result and not on the ID.
int32_t CQuirDocument::GetNextSignature(int32_t signatureId, int32_t* nextId, int32_t* revision, int32_t* physicalSeq)
{
    return ZEM_E_PENDING;
}
// Null for every charset, whatever SetDefaultFaceName was given, because the setter stores
// nothing.
const char16_t* CQuirDocument::GetDefaultFaceName(int32_t charset) { return nullptr; }
void CQuirDocument::SetDefaultFaceName(const char16_t* face, int32_t charset) {}
IQuirObject* CQuirDocument::GetGeneratedStructure() { return nullptr; }
void CQuirDocument::ApplyPendingSecurity() {}
// Neither list nor count is written and nothing is allocated, which matches FreeResourceList
// having nothing to free.
int32_t CQuirPage::ListResources(IQuirObject*** list, int32_t* count) { return ZEM_E_PENDING; }
void CQuirPage::FreeResourceList(IQuirObject** list, int32_t count) {}
int32_t CQuirPage::RenderToDevice(void* a, void* b) { return ZEM_E_PENDING; }

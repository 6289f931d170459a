// The catalog parsed at open: Root, the linearization page table and the
// kinds of the form's top-level fields.
#include "hul/Catalog.h"

#include <cstring>

// Loads the document's root dictionary and notes the kind of its top-level form fields.
// CDLCatalog::Parse drops earlier results, fetches the root through the xref table and passes
// AcroForm to ReadAcroFormFields, which makes a record for each dictionary in Fields. Read sets a
// record's kind from FT, and without a name there returns true with the kind unchanged. The
// catalog owns the records through raw pointers and deletes them in FreeFields.
bool PdfFormFieldKind::Read(const CHULObjectHandle& field)
{
    if (field.IsNone())
        return false;
    CHULObjectHandle type = field.DictGet(PdfNames::FT);
    if (type.GetType() != PDFOBJ_NAME)
        return true;
    static const struct {
        const char* name;
        int32_t kind;
    } kKinds[] = {{"Btn", Button}, {"Tx", Text}, {"Ch", Choice}, {"Sig", Signature}};
    for (const auto& k : kKinds) {
        if (std::strcmp(type.GetName(), k.name) == 0) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

bool ReadAcroFormFields(std::vector<PdfFormFieldKind*>* list, const CHULObjectHandle& acroForm)
{
    if (acroForm.IsNone())
        return false;
    CHULObjectHandle fields = acroForm.DictGet(PdfNames::Fields);
    for (int32_t i = 0; fields.GetType() == PDFOBJ_ARRAY && i < fields.ArrayGetCount(); ++i) {
        CHULObjectHandle field = fields.ArrayGetAt(i);
        if (field.GetType() != PDFOBJ_DICTIONARY)
            continue;
        auto* record = new PdfFormFieldKind();
        // The result is not looked at: a field of unknown type still gets its record, with the
        // kind it was constructed with.
        record->Read(field);
        list->push_back(record);
    }
    return true;
}

CDLCatalog::~CDLCatalog()
{
    FreeFields();
}

void CDLCatalog::FreeFields()
{
    for (PdfFormFieldKind* record : m_fields)
        delete record;
    m_fields.clear();
    m_hasForm = false;
}

bool CDLCatalog::Parse(CILXRefTable* xref)
{
    FreeFields();
    m_root.Clear();
    if (xref == nullptr)
        return false;
    m_root = xref->Fetch(xref->GetRootNum(), xref->GetRootGen());
    // Comes before the root is checked, so the hint tables are read even when Parse then fails.
    if (xref->IsLinearized())
        xref->ReadHintTables();
    if (m_root.GetType() != PDFOBJ_DICTIONARY)
        return false;
    CHULObjectHandle acroForm = m_root.DictGet(PdfNames::AcroForm);
    if (acroForm.GetType() == PDFOBJ_DICTIONARY) {
        m_hasForm = true;
        ReadAcroFormFields(&m_fields, acroForm);
    }
    return true;
}

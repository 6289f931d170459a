#pragma once
// The document catalog as the document parses it when it opens: the Root
// dictionary, the linearization page table and the kinds of the top-level
// fields of the interactive form.
#include <cstdint>
#include <string>
#include <vector>

#include "hul/PdfDocInfo.h"
#include "hul/XRefTable.h"

// The kind of one top-level form field.
struct PdfFormFieldKind {
    enum : int32_t { Button = 1, Text = 2, Choice = 3, Signature = 4, Unknown = 5 };
    int32_t kind = Unknown;
    // Sets the kind from FT; false for an empty value or an FT name of no kind.
    bool Read(const CHULObjectHandle& field);
};

// Appends a record for every dictionary of the form's Fields, in order; false
// only when acroForm is empty.
bool ReadAcroFormFields(std::vector<PdfFormFieldKind*>* list, const CHULObjectHandle& acroForm);

class CDLCatalog {
public:
    CDLCatalog() = default;
    ~CDLCatalog();
    CDLCatalog(const CDLCatalog&) = delete;
    CDLCatalog& operator=(const CDLCatalog&) = delete;

    // Reads Root, the linearization page table and the form's field kinds.
    bool Parse(CILXRefTable* xref);
    const CHULObjectHandle& GetRoot() const { return m_root; }
    // Null when the catalog has no AcroForm dictionary.
    const std::vector<PdfFormFieldKind*>* GetFormFields() const { return m_hasForm ? &m_fields : nullptr; }

private:
    void FreeFields();

    CHULObjectHandle m_root;
    bool m_hasForm = false;
    std::vector<PdfFormFieldKind*> m_fields;
};

// Fills the fields of record that are still null from XMP metadata (dc:title,
// dc:creator, dc:description, pdf:Keywords, xmp:CreatorTool, pdf:Producer,
// xmp:CreateDate, xmp:ModifyDate; dates become PDF dates). False when the
// text is not XML.
bool PdfFillInfoFromXmp(const std::string& xml, PdfDocInfo* record);

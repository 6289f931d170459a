#pragma once
// The grammars of the QUIR parts: the root descriptor of each part kind in
// the schema of one version and subset, built on first use, and the
// version-independent root of the first reading of the main header.
#include "schema/SchemaItems.h"

// The root of a slot in the cached schema of (version, subset): the shared
// absent element when the schema has no such part, null when the schema or
// the root cannot be made. Serialised by the schema build lock.
CQuirSchemaElement* GetQuirRoot(int32_t version, int32_t subset, QuirRootSlot slot);
CQuirSchemaElement* GetQuirRoot(CQuirSchema& schema, QuirRootSlot slot);

// `__main` with its three required attributes Version, PhysicalModel and
// SubsetType (filling a CQuirMainHeader) and nothing else: everything inside
// the header is skipped. Built once, kept for the life of the process.
CQuirSchemaElement* GetHeaderRoot();

// The root element name of a slot.
const char16_t* QuirRootName(QuirRootSlot slot);

namespace quir_grammar {
CQuirSchemaElement* BuildMainRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildSecurityRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildSignatureRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildDocumentRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildPageRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildResourceRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildFormsRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildStructureRoot(CQuirSchema& schema);
CQuirSchemaElement* BuildStyleTableRoot(CQuirSchema& schema);
}  // namespace quir_grammar

// The object a part of a slot reads into (CQuirMainHeader, CQuirSecurityRoot,
// CQuirBinarySignature, CQuirDocumentPart, CQuirPagePart, CQuirResPart,
// CQuirFormsRoot, CQuirStructureRoot, CQuirStyleTable); null for the shared
// slots or without memory. DeleteRootObject destroys one.
void* NewRootObject(QuirRootSlot slot);
void DeleteRootObject(QuirRootSlot slot, void* object);

// The slot whose root element has this name (slots 0-8); -1 for none.
int32_t FindRootSlot(const char16_t* name);

#pragma once
// The forms part ("Forms.xml"): its forms with the locations of their data
// parts and its control styles, and the storing of the part and of the data
// parts that changed. Forms are held by QUIR_Full from version 1.1 on.
#include <cstdint>

class CQuirFileContext;
class CQuirForm;
class CQuirForms;
class IEosStream;
class IXmlWriter;

// The body of a `Form` element (ID, Name, DefaultFormData, FormData); a
// form without default data is given an empty one first. 1141 without a
// name, 1147 for "\\" or "/" in it, 1143 without a default data location.
int32_t WriteFormElement(IXmlWriter* writer, CQuirForm& form, CQuirForms& forms, const CQuirFileContext* context);
// The whole part: 5 null stream, 1 for a part without forms or a failing
// writer, 8 when the writer cannot be made, else the first failing code.
int32_t WriteFormsXml(IEosStream* stream, CQuirForms& forms, const CQuirFileContext* context);
// Stores each form's data parts that changed (every one when `all`), an
// empty document as the XML declaration alone; then marks them stored.
int32_t StoreFormDataParts(CQuirForms& forms, CQuirFileContext* context, bool all);
// Writes the part for the target and, when it changed or the context
// rewrites everything, stores it and the changed data parts and deletes the
// data parts of removed forms: 23 for a
// subset other than QUIR_Full, 22 for version 1.0, 1 without a part path.
int32_t SaveFormsPart(CQuirForms& forms, CQuirFileContext* context, int32_t subset, int32_t version);

/*
 * Builds the forms part as XML in memory, then stores it, the form data parts and the deletions
 * that follow from removed forms. SaveFormsPart drives the sequence: WriteFormsXml writes the
 * forms and then the control styles, and StoreFormDataParts saves the data documents. Writing a
 * form can change the model, because a form may be given default data on the way, so the XML is
 * built before the modified state is read and before data parts are stored. Change marks are
 * cleared only after the matching store succeeds, which lets a failed save be repeated.
 */
#include "serializers/FormsWriter.h"

#include <memory>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "model/QuirControls.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "serializers/ControlStyleWriters.h"
#include "serializers/SerializationFrame.h"
#include "serializers/XmlOut.h"

namespace {

// Both slash forms are refused because either one would act as a path separator inside a name.
bool NameHoldsSeparator(const CWideString& name)
{
    for (int32_t i = 0; i < name.GetLength(); ++i)
        if (name.GetText()[i] == u'/' || name.GetText()[i] == u'\\')
            return true;
    return false;
}

// Whether a form still names the data part.
bool IsDataPartInUse(const CQuirForms& forms, const CWideString& path)
{
    // Both the default data and the current data location count as use, so a part named by either
    // one survives.
    for (int32_t i = 0; i < forms.GetFormCount(); ++i)
        for (bool defaultData : {true, false})
            if (forms.GetForm(i)->SelectFormDataLocation(defaultData) == path)
                return true;
    return false;
}

constexpr int32_t kFormNoName = 1141;
constexpr int32_t kFormNoDefaultData = 1143;
constexpr int32_t kFormBadName = 1147;

}  // namespace

int32_t WriteFormElement(IXmlWriter* writer, CQuirForm& form, CQuirForms& forms, const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (WriteObjectIdAttribute(writer, form.ID, context) != 0)
        return ZEM_E_FAIL;
    if (form.Name.IsEmpty())
        return kFormNoName;
    if (NameHoldsSeparator(form.Name))
        return kFormBadName;
    CQuirXmlOut out{writer};
    out.Text(u"Name", form.Name);
    if (!out.Ok())
        return out.code;
    // This may fill in DefaultFormData, so its name is read only afterwards. Testing the name
    // earlier would refuse a form that this call completes.
    if (const int32_t result = forms.EnsureDefaultFormData(&form); result != 0)
        return result;
    if (form.DefaultFormData.Name().IsEmpty())
        return kFormNoDefaultData;
    out.TextElement(u"DefaultFormData", form.DefaultFormData.Name());
    // FormData is optional, and a form without it simply has no such element.
    if (!form.FormData.Name().IsEmpty())
        out.TextElement(u"FormData", form.FormData.Name());
    return out.code;
}

int32_t WriteFormsXml(IEosStream* stream, CQuirForms& forms, const CQuirFileContext* context)
{
    if (!stream)
        return ZEM_E_INVALID_ARG;
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return ZEM_E_FAIL;
    CQuirXmlOut out{writer.get()};
    if (writer->StartDocument(nullptr) != 0)
        return ZEM_E_FAIL;
    out.Start(u"Forms");
    // A part without forms fails even when the root holds control styles.
    if (forms.GetFormCount() == 0)
        return out.Stop(ZEM_E_FAIL);
    // The loop condition stops at the first failing form and keeps its code, such as 1141, as the
    // result.
    for (int32_t i = 0; i < forms.GetFormCount() && out.Ok(); ++i)
        out.Element(u"Form", [&] { return WriteFormElement(writer.get(), *forms.GetForm(i), forms, context); });
    // Styles follow all forms inside the root element. Null entries are skipped rather than
    // treated as errors.
    if (const CQuirFormsRoot* root = forms.Root())
        for (const auto& style : root->ControlStyle)
            if (style && out.Ok())
                out.Element(u"ControlStyle", [&] { return WriteControlStyle(writer.get(), *style); });
    out.End(u"Forms");
    if (out.Ok() && writer->EndDocument() != 0)
        out.Fail(ZEM_E_FAIL);
    return out.code;
}

int32_t StoreFormDataParts(CQuirForms& forms, CQuirFileContext* context, bool all)
{
    if (!context)
        return ZEM_E_INVALID_ARG;
    for (int32_t i = 0; i < forms.GetFormCount(); ++i) {
        CQuirForm* form = forms.GetForm(i);
        for (bool defaultData : {true, false}) {
            const CQuirFormDataDocument* data = forms.GetFormData(form, defaultData);
            const CWideString& path = form->SelectFormDataLocation(defaultData);
            // A form side without a document or a location is skipped. With all false, the loaded
            // flag decides whether the document is written.
            if (!data || path.IsEmpty() || !(all || data->loaded))
                continue;
            if (const int32_t result = SaveXmlData(context, *data, path.GetText()); result != 0)
                return result;
            // The mark is cleared per document after its save. If the second of three saves fails,
            // the first is already marked stored and the other two keep their marks.
            forms.SetFormDataChanged(form, defaultData, false);
        }
    }
    return ZEM_OK;
}

int32_t SaveFormsPart(CQuirForms& forms, CQuirFileContext* context, int32_t subset, int32_t version)
{
    if (subset != 16)
        return 23;
    if (version < 0x101)
        return 22;
    if (!context || forms.GetPartPath().IsEmpty())
        return ZEM_E_FAIL;
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    std::unique_ptr<IEosStream> stream(raw);
    if (result != 0 || !raw)
        return ZEM_E_NO_MEMORY;
    // Runs even for an unmodified part, so a form with a bad name fails the save before anything
    // in the package is touched.
    if ((result = WriteFormsXml(stream.get(), forms, context)) != 0)
        return result;
    const bool all = context->GetRewriteAll();
    if (forms.IsModified() || all) {
        const char16_t* path = forms.GetPartPath().GetText();
        if ((result = context->WriteItemStream(XDA_ECS_DEFLATE, context->GetDefaultItemKeyInfo(path, 0), path,
                                               stream.get())) != 0)
            return result;
    }
    // Called whether or not the part itself was stored, since form data can change while the forms
    // part stays the same.
    if ((result = StoreFormDataParts(forms, context, all)) != 0)
        return result;
    if (IXdaPackage* package = context->GetPackage()) {
        // Deletion waits until the data parts are stored, and a location that a remaining form
        // still names is kept. For example, a removed form's path reused by another form stays in
        // the package.
        for (const CWideString& removed : forms.GetRemovedDataParts())
            if (!IsDataPartInUse(forms, removed))
                package->RemoveItem(removed.GetText());
        forms.ClearRemovedDataParts();
    }
    // Reached only when each store has succeeded; an earlier return leaves the part marked as
    // modified.
    forms.ClearModified();
    return ZEM_OK;
}

// Forms parts and form data of hostile books: the input holds up to three
// pieces separated by "\n--\n": the forms part "/Doc_0/Forms.xml", then the
// items "/Doc_0/D.xml" and "/Doc_0/C.xml" its forms may name. The forms are
// loaded in an in-memory package, looked up, filled and saved, then the
// forms part is written back with the data parts that changed and read again.
// The container's and each form's editing faces rename, refill and remove
// forms on the way.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/parts/MemoryPackage.h"
#include "base/EosMemoryStream.h"
#include "parts/FileContext.h"
#include "model/QuirControls.h"
#include "model/QuirWriters.h"
#include "parts/Forms.h"
#include "serializers/FormsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto package = NewMemoryPackage();
    if (!package)
        return 0;
    CQuirFileContext context;
    if (context.AttachPackage(package.get()) != 0)
        return 0;
    context.SetVersionAndSubset(0x102, 16);
    const char16_t* items[] = {u"/Doc_0/Forms.xml", u"/Doc_0/D.xml", u"/Doc_0/C.xml"};
    std::vector<std::string_view> pieces;
    for (const char16_t* item : items) {
        size_t cut = input.find("\n--\n");
        std::string_view piece = input.substr(0, cut);
        pieces.push_back(piece);
        if (!piece.empty())
            context.WriteItemData(2, QuirKeyInfo(), item, piece.data(), int64_t(piece.size()));
        if (cut == std::string_view::npos)
            break;
        input.remove_prefix(cut + 4);
    }
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    if (forms.Load() != 0)
        return 0;
    for (int32_t i = 0; i < forms.GetFormCount() && i < 16; ++i) {
        CQuirForm* form = forms.GetForm(i);
        if (!form || !form->GetName())
            continue;
        std::u16string path = std::u16string(form->GetName()) + u":a/b";
        CWideString value;
        forms.GetDefaultFieldValue(CWideString(path.c_str()), value);
        const char16_t* text = nullptr;
        forms.GetFieldValue(CWideString(path.c_str()), &text);
        if (forms.SetCurrentFieldValue(CWideString(path.c_str()), CWideString(u"v")) == 0)
            if (CQuirFormDataDocument* held = forms.GetFormData(form, false)) {
                CWideString xml;
                GetXmlText(&xml, held->dom.get());
                SaveXmlData(&context, *held, u"/Doc_0/Out.xml");
            }
    }
    // The editing faces of the container and of each form, with the hostile
    // names, paths and data items.
    context.SetForms(&forms);
    if (auto* editor = static_cast<IQuirFormsWriter*>(forms.View()->CastTo(115))) {
        for (int32_t i = 0; i < forms.GetFormCount() && i < 4; ++i) {
            CQuirForm* form = forms.GetForm(i);
            if (!form || !form->GetName())
                continue;
            const std::u16string name(form->GetName());
            editor->SetFormValue((name + u":x/y").c_str(), u"w");
            editor->AddForm((name + u"2").c_str());
            auto* face = static_cast<IQuirFormWriter*>(form->CastTo(113));
            if (!face)
                continue;
            for (const std::string_view& piece : pieces)
                if (!piece.empty()) {
                    face->LoadFormData(reinterpret_cast<const uint8_t*>(piece.data()), int64_t(piece.size()));
                    face->LoadDefaultFormData(reinterpret_cast<const uint8_t*>(piece.data()), int64_t(piece.size()));
                }
            face->SetName((name + u"_r").c_str());
        }
        editor->RemoveFormByName(u"Added");
        editor->RemoveForm(1);
    }
    context.SetForms(nullptr);
    forms.AddForm(CWideString(u"Added"));
    for (int32_t version : {0x101, 0x102})
        if (SaveFormsPart(forms, &context, 16, version) == 0) {
            CQuirForms again(&context);
            again.SetPartPath(forms.GetPartPath());
            again.Load();
        }
    if (forms.GetFormCount() > 0)
        forms.RemoveForm(forms.GetForm(0));
    CEosDynamicMemoryStream stream;
    WriteFormsXml(&stream, forms, &context);
    return 0;
}

// Form input on a password-secured book, in place and through the editing
// faces of the forms and of a form: the user password of the builder's
// secured book grants no form filling, the owner password grants all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/QuirControls.h"
#include "model/QuirWriters.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"

namespace {

// Each password holds a space, so the command below wraps it in single quotes. The tool gets it as
// UTF-8, GetDocument as the UTF-16 string itself.
const char16_t kFillUser[] = u"reader 1";
const char16_t kFillOwner[] = u"owner 2";

}  // namespace

TEST(FormFillPermission, SecuredBookWithoutFillRefusesInput)
{
#ifndef ZEM_SECURED_BOOK
    GTEST_SKIP() << "the secured book tool is not built";
#else
    std::error_code error;
    const std::string folder = platform::CreateTempFolder("", "quirfill", error);
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/secured.quir";
    const std::string command = std::string(ZEM_SECURED_BOOK) + " '" + path + "' 16 258 '" +
                                platform::Utf16ToUtf8(kFillUser).value_or("") + "' '" +
                                platform::Utf16ToUtf8(kFillOwner).value_or("") + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::u16string book = platform::Utf8ToUtf16(path).value_or(u"");
    struct Case {
        const char16_t* password;
        bool refused;
    };
    // Each password gets a CQuirFile of its own, so what one opening grants cannot carry over to
    // the next pass.
    for (const Case& c : {Case{kFillUser, true}, Case{kFillOwner, false}}) {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, c.password), 0);
        CQuirFileContext* context = static_cast<CQuirDocument*>(document)->GetFileContext();
        // One form named F, built in memory, is all the field "F:a" needs to find its form.
        auto root = std::make_unique<CQuirFormsRoot>();
        root->Form.push_back(std::make_unique<CQuirForm>());
        root->Form.back()->Name = CWideString(u"F");
        CQuirForms forms(context);
        forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
        forms.Adopt(std::move(root));
        CQuirFormDataEditor editor(context, &forms);
        const int32_t result = editor.SetFormFieldValue(u"F:a", u"v");
        // 51 is the refusal. For the owner password only its absence is checked, so the streamed
        // value tells which code came instead.
        EXPECT_EQ(result == 51, c.refused) << result;
        // The size passed on is sizeof less the closing zero of the literal, 11 bytes.
        const uint8_t xml[] = "<FormData/>";
        EXPECT_EQ(editor.SetFormDataFromBuffer(u"F", xml, int32_t(sizeof xml - 1)) == 51, c.refused);
        // The container's and the form's editing faces check the same.
        CQuirForms* before = context->GetForms();
        // The context holds a plain pointer to these local forms while the writer faces are used.
        // The former forms must be put back before the pass ends, since `forms` is destroyed
        // before `file`.
        context->SetForms(&forms);
        auto* container = static_cast<IQuirFormsWriter*>(forms.View()->CastTo(115));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->SetFormValue(u"F:a", u"w") == 51, c.refused);
        auto* form = static_cast<IQuirFormWriter*>(forms.FindForm(u"F")->CastTo(113));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->LoadFormData(xml, int64_t(sizeof xml - 1)) == 51, c.refused);
        // Default data is outside the permission: this call gives 0 for both passwords, even where
        // LoadFormData above was refused.
        EXPECT_EQ(form->LoadDefaultFormData(xml, int64_t(sizeof xml - 1)), 0);
        context->SetForms(before);
    }
    std::filesystem::remove_all(folder);
#endif
}

// zemtool set-field: one field of a form of document 0 set and its form data
// stored in the book in place.
#include "FieldCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"

namespace {

int SetFieldUsage()
{
    std::fprintf(stderr, "usage: zemtool set-field BOOK FORM:FIELD VALUE [--password TEXT]\n");
    return 2;
}

// Sets the value, commits the form data and then commits the file. Each step runs only if the one
// before returned 0, so an error in the form leaves the file uncommitted, and the first nonzero
// code is returned.
int32_t StoreField(CQuirFile& file, IQuirDocument* document, const std::u16string& path, const std::u16string& value)
{
    // The cast is unchecked: it relies on the file handing out CQuirDocument objects behind this
    // interface.
    auto* body = static_cast<CQuirDocument*>(document);
    CQuirForms forms(body->GetFileContext());
    // A document without a forms part has no field to set, so it fails before anything is loaded.
    if (body->GetFormsPath().IsEmpty())
        return 1;
    forms.SetPartPath(body->GetFormsPath());
    int32_t result = forms.Load();
    CQuirFormDataEditor editor(body->GetFileContext(), &forms);
    if (result == 0)
        result = editor.SetFormFieldValue(path.c_str(), value.c_str());
    if (result == 0)
        result = editor.CommitFormData();
    if (result == 0) {
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        // The result is 8 when the file offers no interface for saving.
        result = saver ? saver->Commit() : 8;
    }
    return result;
}

}  // namespace

int RunSetField(int argc, char** argv)
{
    // Either three arguments, or five with the password option and its text; four would mean an
    // option without its value.
    if (argc != 3 && argc != 5)
        return SetFieldUsage();
    std::u16string password;
    if (argc == 5) {
        if (std::strcmp(argv[3], "--password") != 0)
            return SetFieldUsage();
        password = platform::Utf8ToUtf16(argv[4]).value_or(u"");
    }
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string book = platform::Utf8ToUtf16(argv[0]).value_or(u"");
    if (int32_t result = file.Open(book.c_str(), 0); result != 0) {
        std::fprintf(stderr, "zemtool set-field: cannot open %s (%d)\n", argv[0], result);
        return 1;
    }
    IQuirDocument* document = nullptr;
    // An empty password is passed as null, the same as when the option is absent.
    int32_t result = file.GetDocument(&document, 0, password.empty() ? nullptr : password.c_str());
    if (result == 0 && document)
        result = StoreField(file, document, platform::Utf8ToUtf16(argv[1]).value_or(u""),
                            platform::Utf8ToUtf16(argv[2]).value_or(u""));
    // The document is released before its file is closed, and both happen on failure too, since
    // the result is looked at only afterwards.
    if (document)
        file.ReleaseDocument(document);
    file.Close();
    if (result != 0) {
        std::fprintf(stderr, "zemtool set-field: %s not stored (%d)\n", argv[1], result);
        return 1;
    }
    return 0;
}

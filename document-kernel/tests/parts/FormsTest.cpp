/*
 * Exercises the forms part of a book held in memory: loading it, finding forms and control styles,
 * reading and setting field values, and writing the part back. The tests either put XML items into
 * the package and call Load, or build a model root by hand and pass it to Adopt; they then check
 * return codes, reported diagnostics and stored text. Fields are addressed by form name, a colon
 * and element steps. Values set through CQuirForms reach the package when SaveFormsPart or
 * SaveXmlData runs, while CQuirFormDataEditor stores data parts at CommitFormData. The XPath
 * checks run the xmllint program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "model/QuirControls.h"
#include "MemoryPackage.h"
#include "parts/FileContext.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "schema/Diagnostics.h"
#include "serializers/FormsWriter.h"
#include "serializers/RoundTrip.h"
#include "serializers/WrittenXml.h"

namespace {

// xmllint's answer for an XPath over the item's text.
std::string XPathOf(const std::string& xml, const char* xpath)
{
    const std::string file = ::testing::TempDir() + "forms_xpath.xml";
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before xmllint opens it.
    std::ofstream(file, std::ios::binary) << xml;
    // The XPath stands between single quotes in the shell command, so it may hold double quotes
    // but no single ones. Error output is joined to the answer, so a failed query shows its
    // message in the comparison.
    const std::string command = "xmllint --xpath '" + std::string(xpath) + "' " + file + " 2>&1";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        size_t got = 0;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            answer.append(chunk, got);
        pclose(pipe);
    }
    std::remove(file.c_str());
    // xmllint ends its answer with a newline; one is taken off so that callers can compare with
    // plain text such as "0".
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

// A version 1.1 full book holding a forms part and the items given.
class FormsBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = NewMemoryPackage();
        ASSERT_TRUE(package);
        ASSERT_EQ(context.AttachPackage(package.get()), 0);
        context.SetVersionAndSubset(0x101, 16);
        // Codes() reads the entries collected here, so reporting has to be on before a test loads
        // or adopts anything.
        context.GetDiagnostics()->SetEnabled(true);
    }
    // Stores the text as an item; a second call with the same path replaces the first, which
    // LoadCodes relies on in its loop. A failed ASSERT leaves just this helper: the test is marked
    // as failed but its body runs on.
    void Put(const char16_t* path, const std::string& text)
    {
        ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), path, text.data(), int64_t(text.size())), 0);
    }
    // The codes reported since entry `from`.
    std::vector<int32_t> Codes(int32_t from = 0)
    {
        // Entries pile up over the life of the context, so a test that loads several times passes
        // the count it noted beforehand and gets the codes of its latest load alone.
        std::vector<int32_t> codes;
        for (int32_t i = from; i < context.GetDiagnostics()->GetCount(); ++i)
            codes.push_back(context.GetDiagnostics()->GetEntry(i).code);
        return codes;
    }
    // Declared before the context, which is attached to it by raw pointer, so that the package is
    // destroyed after the context.
    std::unique_ptr<IXdaPackage> package;
    CQuirFileContext context;
};

// A style with its parts filled in; Style() puts the name in place of %s. Some attributes are
// given on purpose in a form the writer leaves out, such as Appearance="Solid" and
// HAlign="Center", and UIBorder has no colour, which the writer adds. The golden text in
// FormsPartIsWrittenAndStored depends on these details.
constexpr char kStyle[] =
    R"(<ControlStyle Name="%s"><Border Appearance="Solid" LineWidth="0.5" Color="[R 10 20 30]" Type="Solid"/>)"
    R"(<Background><Color Value="[R 255 255 255]"/></Background><UIBorder LineWidth="0.25"/>)"
    R"(<UIBackground><Image>9</Image></UIBackground>)"
    R"(<TextStyle HAlign="Center" VAlign="Top" Font="Serif" Size="12" Color="[R 0 0 255]"/></ControlStyle>)";

std::string Style(const char* name)
{
    // Works on a copy of the template; the 2 is the length of "%s", so the placeholder goes and
    // the rest stays.
    std::string text = kStyle;
    return text.replace(text.find("%s"), 2, name);
}

}  // namespace

TEST_F(FormsBook, LoadsFormsAndReadsFieldValues)
{
    // F names its data relative to the folder of the forms part, so F_Data.xml becomes
    // /Doc_0/F_Data.xml. G uses a path from the package root and has default data but no current
    // data.
    Put(u"/Doc_0/Forms.xml",
        R"(<Forms><Form ID="7" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
        R"(<FormData>F_Data.xml</FormData></Form>)"
        R"(<Form ID="8" Name="G"><DefaultFormData>/G_Default.xml</DefaultFormData></Form>)" +
            Style("Plain") + "</Forms>");
    Put(u"/Doc_0/F_Data.xml", "<Data><a><b>now</b></a><empty/></Data>");
    Put(u"/Doc_0/F_Default.xml", "<Data><a><b>was</b></a></Data>");
    Put(u"/G_Default.xml", "<D><x>1</x></D>");
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    ASSERT_EQ(forms.Load(), 0);
    EXPECT_EQ(forms.Load(), 0);  // already loaded
    EXPECT_TRUE(Codes().empty());
    ASSERT_EQ(forms.GetFormCount(), 2);
    CQuirForm* f = forms.FindForm(u"F");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(forms.IndexOfForm(f), 0);
    EXPECT_EQ(std::u16string(f->FormData.Name().GetText()), u"/Doc_0/F_Data.xml");
    EXPECT_NE(forms.FindControlStyle(u"Plain"), nullptr);

    CWideString value;
    // The steps after the colon start below the root element: F:a/b finds Data/a/b without naming
    // Data. The same path gives "now" from the current data and "was" from the default data.
    EXPECT_EQ(forms.GetCurrentFieldValue(CWideString(u"F:a/b"), value), 0);
    EXPECT_EQ(value, CWideString(u"now"));
    EXPECT_EQ(forms.GetDefaultFieldValue(CWideString(u"F:a/b"), value), 0);
    EXPECT_EQ(value, CWideString(u"was"));
    // Starts as a non-null pointer, so the null seen afterwards must have been written by the
    // call. An element that exists but is empty counts as found (0) and yields null text.
    const char16_t* text = u"x";
    EXPECT_EQ(forms.GetFieldValue(CWideString(u"F:empty"), &text), 0);
    EXPECT_EQ(text, nullptr);
    // The default data of G does hold x, but a current value is not filled in from it: the call
    // returns 1, and the default has to be asked for by its own method.
    EXPECT_EQ(forms.GetCurrentFieldValue(CWideString(u"G:x"), value), 1);  // no current data
    EXPECT_EQ(forms.GetDefaultFieldValue(CWideString(u"G:x"), value), 0);
    EXPECT_EQ(forms.GetCurrentFieldValue(CWideString(u"F:missing"), value), 1);
}

TEST_F(FormsBook, PathsNameFormAndField)
{
    auto root = std::make_unique<CQuirFormsRoot>();
    for (const char16_t* name : {u"a", u"b"}) {
        root->Form.push_back(std::make_unique<CQuirForm>());
        root->Form.back()->Name = CWideString(name);
    }
    CQuirForms forms(&context);
    // Adopt takes over the root and makes its forms findable without any part being read.
    forms.Adopt(std::move(root));
    struct Case {
        const char16_t* path;
        const char16_t* form;  // null: no form
        const char16_t* field;
    };
    // The path is split at the first colon, so a:b:c means form a and field b:c. Without a colon,
    // with an empty form or field name, or with an unknown form, the result is null and the field
    // stays empty.
    for (const Case& c : {Case{u"a:b:c", u"a", u"b:c"}, Case{u"b:x", u"b", u"x"}, Case{u"ab", nullptr, u""},
                          Case{u":x", nullptr, u""}, Case{u"a:", nullptr, u""}, Case{u"z:x", nullptr, u""}}) {
        CWideString field;
        CQuirForm* form = forms.FindFormByPath(CWideString(c.path), field);
        // A failure prints the length of the path, not its text.
        EXPECT_EQ(form, c.form ? forms.FindForm(c.form) : nullptr) << std::u16string(c.path).size();
        EXPECT_EQ(field, CWideString(c.field));
    }
    EXPECT_EQ(forms.FindForm(nullptr), nullptr);
    EXPECT_EQ(forms.FindForm(u""), nullptr);
    // Two forms have the indexes 0 and 1, so 2 is the first index past the end and gives null.
    EXPECT_EQ(forms.GetForm(2), nullptr);
}

TEST_F(FormsBook, LoadCodes)
{
    // One forms part with the result of Load and the codes it reports. defaultRead tells whether
    // the first form ends up with default data.
    struct Case {
        const char* name;
        std::string forms;
        int32_t result;
        std::vector<int32_t> codes;
        bool defaultRead = true;
    };
    const std::string data = R"(<DefaultFormData>/D.xml</DefaultFormData>)";
    // All four parts load with result 0: these defects are reported as codes and do not stop the
    // load. In the first case the second form also names a missing data part, yet 1146 is the sole
    // code, so the data of a form with a repeated name adds no report.
    const Case cases[] = {
        {"duplicate name", R"(<Forms><Form ID="1" Name="A">)" + data + R"(</Form><Form ID="2" Name="A">)" + data +
                               "<FormData>/missing.xml</FormData></Form></Forms>",
         0, {1146}},
        {"bad data", R"(<Forms><Form ID="3" Name="A">)" + data + "<FormData>/bad.xml</FormData></Form></Forms>", 0,
         {1144}},
        {"bad default", R"(<Forms><Form ID="4" Name="A"><DefaultFormData>/none.xml</DefaultFormData></Form></Forms>)",
         0, {1145}, false},
        {"duplicate style", R"(<Forms><Form ID="5" Name="A">)" + data + "</Form>" + Style("S") + Style("S") +
                                "</Forms>",
         0, {1152}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Noted before the load so that codes from earlier cases are not counted again.
        const int32_t from = context.GetDiagnostics()->GetCount();
        Put(u"/D.xml", "<D></D>");
        // The element is never closed, so the item exists but cannot be parsed.
        Put(u"/bad.xml", "<D>");
        Put(u"/Forms.xml", c.forms);
        CQuirForms forms(&context);
        forms.SetPartPath(CWideString(u"/Forms.xml"));
        EXPECT_EQ(forms.Load(), c.result);
        EXPECT_EQ(Codes(from), c.codes);
        // The second argument picks the data: true for the default data, false for the current
        // data.
        EXPECT_EQ(forms.GetFormData(forms.GetForm(0), true) != nullptr, c.defaultRead);
    }
}

// A part with styles but no form is refused: Load fails, and the object stays unloaded and empty.
// The first Load, made before a part path is set, returns 1; setting the path and loading again is
// allowed.
TEST_F(FormsBook, PartWithoutFormsFails)
{
    Put(u"/Forms.xml", "<Forms>" + Style("S") + "</Forms>");
    CQuirForms forms(&context);
    EXPECT_EQ(forms.Load(), 1);  // no part path
    forms.SetPartPath(CWideString(u"/Forms.xml"));
    EXPECT_NE(forms.Load(), 0);
    EXPECT_FALSE(forms.IsLoaded());
    EXPECT_EQ(forms.GetFormCount(), 0);
}

// Adopt runs its checks on a model built by hand, so codes appear without a Load. The first form
// and the first style have no name, the second form has nothing but a name, and the style "bare"
// has a name but no border, background or text style.
TEST_F(FormsBook, MissingNamesAndStyleParts)
{
    auto root = std::make_unique<CQuirFormsRoot>();
    root->Form.push_back(std::make_unique<CQuirForm>());
    root->Form.back()->ID = 9;
    root->Form.push_back(std::make_unique<CQuirForm>());
    root->Form.back()->Name = CWideString(u"N");
    root->ControlStyle.push_back(std::make_unique<CQuirControlStyle>());
    root->ControlStyle.push_back(std::make_unique<CQuirControlStyle>());
    root->ControlStyle.back()->Name = CWideString(u"bare");
    CQuirForms forms(&context);
    forms.Adopt(std::move(root));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1141, 1143, 1150, 1151}));
    // Being present in the model is not enough: a style without its parts cannot be found by name.
    EXPECT_EQ(forms.FindControlStyle(u"bare"), nullptr);
}

TEST_F(FormsBook, RenameRekeysAndRemoveGoesByObject)
{
    auto root = std::make_unique<CQuirFormsRoot>();
    for (const char16_t* name : {u"A", u"B", u"A"}) {
        root->Form.push_back(std::make_unique<CQuirForm>());
        root->Form.back()->Name = CWideString(name);
    }
    CQuirForms forms(&context);
    forms.Adopt(std::move(root));
    CQuirForm* a = forms.GetForm(0);
    CQuirForm* b = forms.GetForm(1);
    CQuirForm* second = forms.GetForm(2);
    // With two forms named A, the name leads to the first one; the other is reachable by index.
    EXPECT_EQ(forms.FindForm(u"A"), a);

    // Refusals come in two kinds: 1146 for a name another form holds, 1 for a name that is empty
    // or contains a slash. Neither changes the form, so the rename to C still starts from B.
    EXPECT_EQ(forms.RenameForm(b, CWideString(u"A")), 1146);
    EXPECT_EQ(forms.RenameForm(b, CWideString(u"x/y")), 1);
    EXPECT_EQ(forms.RenameForm(b, CWideString(u"")), 1);
    ASSERT_EQ(forms.RenameForm(b, CWideString(u"C")), 0);
    EXPECT_EQ(forms.FindForm(u"B"), nullptr);
    EXPECT_EQ(forms.FindForm(u"C"), b);

    // Removing the unindexed duplicate leaves the first form findable.
    ASSERT_EQ(forms.RemoveForm(second), 0);
    EXPECT_EQ(forms.FindForm(u"A"), a);
    EXPECT_EQ(forms.GetFormCount(), 2);
    // The form has left the list, so a second removal finds nothing and returns 1.
    EXPECT_EQ(forms.RemoveForm(second), 1);
    ASSERT_EQ(forms.RemoveForm(a), 0);
    EXPECT_EQ(forms.FindForm(u"A"), nullptr);
    // Both forms named A are gone, so b has moved from index 1 to 0.
    EXPECT_EQ(forms.IndexOfForm(b), 0);
}

TEST_F(FormsBook, FormDataIsMadeNamedAndSaved)
{
    auto root = std::make_unique<CQuirFormsRoot>();
    root->Form.push_back(std::make_unique<CQuirForm>());
    root->Form.back()->Name = CWideString(u"F");
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    forms.Adopt(std::move(root));
    CQuirForm* form = forms.GetForm(0);
    bool created = false;
    // Makes current data for a form that has none and names the part after the form, in the folder
    // of the forms part: form F in /Doc_0 gets /Doc_0/F_Data.xml. A second call finds the data
    // there and sets created to false.
    ASSERT_EQ(forms.EnsureFormData(form, &created), 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(std::u16string(form->FormData.Name().GetText()), u"/Doc_0/F_Data.xml");
    ASSERT_EQ(forms.EnsureFormData(form, &created), 0);
    EXPECT_FALSE(created);

    CQuirFormDataDocument* data = forms.GetFormData(form, false);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(SaveXmlData(&context, *data, form->FormData.Name().GetText()), 0);
    // Data without any element yet is saved as the XML declaration alone.
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/F_Data.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");

    // The elements a and b do not exist yet and are made on the way. The value holds markup
    // characters, so the check after reading back shows that they are escaped on saving and
    // restored on loading.
    ASSERT_EQ(forms.SetCurrentFieldValue(CWideString(u"F:a/b"), CWideString(u"v<&")), 0);
    EXPECT_EQ(forms.SetCurrentFieldValue(CWideString(u"Q:a"), CWideString(u"v")), 1);
    // An empty step between two slashes makes the field path invalid.
    EXPECT_EQ(forms.SetCurrentFieldValue(CWideString(u"F:a//b"), CWideString(u"v")), 1);
    ASSERT_EQ(SaveXmlData(&context, *data, form->FormData.Name().GetText()), 0);
    CQuirFormDataDocument reread;
    ASSERT_EQ(LoadXmlDataFromItem(reread, u"/Doc_0/F_Data.xml", &context), 0);
    CWideString value;
    ASSERT_EQ(GetFormFieldValue(reread, CWideString(u"a/b"), value), 0);
    EXPECT_EQ(value, CWideString(u"v<&"));
}

// Uses the data document on its own, so no package or context is set up.
TEST(FormDataDocument, HolderOperations)
{
    CQuirFormDataDocument holder;
    EXPECT_EQ(LoadXmlData(nullptr, 3, reinterpret_cast<const uint8_t*>("<a/>")), 1);
    EXPECT_EQ(LoadXmlData(&holder, 0, reinterpret_cast<const uint8_t*>("<a/>")), 1);
    const std::string bad = "<a><b></a>";
    EXPECT_EQ(LoadXmlData(&holder, int64_t(bad.size()), reinterpret_cast<const uint8_t*>(bad.data())), 1);
    // A failed parse leaves the holder without a DOM and with its loaded flag still 0; the
    // successful SetXmlData below sets the flag to 1.
    EXPECT_EQ(holder.dom, nullptr);
    EXPECT_EQ(holder.loaded, 0);  // unchanged by a failed parse
    EXPECT_EQ(SetXmlData(holder, u""), 1);
    EXPECT_EQ(SetXmlData(holder, nullptr), 1);
    ASSERT_EQ(SetXmlData(holder, u"<R><f>\u00e9</f></R>"), 0);
    EXPECT_EQ(holder.loaded, 1);
    CWideString text;
    // A missing target or a missing node gives 4 here, whereas the loading calls above answer bad
    // arguments with 1.
    EXPECT_EQ(GetXmlText(nullptr, holder.dom.get()), 4);
    EXPECT_EQ(GetXmlText(&text, nullptr), 4);
    ASSERT_EQ(GetXmlText(&text, holder.dom.get()), 0);
    EXPECT_NE(std::u16string(text.GetText()).find(u"<f>\u00e9</f>"), std::u16string::npos);
    EXPECT_EQ(SaveXmlData(nullptr, holder, u"/a.xml"), 1);
    CWideString value;
    // A field path is a plain list of element names below the root, not an XPath: a leading slash
    // and an index in brackets are both refused.
    EXPECT_EQ(GetFormFieldValue(holder, CWideString(u"/f"), value), 1);
    EXPECT_EQ(GetFormFieldValue(holder, CWideString(u"f[1]"), value), 1);
    ASSERT_EQ(GetFormFieldValue(holder, CWideString(u"f"), value), 0);
    EXPECT_EQ(value, CWideString(u"\u00e9"));
}

TEST_F(FormsBook, FieldInputIsStoredInPlace)
{
    // Both forms share D.xml as default data, so the test can tell whether input for one form
    // leaves the other alone.
    Put(u"/Doc_0/Forms.xml", R"(<Forms><Form ID="7" Name="F"><DefaultFormData>D.xml</DefaultFormData></Form>)"
                             R"(<Form ID="8" Name="G"><DefaultFormData>D.xml</DefaultFormData></Form></Forms>)");
    Put(u"/Doc_0/D.xml", "<FormData><a><b>d</b></a></FormData>");
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    ASSERT_EQ(forms.Load(), 0);
    CQuirFormDataEditor editor(&context, &forms);
    // With no input a commit succeeds and stores nothing; "<unread>" is what ReadItemText gives
    // here for an item that is not in the package.
    EXPECT_EQ(editor.CommitFormData(), 0);  // nothing changed
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/G_Data.xml"), "<unread>");

    EXPECT_EQ(editor.SetFormFieldValue(nullptr, u"v"), 5);
    EXPECT_EQ(editor.SetFormFieldValue(u"", u"v"), 5);
    EXPECT_EQ(editor.SetFormFieldValue(u"Q:a", u"v"), 1);
    // The first value for G creates its current data. The forms part is already stored with the
    // new FormData location at this point, before the commit, while the data part itself is
    // checked after it. The first form gets no FormData element.
    ASSERT_EQ(editor.SetFormFieldValue(u"G:a/b", u"v"), 0);
    EXPECT_TRUE(editor.IsModified());
    const std::string formsPart = ReadItemText(context, u"/Doc_0/Forms.xml");
    EXPECT_EQ(XPathOf(formsPart, "string(/Forms/Form[2]/FormData)"), "/Doc_0/G_Data.xml");
    EXPECT_EQ(XPathOf(formsPart, "count(/Forms/Form[1]/FormData)"), "0");
    ASSERT_EQ(editor.CommitFormData(), 0);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/G_Data.xml"), "string(/FormData/a/b)"), "v");

    const std::string whole = "<FormData><x>1</x></FormData>";
    EXPECT_EQ(editor.SetFormDataFromBuffer(u"F", nullptr, 3), 5);
    EXPECT_EQ(editor.SetFormDataFromBuffer(u"Q", reinterpret_cast<const uint8_t*>(whole.data()), 3), 1);
    // Replaces the whole data of F instead of one field. F had no current data, so its part is
    // made and named in the forms part as well.
    ASSERT_EQ(editor.SetFormDataFromBuffer(u"F", reinterpret_cast<const uint8_t*>(whole.data()),
                                           int32_t(whole.size())),
              0);
    ASSERT_EQ(editor.CommitFormData(), 0);
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/F_Data.xml"), "string(/FormData/x)"), "1");
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/Forms.xml"), "string(/Forms/Form[1]/FormData)"),
              "/Doc_0/F_Data.xml");
    // A buffer that does not parse leaves the data as it was.
    EXPECT_EQ(editor.SetFormDataFromBuffer(u"F", reinterpret_cast<const uint8_t*>(whole.data()), 12), 1);
    CWideString value;
    ASSERT_EQ(forms.GetCurrentFieldValue(CWideString(u"F:x"), value), 0);
    EXPECT_EQ(value, CWideString(u"1"));
}

TEST_F(FormsBook, DeflatedXmlBooksRefuseFormInput)
{
    Put(u"/Doc_0/Forms.xml", R"(<Forms><Form ID="7" Name="F"><DefaultFormData>D.xml</DefaultFormData></Form></Forms>)");
    Put(u"/Doc_0/D.xml", "<FormData></FormData>");
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    ASSERT_EQ(forms.Load(), 0);
    // The forms are loaded under subset 16 first, so the refusal that follows comes from the
    // switch to subset 1 and not from a failed load.
    context.SetVersionAndSubset(0x101, 1);
    CQuirFormDataEditor editor(&context, &forms);
    EXPECT_EQ(editor.SetFormFieldValue(u"F:a", u"v"), 1);
    CQuirFormDataEditor without(&context, nullptr);
    // Back to the subset that accepts input, so this refusal is due to the editor having no forms.
    context.SetVersionAndSubset(0x101, 16);
    EXPECT_EQ(without.SetFormFieldValue(u"F:a", u"v"), 1);
}

// The forms part written back: the same model read from it, the golden
// text, the data parts stored, and the targets that hold no forms.
TEST_F(FormsBook, FormsPartIsWrittenAndStored)
{
    const std::string stored =
        R"(<Forms><Form ID="7" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
        R"(<FormData>F_Data.xml</FormData></Form>)"
        R"(<Form ID="8" Name="G &amp; H"><DataSchema/><DefaultFormData>/G_Default.xml</DefaultFormData></Form>)" +
        Style("Plain") + "</Forms>";
    Put(u"/Doc_0/Forms.xml", stored);
    Put(u"/Doc_0/F_Data.xml", "<Data><a>now</a></Data>");
    Put(u"/Doc_0/F_Default.xml", "<Data><a>was</a></Data>");
    Put(u"/G_Default.xml", "<D/>");
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    ASSERT_EQ(forms.Load(), 0);
    EXPECT_FALSE(forms.IsModified());

    CEosDynamicMemoryStream stream;
    ASSERT_EQ(WriteFormsXml(&stream, forms, &context), 0);
    std::string written = StreamBytes(stream);
    // Drops what precedes the root element, so the golden text starts at Forms.
    written.erase(0, written.find("<Forms"));
    // The written text differs from the stored one in fixed ways: relative locations become
    // absolute, the empty DataSchema is left out, Appearance, Type and HAlign="Center" are
    // dropped, and UIBorder gains the colour [R 0 0 0].
    EXPECT_EQ(written,
              R"(<Forms><Form ID="7" Name="F"><DefaultFormData>/Doc_0/F_Default.xml</DefaultFormData>)"
              R"(<FormData>/Doc_0/F_Data.xml</FormData></Form>)"
              R"(<Form ID="8" Name="G &amp; H"><DefaultFormData>/G_Default.xml</DefaultFormData></Form>)"
              R"(<ControlStyle Name="Plain"><Border LineWidth="0.5" Color="[R 10 20 30]"/>)"
              R"(<Background><Color Value="[R 255 255 255]"/></Background><UIBorder LineWidth="0.25" Color="[R 0 0 0]"/>)"
              R"(<UIBackground><Image>9</Image></UIBackground>)"
              R"(<TextStyle VAlign="Top" Font="Serif" Size="12" Color="[R 0 0 255]"/></ControlStyle></Forms>)");
    EXPECT_TRUE(roundtrip::XmllintAccepts(written));
    for (int32_t version : {0x101, 0x102}) {
        EXPECT_TRUE(roundtrip::SchemaCodes(version, 16, written)) << version;
        PartRead first = ReadPartText(version, 16, stored);
        PartRead second = ReadPartText(version, 16, written);
        ASSERT_EQ(first.result, 0);
        ASSERT_EQ(second.result, 0);
        // Locations become absolute when read into the document; compare the rest.
        auto text = [&](const PartRead& read) {
            std::string model = roundtrip::ModelText(version, 16, read.part);
            // Cuts the 7 characters of "/Doc_0/", so /Doc_0/F_Data.xml compares equal to
            // F_Data.xml. For the other pattern just the leading tab goes; after that it no longer
            // matches, which ends the inner loop.
            for (const char* folder : {"/Doc_0/", "\t/G_Default"})
                for (size_t at; (at = model.find(folder)) != std::string::npos;)
                    model.erase(at, folder[0] == '/' ? 7 : 1);
            return model;
        };
        EXPECT_EQ(text(second), text(first));
    }

    // Nothing changed: the save stores nothing; a rename stores the part only.
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 0);
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/Forms.xml"), stored);
    ASSERT_EQ(forms.RenameForm(forms.GetForm(0), CWideString(u"E")), 0);
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 0);
    // The rename changes the Name attribute; the data part keeps its location F_Data.xml although
    // the form is now called E.
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/Forms.xml"), "string(/Forms/Form[1]/@Name)"), "E");
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/F_Data.xml"), "<Data><a>now</a></Data>");

    // A new form gets a declaration-only default data part and no FormData.
    CQuirForm* added = forms.AddForm(CWideString(u"N"));
    ASSERT_NE(added, nullptr);
    // AddForm returns null for a name already taken, a name with a slash and an empty name, the
    // same names RenameForm refuses.
    EXPECT_EQ(forms.AddForm(CWideString(u"N")), nullptr);
    EXPECT_EQ(forms.AddForm(CWideString(u"a/b")), nullptr);
    EXPECT_EQ(forms.AddForm(CWideString()), nullptr);
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 0);
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/N_DefaultData.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    const std::string saved = ReadItemText(context, u"/Doc_0/Forms.xml");
    EXPECT_EQ(XPathOf(saved, "string(/Forms/Form[3]/DefaultFormData)"), "/Doc_0/N_DefaultData.xml");
    EXPECT_EQ(XPathOf(saved, "count(/Forms/Form[3]/FormData)"), "0");
    CQuirForms reread(&context);
    reread.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    ASSERT_EQ(reread.Load(), 0);
    EXPECT_EQ(reread.GetFormCount(), 3);

    // Field input marks the data part; the save stores it.
    ASSERT_EQ(forms.SetCurrentFieldValue(CWideString(u"E:a"), CWideString(u"then")), 0);
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x101), 0);
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/F_Data.xml"), "string(/Data/a)"), "then");

    // Default data replaced from a buffer; then the form removed with its data parts.
    const std::string defaults = "<Data><a>fresh</a></Data>";
    // The text is cut off inside a tag, so it is refused; the valid buffer that follows then
    // replaces the declaration-only data of N.
    EXPECT_EQ(forms.LoadDefaultFormData(added, reinterpret_cast<const uint8_t*>("<x"), 2), 1);
    ASSERT_EQ(forms.LoadDefaultFormData(added, reinterpret_cast<const uint8_t*>(defaults.data()),
                                        int64_t(defaults.size())),
              0);
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 0);
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/N_DefaultData.xml"), "string(/Data/a)"), "fresh");
    ASSERT_EQ(forms.RemoveForm(forms.FindForm(u"E")), 0);
    // FindForm returns null now, so this also shows that RemoveForm answers null with 1.
    EXPECT_EQ(forms.RemoveForm(forms.FindForm(u"E")), 1);
    // After this save the data parts of the removed form are gone from the package along with its
    // entry; the forms "G & H" and N remain.
    ASSERT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 0);
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/F_Data.xml"), "<unread>");
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/F_Default.xml"), "<unread>");
    EXPECT_EQ(XPathOf(ReadItemText(context, u"/Doc_0/Forms.xml"), "count(/Forms/Form)"), "2");
}

TEST_F(FormsBook, FormsPartWriterCodes)
{
    CQuirForms forms(&context);
    forms.SetPartPath(CWideString(u"/Doc_0/Forms.xml"));
    struct {
        const char* name;
        int32_t subset, version;
        // Sets the name directly on the form, because AddForm and RenameForm would refuse these
        // names before the writer saw them.
        std::function<void(CQuirForm&)> edit;
        int32_t code;
    } cases[] = {
        {"QUIR_M", 8, 0x102, nullptr, 23},
        {"QUIR_A", 1, 0x102, nullptr, 23},
        {"version 1.0", 16, 0x100, nullptr, 22},
        {"slash in the name", 16, 0x102, [](CQuirForm& f) { f.Name = CWideString(u"a/b"); }, 1147},
        {"backslash in the name", 16, 0x102, [](CQuirForm& f) { f.Name = CWideString(u"a\\b"); }, 1147},
        {"no name", 16, 0x102, [](CQuirForm& f) { f.Name.Empty(); }, 1141},
        {"plain", 16, 0x101, nullptr, 0},
    };
    EXPECT_EQ(SaveFormsPart(forms, &context, 16, 0x102), 1);  // no form
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/Forms.xml"), "<unread>");
    CQuirForm* form = forms.AddForm(CWideString(u"F"));
    ASSERT_NE(form, nullptr);
    // The order of the cases matters: the one that succeeds comes last, since the refused ones
    // check that no forms part has been stored yet. The name is put back after each case so that
    // an edit does not leak into the next.
    for (const auto& test : cases) {
        const CWideString name = form->Name;
        if (test.edit)
            test.edit(*form);
        EXPECT_EQ(SaveFormsPart(forms, &context, test.subset, test.version), test.code) << test.name;
        form->Name = name;
        if (test.code != 0) {
            EXPECT_EQ(ReadItemText(context, u"/Doc_0/Forms.xml"), "<unread>") << test.name;
        }
    }
    // Has neither a part path nor a form.
    CQuirForms unnamed(&context);
    EXPECT_EQ(SaveFormsPart(unnamed, &context, 16, 0x102), 1);
    EXPECT_EQ(WriteFormsXml(nullptr, forms, &context), 5);
}

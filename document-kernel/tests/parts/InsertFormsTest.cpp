// Pages of a book with forms inserted into a book with forms: the forms the
// inserted controls use come along under free names with their data, the
// document's own forms stay, and the saved book reads soundly and draws the
// inserted page as its source page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BookItemXPath.h"
#include "EditSession.h"
#include "ImageCompare.h"
#include "TestBooks.h"
#include "fonts/FontManager.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Forms.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

// Checks how forms follow pages from one book into another. Small builder functions write the XML
// parts as strings, and the fixture packs them into a target book and a source book whose form and
// style names clash on purpose. Each test edits the target in an EditSession, inserts, saves and
// lets that session end before it looks at the saved package by XPath. The builders depend on each
// other through plain text: object references, control IDs, bindings, style names and data part
// names must agree.
const char kMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

// A book of `pages` pages of 120 x 90 units (a unit is a pixel at 96 dpi).
std::string FormsRoot(int pages)
{
    // MaxUnitID lies above the IDs used by the builders here (pages from 11, page content 20 to
    // 22, resources 31 to 35, forms 80 and 81). Inserted IDs are moved past it, so a source unit
    // 34 becomes 34 + 90 = 124.
    std::string root = R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
                       R"(<PageArea><PhysicalBox>0 0 120 90</PhysicalBox><ApplicationBox>0 0 120 90</ApplicationBox>)"
                       R"(<ContentBox>0 0 120 90</ContentBox></PageArea></CommonData><Pages><PageSet Count=")" +
                       std::to_string(pages) + "\">";
    // IDs start at 11 and part names at Page_1, so FormsRoot(2) lists pages 11 and 12. The caller
    // must supply a content part for each.
    for (int page = 1; page <= pages; ++page)
        root += "<Page ID=\"" + std::to_string(10 + page) + "\" BaseLoc=\"Page_" + std::to_string(page) +
                "/Content.xml\"/>";
    // FormsPartsMadeOrRefused cuts the Forms element out by searching for this exact text; change
    // both together.
    return root + "</PageSet></Pages><Forms>Forms.xml</Forms></Document>";
}

// Objects 21 and 22 refer to controls 31 and 32 of the page's Res.xml, so any page using this
// content needs the output of Controls beside it. The check box covers pixels 4 to 16 both ways at
// 96 dpi, which is where the Dark checks look.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="20">)"
    R"(<PageObject ID="21" BaseRef="31" CTM="[1 0 0 1 4 4]" Boundary="4 4 12 12"/>)"
    R"(<PageObject ID="22" BaseRef="32" CTM="[1 0 0 1 4 24]" Boundary="4 24 70 20"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// A check box and a text field bound to `form`, the field drawn in `style`;
// with `shaded` their frames' backgrounds are a shading of the part.
std::string Controls(const char* form, bool shaded = false)
{
    // Both controls share this frame. Shading 34 is a reference by ID, which an insert has to
    // renumber together with the unit it names.
    const std::string frame =
        std::string(R"(<UIBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/>)") +
        (shaded ? R"(<UIBackground><Shading>34</Shading></UIBackground>)"
                : R"(<UIBackground><Color Value="[R 255 255 255]"/></UIBackground>)");
    // The shading itself refers to colour space 35, so the two are declared together; unshaded
    // controls leave both out.
    const std::string shading =
        shaded ? R"(<ColorSpaces><ColorSpace ID="35" Type="RGB"/></ColorSpaces><Shadings>)"
                 R"(<AxialShd ID="34" StartPoint="0 0" EndPoint="10 0"><ColorSpace>35</ColorSpace>)"
                 R"(<StartColor Value="[R 255 0 0]"/><EndColor Value="[R 0 0 255]"/></AxialShd></Shadings>)"
               : "";
    // A binding is the form name, a colon and the field name, so form F gives F:agree and F:name.
    // The style name is fixed to S. Both are plain names, so renaming a form or style on insert
    // must also rewrite them here.
    return std::string(R"(<Res BaseLoc=".">)") + shading + "<Controls>" + R"(<CheckBox ID="31" Binding=")" + form +
           R"(:agree" Width="12" Height="12" UIBoundary="0 0 12 12"><Caption/>)" + frame + "</CheckBox>" +
           R"(<TextField ID="32" Width="70" Height="20" Binding=")" + form +
           R"(:name" StyleName="S" UIBoundary="0 0 70 20"><Caption/>)" + frame +
           R"(<TextStyle HAlign="Middle" Font="DejaVu Sans" Size="10" Color="[R 0 0 160]"/></TextField>)"
           R"(</Controls></Res>)";
}

// With `shading`, the frame's background is the unit of that ID.
std::string Style(const char* colour, const char* shading = nullptr)
{
    // The shading ID points at a unit in a page's resource part, although the style itself is
    // written in the forms part.
    const std::string background = shading ? std::string("<Shading>") + shading + "</Shading>"
                                           : std::string(R"(<Color Value="[R 255 255 255]"/>)");
    // Every style is named S, so two books built with this clash when merged. The colour goes to
    // the UIBorder alone, which lets the target's and the source's styles differ visibly.
    return std::string(R"(<ControlStyle Name="S"><Border LineWidth="1" Color="[R 0 0 0]"/>)"
                       R"(<Background><Color Value="[R 255 255 255]"/></Background>)"
                       R"(<UIBorder LineWidth="1" Color=")") +
           colour + R"("/><UIBackground>)" + background + R"(</UIBackground>)"
                    R"(<TextStyle Font="DejaVu Sans" Size="10" Color="[R 0 0 0]"/></ControlStyle>)";
}

// The data part names come from the form name: F needs F_Default.xml and F_Data.xml beside
// Forms.xml.
std::string Form(int id, const char* name)
{
    return "<Form ID=\"" + std::to_string(id) + "\" Name=\"" + name + "\"><DefaultFormData>" + name +
           "_Default.xml</DefaultFormData><FormData>" + name + "_Data.xml</FormData></Form>";
}

// The element names agree and name are the field halves of the bindings that Controls writes.
std::string Data(const char* name, const char* agree)
{
    return std::string("<FormData><agree>") + agree + "</agree><name>" + name + "</name></FormData>";
}

class InsertFormsTest : public TestBookFolder {
protected:
    // Created once for the suite, before any book is opened, and destroyed after the last test.
    // The folder does not exist, and creation must still answer 0.
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    static void TearDownTestSuite() { DestroyZemFontManager(); }

    // One page bound to form F.
    std::u16string Target()
    {
        // Ann with an unchecked box, against Bob with a checked one in the source: a value taken
        // from the wrong form shows both in the data and in the drawing.
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", FormsRoot(1)},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Page_1/Res.xml", Controls("F")},
                         {u"/Doc_0/Forms.xml", "<Forms>" + Form(80, "F") + Style("[R 0 0 0]") + "</Forms>"},
                         {u"/Doc_0/F_Data.xml", Data("Ann", "False")},
                         {u"/Doc_0/F_Default.xml", Data("", "False")}});
    }
    // Page 1 bound to its own form F, page 2 to G.
    std::u16string Source()
    {
        // G has data and a page of its own, so inserting page 1 alone can show that unused forms
        // stay behind. The defaults are empty and False, so reading Bob or True proves that the
        // current data came along, not the default.
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", FormsRoot(2)},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Page_1/Res.xml", Controls("F")},
                         {u"/Doc_0/Page_2/Content.xml", kPage},
                         {u"/Doc_0/Page_2/Res.xml", Controls("G")},
                         {u"/Doc_0/Forms.xml",
                          "<Forms>" + Form(80, "F") + Form(81, "G") + Style("[R 200 0 0]") + "</Forms>"},
                         {u"/Doc_0/F_Data.xml", Data("Bob", "True")},
                         {u"/Doc_0/F_Default.xml", Data("", "False")},
                         {u"/Doc_0/G_Data.xml", Data("Gus", "True")},
                         {u"/Doc_0/G_Default.xml", Data("", "False")}});
    }
};

// Copies each UTF-16 unit into one char, so the text must be ASCII.
std::string Utf8(const std::u16string& path) { return std::string(path.begin(), path.end()); }

// The marker for a failed lookup differs from an empty string, so a missing field cannot pass for
// an empty one.
std::u16string FieldValue(CQuirForms& forms, const char16_t* path)
{
    CWideString value;
    if (forms.GetCurrentFieldValue(CWideString(path), value) != 0)
        return u"(none)";
    return value.GetText();
}

TEST_F(InsertFormsTest, InsertedPagesBringTheFormsTheirControlsUse)
{
    const std::u16string book = Target();
    const std::u16string source = Source();
    {
        // The block ends the session before the saved book is read by the external reader and
        // opened again.
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        IQuirDocument* document = session.document;
        IQuirDocumentEdit* edit = session.edit;
        // Before the document's own page: that page moves to 2.
        const QuirInsertPagesRequest request{1, source.c_str(), 1, 1};
        ASSERT_EQ(edit->InsertPagesFromFile(&request), 0)
            << Utf8(static_cast<CQuirDocumentEdit*>(edit)->GetMissingWriter());
        ASSERT_EQ(document->PageCount(), 2);
        // Read before Save: the merged forms must already be present in the open document, not
        // just in the written package.
        CQuirForms* forms = static_cast<CQuirDocument*>(document)->GetFormsObject();
        ASSERT_NE(forms, nullptr);
        EXPECT_EQ(forms->GetFormCount(), 2) << "G's controls lie on a page not inserted";
        EXPECT_EQ(FieldValue(*forms, u"F:name"), u"Ann");
        // The document already has an F, so the source's F takes the name F_2 and its data is
        // reached through that.
        EXPECT_EQ(FieldValue(*forms, u"F_2:name"), u"Bob");
        EXPECT_EQ(edit->Save(0), 0);
    }
    const std::string path = Utf8(book);
    // Only standard output is discarded, so the reader's error messages still reach the test log.
    // The exit status must be 0.
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + path + "' >/dev/null").c_str()),
              0)
        << "the independent reader finds the book sound";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "count(/Forms/Form)"), "2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[1]/@Name)"), "F");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[2]/@Name)"), "F_2");
    // The source form carries ID 80, the same as the document's own form, so keeping it would give
    // two units one ID.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "number(/Forms/Form[2]/@ID) > 90"), "true")
        << "the form's ID moved past the document's";
    // Inserted parts keep their source path below Ins_1. The reference must be a full path: a bare
    // F_Data.xml beside Forms.xml would be the document's own data, with Ann.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[2]/FormData)"),
              "/Doc_0/Ins_1/Doc_0/F_Data.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "count(/Forms/ControlStyle)"), "2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/ControlStyle[2]/@Name)"), "S_2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/F_Data.xml", "string(//name)"), "Bob");
    // The copied field has to follow both renames; left at F:name and S it would show Ann and use
    // the document's style.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/Page_1/Res.xml", "string(//TextField/@Binding)"), "F_2:name");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/Page_1/Res.xml", "string(//TextField/@StyleName)"), "S_2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(/Document/Forms)"), "/Doc_0/Forms.xml");

    // Read back: both forms with their values; the inserted page draws as
    // its source page (the box checked, "Bob" in the field).
    EditSession saved(book);
    IQuirDocument* document = saved.document;
    ASSERT_NE(document, nullptr);
    CQuirForms* forms = static_cast<CQuirDocument*>(document)->GetFormsObject();
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(FieldValue(*forms, u"F:name"), u"Ann");
    EXPECT_EQ(FieldValue(*forms, u"F_2:name"), u"Bob");
    EXPECT_EQ(FieldValue(*forms, u"F_2:agree"), u"True");
    EditSession original(source);
    ASSERT_NE(original.document, nullptr);
    // The insert went before the document's own page, so the copy is page 1 and the original page
    // is page 2. At 96 dpi a unit is one pixel, giving pictures of 120 x 90.
    ASSERT_TRUE(RenderToPpm(original.document, 1, 96, Path("source.ppm")));
    ASSERT_TRUE(RenderToPpm(document, 1, 96, Path("inserted.ppm")));
    ASSERT_TRUE(RenderToPpm(document, 2, 96, Path("own.ppm")));
    const PpmPicture inserted = ReadPpm(Path("inserted.ppm"));
    // The box from 7 up to but not including 13 is 36 pixels inside the check box, three pixels
    // clear of its edges, so the border does not count as a mark.
    EXPECT_GT(inserted.Dark(7, 7, 13, 13), 3) << "the inserted box is checked";
    EXPECT_EQ(ReadPpm(Path("own.ppm")).Dark(7, 7, 13, 13), 0) << "the document's own box is not";
    // This is strict: one black pixel in place of a white one among 10800 gives an error of about
    // 0.0096, hence a similarity of about 0.990. A failed compare answers -1 and fails here too.
    EXPECT_GE(Similarity(Path("source.ppm"), Path("inserted.ppm")), 0.999);
    // The counter-check: pages that differ in mark, text and style must fall below the same limit,
    // or the match above would prove nothing.
    EXPECT_LT(Similarity(Path("own.ppm"), Path("inserted.ppm")), 0.999);
}

// A book without forms gets a forms part for the forms the inserted page
// brings; forms that cannot be merged (a forms part of either book that did
// not read) answer 7 and change nothing.
// Units a copied control's frame and its control style name (a shading
// here) are named by their moved IDs, as the units themselves are written.
TEST_F(InsertFormsTest, ControlFramesNameTheMovedUnits)
{
    const std::u16string book = Target();
    // The shading is named from three places, the two control frames and the style in the forms
    // part, all by the source ID 34.
    const std::u16string source = MakeBook({{u"/__main.xml", kMain},
                                            {u"/Doc_0/Document.xml", FormsRoot(1)},
                                            {u"/Doc_0/Page_1/Content.xml", kPage},
                                            {u"/Doc_0/Page_1/Res.xml", Controls("F", true)},
                                            {u"/Doc_0/Forms.xml", "<Forms>" + Form(80, "F") + Style("[R 200 0 0]", "34") + "</Forms>"},
                                            {u"/Doc_0/F_Data.xml", Data("Bob", "True")},
                                            {u"/Doc_0/F_Default.xml", Data("", "False")}});
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        // Position 2 is just past the document's single page, so the copy is appended.
        const QuirInsertPagesRequest request{2, source.c_str(), 1, 1};
        ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0)
            << Utf8(static_cast<CQuirDocumentEdit*>(session.edit)->GetMissingWriter());
        EXPECT_EQ(session.edit->Save(0), 0);
    }
    const std::string path = Utf8(book);
    const char* const part = "/Doc_0/Ins_1/Doc_0/Page_1/Res.xml";
    const std::string shading = BookItemXPath(path, part, "string(//AxialShd/@ID)");
    // The copy's ID is 34 moved by the document's MaxUnitID of 90. The checks below compare with
    // this value, so the references must move by the same amount as the unit.
    EXPECT_EQ(shading, "124") << "moved past the document's IDs";
    EXPECT_EQ(BookItemXPath(path, part, "string(//CheckBox/UIBackground/Shading)"), shading);
    EXPECT_EQ(BookItemXPath(path, part, "string(//TextField/UIBackground/Shading)"), shading);
    // This reference lies in another part than the shading, so renumbering the page's resource
    // part alone would leave it at 34.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(//ControlStyle[@Name=\"S_2\"]/UIBackground/Shading)"),
              shading)
        << "the style the copied field draws in";
}

TEST_F(InsertFormsTest, FormsPartsMadeOrRefused)
{
    const std::u16string source = Source();
    std::string withoutForms = FormsRoot(1);
    // The search must succeed: erase throws when given the not-found position.
    withoutForms.erase(withoutForms.find("<Forms>"), std::string("<Forms>Forms.xml</Forms>").size());
    const BookItems plain{{u"/__main.xml", kMain},
                          {u"/Doc_0/Document.xml", withoutForms},
                          {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
    // An empty forms part does not read (1140).
    BookItems unreadable = plain;
    // Same book as plain, except that its root now names a forms part.
    unreadable[u"/Doc_0/Document.xml"] = FormsRoot(1);
    unreadable[u"/Doc_0/Forms.xml"] = "<Forms/>";
    // Here the page's controls are bound to F, so the insert needs the forms part that does not
    // read.
    const std::u16string brokenSource = MakeBook({{u"/__main.xml", kMain},
                                                  {u"/Doc_0/Document.xml", FormsRoot(1)},
                                                  {u"/Doc_0/Page_1/Content.xml", kPage},
                                                  {u"/Doc_0/Page_1/Res.xml", Controls("F")},
                                                  {u"/Doc_0/Forms.xml", "<Forms/>"}});
    // The same empty forms part, but the page has no controls, so nothing is needed from it and
    // the insert goes through.
    const std::u16string quietSource = MakeBook({{u"/__main.xml", kMain},
                                                 {u"/Doc_0/Document.xml", FormsRoot(1)},
                                                 {u"/Doc_0/Page_1/Content.xml", "<Page/>"},
                                                 {u"/Doc_0/Forms.xml", "<Forms/>"}});
    // Result and brought are separate because the last case succeeds without bringing any form.
    const struct {
        const char* name;
        BookItems target;
        std::u16string source;
        int32_t result;
        bool brought;
    } cases[] = {{"a book without forms", plain, source, 0, true},
                 {"a forms part that did not read", unreadable, source, 7, false},
                 {"a source's forms part that did not read", plain, brokenSource, 7, false},
                 {"a source's forms part no inserted control uses", plain, quietSource, 0, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The edit changes the book, so each case starts from a newly made target.
        const std::u16string book = MakeBook(entry.target);
        {
            EditSession session(book);
            ASSERT_TRUE(session.edit);
            const QuirInsertPagesRequest request{2, entry.source.c_str(), 1, 1};
            EXPECT_EQ(session.edit->InsertPagesFromFile(&request), entry.result);
            // A refused insert must leave the single page alone: no copy may remain from a
            // half-done insert.
            EXPECT_EQ(session.document->PageCount(), entry.result == 0 ? 2 : 1);
            if (entry.result != 0) {
                // The refusal has to say what stopped it, so the text must mention forms.
                EXPECT_NE(static_cast<CQuirDocumentEdit*>(session.edit)->GetMissingWriter().find(u"forms"),
                          std::u16string::npos);
            }
            // Saving must work after a refusal as well, which also lets the checks below look at
            // what was written.
            EXPECT_EQ(session.edit->Save(0), 0);
        }
        const std::string path = Utf8(book);
        if (!entry.brought) {
            // The expected count comes from the target's own root: one Forms element for the
            // unreadable book, none for the plain one.
            const bool named = entry.target.at(u"/Doc_0/Document.xml").find("<Forms>") != std::string::npos;
            EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "count(/Document/Forms)"), named ? "1" : "0")
                << "the document's forms as they were";
            continue;
        }
        EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(/Document/Forms)"), "/Doc_0/Forms.xml");
        // Nothing clashes in a book without forms, so F and S keep their names and the copied
        // binding stays F:name.
        EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form/@Name)"), "F");
        EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/ControlStyle/@Name)"), "S");
        EXPECT_EQ(BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/Page_1/Res.xml", "string(//TextField/@Binding)"), "F:name");
        // Opened again to show that the newly made forms part reads and that the moved data is
        // found through it.
        EditSession saved(book);
        ASSERT_NE(saved.document, nullptr);
        CQuirForms* forms = static_cast<CQuirDocument*>(saved.document)->GetFormsObject();
        ASSERT_NE(forms, nullptr);
        EXPECT_EQ(FieldValue(*forms, u"F:name"), u"Bob");
    }
}

}  // namespace

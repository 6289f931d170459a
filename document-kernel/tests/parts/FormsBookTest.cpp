// A book with a forms part, its data and a page of form controls: the
// document reads its forms, conversions write the forms part for QUIR_Full
// targets and leave forms out of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ImageCompare.h"
#include "TestPictures.h"
#include "OnePageBook.h"
#include "fonts/FontManager.h"
#include "model/QuirControls.h"
#include "parts/ControlDrawing.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "base/CryptoBase64.h"
#include "parts/Forms.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "zem/QuirFile.h"

namespace {

// The data parts are named relative to the folder of the forms part, so F_Data.xml stands for
// /Doc_0/F_Data.xml.
const char kForms[] =
    R"(<Forms><Form ID="80" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
    R"(<FormData>F_Data.xml</FormData></Form></Forms>)";

// BaseRef 31 is the text field of kControlsRes; the CTM moves it to (5, 5), where the 40 x 12
// Boundary starts too.
const char kControlsPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="20">)"
    R"(<PageObject ID="21" BaseRef="31" CTM="[1 0 0 1 5 5]" Boundary="5 5 40 12"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// A binding is the form's name, a colon and the path below the root of its data: "F:name" is the
// name element of F_Data.xml.
const char kControlsRes[] =
    R"(<Res BaseLoc="."><Controls>)"
    R"(<TextField ID="31" Width="40" Height="12" Binding="F:name" UIBoundary="0 0 40 12"><Caption/>)"
    R"(<UIBorder LineWidth="1" Color="[R 0 0 0]"/></TextField>)"
    R"(</Controls></Res>)";

// Both inserts search the text of OnePageDocument for a closing tag. If a tag were not found,
// insert would get npos and throw std::out_of_range.
std::string FormsDocument()
{
    std::string document = OnePageDocument("1", "0 0 100 80");
    document.insert(document.find("</Document>"), "<Forms>Forms.xml</Forms>");
    // Version 1.1 requires the content box.
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    return document;
}

// The current data holds "Ann" and the default data "?", so a test can tell which of the two parts
// a value came from.
BookItems FormsBookItems()
{
    // Version 1.1: saving as 1.2 is a conversion.
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", FormsDocument()},
            {u"/Doc_0/Page_1/Content.xml", kControlsPage},
            {u"/Doc_0/Page_1/Res.xml", kControlsRes},
            {u"/Doc_0/Forms.xml", kForms},
            {u"/Doc_0/F_Data.xml", "<FormData><name>Ann</name></FormData>"},
            {u"/Doc_0/F_Default.xml", "<FormData><name>?</name></FormData>"}};
}

std::vector<std::u16string> ItemsOf(CQuirFile& file)
{
    std::vector<CWideString> items;
    file.GetPackage()->ListItems(u"/", items);
    std::vector<std::u16string> names;
    for (const CWideString& item : items)
        names.emplace_back(item.GetText());
    return names;
}

// The comparison is by content and over the whole item path, so a name has to be given from the
// leading slash on.
bool Holds(const std::vector<std::u16string>& items, const char16_t* name)
{
    return std::find(items.begin(), items.end(), name) != items.end();
}

TEST(FormsBookTest, DocumentReadsItsForms)
{
    OpenBook book(FormsBookItems());
    ASSERT_NE(book.Document(), nullptr);
    CQuirForms* forms = static_cast<CQuirDocument*>(book.Document())->GetFormsObject();
    ASSERT_NE(forms, nullptr);
    CWideString value;
    // The answer must come from the current data part; "?" would mean that the default part was
    // read.
    EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"F:name"), value), 0);
    EXPECT_EQ(value, CWideString(u"Ann"));
}

// zemtool set-field stores a value in place: into the form's data part, and
// for a form without one into a new "<form>_Data.xml" that the stored forms
// part then names; a field of no form is refused and changes nothing.
TEST(FormsBookTest, SetFieldCommandStoresTheValueInPlace)
{
#ifndef ZEMTOOL
    GTEST_SKIP() << "zemtool is not built";
#else
    BookItems items = FormsBookItems();
    const std::string formsPart = kForms;
    // Form G, put in before the closing tag, has default data but no FormData, so a value stored
    // for it has no part to go to yet.
    items[u"/Doc_0/Forms.xml"] = std::string(formsPart).insert(
        formsPart.find("</Forms>"), R"(<Form ID="81" Name="G"><DefaultFormData>F_Default.xml</DefaultFormData></Form>)");
    OpenBook book(items);
    ASSERT_NE(book.Document(), nullptr);
    // The book is closed before zemtool changes book.quir on disk; the checks below read that file
    // anew.
    book.File()->Close();
    const std::string path = book.Folder() + "/book.quir";
    // The single quotes keep the spaces and the & of "Bo & Cy" from the shell. The status starts
    // at -1, so one that is never set does not pass for success.
    const auto setField = [&](const std::string& field, const std::string& value) {
        int status = -1;
        RunCommand(std::string(ZEMTOOL) + " set-field '" + path + "' '" + field + "' '" + value + "' 2>&1", &status);
        return status;
    };
    ASSERT_EQ(setField("F:name", "Bo & Cy"), 0);
    ASSERT_EQ(setField("G:a/b", "deep"), 0);
    EXPECT_NE(setField("Q:name", "x"), 0);
    EXPECT_NE(setField("no colon", "x"), 0);

    EXPECT_EQ(BookItemXPath(path, "/Doc_0/F_Data.xml", "string(/FormData/name)"), "Bo & Cy");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/G_Data.xml", "string(/*/a/b)"), "deep");
    // The new part is named by its absolute path, while form F keeps the relative name it had: a
    // form that already has a data part is not renamed.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[2]/FormData)"), "/Doc_0/G_Data.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[1]/FormData)"), "F_Data.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/F_Default.xml", "string(/FormData/name)"), "?");

    // Reading the value back through the kernel shows that the absolute path in the forms part
    // leads to the new data.
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    ASSERT_EQ(file.Open(wide.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    CQuirForms* forms = static_cast<CQuirDocument*>(document)->GetFormsObject();
    ASSERT_NE(forms, nullptr);
    CWideString value;
    EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"G:a/b"), value), 0);
    EXPECT_EQ(value, CWideString(u"deep"));
    file.Close();
#endif
}

// Removing a page leaves the forms and their data as stored: forms hold no
// page numbers, and a data part in the removed page's folder stays.
TEST(FormsBookTest, RemovedPagesLeaveTheFormsAndTheirData)
{
    // A second page is added whose folder also holds the data part of a second form, G, so
    // removing the page could take form data with it.
    BookItems items = FormsBookItems();
    std::string document = items[u"/Doc_0/Document.xml"];
    const std::string page = R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/>)";
    // The search string has to match the Page element of the one-page document exactly, as page 12
    // goes right behind it.
    document.insert(document.find(page) + page.size(), R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/>)");
    // The 9 is the length of Count="1"; the count has to follow the page just added.
    document.replace(document.find(R"(Count="1")"), 9, R"(Count="2")");
    items[u"/Doc_0/Document.xml"] = document;
    items[u"/Doc_0/Page_2/Content.xml"] = "<Page/>";
    items[u"/Doc_0/Page_2/G_Data.xml"] = "<FormData><x>kept</x></FormData>";
    const std::string formsPart = kForms;
    items[u"/Doc_0/Forms.xml"] =
        std::string(formsPart).insert(formsPart.find("</Forms>"), R"(<Form ID="81" Name="G"><DefaultFormData>F_Default.xml)"
                                                          R"(</DefaultFormData><FormData>Page_2/G_Data.xml</FormData></Form>)");
    OpenBook book(items);
    ASSERT_NE(book.Document(), nullptr);
    // CastTo returns an untyped face, so the code 108 and the type cast to must belong together;
    // the compiler does not check it.
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    // This takes out page 2 alone. On failure the message names the writer that was missing.
    ASSERT_EQ(edit->RemovePages(2, 1), 0)
        << platform::Utf16ToUtf8(static_cast<CQuirDocumentEdit*>(edit)->GetMissingWriter()).value_or("");
    ASSERT_EQ(edit->Save(0), 0);

    const std::string path = book.Folder() + "/book.quir";
    // "unreadable" stands for an item that cannot be read, here the content of the removed page.
    // G_Data.xml from the same folder must still be readable two checks on.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_2/Content.xml", "count(/Page)"), "unreadable");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "count(/Forms/Form)"), "2");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Page_2/G_Data.xml", "string(/FormData/x)"), "kept");
    // The document part is written anew by the save and now names the forms part by its absolute
    // path.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(/Document/Forms)"), "/Doc_0/Forms.xml");
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    ASSERT_EQ(file.Open(wide.c_str(), 0), 0);
    IQuirDocument* reopened = nullptr;
    ASSERT_EQ(file.GetDocument(&reopened, 0, nullptr), 0);
    // The reopened book has one page left, yet both forms still give their values, G's from the
    // folder of the page that is gone.
    EXPECT_EQ(reopened->PageCount(), 1);
    CQuirForms* forms = static_cast<CQuirDocument*>(reopened)->GetFormsObject();
    ASSERT_NE(forms, nullptr);
    CWideString value;
    EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"F:name"), value), 0);
    EXPECT_EQ(value, CWideString(u"Ann"));
    EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"G:x"), value), 0);
    EXPECT_EQ(value, CWideString(u"kept"));
    file.Close();
}

// The folder of the test program, whose Resource folder holds the schemas.
std::u16string ProgramFolder()
{
    // /proc/self/exe links to the running program. Each byte of the path becomes one char16_t, so
    // the folder's path has to be plain ASCII.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return std::u16string(self.begin(), self.end());
}

TEST(FormsBookTest, ConversionsWriteTheFormsForFullTargetsOnly)
{
    OpenBook book(FormsBookItems(), ProgramFolder());
    ASSERT_NE(book.Document(), nullptr);
    auto* saver = static_cast<IQuirFileSave*>(book.File()->CastTo(100));
    ASSERT_NE(saver, nullptr);
    // A version holds the major number in its high byte and the minor in its low one, so 0x102 is
    // 1.2. Forms need both subset 16 and at least version 1.1: {0x101, 1} fails by its subset,
    // {0x100, 16} by its version.
    struct {
        int32_t version, subset;
        bool forms;
    } targets[] = {{0x102, 16, true}, {0x101, 16, true}, {0x101, 1, false}, {0x100, 16, false}};
    for (const auto& target : targets) {
        // std::to_string writes decimal, so 0x102 with subset 16 becomes copy258_16.quir. Version
        // and subset together keep the four names apart.
        const std::string path = book.Folder() + "/copy" + std::to_string(target.version) + "_" +
                                 std::to_string(target.subset) + ".quir";
        const std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), target.version, target.subset), 0)
            << target.version << " " << target.subset << " "
            << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
        CQuirFile copy(ProgramFolder().c_str(), nullptr);
        ASSERT_EQ(copy.Open(wide.c_str(), 0), 0);
        const std::vector<std::u16string> items = ItemsOf(copy);
        // The forms part and its two data parts go together: a target has all three or none.
        EXPECT_EQ(Holds(items, u"/Doc_0/Forms.xml"), target.forms);
        EXPECT_EQ(Holds(items, u"/Doc_0/F_Data.xml"), target.forms);
        EXPECT_EQ(Holds(items, u"/Doc_0/F_Default.xml"), target.forms);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(copy.GetDocument(&document, 0, nullptr), 0);
        CQuirForms* forms = static_cast<CQuirDocument*>(document)->GetFormsObject();
        // A copy without forms must give a null forms object, not an empty one, so the value is
        // read only when there is one.
        EXPECT_EQ(forms != nullptr, target.forms);
        if (forms) {
            CWideString value;
            EXPECT_EQ(forms->GetCurrentFieldValue(CWideString(u"F:name"), value), 0);
            EXPECT_EQ(value, CWideString(u"Ann"));
        }
        copy.Close();
    }
}

// A page of 120 x 90 units (a unit is a pixel at 96 dpi) holding every kind
// of control, bound to a form whose data checks one box, leaves one neutral,
// selects the second radio and fills the text and list fields.
const char kDrawnDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 120 90</PhysicalBox><ApplicationBox>0 0 120 90</ApplicationBox>)"
    R"(<ContentBox>0 0 120 90</ContentBox></PageArea></CommonData><Pages><PageSet Count="1">)"
    R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages><Forms>Forms.xml</Forms></Document>)";

// The CTM moves the control's origin to the corner where its Boundary starts: Placed(23, 33, 36,
// 4, 12, 12) gives the CTM [1 0 0 1 36 4] and the Boundary 36 4 12 12.
std::string Placed(int id, int unit, int x, int y, int w, int h)
{
    return "<PageObject ID=\"" + std::to_string(id) + "\" BaseRef=\"" + std::to_string(unit) + "\" CTM=\"[1 0 0 1 " +
           std::to_string(x) + " " + std::to_string(y) + "]\" Boundary=\"" + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + "\"/>";
}

// The white background matters to the pixel checks: whatever is not white inside the 1 pixel frame
// is a mark or text.
const char kFrame[] = R"(<UIBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/>)"
                      R"(<UIBackground><Color Value="[R 255 255 255]"/></UIBackground>)";
// The drop-down list and the list box take the same look under other element names.
const char kInputFrame[] = R"(<InputFieldBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/>)"
                           R"(<InputFieldBackground><Color Value="[R 255 255 255]"/></InputFieldBackground>)";

// Apart from the button, each control is bound to a field of form F. The radios carry no binding
// of their own: the group's value is compared with the Value of each, so "L" selects radio 36.
std::string DrawnResources()
{
    const std::string box = R"(Width="12" Height="12" UIBoundary="0 0 12 12"><Caption/>)";
    return std::string(R"(<Res BaseLoc="."><Controls>)") +
           R"(<CheckBox ID="31" Binding="F:agree" )" + box + kFrame + "</CheckBox>" +
           R"(<CheckBox ID="32" Binding="F:maybe" AllowNeutral="true" )" + box + kFrame + "</CheckBox>" +
           R"(<CheckBox ID="33" Binding="F:no" )" + box + kFrame + "</CheckBox>" +
           R"(<RadioGroup ID="34" Width="40" Height="12" Binding="F:size"><Caption/>)"
           R"(<Radio ID="35" Width="12" Height="12" UIBoundary="0 0 12 12" Pos="0 0" Value="S"><Caption/>)" +
           kFrame + "</Radio>" +
           R"(<Radio ID="36" Width="12" Height="12" UIBoundary="16 0 12 12" Pos="16 0" Value="L"><Caption/>)" +
           kFrame + "</Radio></RadioGroup>" +
           R"(<TextField ID="37" Width="70" Height="20" Binding="F:name" UIBoundary="0 0 70 20"><Caption/>)" + kFrame +
           R"(<TextStyle HAlign="Middle" Font="DejaVu Sans" Size="10" Color="[R 0 0 160]"/></TextField>)" +
           R"(<DropdownList ID="38" Width="70" Height="18" Binding="F:colour" UIBoundary="0 0 70 18"><Caption/>)"
           R"(<Items ItemHeight="0"><Item ItemText="Red" ItemValue="r"/><Item ItemText="Blue" ItemValue="b"/></Items>)" +
           kInputFrame + R"(<TextStyle Font="DejaVu Sans" Size="10" Color="[R 0 0 0]"/></DropdownList>)" +
           R"(<ListBox ID="39" Width="34" Height="40" Binding="F:pets" UIBoundary="0 0 34 40"><Caption/>)"
           R"(<Items ItemHeight="0"><Item ItemText="Cat" ItemValue="c"/><Item ItemText="Dog" ItemValue="d"/></Items>)" +
           kInputFrame + R"(<TextStyle Font="DejaVu Sans" Size="10" Color="[R 0 0 0]"/></ListBox>)" +
           R"(<Button ID="40" Width="30" Height="14"><Caption/><Border LineWidth="2" Color="[R 0 96 0]"/>)"
           R"(<Background><Color Value="[R 200 220 255]"/></Background></Button>)" +
           "</Controls></Res>";
}

BookItems DrawnBookItems()
{
    // Radios 35 and 36 get no object of their own, as they are drawn with group 34. The controls
    // do not overlap, so each can be checked by its own pixels.
    const std::string page = "<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID=\"20\">" + Placed(21, 31, 4, 4, 12, 12) +
                             Placed(22, 32, 20, 4, 12, 12) + Placed(23, 33, 36, 4, 12, 12) +
                             Placed(24, 34, 56, 4, 40, 12) + Placed(25, 37, 4, 24, 70, 20) +
                             Placed(26, 38, 4, 50, 70, 18) + Placed(27, 39, 80, 24, 34, 40) +
                             Placed(28, 40, 80, 70, 30, 14) + "</PageBlock></Layer></Content></Page>";
    // The data covers the edge cases too: "x" is no checked state, "b" is an item's value whose
    // text is "Blue", and the list box's field "pets" is absent.
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", kDrawnDocument},
            {u"/Doc_0/Page_1/Content.xml", page},
            {u"/Doc_0/Page_1/Res.xml", DrawnResources()},
            {u"/Doc_0/Forms.xml", kForms},
            {u"/Doc_0/F_Data.xml", "<FormData><agree>True</agree><maybe>Neutral</maybe><no>x</no><size>L</size>"
                                   "<name>Hello</name><colour>b</colour></FormData>"},
            {u"/Doc_0/F_Default.xml", "<FormData/>"}};
}

// Faces by name come from the font manager, which ZEM_Initialize makes.
class FormsDrawingTest : public ::testing::Test {
protected:
    // One font manager serves all tests of the class: it is made before the first and destroyed
    // after the last.
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    static void TearDownTestSuite() { DestroyZemFontManager(); }
};

TEST_F(FormsDrawingTest, ControlsDrawTheirFramesMarksAndBoundText)
{
    OpenBook book(DrawnBookItems());
    ASSERT_NE(book.Document(), nullptr);
    const std::string ppm = book.Folder() + "/controls.ppm";
    // The DefaultUnit 0.2645833333 is 25.4 / 96, so at 96 dpi a unit is one pixel and the
    // coordinates below can be read off the placements in DrawnBookItems.
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 96, ppm));
    const PpmPicture page = ReadPpm(ppm);
    ASSERT_EQ(page.width, 120);
    ASSERT_EQ(page.height, 90);
    // The checked box holds its mark, the neutral one a grey mark, the third none.
    EXPECT_GT(page.Dark(7, 7, 13, 13), 3);
    // The neutral mark is too light to count as dark, so it is found by its centre pixel instead:
    // box 32 starts at (20, 4), which puts the centre at (26, 10).
    EXPECT_EQ(page.Dark(23, 7, 29, 13), 0);
    EXPECT_NE(page.At(26, 10), 0xFFFFFFu);
    EXPECT_EQ(page.Dark(39, 7, 45, 13), 0);
    EXPECT_EQ(page.At(42, 10), 0xFFFFFFu);
    // The second radio is selected: a filled circle.
    EXPECT_EQ(page.At(62, 10), 0xFFFFFFu);
    // Radio 36 lies 16 to the right within the group at x = 56 and is 12 wide, so its centre is 56
    // + 16 + 6 = 78; that of radio 35 is 56 + 6 = 62.
    EXPECT_EQ(page.At(78, 10), 0u);
    // The text field's value in its colour, within the field.
    int blue = 0;
    // A pixel counts when its blue exceeds its red by more than 40: the text colour 0 0 160 does,
    // while black and grey have equal parts and do not. The ranges stay 2 pixels inside the field,
    // clear of its frame.
    for (int y = 26; y < 42; ++y)
        for (int x = 6; x < 72; ++x)
            blue += page.At(x, y) != 0xFFFFFFu && (page.At(x, y) & 0xFF) > ((page.At(x, y) >> 16) & 0xFF) + 40;
    EXPECT_GT(blue, 10);
    // The drop-down list shows the text of the selected item and its button.
    EXPECT_GT(page.Dark(6, 52, 40, 66), 5);
    // The list spans x from 4 to 74, so x = 66 lies in the button at its right end, whose face is
    // the grey 220 220 220.
    EXPECT_EQ(page.At(66, 53), 0xDCDCDCu);
    // Two rows of items in the list box; the button's background and border.
    EXPECT_GT(page.Dark(82, 26, 112, 38), 5);
    // Both item rows are drawn although the list box has no bound value: an absent value selects
    // nothing but hides no items.
    EXPECT_GT(page.Dark(82, 40, 112, 52), 5);
    // The background 200 220 255 is C8DCFF in hex, and the border's green 96 is 60. The button
    // starts at x = 80, so the second check hits its left border.
    EXPECT_EQ(page.At(95, 77), 0xC8DCFFu);
    EXPECT_EQ(page.At(80, 77), 0x006000u);

    // Against the golden (made with DRAVO_UPDATE_GOLDENS set).
    const std::string golden = std::string(DRAVO_SOURCE_DIR) + "/document-kernel/tests/parts/goldens/form_controls.png";
    EXPECT_GE(GoldenSimilarity(ppm, golden), 0.97);
}

// A control of the drawn page's resources, by ID.
template <typename T>
T* ControlOf(IQuirPage* page, int32_t id)
{
    // The result is null when the ID is not found or names a control of another kind, so callers
    // check it before use.
    CQuirResourceContainer* container = static_cast<CQuirPage*>(page)->GetResourceContainer();
    return dynamic_cast<T*>(LookupResource(container, 21, id));
}

// The control alone drawn at scale 1 into a white 60 x 30 buffer.
std::vector<uint32_t> DrawnAlone(CQuirControl& control)
{
    // The buffer starts out white, so whatever is not white afterwards was drawn by the control.
    // The target only points into this vector, which has to outlive the device.
    std::vector<uint32_t> pixels(60 * 30, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = 60;
    target.height = 30;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.dpi = 96;
    target.pixels = pixels.data();
    IZemRenderDevice* device = nullptr;
    // Without a device the result is empty, and when Attach fails it stays white; Inked gives 0
    // for both.
    if (CreateRenderDevice(ZEM_DEVICE_RASTER, &target, &device) != 0 || !device)
        return {};
    if (device->Attach(ZEM_DEVICE_RASTER, &target, false, 0)) {
        // The shift by (2, 2) keeps the control's frame off the edge of the buffer.
        DrawControl(control, device, CFloatMatrix(1, 0, 0, 1, 2, 2));
        device->Detach();
    }
    delete device;
    return pixels;
}

int32_t Inked(const std::vector<uint32_t>& pixels)
{
    // The mask drops the top byte, so only the colour decides and not the alpha.
    return int32_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }));
}

// The controls belong to the loaded page and the values to the document's forms, so a change made
// in one step lasts into the next ones. The order of the steps matters, and a step that needs the
// earlier state has to restore it.
TEST_F(FormsDrawingTest, EdgeCasesOfTheKinds)
{
    OpenBook book(DrawnBookItems());
    ASSERT_NE(book.Document(), nullptr);
    IQuirPage* page = book.Document()->GetPage(1);
    ASSERT_NE(page, nullptr);
    CQuirForms* forms = static_cast<CQuirDocument*>(book.Document())->GetFormsObject();
    ASSERT_NE(forms, nullptr);

    // Two radios of equal value matching the bound value both show selected.
    auto* group = ControlOf<CQuirRadioGroup>(page, 34);
    ASSERT_NE(group, nullptr);
    // The stored value "L" selects radio 36 alone. Giving radio 35 the same value must add its
    // filled circle, more than 10 further pixels, to this count.
    const int32_t oneSelected = Inked(DrawnAlone(*group));
    group->Radio[0]->Value = CWideString(u"L");
    EXPECT_GT(Inked(DrawnAlone(*group)), oneSelected + 10);
    group->Radio[0]->Value = CWideString(u"S");

    // A negative border width draws lines of width 0.
    auto* box = ControlOf<CQuirCheckBox>(page, 33);
    ASSERT_NE(box, nullptr);
    const int32_t framed = Inked(DrawnAlone(*box));
    // The count must fall below that of the frame of width 1; taking the width as 4 would raise it
    // instead.
    box->UIBorder->LineWidth = -4;
    EXPECT_LT(Inked(DrawnAlone(*box)), framed);

    // An image field value without "]:" draws nothing beyond an empty frame.
    CQuirImageField image;
    // This field is made here and not read from the page, so it is attached to one of the page's
    // controls before its binding is used.
    image.Attach(group);
    image.Width = 20;
    image.Height = 20;
    image.UIBoundary = CGeoRect(0, 0, 20, 20);
    image.Binding = CWideString(u"F:picture");
    // A picture value is a type in brackets, a colon and the Base64 text. The first value lacks
    // the colon, the second has it but no picture behind it. Setting a field that the data does
    // not hold yet succeeds.
    ASSERT_EQ(forms->SetCurrentFieldValue(CWideString(u"F:picture"), CWideString(u"[png]QUJD")), 0);
    EXPECT_EQ(Inked(DrawnAlone(image)), 0);
    ASSERT_EQ(forms->SetCurrentFieldValue(CWideString(u"F:picture"), CWideString(u"[png]:not base64 of a picture")), 0);
    EXPECT_EQ(Inked(DrawnAlone(image)), 0);
    // A picture given as Base64 is drawn into the content rectangle.
    const std::string picture = TwoPixelBmp();
    char* encoded = nullptr;
    int length = 0;
    // The encoder allocates the text it returns, and the caller releases it with std::free, here
    // once `value` holds a copy.
    ASSERT_EQ(Velmont_EncodeBase64(reinterpret_cast<const uint8_t*>(picture.data()), int(picture.size()), 0, &encoded,
                                   &length), 0);
    const std::string value = std::string("[bmp]:") + encoded;
    std::free(encoded);
    ASSERT_EQ(forms->SetCurrentFieldValue(CWideString(u"F:picture"), CWideString(std::u16string(value.begin(), value.end()).c_str())), 0);
    // The field covers 20 x 20 = 400 pixels, so a picture of two pixels passes this check only if
    // it is stretched over the field.
    EXPECT_GT(Inked(DrawnAlone(image)), 100);

    // A text field measures its bound value; an empty value the font's height.
    auto* field = ControlOf<CQuirTextField>(page, 37);
    ASSERT_NE(field, nullptr);
    double height = -1;
    ASSERT_EQ(MeasureFieldText(*field, 0, &height), 0);
    EXPECT_GT(height, 10);
    EXPECT_LT(height, 20);
    ASSERT_EQ(forms->SetCurrentFieldValue(CWideString(u"F:name"), CWideString()), 0);
    ASSERT_EQ(MeasureFieldText(*field, 0, &height), 0);
    // 10 points are 10 * 96 / 72 = 13.33 pixels, and a fixed 2 comes on top, so the empty field
    // needs 15.33.
    EXPECT_NEAR(height, 10 * 96.0 / 72.0 + 2, 0.01);
    // With 5 as the second argument the call still succeeds, but sets the height to 0 in place of
    // the 15.33 from before.
    EXPECT_EQ(MeasureFieldText(*field, 5, &height), 0);
    EXPECT_EQ(height, 0);
    // A vertical field needs the length of its longest column.
    const auto measured = [&](const char16_t* text, bool vertical) {
        // The lambda leaves both the direction and the value set, so each call sets both anew.
        // Starting at -1 shows when no height was written.
        field->Vertical = vertical;
        double needed = -1;
        EXPECT_EQ(forms->SetCurrentFieldValue(CWideString(u"F:name"), CWideString(text)), 0);
        EXPECT_EQ(MeasureFieldText(*field, 0, &needed), 0);
        return needed;
    };
    const double across = measured(u"abcabc", false);
    const double six = measured(u"abcabc", true);
    const double nine = measured(u"abcabcabc", true);
    EXPECT_GT(six, across + 10);
    // Without the fixed 2 the height grows with the number of letters, so nine letters need 9 / 6
    // = 1.5 times what six do.
    EXPECT_NEAR(nine - 2, (six - 2) * 1.5, 1.0);
    // The line break starts a second column, and the longer one, "abcabc", decides: the height is
    // that of six letters, not of nine.
    EXPECT_NEAR(measured(u"abc\nabcabc", true), six, 0.01);
    // Back in horizontal layout the first height returns, so measuring vertically left nothing
    // behind in the field.
    EXPECT_NEAR(measured(u"abcabc", false), across, 0.01);
    field->Vertical = false;
    field->Binding.Empty();
    // A field without a binding has no value to measure, which the call reports as 1 rather than
    // as a height.
    EXPECT_EQ(MeasureFieldText(*field, 0, &height), 1);
    // The page is released last, as group, box and field all come from its resources.
    book.Document()->ReleasePageObject(page);
}

}  // namespace

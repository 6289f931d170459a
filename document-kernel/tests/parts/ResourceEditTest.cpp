// Resources made by the factories of resource parts and containers, placed,
// saved and read back: fresh object IDs, the groups in their fixed order
// (xmllint), a book the independent package reader finds sound, the page
// drawn as rsvg-convert draws the same SVG; new parts named and listed by
// their page; a failed save keeps what is still to be stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ImageCompare.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/UnitAdapters.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"
#include "zem/QuirResources.h"

namespace {

// One unit is one pixel at 96 dpi.
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>900</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";

// A page placing a grey bar from its part, whose groups come in the order
// paths, draw parameters.
BookItems Book()
{
    // Object 51 draws path 3 with draw parameter 2, both taken from Res.xml. The bar covers the
    // bottom of the page, y 60 to 80, in grey 128, which is 0x80 per channel. All IDs here lie
    // below the MaxUnitID of 900, so new ones can be told apart by being larger.
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", kDocument},
            {u"/Doc_0/Page_1/Content.xml",
             R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
             R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/></PageBlock></Layer></Content></Page>)"},
            {u"/Doc_0/Page_1/Res.xml",
             R"(<Res BaseLoc="Res"><Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 0 60 100 20</AbbreviatedData>)"
             R"(</Path></Paths><DrawParams><DrawParam ID="2"><FillColor Value="[R 128 128 128]"/></DrawParam></DrawParams></Res>)"}};
}

// Gives the path a text of its own, filled and not stroked. The buffer has one byte more than
// strlen reports, so the closing zero is copied too. Compiled is cleared because the text has just
// changed.
void SetPathText(CQuirPath& path, const char* text)
{
    path.AbbreviatedData = std::make_unique<CQuirNarrowText>();
    path.AbbreviatedData->Text = new char[std::strlen(text) + 1];
    std::memcpy(path.AbbreviatedData->Text, text, std::strlen(text) + 1);
    path.Fill = 1;
    path.Stroke = 0;
    path.Compiled = false;
}

// Replaces the fill colour with a fresh opaque one. Alpha is fixed at 255 and the channels follow
// as red, green, blue.
void SetFill(CQuirDrawParam& drawParam, int red, int green, int blue)
{
    drawParam.FillColor = std::make_unique<CQuirColorRef>();
    drawParam.FillColor->Value = std::make_unique<CQuirValueArray>();
    SetClampedArgb(*drawParam.FillColor->Value, 255, red, green, blue);
}

// Holds page 1 of the book for as long as the object lives. A step that fails leaves the later
// pointers null, so tests check editor or container before using them. The OpenBook must outlive
// it, since the destructor still calls the document.
struct EditedPage {
    explicit EditedPage(const OpenBook& book) : document(book.Document())
    {
        page = document ? document->GetPage(1) : nullptr;
        // The number given to CastTo must belong to the type named in the cast, as static_cast
        // checks nothing at run time. The same holds for each CastTo in these tests.
        editor = page ? static_cast<IQuirPageEditor*>(page->CastTo(127)) : nullptr;
        container = page ? static_cast<CQuirPage*>(page)->GetResourceContainer() : nullptr;
    }
    ~EditedPage()
    {
        if (page)
            document->ReleasePageObject(page);
    }
    // A new page object placing `unit` with `drawParam`, at the end of the body layer.
    void Place(IQuirObject* unit, IQuirObject* drawParam)
    {
        IQuirObject* placed = nullptr;
        // A failed ASSERT leaves only this method, so the calling test goes on and its later
        // checks fail too.
        ASSERT_EQ(editor->InsertPageObjectAt(-1, 4, &placed, nullptr), 0);
        auto* object = dynamic_cast<CQuirPageObject*>(placed);
        ASSERT_NE(object, nullptr);
        // The page object refers to its unit and draw parameter by ID, not by pointer. Both must
        // therefore already be in the page's container when the object is resolved below.
        object->BaseRef = dynamic_cast<CQuirResourceObject*>(unit)->ID;
        object->DrawParam = dynamic_cast<CQuirResourceObject*>(drawParam)->ID;
        ASSERT_EQ(ResolvePageObject(*object, container, 0), 0);
    }
    IQuirDocument* document;
    IQuirPage* page = nullptr;
    IQuirPageEditor* editor = nullptr;
    CQuirResourceContainer* container = nullptr;
};

// Evaluates the expression on an item of the book file on disk, so it sees edits only after a
// Save.
std::string Xpath(const OpenBook& book, const char* item, const std::string& xpath)
{
    return BookItemXPath(book.Folder() + "/book.quir", item, xpath);
}

}  // namespace

TEST(ResourceEditTest, FactoryMadeDrawParamAndPathAreSavedInTheGroupOrderAndDraw)
{
    if (!HasTool("rsvg-convert") || !HasTool("compare") || !HasTool("xmllint"))
        GTEST_SKIP() << "rsvg-convert, ImageMagick or xmllint missing";
    OpenBook book(Book());
    ASSERT_NE(book.Document(), nullptr);
    {
        // The inner scope releases the page before the document is saved.
        EditedPage edited(book);
        ASSERT_TRUE(edited.editor && edited.container);
        CQuirResourcePart* part = edited.container->PartAt(0);
        ASSERT_NE(part, nullptr);
        auto* factory = static_cast<IQuirResourceFactory*>(part->CastTo(137));
        ASSERT_NE(factory, nullptr);
        // These numbers lie outside what each method makes: 13 is a graphic unit and 8 a draw
        // parameter, so each is refused by the other's method. A refusal gives null.
        EXPECT_EQ(factory->CreateResource(9), nullptr);
        EXPECT_EQ(factory->CreateResource(13), nullptr);
        EXPECT_EQ(factory->CreateGraphicUnit(8), nullptr);
        EXPECT_EQ(factory->CreateGraphicUnit(14), nullptr);
        EXPECT_EQ(factory->CreateFormField(5), nullptr);
        IQuirObject* drawParam = factory->CreateResource(8);
        IQuirObject* path = factory->CreateGraphicUnit(13);
        ASSERT_TRUE(drawParam && path);
        const int32_t drawParamId = dynamic_cast<CQuirResourceObject*>(drawParam)->ID;
        const int32_t pathId = dynamic_cast<CQuirResourceObject*>(path)->ID;
        // The document's MaxUnitID is 900, so the first new ID lies above it, and the next one is
        // larger again.
        EXPECT_GT(drawParamId, 900);
        EXPECT_GT(pathId, drawParamId);
        // The path was made through the part but is looked up through the container, which must
        // see new resources before any save.
        EXPECT_EQ(LookupResource(edited.container, 13, pathId), dynamic_cast<CQuirResourceObject*>(path));
        // The container's factory takes its last part; every kind of unit and field is made.
        auto* containerFactory = static_cast<IQuirResourceFactory*>(edited.container->CastTo(137));
        ASSERT_NE(containerFactory, nullptr);
        // The container has a single part here, so its last part is the one used above and the
        // field turns up there. Form fields are looked up under type 21, whatever their own type
        // number.
        IQuirObject* field = containerFactory->CreateFormField(6);
        ASSERT_NE(field, nullptr);
        const int32_t fieldId = dynamic_cast<CQuirResourceObject*>(field)->ID;
        EXPECT_EQ(LookupResource(part, 21, fieldId), dynamic_cast<CQuirResourceObject*>(field));
        // The field is taken out again, so the saved part holds just draw parameters and paths.
        // Removing an ID that does not exist returns false.
        EXPECT_TRUE(edited.container->RemoveResource(21, fieldId, false));
        EXPECT_EQ(LookupResource(part, 21, fieldId), nullptr);
        EXPECT_FALSE(edited.container->RemoveResource(21, 12345, false));

        SetFill(*dynamic_cast<CQuirDrawParam*>(drawParam), 255, 0, 0);
        SetPathText(*dynamic_cast<CQuirPath*>(path), "R 20 10 40 30");
        edited.Place(path, drawParam);
    }
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    const std::string bookPath = book.Folder() + "/book.quir";
    // The reader's output is thrown away and only its exit status counts: zero means it accepted
    // the book.
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + bookPath + "' > /dev/null")
                              .c_str()),
              0);
    // Draw parameters before paths, whatever the order read.
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res.xml", "name(/Res/*[1])"), "DrawParams");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res.xml", "name(/Res/*[2])"), "Paths");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res.xml", "count(/Res/*)"), "2");
    // One path and one draw parameter were read from the book and one of each was made here, so
    // the save must keep the old beside the new.
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res.xml", "count(//Path)"), "2");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res.xml", "count(//DrawParam)"), "2");
    // This compares texts, not numbers. Both have three digits here, so the order is the same:
    // "902" comes after "900".
    EXPECT_EQ(Xpath(book, "/Doc_0/Document.xml", "string(//MaxUnitID)") > "900", true);

    // Passed to ReopenBook and declared first, so it lasts longer than any use of the reopened
    // document.
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    const std::string mine = book.Folder() + "/page.ppm", svgPath = book.Folder() + "/page.svg",
                      theirs = book.Folder() + "/svg.png";
    // At 96 dpi one unit is one pixel, so the page comes out at 100 x 80, the size of the SVG
    // below.
    ASSERT_TRUE(RenderToPpm(reopened, 1, 96, mine));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before rsvg-convert reads it.
    std::ofstream(svgPath) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 100 80">)"
                              R"(<rect width="100" height="80" fill="white"/><rect y="60" width="100" height="20" fill="#808080"/>)"
                              R"(<rect x="20" y="10" width="40" height="30" fill="red"/></svg>)";
    ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + theirs + "' '" + svgPath + "'").c_str()), 0);
    // Two different renderers need not agree on every pixel, so 0.98 is enough.
    EXPECT_GE(Similarity(mine, theirs), 0.98);
}

TEST(ResourceEditTest, NewPartIsNamedListedByItsPageAndSaved)
{
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    OpenBook book(Book());
    ASSERT_NE(book.Document(), nullptr);
    {
        EditedPage edited(book);
        ASSERT_TRUE(edited.container);
        auto* parts = static_cast<IQuirResourcePartListEdit*>(edited.container->CastTo(138));
        ASSERT_NE(parts, nullptr);
        // The page has one part, so index 3 names nothing and is refused with 5.
        EXPECT_EQ(parts->RemoveResourcePart(3), 5);
        IQuirResourceLookup* made = nullptr;
        // An insert index past the end is accepted and appends: with one part present, 7 puts the
        // new part at index 1.
        ASSERT_EQ(parts->AddResourcePart(7, &made), 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(edited.container->GetPartCount(), 2);
        CQuirResourcePart* part = edited.container->PartAt(1);
        // The new name lies in the page's folder and carries a number, which keeps it apart from
        // the existing Res.xml.
        EXPECT_EQ(std::u16string(part->GetPartPath().GetText()), u"/Doc_0/Page_1/Res_1.xml");
        auto* factory = static_cast<IQuirResourceFactory*>(part->CastTo(137));
        IQuirObject* drawParam = factory->CreateResource(8);
        IQuirObject* path = factory->CreateGraphicUnit(13);
        ASSERT_TRUE(drawParam && path);
        SetFill(*dynamic_cast<CQuirDrawParam*>(drawParam), 0, 0, 255);
        SetPathText(*dynamic_cast<CQuirPath*>(path), "R 10 10 20 20");
        edited.Place(path, drawParam);
        // A third part, taken out again.
        ASSERT_EQ(parts->AddResourcePart(0, nullptr), 0);
        EXPECT_EQ(std::u16string(edited.container->PartAt(0)->GetPartPath().GetText()), u"/Doc_0/Page_1/Res_2.xml");
        ASSERT_EQ(parts->RemoveResourcePart(0), 0);
    }
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    // Two entries remain, Res.xml and Res_1.xml: the part that was added and removed again leaves
    // no trace in the page.
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Content.xml", "count(/Page/PageRes)"), "2");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Content.xml", "string(/Page/PageRes[2])"), "Res_1.xml");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res_1.xml", "string(/Res/@BaseLoc)"), "Res");
    EXPECT_EQ(Xpath(book, "/Doc_0/Page_1/Res_1.xml", "count(//Path)"), "1");
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(DrawPage(reopened, 1, pixels), 0);
    // The blue square spans 10 to 30 both ways, so (20, 20) lies inside it. The grey bar starts at
    // y 60, so (50, 70) shows that the old part is still drawn.
    EXPECT_EQ(Rgb(pixels, 20, 20), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels, 50, 70), 0x808080u);
}

TEST(ResourceEditTest, FailedSaveKeepsWhatIsStillToBeStored)
{
    OpenBook book(Book());
    ASSERT_NE(book.Document(), nullptr);
    // Unlike in the tests above, the page stays held across both saves, because the part is
    // examined after each of them.
    EditedPage edited(book);
    ASSERT_TRUE(edited.container);
    CQuirResourcePart* part = edited.container->PartAt(0);
    auto* factory = static_cast<IQuirResourceFactory*>(part->CastTo(137));
    IQuirObject* text = factory->CreateGraphicUnit(12);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(part->IsEdited());
    ASSERT_EQ(part->PendingResources().size(), 1u);
    // A text unit names no font yet: its writer refuses it (1030).
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    // The edited mark and the pending list may be cleared only once writing has succeeded. If the
    // failed save dropped them, the corrected unit would never reach the book.
    EXPECT_EQ(edit->Save(0), 1030);
    EXPECT_TRUE(part->IsEdited());
    EXPECT_EQ(part->PendingResources().size(), 1u);
    // ID 2 is the book's draw parameter, not a font. The save below still succeeds, so the writer
    // asks for a font number and does not check what it names.
    dynamic_cast<CQuirTextUnit*>(text)->Font = 2;
    dynamic_cast<CQuirTextUnit*>(text)->Size = 10;
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_FALSE(part->IsEdited());
    EXPECT_TRUE(part->PendingResources().empty());
}

TEST(ResourceEditTest, FactoriesMakeEveryKindTheyNameWithFreshIds)
{
    OpenBook book(Book());
    ASSERT_NE(book.Document(), nullptr);
    EditedPage edited(book);
    ASSERT_TRUE(edited.container);
    auto* factory = static_cast<IQuirResourceFactory*>(edited.container->CastTo(137));
    ASSERT_NE(factory, nullptr);
    std::set<int32_t> ids;
    // Checks one new object: its type, an ID not seen before, and that the container finds it by
    // both. The set's insert reports false for a duplicate. A failed ASSERT leaves only the
    // lambda.
    auto expectMade = [&](IQuirObject* made, int32_t kind) {
        ASSERT_NE(made, nullptr) << kind;
        auto* resource = dynamic_cast<CQuirResourceObject*>(made);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->GetResourceType(), kind);
        EXPECT_TRUE(ids.insert(resource->ID).second) << resource->ID;
        EXPECT_EQ(LookupResource(edited.container, kind, resource->ID), resource);
    };
    for (int32_t kind : {7, 8, 10, 11})
        expectMade(factory->CreateResource(kind), kind);
    for (int32_t kind : {12, 13, 15, 16, 17, 18})
        expectMade(factory->CreateGraphicUnit(kind), kind);
    // Seven field types are made, and all are stored under the one resource type 21.
    for (int32_t type : {1, 2, 3, 4, 6, 8, 9})
        expectMade(factory->CreateFormField(type), 21);
    // Kind 12 is refused here although CreateGraphicUnit makes it, and 7 is refused there although
    // it is made here: the two methods share no kind.
    for (int32_t kind : {0, 1, 9, 12, 23, -1})
        EXPECT_EQ(factory->CreateResource(kind), nullptr) << kind;
    for (int32_t kind : {7, 14, 19, 20, 21, 22})
        EXPECT_EQ(factory->CreateGraphicUnit(kind), nullptr) << kind;
    for (int32_t type : {0, 5, 7, 10})
        EXPECT_EQ(factory->CreateFormField(type), nullptr) << type;
    EXPECT_EQ(*ids.begin(), 901);
    // 4 resources, 6 graphic units and 7 fields make 17. IDs are given in order from 901: the
    // resources take 901 to 904 and the units 905 to 910. Kind 18 is the last unit, so its ID is
    // the first plus 9, which is 910. Changing the lists above shifts this offset.
    EXPECT_EQ(ids.size(), 17u);
    // The new composite unit holds an empty content of its own.
    auto* composite = dynamic_cast<CQuirCompositeGraphicUnit*>(LookupResource(edited.container, 18, *ids.begin() + 9));
    ASSERT_NE(composite, nullptr);
    ASSERT_NE(composite->Content, nullptr);
    EXPECT_EQ(composite->Content->GetParent(), composite);
}

TEST(ResourceEditTest, DocumentPartsAreListedByThePublicResourcesAndContainersNeedAFolder)
{
    // This container has neither a document nor a folder, so it can hold no part. Adding one
    // returns 1, and a resource cannot be made because there is nowhere to put it.
    CQuirResourceContainer bare(nullptr, u"", nullptr);
    EXPECT_EQ(bare.AddResourcePart(0, nullptr), 1);
    EXPECT_EQ(bare.EnsureResourcePart(), nullptr);
    EXPECT_EQ(bare.CreateResource(8), nullptr);
    if (!HasTool("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    OpenBook book(Book());
    ASSERT_NE(book.Document(), nullptr);
    auto* document = static_cast<CQuirDocument*>(book.Document());
    CQuirResourceContainer* own = document->GetResourceContainer();
    ASSERT_NE(own, nullptr);
    // The page's Res.xml belongs to the page's own container, so the document's starts out empty.
    ASSERT_EQ(own->GetPartCount(), 0);
    // The factory makes the document's first part.
    IQuirObject* drawParam = own->CreateResource(8);
    ASSERT_NE(drawParam, nullptr);
    ASSERT_EQ(own->GetPartCount(), 1);
    // The part is placed beside Document.xml and takes the first number, although no Res.xml
    // exists in that folder.
    EXPECT_EQ(std::u16string(own->PartAt(0)->GetPartPath().GetText()), u"/Doc_0/Res_1.xml");
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_EQ(edit->Save(0), 0);
    // The entry is relative to the folder of Document.xml, so only the file name is written.
    EXPECT_EQ(Xpath(book, "/Doc_0/Document.xml", "string(//PublicRes)"), "Res_1.xml");
    EXPECT_EQ(Xpath(book, "/Doc_0/Res_1.xml", "count(/Res/DrawParams/DrawParam)"), "1");
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* reopened = ReopenBook(book, file);
    ASSERT_NE(reopened, nullptr);
    // The first document is still open, so the ID can be read from the original object and then
    // looked up in the reopened book.
    const int32_t id = dynamic_cast<CQuirResourceObject*>(drawParam)->ID;
    EXPECT_NE(LookupResource(static_cast<CQuirDocument*>(reopened)->GetResourceContainer(), 8, id), nullptr);
}

// The document object over small books made here: the root part with its
// page directory, boxes, units, sections, reading modes and extension parts,
// the public resources with their lookup, and the checks of a broken root.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "package/XdaPackage.h"
#include "parts/AnnotView.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/PageAccessScope.h"
#include "parts/PageDirectory.h"
#include "parts/Resources.h"
#include "parts/FileContext.h"
#include "serializers/DocumentRootWriter.h"
#include "base/EosStream.h"
#include "TestBooks.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"
#include "zem/QuirOutline.h"
#include "zem/QuirResources.h"

namespace {

// Every test that opens a book starts from this main part: it names one document, so index 0 is
// the one that GetDocument accepts. The paths inside the parts are relative; FullBook stores the
// parts under the absolute names they resolve to. One test swaps the text 1.2 for 1.0 by searching
// for it, so the version must stay the first such text here.
const char kMain12[] =
    R"(<__main Version="1.2" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>d0</DocID></DocInfo></DocBody></__main>)";

// Seven pages in nested sets: the outer set's templates [5 7] reach the
// pages of the inner set without a list of its own; the last set has [9].
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.35278</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 200 300</PhysicalBox><ApplicationBox>1 2 199 298</ApplicationBox>)"
    R"(<ContentBox>10 10 190 290</ContentBox><BleedBox>0 0 200 300</BleedBox></PageArea>)"
    R"(<PublicRes>Res/PublicRes.xml</PublicRes><PublicRes>Res/Second.xml</PublicRes>)"
    R"(<PreferredReadingMode DefaultType="Reflow"><ReadingMode ScreenSize="Small" Type="Fixed"/>)"
    R"(<ReadingMode ScreenSize="Large" Type="Reflow"/></PreferredReadingMode></CommonData>)"
    R"(<Pages><PageSections><PageSection Title="Front" PageSeqBegin="1" PageSeqEnd="2" Prefix="p-"/></PageSections>)"
    R"(<PageSet Count="99" Template="[5 7]"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
    R"(<PageSet Count="1"><Page ID="12" BaseLoc="Page_2/Content.xml"/><Page ID="13" BaseLoc="../Other/Page_3.xml"/></PageSet>)"
    R"(<Page ID="14" BaseLoc="Page_4/Content.xml"/>)"
    R"(<PageSet Count="2" Template="[9]"><Page ID="15" BaseLoc="Page_5/Content.xml"/><Page ID="16" BaseLoc="Page_6/Content.xml"/></PageSet>)"
    R"(<Page ID="17" BaseLoc="Page_7/Content.xml"/></PageSet></Pages>)"
    R"(<Outlines><OutlineElem Title="Start"><OutlineElem Title="Inner"/></OutlineElem></Outlines>)"
    R"(<Extension><ExtPart PartID="ext-ONE" Name="n" Version="1"><Data>Ext/data.bin</Data></ExtPart></Extension>)"
    R"(</Document>)";

// Two colour spaces share ID 5: the first keeps the ID.
const char kPublicRes[] =
    R"(<Res BaseLoc="Images"><ColorSpaces><ColorSpace ID="5" Type="RGB"/><ColorSpace ID="5" Type="GRAY"/>)"
    R"(<ColorSpace ID="6" Type="CMYK"/></ColorSpaces>)"
    R"(<Fonts><Font ID="1" FontName="Sans" FamilyName="Sans"/></Fonts></Res>)";
// IDs 7 and 8 occur in no other public part, so finding them proves that the lookup went past the
// first part.
const char kSecondRes[] =
    R"(<Res BaseLoc="More"><ColorSpaces><ColorSpace ID="7" Type="RGB"/><ColorSpace ID="8" Type="RGB"/></ColorSpaces></Res>)";

using Items = BookItems;

// Fixture for tests that need a book on disk. A test takes the map from FullBook, replaces single
// parts in its own copy, and hands the result to MakeBook, whose path is then opened.
class DocumentObjectTest : public TestBookFolder {
protected:
    // Returns a new map on each call, so one test's changes never reach another. The seven page
    // contents named by the root are left out on purpose or not needed: page numbers, IDs, paths
    // and templates come from the root part alone.
    Items FullBook() const
    {
        // The main part says Doc_0/Document.xml, so the root lies at /Doc_0/Document.xml and its
        // own relative paths, such as Ext/data.bin, are taken from /Doc_0/.
        return {{u"/__main.xml", kMain12},
                {u"/Doc_0/Document.xml", kDocument},
                {u"/Doc_0/Res/PublicRes.xml", kPublicRes},
                {u"/Doc_0/Res/Second.xml", kSecondRes},
                {u"/Doc_0/Ext/data.bin", "extension bytes"}};
    }
};

// Walks once through the document interface with the values of kDocument. The steps share one open
// document, and the release comes last because it ends the use of the pointers taken from it.
TEST_F(DocumentObjectTest, RootPartGivesPagesBoxesUnitsAndQueries)
{
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(FullBook()).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    ASSERT_NE(document, nullptr);
    IQuirDocument* again = nullptr;
    // A second request for the same index must hand back the object already loaded, not build
    // another one.
    EXPECT_EQ(file.GetDocument(&again, 0, nullptr), 0);
    EXPECT_EQ(again, document);
    EXPECT_EQ(document->CastTo(31), document);
    // The main part has a single DocBody, so index 1 is out of range. The out pointer still held
    // the first document here; the failed call has to reset it to null.
    EXPECT_EQ(file.GetDocument(&again, 1, nullptr), 1);
    EXPECT_EQ(again, nullptr);

    // The stored counts are replaced by the pages counted.
    int32_t count = 0;
    EXPECT_EQ(document->GetPageCount(&count), 0);
    // One page, two in the inner set, one more, two in the last set and a final one: 1 + 2 + 1 + 2
    // + 1 = 7, whatever the stored 99, 1 and 2 say.
    EXPECT_EQ(count, 7);
    // Page numbers start at 1, so slot 0 is filler that lets the number index the array directly.
    const int32_t ids[] = {0, 11, 12, 13, 14, 15, 16, 17};
    for (int32_t n = 1; n <= 7; ++n) {
        EXPECT_EQ(document->GetPageID(n), ids[n]);
        EXPECT_EQ(document->FindPageNumber(ids[n]), n);
    }
    // Zero is the answer for no page in both directions: numbers below 1 or above 7 have no ID,
    // and an unknown ID has no number.
    EXPECT_EQ(document->GetPageID(0), 0);
    EXPECT_EQ(document->GetPageID(8), 0);
    EXPECT_EQ(document->FindPageNumber(99), 0);

    // The paths, the directory and the cache size are reached through the concrete class, hence
    // the cast from the interface.
    auto* object = static_cast<CQuirDocument*>(document);
    EXPECT_EQ(object->GetPagePath(1), CWideString(u"/Doc_0/Page_1/Content.xml"));
    // The step up is resolved against the root part's folder: /Doc_0/ with ../Other/Page_3.xml
    // gives /Other/Page_3.xml.
    EXPECT_EQ(object->GetPagePath(3), CWideString(u"/Other/Page_3.xml"));
    CQuirPageDirectory* directory = object->GetPageDirectory();
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->GetLoadedCount(), 7);
    EXPECT_EQ(directory->GetTemplates(0), nullptr);
    // Pages 1, 4 and 7 sit directly in the outer set, and 2 and 3 in the inner set that inherits
    // its list. Pages 5 and 6 are left out because their set overrides it with [9].
    for (int32_t n : {1, 2, 3, 4, 7}) {
        ASSERT_NE(directory->GetTemplates(n), nullptr) << n;
        EXPECT_EQ(*directory->GetTemplates(n), (std::vector<int32_t>{5, 7})) << n;
    }
    ASSERT_NE(directory->GetTemplates(5), nullptr);
    EXPECT_EQ(*directory->GetTemplates(6), std::vector<int32_t>{9});

    // The start values of -1 occur in no box, so a field the call failed to fill would show up.
    QuirRect box{-1, -1, -1, -1};
    EXPECT_EQ(document->GetBox(1, &box), 0);
    // Stored as origin and size.
    EXPECT_DOUBLE_EQ(box.left, 1);
    // Kind 1 is the application box, stored as 1 2 199 298: right is 1 + 199 = 200 and bottom is 2
    // + 298 = 300.
    EXPECT_DOUBLE_EQ(box.right, 200);
    EXPECT_DOUBLE_EQ(box.bottom, 300);
    // An unknown box kind returns 1 and must not write to the caller's rectangle, which therefore
    // keeps its sevens.
    QuirRect untouched{7, 7, 7, 7};
    EXPECT_EQ(document->GetBox(4, &untouched), 1);
    EXPECT_DOUBLE_EQ(untouched.left, 7);

    EXPECT_FLOAT_EQ(document->GetUnit(), 0.35278f);
    // Going to units and back must cancel out, which holds as long as both directions use the same
    // factor.
    EXPECT_NEAR(document->UnitsToMm(document->MmToUnits(12.5)), 12.5, 1e-9);
    // One unit is 0.35278 mm, so 72 units are 25.40016 mm, or just over one inch.
    EXPECT_NEAR(document->UnitsToInch(72), 72 * 0.35278 / 25.4, 1e-9);
    // The corner is set to 25.4 mm and 50.8 mm expressed in units, so the conversion in place must
    // give 1 and 2 inches.
    QuirRect inch{0, 0, 25.4 / 0.35278, 50.8 / 0.35278};
    document->RectUnitsToInch(&inch);
    EXPECT_NEAR(inch.right, 1, 1e-9);
    EXPECT_NEAR(inch.bottom, 2, 1e-9);

    // The book sets no protection. The level is then 99, and a password check gives the same level
    // whatever text is passed.
    EXPECT_EQ(document->GetAccessLevel(), 99);
    EXPECT_EQ(document->CheckPassword(u"any"), 99);

    EXPECT_EQ(document->GetDefaultReadingType(), 1);
    ASSERT_EQ(document->GetReadingModeCount(), 2);
    QuirReadingMode mode{};
    EXPECT_EQ(document->GetReadingMode(1, &mode), 0);
    // The second mode is Large with Reflow, which read back as 2 and 1; the 1 for Reflow matches
    // the default type above.
    EXPECT_EQ(mode.screenSize, 2);
    EXPECT_EQ(mode.type, 1);
    // Two modes means indexes 0 and 1. An index past the end gives 5 here, while GetPageSection
    // below gives 1 for the same mistake, so callers should compare with 0.
    EXPECT_EQ(document->GetReadingMode(2, &mode), 5);

    ASSERT_EQ(document->GetPageSectionCount(), 1);
    QuirPageSection section{};
    EXPECT_EQ(document->GetPageSection(0, &section), 0);
    EXPECT_EQ(std::u16string(section.title), u"Front");
    EXPECT_EQ(section.pageSeqEnd, 2);
    EXPECT_EQ(std::u16string(section.prefix), u"p-");
    // An attribute that is absent comes back as a null pointer, not as an empty string; callers
    // must test before building a string from it.
    EXPECT_EQ(section.suffix, nullptr);
    EXPECT_EQ(document->GetPageSection(1, &section), 1);

    ASSERT_EQ(document->GetExtPartCount(), 1);
    // The record is both question and answer: partId carries the wanted ID in, and the call fills
    // in the data. It starts zeroed so that no stale pointer is left in it.
    QuirExtPartInfo info{};
    // The part is stored as ext-ONE, so this match proves that letter case is ignored. It is a
    // local array because the field takes a writable pointer.
    char16_t wanted[] = u"EXT-one";
    info.partId = wanted;
    EXPECT_EQ(document->FindExtPart(&info), 0);
    // The text has 15 bytes and the size counts no terminator, so the string below is built with
    // an explicit length.
    ASSERT_EQ(info.data.size, 15);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.data), 15), "extension bytes");
    // The format is taken from the end of the path Ext/data.bin.
    EXPECT_EQ(std::u16string(info.data.format), u"bin");
    // The bytes were handed to the caller and must be given back through this call. It also clears
    // the data pointer, so the record can serve for the next query.
    EXPECT_EQ(document->FreeExtPartInfo(&info), 0);
    EXPECT_EQ(info.data.data, nullptr);
    char16_t missing[] = u"none";
    info.partId = missing;
    EXPECT_EQ(document->FindExtPart(&info), 1);

    // The list comes back as one root item that has no title of its own; the outline elements of
    // the part are its children.
    auto* outline = static_cast<IQuirOutlineItem*>(document->GetOutlines());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->CastTo(49), outline);
    EXPECT_EQ(outline->GetTitle(), nullptr);
    ASSERT_EQ(outline->GetChildCount(), 1);
    IQuirOutlineItem* start = outline->GetChild(0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(std::u16string(start->GetTitle()), u"Start");
    // Cast 49 is answered by the root item but not by an element below it, which tells the two
    // apart.
    EXPECT_EQ(start->CastTo(49), nullptr);
    ASSERT_EQ(start->GetChildCount(), 1);
    EXPECT_EQ(std::u16string(start->GetChild(0)->GetTitle()), u"Inner");
    EXPECT_EQ(start->GetChild(1), nullptr);
    // The root part has no actions, and this is reported as null instead of an empty list.
    EXPECT_EQ(document->GetActions(), nullptr);
    // The document does not keep its own copy of the information: it points to the file's entry
    // for index 0.
    EXPECT_EQ(document->GetDocumentInfo(), file.GetDocumentEntry(0));

    // A cache size of 0 is raised to 1, the smallest size kept.
    document->SetPageCacheSize(0);
    EXPECT_EQ(object->GetPageCacheSize(), 1);
    // After the release the old pointer must not be used. The file can supply the document again;
    // the new address is not compared, since it may or may not equal the old one.
    file.ReleaseDocument(document);
    EXPECT_EQ(file.GetDocument(&again, 0, nullptr), 0);
    EXPECT_NE(again, nullptr);
}

// Covers the ways to reach a public resource: by part, by running index, by ID with or without a
// kind, and through a page's container. Mind the argument order, which differs between these
// calls.
TEST_F(DocumentObjectTest, PublicResourcesAreFoundByKindAndIdAcrossParts)
{
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(FullBook()).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* lookup = static_cast<IQuirResourceLookup*>(document->GetResourceLookup());
    auto* parts = static_cast<IQuirResourcePartList*>(document->GetResources());
    ASSERT_NE(lookup, nullptr);
    ASSERT_NE(parts, nullptr);
    // The lookup and the part list are two interfaces of the same container, so cast 63 on one has
    // to give the other.
    EXPECT_EQ(lookup->CastTo(63), parts);
    ASSERT_EQ(parts->GetPartCount(), 2);
    // Three colour spaces and one font make 4. The second colour space with ID 5 is counted
    // although a search by ID does not return it.
    EXPECT_EQ(parts->GetPart(0)->GetCount(), 4);
    EXPECT_EQ(parts->GetPart(1)->GetCount(), 2);
    EXPECT_EQ(parts->GetPart(2), nullptr);
    EXPECT_EQ(lookup->GetCount(), 6);
    // The running index goes through the parts in order: the first takes 0 to 3, so 5 is the
    // second entry of the second part, the colour space with ID 8.
    IQuirResource* fifth = lookup->GetAt(5);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->GetID(), 8);
    EXPECT_EQ(fifth->GetResourceKind(), 7);
    EXPECT_EQ(lookup->GetAt(6), nullptr);

    // The first colour space with ID 5 keeps it.
    IQuirResource* five = lookup->FindResource(5, 7);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five, lookup->GetAt(0));
    // ID and kind must both match. Kind 7 stands for colour spaces and 10 for fonts, so ID 5 asked
    // for as a font gives null.
    EXPECT_EQ(lookup->FindResource(5, 10), nullptr);
    EXPECT_NE(lookup->FindResource(1, 10), nullptr);
    // Kind 0 accepts a resource of whatever kind, so the ID alone decides.
    EXPECT_NE(lookup->FindResource(7, 0), nullptr);
    EXPECT_TRUE(lookup->HasResource(8));
    EXPECT_FALSE(lookup->HasResource(9));
    EXPECT_TRUE(lookup->HasObject(five));
    // The font query looks at the object passed in: a colour space of the same container is still
    // refused.
    EXPECT_FALSE(lookup->HasFont(five));
    EXPECT_TRUE(lookup->HasFont(lookup->FindResource(1, 0)));
    // The document takes the kind first and the ID second, the lookup the other way round. Both
    // are plain integers, so a swap compiles and simply finds nothing or something else.
    EXPECT_EQ(document->FindResource(7, 6), lookup->FindResource(6, 7));
    // The tag is set through one pointer and read through a second search, which shows that
    // searches return the stored object itself.
    five->SetTag(42);
    EXPECT_EQ(lookup->FindResource(5, 0)->GetTag(), 42);

    auto* container = static_cast<CQuirDocument*>(document)->GetResourceContainer();
    CQuirResourcePart* first = container->PartAt(0);
    // A number without a table gives null, so the result has to be tested before it is used. Table
    // 0 holds the colour spaces, the duplicate included.
    EXPECT_EQ(GetResourceTable(first, 23), nullptr);
    EXPECT_EQ(GetResourceTable(first, 0)->size(), 3u);
    // The base folder is the part's own folder /Doc_0/Res/ followed by its BaseLoc Images, closed
    // with a slash so that file names can be appended.
    EXPECT_EQ(GetBaseFolder(first), CWideString(u"/Doc_0/Res/Images/"));

    // A page's container asks the document's; the document's asks nobody.
    CQuirResourceContainer pageContainer(nullptr, u"/Doc_0/Page_1/", container);
    // The page container holds no parts, so a hit can only come from the parent. LookupResource
    // takes kind before ID, FindOwnerPart takes ID before kind.
    EXPECT_NE(LookupResource(&pageContainer, 10, 1), nullptr);
    EXPECT_EQ(pageContainer.FindOwnerPart(8, 7), container->PartAt(1));
    EXPECT_EQ(LookupResource(container, 7, 99), nullptr);

    // The list is allocated for the caller and goes back through FreeFontList, which needs the
    // count as well as the pointer.
    QuirFontListRecord* fonts = nullptr;
    int32_t fontCount = 0;
    ASSERT_EQ(GetFontList(container, &fonts, &fontCount), 0);
    ASSERT_EQ(fontCount, 1);
    EXPECT_EQ(std::u16string(fonts[0].fontName), u"Sans");
    // The font element names no font file, so the record says that nothing is embedded.
    EXPECT_EQ(fonts[0].hasEmbeddedFont, 0);
    FreeFontList(fontCount, fonts);

    QuirItemLocation* records = nullptr;
    int32_t recordCount = 0;
    ASSERT_EQ(lookup->GetItemRecords(&records, &recordCount), 0);
    // There is one record for each public resource part, not one for each resource: 2 here,
    // against 6 resources.
    EXPECT_EQ(recordCount, 2);
    EXPECT_GT(records[0].size, 0);
    lookup->FreeRecords(records);

    QuirCheckRecord* checks = nullptr;
    uint32_t checkCount = 0;
    // The repeated ID 5 does not keep the document from opening; it is reported by the check, as
    // code 1171 at level 2.
    ASSERT_EQ(file.CheckDocument(0, &checks, &checkCount, nullptr), 0);
    bool duplicate = false;
    for (uint32_t i = 0; i < checkCount; ++i)
        duplicate = duplicate || (checks[i].code == 1171 && checks[i].level == 2);
    EXPECT_TRUE(duplicate);
    file.FreeCheckRecords(checks, checkCount);
}

// A script's includes that name no script (a colour space's ID, an unknown
// one) are reported as warnings once the document's parts are in; one of a
// later part resolves.
TEST_F(DocumentObjectTest, ScriptIncludesNamingNoScriptAreReported)
{
    Items items = FullBook();
    std::string first = kPublicRes;
    // The three includes cover the cases: 31 is a script in the part read later, 5 is a colour
    // space, and 99 exists nowhere.
    first.insert(first.find("</Res>"), R"(<Scripts><Script ID="30" LanguageType="JavaScript"><Include RefID="31"/>)"
                                       R"(<Include RefID="5"/><Include RefID="99"/><Code>b();</Code></Script></Scripts>)");
    std::string second = kSecondRes;
    second.insert(second.find("</Res>"),
                  R"(<Scripts><Script ID="31" LanguageType="JavaScript"><Code>a();</Code></Script></Scripts>)");
    items[u"/Doc_0/Res/PublicRes.xml"] = first;
    items[u"/Doc_0/Res/Second.xml"] = second;
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(items).c_str(), 0), 0);
    QuirCheckRecord* checks = nullptr;
    uint32_t checkCount = 0;
    ASSERT_EQ(file.CheckDocument(0, &checks, &checkCount, nullptr), 0);
    std::vector<std::u16string> reported;
    // Other findings may stand in the same list, so just the records of code 1134 are collected,
    // in the order reported.
    for (uint32_t i = 0; i < checkCount; ++i)
        if (checks[i].code == 1134) {
            EXPECT_EQ(checks[i].level, 1);
            reported.emplace_back(checks[i].message ? checks[i].message : u"");
        }
    file.FreeCheckRecords(checks, checkCount);
    // Include 31 must not be among them. It could not be resolved while the first part was being
    // read, which is why the includes are tested after both parts are in.
    ASSERT_EQ(reported.size(), 2u);
    // The space in front ties the search to the start of a number, so a 5 inside a longer number
    // does not match. The order follows the order of the includes.
    EXPECT_NE(reported[0].find(u" 5"), std::u16string::npos);
    EXPECT_NE(reported[1].find(u" 99"), std::u16string::npos);

    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* container = static_cast<CQuirDocument*>(document)->GetResourceContainer();
    // Kind 11 with ID 30. The dynamic cast gives null if the object found is not a script.
    auto* script = dynamic_cast<CQuirScript*>(LookupResource(container, 11, 30));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Include.size(), 3u);  // kept
    CWideString text;
    // The text of an included script comes before the script's own code: 31 gives a(); and 30 adds
    // b();. The includes 5 and 99 add nothing and do not make the call fail.
    ASSERT_EQ(CollectScriptText(*script, container, text), 0);
    EXPECT_EQ(text, CWideString(u"a();b();"));
}

// A damaged root must not stop the file from opening or being checked. The same file object is
// then opened on two more books, which shows that a failed document leaves nothing behind that
// blocks later use.
TEST_F(DocumentObjectTest, BrokenRootFailsTheOpenAndTheCheckReportsIt)
{
    Items items = FullBook();
    // The text breaks off inside a closing tag, so the parser itself fails before a rule about the
    // content can apply.
    items[u"/Doc_0/Document.xml"] = "<Document><CommonData><MaxUnitID>3</Max";
    CQuirFile file(u"/nonexistent", nullptr);
    // Opening succeeds although the root is broken: the fault appears when the document is asked
    // for.
    ASSERT_EQ(file.Open(MakeBook(items).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    EXPECT_NE(file.GetDocument(&document, 0, nullptr), 0);
    EXPECT_EQ(document, nullptr);
    QuirCheckRecord* checks = nullptr;
    uint32_t checkCount = 0;
    // A result of 0 means that the check ran, not that the document is good. The faults are in the
    // records: 1012 for the parse and 1180 for the root, both at level 3.
    ASSERT_EQ(file.CheckDocument(0, &checks, &checkCount, nullptr), 0);
    bool sawParse = false, sawRoot = false;
    for (uint32_t i = 0; i < checkCount; ++i) {
        sawParse = sawParse || (checks[i].code == 1012 && checks[i].level == 3);
        sawRoot = sawRoot || (checks[i].code == 1180 && checks[i].level == 3);
    }
    EXPECT_TRUE(sawParse);
    EXPECT_TRUE(sawRoot);
    file.FreeCheckRecords(checks, checkCount);
    // An index without a document is a failure of the call itself, unlike a broken document at a
    // valid index.
    EXPECT_EQ(file.CheckDocument(3, &checks, &checkCount, nullptr), 1);

    // A root without CommonData is refused; the file stays usable.
    items[u"/Doc_0/Document.xml"] = "<Document><Pages><PageSet Count=\"0\"/></Pages></Document>";
    ASSERT_EQ(file.Open(MakeBook(items).c_str(), 0), 0);
    EXPECT_NE(file.GetDocument(&document, 0, nullptr), 0);
    ASSERT_EQ(file.Open(MakeBook(FullBook()).c_str(), 0), 0);
    EXPECT_EQ(file.GetDocument(&document, 0, nullptr), 0);
}

// The directory's insertion and removal keep counts, numbers and the ID map.
TEST(PageDirectoryTest, InsertionAndRemovalKeepNumbersAndCounts)
{
    // The tree is an outer set with the list [3] holding an inner set without a list, and pages 21
    // and 22 in the inner one. It is built by hand so that no book is needed.
    auto pages = std::make_unique<CQuirPages>();
    pages->PageSet = std::make_unique<CQuirPageSet>();
    pages->PageSet->Template = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{3});
    auto inner = std::make_unique<CQuirPageSet>();
    for (int32_t id : {21, 22}) {
        auto page = std::make_unique<CQuirPageRef>();
        page->ID = id;
        page->BaseLoc = CWideString(u"p.xml");
        inner->Items.push_back(std::move(page));
    }
    pages->PageSet->Items.push_back(std::move(inner));
    // The directory takes ownership of the tree, so from here on the test reaches it through
    // GetModel.
    CQuirPageDirectory directory(std::move(pages));
    // The index is built before the count and the numbers are asked for.
    directory.Index();
    ASSERT_EQ(directory.GetCount(), 2);
    // One slot more than the two pages, since page numbers start at 1 and slot 0 stays unused.
    std::vector<CWideString> paths(3);
    EXPECT_EQ(directory.AssignPageNumbers(paths, CWideString(u"/D/")), 0);
    EXPECT_EQ(*directory.GetTemplates(2), std::vector<int32_t>{3});

    // Into the inner set: no list of its own, so none for the new page.
    EXPECT_EQ(directory.InsertPage(2, 30, u"n.xml"), 0);
    // The order is now 21, 30, 22: the new page takes number 2 and the old page 2 moves to 3.
    EXPECT_EQ(directory.GetCount(), 3);
    EXPECT_EQ(directory.GetPageID(2), 30);
    // This differs from the pages numbered at load, which inherit [3] from the outer set: an
    // inserted page takes just the list of the set it enters.
    EXPECT_EQ(directory.GetTemplates(2), nullptr);
    EXPECT_EQ(directory.FindPageNumber(22), 3);
    // The outer set's count includes the pages of nested sets, so an insertion into the inner set
    // has to raise it too.
    EXPECT_EQ(directory.GetModel()->PageSet->Count, 3);
    // With three pages the positions 1 to 4 are valid. Position 5 would leave a gap; it is
    // refused, and ID 31 must not stay in the map.
    EXPECT_EQ(directory.InsertPage(5, 31, u"x.xml"), 1);
    EXPECT_EQ(directory.GetCount(), 3);
    EXPECT_EQ(directory.FindPageNumber(31), 0);
    // One past the last page is valid and appends.
    EXPECT_EQ(directory.InsertPage(4, 32, u"e.xml"), 0);
    EXPECT_EQ(directory.GetPageID(4), 32);

    // Taking out page 21 moves the others down by one: 30 becomes 1, 22 becomes 2 and 32 becomes
    // 3.
    EXPECT_EQ(directory.RemovePage(1), 0);
    EXPECT_EQ(directory.FindPageNumber(21), 0);
    EXPECT_EQ(directory.GetPageID(1), 30);
    EXPECT_EQ(directory.FindPageNumber(32), 3);
    // Three pages are left, so number 4 is refused and the count stays as it was.
    EXPECT_EQ(directory.RemovePage(4), 1);
    EXPECT_EQ(directory.GetModel()->PageSet->Count, 3);
}

// Pages entered together take the numbers, paths and template lists that
// entering them one by one gives; a refused position changes nothing.
TEST_F(DocumentObjectTest, PagesEnteredTogetherAsOneByOne)
{
    const std::u16string book = MakeBook(FullBook());
    // Two file objects on the same book give two independent documents: one takes the pages as a
    // batch, the other one at a time, and the second serves as the expected result.
    CQuirFile together(u"/nonexistent", nullptr), single(u"/nonexistent", nullptr);
    IQuirDocument* first = nullptr;
    IQuirDocument* second = nullptr;
    ASSERT_EQ(together.Open(book.c_str(), 0), 0);
    ASSERT_EQ(single.Open(book.c_str(), 0), 0);
    ASSERT_EQ(together.GetDocument(&first, 0, nullptr), 0);
    ASSERT_EQ(single.GetDocument(&second, 0, nullptr), 0);
    auto* batch = static_cast<CQuirDocument*>(first);
    auto* one = static_cast<CQuirDocument*>(second);
    std::vector<CQuirDocument::NewPageEntry> entries{{50, u"Ins/a.xml"}, {51, u"Ins/b.xml"}, {52, u"../Ins/c.xml"}};
    // Into the inner set (position 3), then at the end.
    for (int32_t position : {3, 11}) {
        SCOPED_TRACE(position);
        // Raised before each round, so the IDs are 60 to 62 at position 3 and 70 to 72 at position
        // 11, and no ID is entered twice.
        for (auto& entry : entries)
            entry.id += 10;
        ASSERT_EQ(batch->InsertPageEntries(position, entries), 0);
        // Each page already entered pushes the next position up by one, so the single insertions
        // follow at position + k to give the same order as the batch.
        for (size_t k = 0; k < entries.size(); ++k)
            ASSERT_EQ(one->InsertPageEntry(position + int32_t(k), entries[k].id, entries[k].baseLoc.c_str()), 0);
        for (size_t k = 0; k < entries.size(); ++k)
            EXPECT_EQ(batch->GetPageID(position + int32_t(k)), entries[k].id);
    }
    // 7 pages and two rounds of 3 make 13. After the first round there were 10, which is why
    // position 11 was the end.
    ASSERT_EQ(batch->PageCount(), 13);
    ASSERT_EQ(one->PageCount(), 13);
    // The batch began at position 3, so its second entry is page 4. New paths are resolved like
    // stored ones, and the step up in the third entry leads out of /Doc_0/.
    EXPECT_EQ(batch->GetPagePath(4), CWideString(u"/Doc_0/Ins/b.xml"));
    EXPECT_EQ(batch->GetPagePath(13), CWideString(u"/Ins/c.xml"));
    for (int32_t n = 1; n <= 13; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(batch->GetPagePath(n), one->GetPagePath(n));
        EXPECT_EQ(batch->FindPageNumber(batch->GetPageID(n)), n);
        const std::vector<int32_t>* a = batch->GetPageDirectory()->GetTemplates(n);
        const std::vector<int32_t>* b = one->GetPageDirectory()->GetTemplates(n);
        // A page without a list is compared as {0}, a list that no page here has, so a missing
        // list on one side alone still shows as a difference.
        EXPECT_EQ(a ? *a : std::vector<int32_t>{0}, b ? *b : std::vector<int32_t>{0});
    }
    // With 13 pages the positions 1 to 14 are valid, so 15 and 0 are refused with 5. InsertPage of
    // the directory answers a bad position with 1 instead.
    EXPECT_EQ(batch->InsertPageEntries(15, entries), 5);
    EXPECT_EQ(batch->InsertPageEntries(0, entries), 5);
    // An empty batch at a valid position is a success that changes nothing.
    EXPECT_EQ(batch->InsertPageEntries(2, {}), 0);
    EXPECT_EQ(batch->PageCount(), 13);
    EXPECT_EQ(batch->GetPageID(13), 72);
    together.ReleaseDocument(first);
    single.ReleaseDocument(second);
}

}  // namespace

namespace {

// Truncated and byte-flipped books give result codes, never a crash; the
// documents that do open answer their queries.
TEST_F(DocumentObjectTest, DamagedBooksGiveResultCodes)
{
    std::u16string book = MakeBook(FullBook());
    std::string path = platform::Utf16ToUtf8(book).value_or("");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Guards the loops below: with an empty file they would try nothing and the test would pass
    // without a meaning.
    ASSERT_GT(bytes.size(), 64u);
    const std::string damaged = Path("damaged.quir");
    const std::u16string wide = platform::Utf8ToUtf16(damaged).value_or(u"");
    // Writes one variant to disk and opens it. The inner block closes the output stream first, so
    // that the content is completely on disk before the file object reads it.
    auto tryOpen = [&](const std::string& content) {
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out << content;
        }
        CQuirFile file(u"/nonexistent", nullptr);
        // A refused open is an accepted outcome. The test fails by crashing or hanging, not by a
        // particular code.
        if (file.Open(wide.c_str(), 0) != 0)
            return;
        IQuirDocument* document = nullptr;
        if (file.GetDocument(&document, 0, nullptr) == 0) {
            int32_t pages = 0;
            document->GetPageCount(&pages);
            // The answers are not compared, because a changed byte may alter them. The point is
            // that the calls return for the number of pages the document itself reports.
            for (int32_t n = 1; n <= pages; ++n)
                document->FindPageNumber(document->GetPageID(n));
        }
    };
    // The step grows with the size, which limits the run to 97 cuts at most: 2000 bytes give a
    // step of 21 and 96 cuts. The first cut is the empty file.
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 97)
        tryOpen(bytes.substr(0, cut));
    for (size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 131) {
        std::string flipped = bytes;
        // XOR with a value other than zero changes the byte whatever it was: 0x00 becomes 0x5A,
        // and 0x5A becomes 0x00.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        tryOpen(flipped);
    }
}

}  // namespace

namespace {

// Writes the root part into a memory stream and returns it as text. The code goes out through
// result, so a failed write can be examined together with its text. EXPECT is used because the
// ASSERT macros need a function that returns void.
std::string WriteRoot(CQuirDocument& document, int32_t subset, int32_t version, int32_t* result)
{
    IEosStream* raw = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw), 0);
    // Taken over at once, so the stream is freed on each way out.
    std::unique_ptr<IEosStream> stream(raw);
    *result = WriteDocumentRoot(stream.get(), document, subset, version);
    std::string text;
    // The stream is opened for reading after the writer is done with it. If that fails, the text
    // stays empty and the searches of the caller show it.
    if (stream->Open(EOS_MODE_READ) == 0) {
        char buffer[4096];
        int64_t n = 0;
        // Reading goes on until a call fails or delivers zero bytes, so a part larger than the
        // buffer is put together from several pieces.
        while (stream->Read(buffer, sizeof buffer, n) == 0 && n > 0)
            text.append(buffer, static_cast<size_t>(n));
        stream->Close();
    }
    return text;
}

// The root part written again: boxes, units, page sets and the gates of
// version and subset; temporary IDs folded into MaxUnitID.
TEST_F(DocumentObjectTest, RootPartIsWrittenForTargetVersionsAndSubsets)
{
    Items items = FullBook();
    std::string root = kDocument;
    // Without the parts whose writers are still to come.
    root.erase(root.find("<Outlines>"), root.find("</Extension>") + 12 - root.find("<Outlines>"));
    // The 15 is the length of the closing tag, so the element goes out whole; the 12 above does
    // the same for the closing Extension tag.
    root.erase(root.find("<PageSections>"), root.find("</PageSections>") + 15 - root.find("<PageSections>"));
    // The 21 characters replaced are the opening tag and the four numbers. The bleed box now
    // differs from the physical box of 0 0 200 300.
    root.replace(root.find("<BleedBox>0 0 200 300"), 21, "<BleedBox>1 2 198 296");
    items[u"/Doc_0/Document.xml"] = root;
    items[u"/__main.xml"] = std::string(kMain12).replace(std::string(kMain12).find("1.2"), 3, "1.0");
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(items).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto& object = *static_cast<CQuirDocument*>(document);
    CQuirFileContext* context = object.GetFileContext();
    // New objects get temporary negative IDs, counted down from -1. Three are taken here so that
    // the writer has something to fold in.
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(context->NewObjectID(), -i);

    int32_t result = 1;
    std::string text = WriteRoot(object, 16, 0x100, &result);
    ASSERT_EQ(result, 0) << text;
    EXPECT_NE(text.find("<DefaultUnit>0.35278</DefaultUnit>"), std::string::npos) << text;
    // The root stored 90 and three temporary IDs were handed out, so 90 + 3 = 93 is written.
    EXPECT_NE(text.find("<MaxUnitID>93</MaxUnitID>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Template="), std::string::npos);
    // The closing bracket right after the count shows that no template attribute follows, and 7 is
    // the counted number in place of the stored 99.
    EXPECT_NE(text.find(R"(<PageSet Count="7">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Page ID="13" BaseLoc="../Other/Page_3.xml"/>)"), std::string::npos);
    EXPECT_NE(text.find("<PublicRes>Res/PublicRes.xml</PublicRes>"), std::string::npos) << text;
    EXPECT_NE(text.find("<BleedBox>"), std::string::npos);
    EXPECT_EQ(text.find("<PreferredReadingMode"), std::string::npos);
    EXPECT_EQ(context->NewObjectID(), -1);  // the count starts again

    // The same root read as 1.2 keeps its templates and reading modes.
    items[u"/__main.xml"] = kMain12;
    CQuirFile later(u"/nonexistent", nullptr);
    ASSERT_EQ(later.Open(MakeBook(items).c_str(), 0), 0);
    ASSERT_EQ(later.GetDocument(&document, 0, nullptr), 0);
    CQuirDocument& read12 = *static_cast<CQuirDocument*>(document);
    text = WriteRoot(read12, 16, 0x101, &result);
    ASSERT_EQ(result, 0);
    // Version 0x101 writes a single template, so of [5 7] the first one remains; 0x102 below
    // writes the whole list.
    EXPECT_NE(text.find(R"(Template="5")"), std::string::npos);
    EXPECT_NE(text.find("<ContentBox>"), std::string::npos);
    text = WriteRoot(read12, 16, 0x102, &result);
    ASSERT_EQ(result, 0);
    EXPECT_NE(text.find(R"(Template="[5 7]")"), std::string::npos);
    EXPECT_NE(text.find(R"(<PreferredReadingMode DefaultType="Reflow">)"), std::string::npos);
    // The text of this call is searched and dropped. The variable text keeps the good part written
    // before, which is the one saved to a file below.
    EXPECT_EQ(WriteRoot(read12, 8, 0x102, &result).find("<StructureRoot"), std::string::npos);
    EXPECT_EQ(result, 1);  // QUIR_M needs a structure part
    WriteFile(Path("root.xml"), text);
    // An outside parser judges whether the part is well formed. The xmllint tool has to be
    // installed, since a missing command gives a nonzero status as well.
    EXPECT_EQ(std::system(("xmllint --noout '" + Path("root.xml") + "'").c_str()), 0);

    // The whole document: outline, page sections and the extension list.
    CQuirFile full(u"/nonexistent", nullptr);
    ASSERT_EQ(full.Open(MakeBook(FullBook()).c_str(), 0), 0);
    ASSERT_EQ(full.GetDocument(&document, 0, nullptr), 0);
    text = WriteRoot(*static_cast<CQuirDocument*>(document), 16, 0x102, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find(R"(<PageSection Title="Front" PageSeqBegin="1" PageSeqEnd="2" Prefix="p-"/>)"),
              std::string::npos)
        << text;
    // Author and Company were absent from the source and are written as empty attributes.
    EXPECT_NE(text.find(R"(<Extension><ExtPart PartID="ext-ONE" Name="n" Version="1" Author="" Company="">)"
                        R"(<Data>Ext/data.bin</Data></ExtPart></Extension></Document>)"),
              std::string::npos)
        << text;
    // Subset 1 leaves the extension list out even though the document has one.
    EXPECT_EQ(WriteRoot(*static_cast<CQuirDocument*>(document), 1, 0x102, &result).find("<Extension"),
              std::string::npos);
}

// Page sections: the Chinese numeral styles take each version's words, a
// style without a word writes none, and a section starting below page or
// number 1 fails the part.
TEST_F(DocumentObjectTest, PageSectionsAreWrittenWithTheirVersionsWords)
{
    // Replaces what stands between the PageSections tags. The 14 is the length of the opening tag,
    // so both tags stay in place.
    const auto rootWith = [](const std::string& sections) {
        std::string root = kDocument;
        const size_t from = root.find("<PageSections>"), to = root.find("</PageSections>");
        return root.replace(from + 14, to - from - 14, sections);
    };
    // The sections differ just in title and style, so the title finds a section again in the
    // written text.
    const auto section = [](const char* title, const char* style) {
        return std::string("<PageSection Title=\"") + title + "\" PageSeqBegin=\"1\" PageSeqEnd=\"1\" NumberStyle=\"" +
               style + "\"/>";
    };
    Items items = FullBook();
    items[u"/Doc_0/Document.xml"] =
        rootWith(section("a", "SimpleChineseNumeral") + section("b", "UppercaseChineseNumeral") +
                 section("c", "LowercaseChineseNumeral") + section("d", "TraditionalChineseNumeral") +
                 section("e", "UppercaseRomanNumeral") + section("f", "DecimalArabicNumeral"));
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(items).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto& object = *static_cast<CQuirDocument*>(document);
    // Entry i of words is the style expected for the section titled with the letter a + i; null
    // means that the attribute must be missing.
    struct Case {
        int32_t version;
        const char* words[6];
    };
    // The four Chinese styles form two pairs. Simple and lowercase share one word, uppercase and
    // traditional the other; 0x101 writes Simple and Traditional, 0x102 Lowercase and Uppercase.
    // The Roman style keeps its word in both.
    const Case cases[] = {
        {0x101, {"SimpleChineseNumeral", "TraditionalChineseNumeral", "SimpleChineseNumeral",
                 "TraditionalChineseNumeral", "UppercaseRomanNumeral", nullptr}},
        {0x102, {"LowercaseChineseNumeral", "UppercaseChineseNumeral", "LowercaseChineseNumeral",
                 "UppercaseChineseNumeral", "UppercaseRomanNumeral", nullptr}},
    };
    for (const Case& c : cases) {
        int32_t result = 1;
        const std::string text = WriteRoot(object, 16, c.version, &result);
        ASSERT_EQ(result, 0) << text;
        for (int i = 0; i < 6; ++i) {
            const std::string head =
                std::string("<PageSection Title=\"") + char('a' + i) + "\" PageSeqBegin=\"1\" PageSeqEnd=\"1\"";
            // The expected text runs to the end of the element, so a section without a word fails
            // the search if a style is written after all.
            const std::string expected =
                head + (c.words[i] ? std::string(" NumberStyle=\"") + c.words[i] + "\"/>" : std::string("/>"));
            EXPECT_NE(text.find(expected), std::string::npos) << c.version << " " << expected << "\n" << text;
        }
    }
    int32_t result = 1;
    // Subset 1 drops the page sections, and that is not an error: the part is still written with
    // result 0.
    EXPECT_EQ(WriteRoot(object, 1, 0x102, &result).find("<PageSections"), std::string::npos);
    EXPECT_EQ(result, 0);

    // A page start of 0, a page end of -2 and a starting number of 0. The document opens with each
    // of them; the writer is where they are refused.
    for (const char* bad : {R"(PageSeqBegin="0" PageSeqEnd="1")", R"(PageSeqBegin="1" PageSeqEnd="-2")",
                            R"(PageSeqBegin="1" PageSeqEnd="1" PageNumBegin="0")"}) {
        items[u"/Doc_0/Document.xml"] = rootWith(std::string("<PageSection Title=\"x\" ") + bad + "/>");
        CQuirFile badFile(u"/nonexistent", nullptr);
        ASSERT_EQ(badFile.Open(MakeBook(items).c_str(), 0), 0);
        ASSERT_EQ(badFile.GetDocument(&document, 0, nullptr), 0);
        WriteRoot(*static_cast<CQuirDocument*>(document), 16, 0x102, &result);
        EXPECT_EQ(result, 1) << bad;
    }
}

}  // namespace

namespace {

struct CachedThing final : IQuirCacheable {
    CachedThing(int32_t size, std::vector<int32_t>* log, int32_t id) : size(size), log(log), id(id) {}
    int32_t GetCacheSize() const override { return size; }
    void ReleaseCachedData() override { log->push_back(id); }
    int32_t size;
    std::vector<int32_t>* log;
    int32_t id;
};

// Follows order and total size through the cache. The three sizes of 10, 20 and 30 let the totals
// tell which things are still held.
TEST(ObjectCacheTest, TrimReleasesOldestFirstAndClearForgets)
{
    std::vector<int32_t> released;
    CachedThing a(10, &released, 1), b(20, &released, 2), c(30, &released, 3);
    CQuirObjectCache cache;
    cache.Touch(&a);
    cache.Touch(&b);
    cache.Touch(&c);
    cache.Touch(&a);  // now the most recent
    // Touching a again moves it to the recent end without counting it twice: 10 + 20 + 30 = 60.
    EXPECT_EQ(cache.GetTotalSize(), 60);
    // The order is b, c, a. Releasing b leaves 40, still above 35; releasing c leaves 10, and the
    // trim stops before a.
    cache.Trim(35);
    EXPECT_EQ(released, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(cache.GetTotalSize(), 10);
    // A released thing can enter again. The order is now a, b, so trimming to 0 releases 1 and
    // then 2.
    cache.Touch(&b);
    cache.Trim(0);
    EXPECT_EQ(released, (std::vector<int32_t>{2, 3, 1, 2}));
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.Touch(&c);
    // Clearing drops the entry for c without releasing it, so the log stays at four.
    cache.Clear();
    EXPECT_EQ(cache.GetTotalSize(), 0);
    EXPECT_EQ(released.size(), 4u);
}

// The scope is asked about viewing by page ID, but it fetches by page number; 12 and 2 mean the
// same page here.
TEST_F(DocumentObjectTest, PageAccessScopeOfAnUnsecuredDocument)
{
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook(FullBook()).c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    CQuirPageAccessScope scope(static_cast<CQuirDocument*>(document));
    EXPECT_TRUE(scope.CanViewPage(12));
    // No page has the ID 999. The answer concerns the right to view, not whether the page exists.
    EXPECT_TRUE(scope.CanViewPage(999));
    int32_t id = 0;
    EXPECT_EQ(scope.GetPage(0, &id), nullptr);
    // Pages whose content cannot be read are not fetched, so not recorded.
    scope.GetPage(2, &id);
    // The ID is filled in although the content part is not in the book, so a caller must look at
    // the returned page, not at the ID, to know whether it was fetched.
    EXPECT_EQ(id, 12);
    // Both outcomes pass: nothing recorded, or page 2 recorded under its number.
    EXPECT_TRUE(scope.GetFetchedPages().empty() || scope.GetFetchedPages().count(2) == 1);
}

}  // namespace

namespace {

// The view reads the annotation it was given at the time of each call, so the test changes the
// annotation and asks the same view again.
TEST(AnnotViewTest, FieldsFlagsStampsAndAttachments)
{
    CQuirAnnot annot;
    annot.Type = 10;
    annot.Creator = CWideString(u"me");
    // 0x15 is 010101 in binary, so bits 0, 2 and 4 are set, as listed in the table below.
    annot.Flag = 0x15;
    CQuirAnnotView view(&annot);
    EXPECT_EQ(view.CastTo(14), static_cast<IQuirAnnotation*>(&view));
    EXPECT_EQ(std::u16string(view.GetCreator()), u"me");
    // A text that was never set is given as null, not as an empty string.
    EXPECT_EQ(view.GetRemark(), nullptr);
    const int32_t bits[] = {1, 0, 1, 0, 1, 0};
    for (int32_t bit = 0; bit < 6; ++bit)
        EXPECT_EQ(view.GetFlagBit(bit), bits[bit]) << bit;
    EXPECT_EQ(view.GetStampValue(), 0);  // no parameter node
    annot.Galleries.reset(new CQuirGalleries);
    annot.Galleries->Signature = 7;
    EXPECT_EQ(view.GetStampValue(), 7);
    std::vector<CWideString> files;
    CollectAnnotFiles(annot, files);
    EXPECT_TRUE(files.empty());
    // The signature is still 7, but the type decides whether it counts as a stamp value: type 10
    // gives it, type 12 gives 0.
    annot.Type = 12;
    EXPECT_EQ(view.GetStampValue(), 0);
    CollectAnnotFiles(annot, files);
    EXPECT_TRUE(files.empty());  // an empty path adds nothing
    // With type 12 the name is taken as the path of the attached file and is added to the list
    // unchanged.
    annot.Galleries->Name() = CWideString(u"/Doc_0/Res/file.pdf");
    CollectAnnotFiles(annot, files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], CWideString(u"/Doc_0/Res/file.pdf"));
}

}  // namespace

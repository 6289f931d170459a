/*
 * Runs small XML parts through the grammars for different versions and subsets, and checks what is
 * reported and what reaches the model. The table kCases feeds one parameterized test, which reads
 * a part with ReadPartText and compares the whole diagnostic log. The tests after it look up
 * grammar roots directly, or read one part and then walk the resulting object tree through As and
 * the item lists. Model tests check that the log is empty or that the expected part exists before
 * they follow its pointers, because a failed read would leave them nothing to follow.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PartFixture.h"
#include "model/QuirDocModel.h"
#include "model/QuirSecurityModel.h"
#include "model/QuirStructure.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"

namespace {

// Short aliases keep the rows of the case table readable.
constexpr int32_t V10 = kQuirVersion10, V11 = kQuirVersion11, V12 = kQuirVersion12;
constexpr int32_t A = QUIR_SUBSET_A, M = QUIR_SUBSET_M, FULL = QUIR_SUBSET_FULL;

// A complete header that declares version 1.0. Its DocInfo holds children that the 1.0 grammar
// does not know, and the case HeaderItemsOf12In10 expects two entries for them, both with the path
// of DocInfo.
const char kMain10[] =
    R"(<__main Version="1.0" PhysicalModel="XDA" SubsetType="QUIR_Full"><DocBody><DocRoot>Doc_1/Document.xml</DocRoot>)"
    R"(<DocInfo><DocID>A1</DocID><ModifierInfo><Modifier>m</Modifier><ModDate>d</ModDate><Version>1</Version>)"
    R"(</ModifierInfo><CustomInfo ItemName="a" ItemValue="b"/></DocInfo></DocBody></__main>)";

// Wraps a fragment in a resource part, so a case only spells out the group it is about. Expected
// paths therefore begin with /Res.
std::string Res(const std::string& body)
{
    return R"(<Res BaseLoc="Res">)" + body + "</Res>";
}

// One row of the table: which grammar to use, the part to read and the full log it must give. An
// empty expected list means that the part reads without any diagnostic. The name becomes part of
// the test name, so it must be unique and made only of letters, digits and underscores.
struct GrammarCase {
    const char* name;
    int32_t version;
    int32_t subset;
    std::string xml;
    std::vector<PartLog> expected;
};

class GrammarCases : public ::testing::TestWithParam<GrammarCase> {};

// The match covers order and count, so an extra diagnostic fails a case just as a missing one
// does. The XML is printed on failure because the test name alone does not show the input.
TEST_P(GrammarCases, ReportsItsDiagnostics)
{
    const GrammarCase& c = GetParam();
    PartRead read = ReadPartText(c.version, c.subset, c.xml);
    EXPECT_THAT(read.log, ::testing::ElementsAreArray(c.expected)) << c.xml;
}

// The path names the element where the rule broke, not the offending item: an unexpected child
// (1003) is listed under its parent, and a missing child (1010) under the element that lacks it.
// Unexpected attributes (1002) have an empty path. Failures climb: in ActionWithoutEvent the
// Action lacks its attribute (1009) and is dropped, so Actions then lacks a required child (1010),
// while Page survives. When the failure reaches the root, a final level 3 entry with code 1001
// follows, as in SignatureWithoutId. Several cases come in pairs that differ only in version or
// subset.
const GrammarCase kCases[] = {
    {"TablesGroupIn10", V10, FULL, Res(R"(<Tables><Table/></Tables>)"), {{2, 1003, "/Res"}}},
    {"CustomObjectIn10", V10, FULL,
     Res(R"(<Texts><Text ID="5" Font="1" Size="10"><CustomObject AppName="a" AppVersion="1"/>)"
         R"(<TextCode>x</TextCode></Text></Texts>)"),
     {{2, 1003, "/Res/Texts/Text"}}},
    {"HScaleIn10", V10, FULL, Res(R"(<Texts><Text ID="5" Font="1" Size="10" HScale="2"><TextCode>x</TextCode></Text></Texts>)"),
     {{2, 1002, ""}}},
    {"RectAndEllipseIn11", V11, FULL,
     Res(R"(<Paths><Path ID="3"><Start>0 0</Start><Rect>0 0 1 1</Rect><Ellipse Center="1 1" Radius="2"/></Path></Paths>)"),
     {{2, 1003, "/Res/Paths/Path"}, {2, 1003, "/Res/Paths/Path"}}},
    {"RectAndEllipseIn12", V12, FULL,
     Res(R"(<Paths><Path ID="3"><Start>0 0</Start><Rect>0 0 1 1</Rect><Ellipse Center="1 1" Radius="2"/></Path></Paths>)"),
     {}},
    {"FontWithoutEmbeddedFontInA", V11, A, Res(R"(<Fonts><Font ID="1" FontName="Serif"/></Fonts>)"),
     {{2, 1010, "/Res/Fonts/Font"}}},
    {"FontWithoutEmbeddedFontInFull", V11, FULL, Res(R"(<Fonts><Font ID="1" FontName="Serif"/></Fonts>)"), {}},
    {"EmptyFontsIn10", V10, FULL, Res(R"(<Fonts/>)"), {{2, 1010, "/Res/Fonts"}}},
    {"EmptyFontsIn11", V11, FULL, Res(R"(<Fonts/>)"), {}},
    {"HeaderItemsOf12In10", V10, FULL, kMain10,
     {{2, 1003, "/__main/DocBody/DocInfo"}, {2, 1003, "/__main/DocBody/DocInfo"}}},
    {"SecurityMethodsInA", V11, A,
     R"(<Security ID="1"><DigestMethod>MD5</DigestMethod></Security>)", {{2, 1003, "/Security"}}},
    {"SecurityIdOnlyInA", V11, A, R"(<Security ID="1"/>)", {}},
    {"StructureItemsOf12In11", V11, FULL,
     R"(<StructureRoot><Story Name="s"><Section Name="a"><Paragraph StyleID="2"><Fragment PageID="1">)"
     R"(<RubyGroup/></Fragment></Paragraph><SubSection Name="b"><SubSection Name="c"/></SubSection>)"
     R"(</Section></Story></StructureRoot>)",
     {{2, 1002, ""},
      {2, 1003, "/StructureRoot/Story/Section/Paragraph/Fragment"}}},
    {"PieceStyleTypeDeprecatedIn12", V12, FULL,
     R"(<StyleTable><PieceStyle ID="1" Type="Text"/><PieceStyle ID="2" Type="Text"/></StyleTable>)",
     {{1, 1005, ""}, {1, 1005, ""}}},
    {"SignatureWithoutId", V12, FULL,
     R"(<BinarySignature><DigestMethod>MD5</DigestMethod><DigestValue>v</DigestValue>)"
     R"(<SignatureMethod>RSA</SignatureMethod><SignatureValue>s</SignatureValue>)"
     R"(<CertificationType>X509</CertificationType><CertificationData>c</CertificationData></BinarySignature>)",
     {{2, 1009, ""}, {3, 1001, ""}}},
    {"PageObjectWithoutBoundaryIn10", V10, FULL,
     R"(<Page><Content><Layer><PageBlock ID="1"><PageObject BaseRef="5"/></PageBlock></Layer></Content></Page>)",
     {{2, 1009, "/Page/Content/Layer/PageBlock/PageObject"}}},
    {"PageObjectWithoutBoundaryIn11", V11, FULL,
     R"(<Page><Content><Layer><PageBlock ID="1"><PageObject ID="2" BaseRef="5"/></PageBlock></Layer></Content></Page>)",
     {}},
    {"ActionWithoutEvent", V12, FULL,
     R"(<Page><Actions><Action><Goto><Dest Type="Fit"/></Goto></Action></Actions></Page>)",
     {{2, 1009, "/Page/Actions/Action"}, {2, 1010, "/Page/Actions"}}},
    {"ActionWithoutOperation", V12, FULL, R"(<Page><Actions><Action Event="ME"/></Actions></Page>)",
     {{2, 1023, "/Page/Actions/Action"}, {2, 1010, "/Page/Actions"}}},
    {"PageAreaWithoutApplicationBox", V12, FULL,
     R"(<Page><Area><PhysicalBox>0 0 10 10</PhysicalBox></Area><PageRes>r.xml</PageRes></Page>)",
     {{2, 1010, "/Page/Area"}}},
    {"AudioWithoutTypeIn12", V12, FULL,
     Res(R"(<Media><Audio ID="1" IconType="Speaker"><File>a.wav</File></Audio></Media>)"),
     {{2, 1009, "/Res/Media/Audio"}}},
    {"AudioTypeIn11", V11, FULL,
     Res(R"(<Media><Audio ID="1" Type="wav" IconType="Speaker"><File>a.wav</File></Audio></Media>)"),
     {{2, 1002, ""}}},
    {"TextWithoutTextCode", V12, FULL, Res(R"(<Texts><Text ID="5" Font="1" Size="10"/></Texts>)"),
     {{2, 1010, "/Res/Texts/Text"}}},
    {"TextWithTwoAnnots", V12, FULL,
     Res(R"(<Texts><Text ID="5" Font="1" Size="10"><Annot Type="Link" Creator="c" Flag="0" LastModDate="d"/>)"
         R"(<Annot Type="Link" Creator="c" Flag="0" LastModDate="d"/><TextCode>x</TextCode></Text></Texts>)"),
     {{2, 1008, "/Res/Texts/Text"}}},
    {"AnnotWithEmptyCreator", V12, FULL,
     Res(R"(<Texts><Text ID="5" Font="1" Size="10"><Annot Type="Link" Creator="" Flag="0" LastModDate="d"/>)"
         R"(<TextCode>x</TextCode></Text></Texts>)"),
     {{2, 1023, "/Res/Texts/Text/Annot"}}},
    {"CustomObjectWithoutProperty", V12, FULL,
     Res(R"(<Texts><Text ID="5" Font="1" Size="10"><CustomObject AppName="a" AppVersion="1"/>)"
         R"(<TextCode>x</TextCode></Text></Texts>)"),
     {{2, 1010, "/Res/Texts/Text/CustomObject"}}},
    {"OutlineStyleDeprecatedIn12", V12, FULL,
     R"(<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
     R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages><PageSet Count="0"/></Pages>)"
     R"(<Outlines><OutlineElem Title="t" Count="3"><TextColor Value="[R 1 2 3]"/><TextStyle>Bold</TextStyle>)"
     R"(</OutlineElem></Outlines></Document>)",
     {{1, 1006, ""}, {1, 1006, ""}}},
    {"DocumentItemsAbsentInA", V12, A,
     R"(<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
     R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages><PageSet Count="0"/></Pages>)"
     R"(<StructureRoot>s.xml</StructureRoot></Document>)",
     {{2, 1003, "/Document"}}},
    {"StructureRootRequiredInM", V12, M,
     R"(<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
     R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages><PageSet Count="0"/></Pages></Document>)",
     {{2, 1010, ""}, {3, 1001, ""}}},
    {"ListBoxWithoutItems", V12, FULL,
     Res(R"(<Controls><ListBox ID="1" Width="5" Height="5" Binding="b" UIBoundary="0 0 1 1"><Caption/></ListBox></Controls>)"),
     {{2, 1010, "/Res/Controls/ListBox"}}},
    {"NotWellFormed", V12, FULL, R"(<Page><Content></Page>)", {{3, 1001, ""}}},
    {"UnknownRoot", V12, FULL, R"(<Book/>)", {{3, 1021, ""}, {3, 1001, ""}}},
    {"MissingHeaderAttributes", V12, FULL, R"(<__main Version="1.2"><DocBody/></__main>)",
     {{2, 1010, ""}, {2, 1010, "/__main/DocBody"}, {2, 1009, ""}, {2, 1009, ""}, {3, 1001, ""}}},
    {"DefaultUnitZero", V12, FULL,
     R"(<Document><CommonData><DefaultUnit>0</DefaultUnit><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
     R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages><PageSet Count="0"/></Pages></Document>)",
     {{2, 1024, "/Document/CommonData/DefaultUnit"}}},
};

// The generator names each test after its row, so a failure shows the case name instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Parts, GrammarCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A root that a schema does not have is still an object, one that answers true to IsAbsent, and
// not a null pointer. That is why the loop at the end can demand a non-null result for every
// combination. Forms need both version 1.1 and the full subset here: 1.0 full and 1.1 M each fail
// one of the two conditions.
TEST(Grammars, RootsAbsentOutsideTheirSubsetsAndVersions)
{
    EXPECT_TRUE(GetQuirRoot(V10, FULL, QUIR_ROOT_FORMS)->IsAbsent());
    EXPECT_TRUE(GetQuirRoot(V11, M, QUIR_ROOT_FORMS)->IsAbsent());
    EXPECT_FALSE(GetQuirRoot(V11, FULL, QUIR_ROOT_FORMS)->IsAbsent());
    EXPECT_TRUE(GetQuirRoot(V12, A, QUIR_ROOT_STRUCTURE)->IsAbsent());
    EXPECT_TRUE(GetQuirRoot(V10, M, QUIR_ROOT_STYLE_TABLE)->IsAbsent());
    EXPECT_FALSE(GetQuirRoot(V11, M, QUIR_ROOT_STYLE_TABLE)->IsAbsent());
    // Every root of every schema builds.
    for (int32_t version : {V10, V11, V12})
        for (int32_t subset : {A, 2, 4, M, FULL})
            for (int32_t slot = 0; slot < QUIR_ROOT_COUNT; ++slot)
                EXPECT_NE(GetQuirRoot(version, subset, static_cast<QuirRootSlot>(slot)), nullptr)
                    << version << " " << subset << " " << slot;
}

// The header root is fetched without a version or subset, since those are what this pass finds
// out. The handler is therefore driven by a bare reader instead of going through ReadPartText,
// which needs both beforehand.
TEST(Grammars, HeaderFirstPassReadsVersionAndSubset)
{
    CQuirMainHeader header;
    CQuirDiagnostics diagnostics;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirSchemaSaxHandler handler(GetHeaderRoot(), &header, &diagnostics);
    reader->SetHandler(&handler);
    // The subset name is unknown and the child elements belong to no grammar. Neither may cause a
    // diagnostic in this pass: the subset reads as 0 and the content is passed over.
    std::string xml = R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_X"><Anything><Else/></Anything></__main>)";
    ASSERT_EQ(reader->ParseMemory(xml.data(), static_cast<int64_t>(xml.size())), 0);
    EXPECT_EQ(header.Version, V11);
    EXPECT_EQ(header.SubsetType, 0);
    EXPECT_EQ(diagnostics.GetCount(), 0);
}

// Follows values from the XML into typed members: text to integers, boxes to edges, repeated
// elements to vectors and nested page sets to a mixed item list.
TEST(Grammars, ValuesReachTheirMembers)
{
    PartRead read = ReadPartText(
        V12, FULL,
        R"(<Document><CommonData><MaxUnitID>42</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
        R"(<ApplicationBox>1 2 200 290</ApplicationBox></PageArea><PublicRes>a.xml</PublicRes><PublicRes>b.xml</PublicRes>)"
        R"(</CommonData><Pages><PageSet Count="2"><Page ID="3" BaseLoc="P1/Content.xml"/><PageSet Count="1">)"
        R"(<Page ID="4" BaseLoc="P2/Content.xml"/></PageSet></PageSet></Pages></Document>)");
    ASSERT_TRUE(read.log.empty());
    auto* document = read.part.As<CQuirDocumentPart>();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->CommonData);
    EXPECT_EQ(document->CommonData->MaxUnitID, 42);
    // The part has no DefaultUnit element, so this is the default value.
    EXPECT_DOUBLE_EQ(document->CommonData->DefaultUnit, 0.1);
    // A box is written as x, y, width and height but kept as edges: 1 + 200 = 201 on the right and
    // 2 + 290 = 292 at the bottom.
    EXPECT_DOUBLE_EQ(document->CommonData->PageArea.ApplicationBox.right, 201.0);
    // An empty ContentBox takes the ApplicationBox.
    EXPECT_DOUBLE_EQ(document->CommonData->PageArea.ContentBox.bottom, 292.0);
    ASSERT_EQ(document->CommonData->PublicRes.size(), 2u);
    // Repeated elements are appended in document order, so index 1 is the second one.
    EXPECT_EQ(std::u16string(document->CommonData->PublicRes[1].GetText()), u"b.xml");
    ASSERT_TRUE(document->Pages && document->Pages->PageSet);
    auto& items = document->Pages->PageSet->Items;
    ASSERT_EQ(items.size(), 2u);
    // The item list mixes pages (kind 0) and nested page sets (kind 1). The kind has to be known
    // before the static_cast, which checks nothing itself.
    EXPECT_EQ(items[0]->GetItemKind(), 0);
    EXPECT_EQ(static_cast<CQuirPageRef*>(items[0].get())->ID, 3);
    ASSERT_EQ(items[1]->GetItemKind(), 1);
    EXPECT_EQ(static_cast<CQuirPageSet*>(items[1].get())->Count, 1);
}

// Segments of different types share one list, because drawing a path depends on their sequence.
// Two Line elements with an Arc between them show that the segments are not grouped by type.
TEST(Grammars, PathOperationsKeepDocumentOrder)
{
    PartRead read = ReadPartText(
        V12, FULL,
        Res(R"(<Paths><Path ID="3"><Start>0 0</Start><Line>1 1</Line><Arc EndPoint="2 2" EllipseSize="[1 1]")"
            R"( RotationAngle="0" LargeArc="false" SweepDirection="true"/><Line>3 3</Line><Close/></Path></Paths>)"));
    EXPECT_THAT(read.log, ::testing::ElementsAre());
    auto* res = read.part.As<CQuirResPart>();
    ASSERT_EQ(res->Groups.size(), 1u);
    ASSERT_EQ(res->Groups[0]->Items.size(), 1u);
    auto* path = static_cast<CQuirPath*>(res->Groups[0]->Items[0].get());
    EXPECT_EQ(path->ID, 3);
    // An item points back to the group that holds it.
    EXPECT_EQ(path->GetParent(), res->Groups[0].get());
    ASSERT_EQ(path->Operations.size(), 5u);
    // The start and close segments are checked by dynamic_cast since this test reads no value from
    // them. The others are cast statically and prove themselves by their values.
    EXPECT_NE(dynamic_cast<CQuirStartSegment*>(path->Operations[0].get()), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<CQuirLineSegment*>(path->Operations[1].get())->Point.x, 1.0);
    EXPECT_TRUE(static_cast<CQuirArcSegment*>(path->Operations[2].get())->SweepDirection);
    EXPECT_DOUBLE_EQ(static_cast<CQuirLineSegment*>(path->Operations[3].get())->Point.y, 3.0);
    EXPECT_NE(dynamic_cast<CQuirCloseSegment*>(path->Operations[4].get()), nullptr);
}

// Page objects and nested blocks are stored in separate vectors, so their relative order would be
// lost without ChildOrder. It holds one entry per child, 0 for an object and 1 for a nested block.
TEST(Grammars, PageBlockChildrenKeepDocumentOrder)
{
    PartRead read = ReadPartText(
        V12, FULL,
        R"(<Page><Area><PhysicalBox>0 0 10 10</PhysicalBox><ApplicationBox>0 0 10 10</ApplicationBox></Area>)"
        R"(<Content><Layer><PageBlock ID="1"><PageObject ID="2" BaseRef="5"/>)"
        R"(<PageBlock ID="3"><PageObject ID="4" BaseRef="6"/></PageBlock><PageObject ID="7" BaseRef="8"/>)"
        R"(</PageBlock></Layer></Content></Page>)");
    EXPECT_THAT(read.log, ::testing::ElementsAre());
    auto* page = read.part.As<CQuirPagePart>();
    ASSERT_TRUE(page && page->Content && page->Content->Layer.size() == 1);
    ASSERT_EQ(page->Content->Layer[0]->PageBlock.size(), 1u);
    const CQuirPageBlock& block = *page->Content->Layer[0]->PageBlock[0];
    EXPECT_THAT(block.ChildOrder, ::testing::ElementsAre(0, 1, 0));
    // The visit merges the two vectors back into document order and stays on one level: object 4
    // lies inside block 3 and is not visited.
    std::vector<int32_t> ids;
    block.VisitChildren([&](const CQuirPageObject& object) { ids.push_back(object.ID); },
                        [&](const CQuirPageBlock& nested) { ids.push_back(nested.ID); });
    EXPECT_THAT(ids, ::testing::ElementsAre(2, 3, 7));
    // The nested block keeps an order list of its own, independent of its parent.
    EXPECT_THAT(block.PageBlock[0]->ChildOrder, ::testing::ElementsAre(0));
}

// A text code can mix characters with Kerning elements, and a code without a position takes that
// of the code before it.
TEST(Grammars, TextCodesContinueFromThePreviousCode)
{
    PartRead read = ReadPartText(
        V12, FULL,
        Res(R"(<Texts><Text ID="5" Font="1" Size="10"><TextCode x="7" y="9">ab<Kerning>-50</Kerning>c</TextCode>)"
            R"(<TextCode>d</TextCode></Text></Texts>)"));
    ASSERT_TRUE(read.log.empty());
    auto* text = static_cast<CQuirTextUnit*>(read.part.As<CQuirResPart>()->Groups[0]->Items[0].get());
    ASSERT_EQ(text->TextCode.size(), 2u);
    const auto& first = *text->TextCode[0];
    // "ab", the kerning and "c" give three items. Text on either side of a child element must not
    // be joined, or the place of the kerning would be lost.
    ASSERT_EQ(first.Items.size(), 3u);
    EXPECT_EQ(std::u16string(first.Items[0].Text.GetText()), u"ab");
    // Kind 1 marks the kerning item. Its value stays as text here, sign included.
    EXPECT_EQ(first.Items[1].Kind, 1);
    EXPECT_EQ(std::u16string(first.Items[1].Text.GetText()), u"-50");
    EXPECT_EQ(std::u16string(first.Items[2].Text.GetText()), u"c");
    // The second TextCode has neither x nor y and gets 7 and 9 from the first.
    EXPECT_DOUBLE_EQ(text->TextCode[1]->x, 7.0);
    EXPECT_DOUBLE_EQ(text->TextCode[1]->y, 9.0);
}

// Covers defaults on two routes: a member whose attribute is left out of the XML, and objects
// constructed without any XML.
TEST(Grammars, RecordsStartWithTheirDefaults)
{
    PartRead read = ReadPartText(
        V12, FULL,
        R"(<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
        R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea><PreferredReadingMode DefaultType="Fixed">)"
        R"(<ReadingMode ScreenSize="Small" Type="Reflow"/></PreferredReadingMode></CommonData>)"
        R"(<Pages><PageSections><PageSection Title="t" PageSeqBegin="1" PageSeqEnd="3"/></PageSections>)"
        R"(<PageSet Count="0"/></Pages></Document>)");
    ASSERT_TRUE(read.log.empty());
    auto* document = read.part.As<CQuirDocumentPart>();
    const CQuirPageSection& section = document->Pages->PageSections->PageSection.at(0);
    // PageNumBegin is not given in the part, so it starts at 1, while PageSeqEnd comes from its
    // attribute.
    EXPECT_EQ(section.PageNumBegin, 1);
    EXPECT_EQ(section.PageSeqEnd, 3);
    CQuirTextStyle style;
    EXPECT_FLOAT_EQ(style.Size, 10.0f);
    EXPECT_EQ(style.VAlign, 1);
    // This is a newly constructed object, not the "Small" mode from the part above.
    EXPECT_EQ(CQuirReadingMode().ScreenSize, 2);
}

// The flag selects between the two locations: true gives the default data, false the current data.
TEST(Grammars, FormsLocateTheirData)
{
    PartRead read = ReadPartText(
        V12, FULL,
        R"(<Forms><Form ID="7" Name="f"><DefaultFormData>F/Default.xml</DefaultFormData><FormData>F/Data.xml</FormData></Form></Forms>)");
    ASSERT_TRUE(read.log.empty());
    auto* forms = read.part.As<CQuirFormsRoot>();
    ASSERT_EQ(forms->Form.size(), 1u);
    EXPECT_EQ(std::u16string(forms->Form[0]->SelectFormDataLocation(true).GetText()), u"F/Default.xml");
    EXPECT_EQ(std::u16string(forms->Form[0]->SelectFormDataLocation(false).GetText()), u"F/Data.xml");
    // The data member's parent must be the form at its final address in the list, so moving or
    // copying a form without setting the parent again would break this.
    EXPECT_EQ(forms->Form[0]->FormData.GetParent(), forms->Form[0].get());
}

// Nesting beyond the limit has to end the read with a fatal entry instead of recursing or growing
// without bound. The fatal entry must come first, before any that result from closing the open
// elements.
TEST(Grammars, NestingIsCapped)
{
    std::string xml = R"(<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>)"
                      R"(<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages>)";
    // With Document and Pages around them, the innermost PageSet is 402 elements deep, which is
    // over the limit.
    const int depth = 400;
    for (int i = 0; i < depth; ++i)
        xml += R"(<PageSet Count="0">)";
    for (int i = 0; i < depth; ++i)
        xml += "</PageSet>";
    xml += "</Pages></Document>";
    PartRead read = ReadPartText(V12, FULL, xml);
    ASSERT_FALSE(read.log.empty());
    EXPECT_EQ(read.log[0].level, 3);
    EXPECT_EQ(read.log[0].code, 1013);
    EXPECT_NE(read.result, 0);
}

TEST(Grammars, SecurityMethodChecksNeedTheirElements)
{
    // QUIR_A has no method elements: an ID is enough.
    EXPECT_TRUE(ReadPartText(V12, A, R"(<Security ID="3"/>)").log.empty());
    // Elsewhere an empty digest method fails the part.
    PartRead read = ReadPartText(
        V12, FULL,
        R"(<Security ID="3"><DigestMethod></DigestMethod><EncryptMethod>AES</EncryptMethod><EncryptMode>1</EncryptMode></Security>)");
    // The empty DigestMethod alone is enough: the other two elements have values and the root
    // still fails. The check concerns the root, so its path is empty, and the fatal 1001 follows
    // as for any failed root.
    EXPECT_THAT(read.log, ::testing::ElementsAre(PartLog{2, 1023, ""}, PartLog{3, 1001, ""}));
}

}  // namespace

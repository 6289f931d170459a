// Piece styles: what a style writes beyond its initial values, the checks of
// its values per version, and the background image stored beside the style
// table of a saved book.
#include <gtest/gtest.h>

#include <functional>

#include "GraphicsTestSupport.h"
#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/StructureStyleObjects.h"

namespace {

// Runs the style writer inside a PieceStyle element, so a case compares the finished element; the
// writer's result comes back through code.
std::string WriteStyle(CQOBPieceStyle& style, int32_t version, int32_t* code)
{
    return WriteInElement(u"PieceStyle", [&](IXmlWriter* w) { return WritePieceStyle(w, &style, version); }, code);
}

// Each case changes a new style of ID 12. The expected text is searched for within the output, so
// it may also be just a part of the element, as in the last case.
struct StyleCase {
    const char* what;
    std::function<void(CQOBPieceStyle&)> build;
    int32_t version;
    int32_t code;
    const char* expected;  // the whole element (code 0 only)
};

// Style and weight default to 0, which writes neither element: a font given only name and size
// ends after its Size.
PieceStyleFont Font(const char16_t* name, double size, int32_t encoding, int32_t style = 0, int32_t weight = 0)
{
    return PieceStyleFont{name, size, encoding, style, weight};
}

// Values still at their initial setting leave no trace, so an untouched style is a bare element
// with its ID. Refusals are grouped by what is wrong: 4270 for the type, 4271 for the text values,
// 4272 for margins and 4273 for fonts. The setters report nothing; the code appears when the style
// is written.
const StyleCase kStyleCases[] = {
    {"initial values", [](CQOBPieceStyle&) {}, QOB_VERSION_12, 0, "<PieceStyle ID=\"12\"/>"},
    {"name only", [](CQOBPieceStyle& s) { s.SetName(u"Body & more"); }, QOB_VERSION_11, 0,
     "<PieceStyle ID=\"12\" Name=\"Body &amp; more\"/>"},
    {"indent 0 is written", [](CQOBPieceStyle& s) { s.SetIndent(0); }, QOB_VERSION_12, 0,
     "<PieceStyle ID=\"12\"><Text><Indent>0</Indent></Text></PieceStyle>"},
    {"indent near 2 is not", [](CQOBPieceStyle& s) { s.SetIndent(2.00005); }, QOB_VERSION_12, 0,
     "<PieceStyle ID=\"12\"/>"},
    {"indent -1", [](CQOBPieceStyle& s) { s.SetIndent(-1); }, QOB_VERSION_12, 4271, nullptr},
    {"line gap -0.5", [](CQOBPieceStyle& s) { s.SetLineGap(-0.5); }, QOB_VERSION_12, 4271, nullptr},
    {"tiny paragraph spacing is not written",
     [](CQOBPieceStyle& s) {
         // A spacing of 0.00005 counts as 0. The alignment is set as well so that a Text element
         // is written and the missing ParaSpacing can be seen inside it.
         s.SetParaSpacing(0.00005);
         s.SetAlign(3);
     },
     QOB_VERSION_12, 0, "<PieceStyle ID=\"12\"><Text><Align>Justify</Align></Text></PieceStyle>"},
    {"colour, align, gap and spacing",
     [](CQOBPieceStyle& s) {
         // Three components are written with the prefix R, and align 2 becomes Center. Align 3 is
         // Justify in the case above, and 4 is refused in the case below.
         const int32_t rgb[] = {10, 20, 30};
         s.SetTextColor(rgb);
         s.SetAlign(2);
         s.SetLineGap(1.5);
         s.SetParaSpacing(6);
     },
     QOB_VERSION_11, 0,
     "<PieceStyle ID=\"12\"><Text><Color>[R 10 20 30]</Color><Align>Center</Align><LineGap>1.5</LineGap>"
     "<ParaSpacing>6</ParaSpacing></Text></PieceStyle>"},
    {"align 4", [](CQOBPieceStyle& s) { s.SetAlign(4); }, QOB_VERSION_11, 4271, nullptr},
    {"type Graph in 1.1", [](CQOBPieceStyle& s) { s.SetType(2); }, QOB_VERSION_11, 0,
     "<PieceStyle ID=\"12\" Type=\"Graph\"/>"},
    {"type Ruby in 1.0", [](CQOBPieceStyle& s) { s.SetType(18); }, QOB_VERSION_10, 0,
     "<PieceStyle ID=\"12\" Type=\"Ruby\"/>"},
    {"type Graph in 1.2", [](CQOBPieceStyle& s) { s.SetType(2); }, QOB_VERSION_12, 4270, nullptr},
    {"type List in 1.1", [](CQOBPieceStyle& s) { s.SetType(5); }, QOB_VERSION_11, 4270, nullptr},
    {"type 19 in 1.1", [](CQOBPieceStyle& s) { s.SetType(19); }, QOB_VERSION_11, 4270, nullptr},
    {"base style",
     [](CQOBPieceStyle& s) {
         // The base style is gone when build returns, before anything is written. The style must
         // therefore have taken the ID 7 in SetBaseStyle; reading through a kept pointer at
         // writing time would touch a dead object.
         CQOBPieceStyle base(nullptr, 7);
         s.SetBaseStyle(&base);
     },
     QOB_VERSION_12, 0, "<PieceStyle ID=\"12\" Base=\"7\"/>"},
    {"bold italic font",
     [](CQOBPieceStyle& s) {
         // The font is a local too, so AddFont has to copy the record. Style 1 is written as
         // Italic and weight 1 as Bold.
         PieceStyleFont font = Font(u"Serif", 10.5, QOB_PIECE_FONT_UCS2, 1, 1);
         s.AddFont(&font);
     },
     QOB_VERSION_11, 0,
     "<PieceStyle ID=\"12\"><Font><Name>Serif</Name><Size>10.5</Size><Encoding>UCS-2</Encoding>"
     "<Style>Italic</Style><Weight>Bold</Weight></Font></PieceStyle>"},
    {"font without encoding in 1.2",
     [](CQOBPieceStyle& s) {
         // Version 1.2 lets the encoding be absent and writes no element for it; the next case
         // gives the same font to version 1.1, which refuses it.
         PieceStyleFont font = Font(u"Serif", 9, QOB_PIECE_FONT_NONE);
         s.AddFont(&font);
     },
     QOB_VERSION_12, 0, "<PieceStyle ID=\"12\"><Font><Name>Serif</Name><Size>9</Size></Font></PieceStyle>"},
    {"font without encoding in 1.1",
     [](CQOBPieceStyle& s) {
         PieceStyleFont font = Font(u"Serif", 9, QOB_PIECE_FONT_NONE);
         s.AddFont(&font);
     },
     QOB_VERSION_11, 4273, nullptr},
    {"font without name",
     [](CQOBPieceStyle& s) {
         // AddFont takes the record without a name, and the fault is only reported as 4273 when
         // the style is written.
         PieceStyleFont font = Font(nullptr, 9, QOB_PIECE_FONT_PRC);
         s.AddFont(&font);
     },
     QOB_VERSION_12, 4273, nullptr},
    {"font of size 0",
     [](CQOBPieceStyle& s) {
         PieceStyleFont font = Font(u"Serif", 0, QOB_PIECE_FONT_PRC);
         s.AddFont(&font);
     },
     QOB_VERSION_12, 4273, nullptr},
    {"font weight 2",
     [](CQOBPieceStyle& s) {
         // Weight 1 is Bold in the case above; 2 is outside the accepted values, although name,
         // size and encoding are all good.
         PieceStyleFont font = Font(u"Serif", 9, QOB_PIECE_FONT_BIG5, 0, 2);
         s.AddFont(&font);
     },
     QOB_VERSION_12, 4273, nullptr},
    {"margin right only",
     [](CQOBPieceStyle& s) { s.SetMargin(0, 5, 0.00001, 0); }, QOB_VERSION_12, 0,
     "<PieceStyle ID=\"12\"><Margin><Right>5</Right></Margin></PieceStyle>"},
    {"negative margin", [](CQOBPieceStyle& s) { s.SetMargin(0, 0, -2, 0); }, QOB_VERSION_12, 4272, nullptr},
    {"grey background",
     [](CQOBPieceStyle& s) {
         const int32_t grey[] = {200, 200, 200};
         s.SetBgColorRGB(grey);
     },
     QOB_VERSION_12, 0, "<PieceStyle ID=\"12\"><Background><BgColor>[R 200 200 200]</BgColor></Background></PieceStyle>"},
    {"white again is no background",
     [](CQOBPieceStyle& s) {
         // White set through the RGB setter equals having no background, so the grey set before it
         // must not survive and the Background element disappears.
         const int32_t grey[] = {200, 200, 200};
         const int32_t white[] = {255, 255, 255};
         s.SetBgColorRGB(grey);
         s.SetBgColorRGB(white);
     },
     QOB_VERSION_12, 0, "<PieceStyle ID=\"12\"/>"},
    {"opaque white given as ARGB is a background",
     [](CQOBPieceStyle& s) {
         // The same white through the ARGB setter is written, because a colour given with alpha
         // counts as set. Four components carry the prefix AR, with the alpha first.
         const int32_t white[] = {255, 255, 255, 255};
         s.SetBgColorARGB(white);
     },
     QOB_VERSION_12, 0, "<Background><BgColor>[AR 255 255 255 255]</BgColor></Background>"},
};

class StyleCases : public testing::TestWithParam<StyleCase>
{
};

TEST_P(StyleCases, WriteTheirElementOrCode)
{
    const StyleCase& c = GetParam();
    CQOBPieceStyle style(nullptr, 12);
    c.build(style);
    // Starts at -1, which no case expects, so a result that was never stored can't pass for
    // success.
    int32_t code = -1;
    std::string xml = WriteStyle(style, c.version, &code);
    EXPECT_EQ(code, c.code) << c.what;
    // Refused cases have a null expected text, which must not reach find, and what a failed write
    // leaves in the XML is not checked.
    if (c.code == 0) {
        EXPECT_NE(xml.find(c.expected), std::string::npos) << c.what << "\n" << xml;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleCases, testing::ValuesIn(kStyleCases),
                         [](const testing::TestParamInfo<StyleCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so "indent -1" becomes "indent__1".
                             // Two descriptions that differ only in punctuation would collide. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(StyleTable, NeedsAStyle)
{
    CQOBStyleTable table(nullptr);
    int32_t code = -1;
    // The table exists but holds no style, and that alone makes the writer fail with 4274.
    WriteInElement(u"StyleTable", [&](IXmlWriter* w) { return WriteStyleTable(w, &table, QOB_VERSION_12); }, &code);
    EXPECT_EQ(code, 4274);
    EXPECT_EQ(table.AddPieceStyle(), nullptr) << "no document registered under the key";
}

TEST(PieceStyle, BackgroundImageIsReplacedAndCopied)
{
    CQOBPieceStyle style(nullptr, 3);
    uint8_t bytes[] = {1, 2, 3};
    QOBNamedBuffer image{u"png", 3, bytes};
    // SetBgImage hands back the style's own copy, so its data pointer must differ from the
    // caller's array. Passing null afterwards takes the image away and returns null.
    const QOBNamedBuffer* copy = style.SetBgImage(&image);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, bytes);
    EXPECT_EQ(copy->count, 3u);
    EXPECT_EQ(style.SetBgImage(nullptr), nullptr);
}

// These cases go through a whole saved book, since the links between parts and the image file
// can't be seen by writing one element.
class StyleBook : public BookTest
{
};

TEST_F(StyleBook, StyleTablePartAndBackgroundImage)
{
    IQOBStyleTable* table = m_doc->GetStructureRoot()->GetStyleTable();
    // Asking twice must give the same table; a new one for each call would lose the styles added
    // before.
    ASSERT_EQ(table, m_doc->GetStructureRoot()->GetStyleTable());
    IQOBPieceStyle* body = table->AddPieceStyle();
    IQOBPieceStyle* quote = table->AddPieceStyle();
    ASSERT_NE(body, nullptr);
    body->SetName(u"Body");
    quote->SetBaseStyle(body);
    quote->SetIndent(4);
    // The zero byte in the middle shows that the data is handled by its count of 7 and not as a C
    // string.
    uint8_t png[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    QOBNamedBuffer image{u"png", sizeof png, png};
    quote->SetBgImage(&image);
    // The IDs are read back from the objects since the document hands them out. The two styles
    // made one after the other must get neighbouring IDs.
    const int32_t bodyId = static_cast<CQOBPieceStyle*>(body)->GetID();
    const int32_t quoteId = static_cast<CQOBPieceStyle*>(quote)->GetID();
    EXPECT_EQ(quoteId, bodyId + 1);

    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string structure = ReadBookItem(BookPath(), "/Doc_1/StructureRoot.xml");
    // There is no story, yet the structure part is written, because it carries the link to the
    // style table.
    EXPECT_NE(structure.find("<StructureRoot><Styles>StyleTable.xml</Styles></StructureRoot>"), std::string::npos)
        << structure;
    std::string styles = Collapsed(ReadBookItem(BookPath(), "/Doc_1/StyleTable.xml"));
    // The part name is built from the style's ID and the image's format name, so a style with ID
    // 13 would store PieceStyle_13_BgImage.png beside the style table.
    std::string name = "PieceStyle_" + std::to_string(quoteId) + "_BgImage.png";
    std::string expected = "<StyleTable><PieceStyle ID=\"" + std::to_string(bodyId) +
                           "\" Name=\"Body\"/><PieceStyle ID=\"" + std::to_string(quoteId) + "\" Base=\"" +
                           std::to_string(bodyId) + "\"><Text><Indent>4</Indent></Text><Background><BgImage>" + name +
                           "</BgImage></Background></PieceStyle></StyleTable>";
    EXPECT_NE(styles.find(expected), std::string::npos) << styles;
    // The length is passed explicitly, or the string would end at the zero byte and the comparison
    // would miss the last bytes.
    EXPECT_EQ(ReadBookItem(BookPath(), "/Doc_1/" + name), std::string(reinterpret_cast<char*>(png), sizeof png));
}

TEST_F(StyleBook, EmptyStyleTableFailsTheStructurePart)
{
    // Merely asking for the table creates it, so the document now has a table without styles. The
    // save then fails with 4274 and leaves no book behind.
    m_doc->GetStructureRoot()->GetStyleTable();
    EXPECT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_11), 4274);
    EXPECT_FALSE(FileExists(BookPath()));
}

TEST_F(StyleBook, ImageNameWithASeparatorIsRefused)
{
    IQOBPieceStyle* style = m_doc->GetStructureRoot()->GetStyleTable()->AddPieceStyle();
    uint8_t bytes[] = {1};
    // The format name ends up in the name of the stored part, where a slash would open another
    // folder level. SetBgImage doesn't report it; the save gives 5.
    QOBNamedBuffer image{u"../x", 1, bytes};
    style->SetBgImage(&image);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 5);
}

}  // namespace

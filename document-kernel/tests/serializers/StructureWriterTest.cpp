// The structure part read, written back and read again per version: the
// written part is well-formed, the binary coder takes it with the target's
// schema, and the model read from it equals the source's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/QuirStructure.h"
#include "serializers/RoundTrip.h"
#include "serializers/SerializationFrame.h"
#include "serializers/StructureWriter.h"
#include "serializers/UnitWriters.h"

namespace {

// Versions are packed with the major number above the low byte, so 0x101 is 1.1 and 0x102 is 1.2.
// The tests hand them unchanged to both the reader and the writer, which use them to decide what a
// part may hold.
constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kM = 8, kFull = 16;

// Holds only what 1.1 can carry, so it can be read and written under both versions. It mixes the
// two spellings of an ID list, bare as in 5 6 7 and bracketed as in [8], and adds an escaped
// ampersand, an empty paragraph, a fragment without items, nested subsections and a second story,
// so that empty and repeated elements take part in the comparison.
const char kStructure11[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="main &amp; more"><Section Name="a" Type="Reference">)"
    R"(<Paragraph Name="p1"><Fragment Name="f" PageID="4"><Piece Name="x" Type="Graph" StyleID="3" Visible="false")"
    R"( Align="Right" Alternative="2"><AdvAttr Wrapping="Follow"/><ReferenceBlockList>5 6 7</ReferenceBlockList></Piece>)"
    R"(<Marker Type="NewLine" Value="1"/><Piece StyleID="2"><ReferenceBlockList>[8]</ReferenceBlockList></Piece></Fragment><Fragment PageID="5"/></Paragraph>)"
    R"(<Paragraph/><SubSection Name="b"><Paragraph><Fragment PageID="6"><Piece><ReferenceBlockList>9</ReferenceBlockList></Piece></Fragment></Paragraph>)"
    R"(<SubSection Name="c"/></SubSection></Section><Section Name="d"/></Story><Story Name="e"/></StructureRoot>)";

// Adds what needs 1.2: object reference lists, ruby groups, advanced attributes with children and
// a paragraph style. Under 1.1 the writer leaves out ruby groups and refuses an object list, as
// GatesAndRefusals shows, so this text is paired with k12 alone.
const char kStructure12[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="s"><Section Name="a" Type="Preface"><Paragraph StyleID="3">)"
    R"(<Fragment PageID="4"><Piece AlternativeText="alt" StyleID="1"><AdvAttr Wrapping="Around" Ascent="800">)"
    R"(<CombineLines LineCount="3"/><HorizontalInVertical FitLine="true"/></AdvAttr><ReferenceObjList>)"
    R"(<ReferenceObj StyleID="2" RefIDList="8 9"/><ReferenceObj RefIDList="10"/></ReferenceObjList></Piece>)"
    R"(<RubyGroup Align="Right" Position="After"><Ruby><GuideText><ReferenceObj RefIDList="11"/></GuideText>)"
    R"(<Base><ReferenceObj StyleID="1" RefIDList="12 13"/></Base></Ruby></RubyGroup><Marker Type="Tab" Value="2"/>)"
    R"(</Fragment></Paragraph><SubSection Name="b"><SubSection Name="c"><Paragraph/></SubSection></SubSection>)"
    R"(</Section></Story></StructureRoot>)";

TEST(StructureWriterTest, WrittenStructureReadsBackToTheSameModel)
{
    // The 1.1 text runs under both versions, because the later one must still carry the earlier
    // one's content; the 1.2 text runs only under its own.
    const struct {
        int32_t version;
        const char* xml;
    } cases[] = {{k11, kStructure11}, {k12, kStructure11}, {k12, kStructure12}};
    for (const auto& c : cases)
        for (int32_t subset : {kM, kFull}) {
            // The result and the root slot are asserted first, because the
            // As<CQuirStructureRoot>() pointer below is dereferenced without a null check.
            PartRead first = ReadPartText(c.version, subset, c.xml);
            ASSERT_EQ(first.result, 0);
            ASSERT_EQ(first.part.Slot(), QUIR_ROOT_STRUCTURE);
            // Starts at a value that is not success, so the 0 asserted below must have been stored
            // by WriteXml.
            int32_t code = -1;
            const std::string written = roundtrip::WriteXml(
                [&](IXmlWriter* writer) {
                    return WriteStructureRootElement(writer, *first.part.As<CQuirStructureRoot>(), c.version);
                },
                &code);
            ASSERT_EQ(code, 0);
            EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
            EXPECT_TRUE(roundtrip::SchemaCodes(c.version, subset, written)) << written;
            PartRead second = ReadPartText(c.version, subset, written);
            ASSERT_EQ(second.result, 0);
            // A result of 0 alone would still allow complaints in the log, so the text that was
            // written is also held to an empty one.
            EXPECT_TRUE(second.log.empty()) << written;
            const std::string before = roundtrip::ModelText(c.version, subset, first.part);
            // Guards the comparison that follows: two empty or shallow dumps would be equal too,
            // so the dump has to reach down to the fragments before equality says anything.
            EXPECT_NE(before.find("/StructureRoot/Story/Section/Paragraph/Fragment"), std::string::npos);
            EXPECT_EQ(roundtrip::ModelText(c.version, subset, second.part), before) << written;
        }
}

// One story, section and paragraph holding `fragment`.
CQuirStructureRoot RootWith(std::unique_ptr<CQuirParagraphFragment> fragment)
{
    CQuirStructureRoot root;
    root.Story.push_back(std::make_unique<CQuirStory>());
    root.Story.back()->Section.push_back(std::make_unique<CQuirSection>());
    auto paragraph = std::make_unique<CQuirParagraph>();
    // Set to a nonzero style on purpose. The last row of GatesAndRefusals expects a bare
    // <Paragraph> at 1.1, which proves something only if there is a style to leave out.
    paragraph->StyleID = 7;
    paragraph->Fragment.push_back(std::move(fragment));
    root.Story.back()->Section.back()->Paragraph.push_back(std::move(paragraph));
    return root;
}

// Builds a piece whose block list exists only when there are blocks. With an empty vector the
// pointer keeps its initial value, so the writer meets a piece without a list, not one with an
// empty list.
std::unique_ptr<CQuirPiece> BlockPiece(int32_t type, std::vector<int32_t> blocks)
{
    auto piece = std::make_unique<CQuirPiece>();
    piece->Type = type;
    if (!blocks.empty())
        piece->ReferenceBlockList = new std::vector<int32_t>(std::move(blocks));
    return piece;
}

// Makes a list with a single ReferenceObj. Style 0 stands for no style: the writer is expected to
// leave StyleID out for it, while the IDs 4, 9 and 12 come out as RefIDList="[4 9 12]".
std::unique_ptr<CQuirReferenceObjList> ListOf(int32_t style, std::vector<int32_t> ids)
{
    auto list = std::make_unique<CQuirReferenceObjList>();
    list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
    list->ReferenceObj.back()->StyleID = style;
    list->ReferenceObj.back()->RefIDList = std::move(ids);
    return list;
}

// Each row fills one fragment through a Make function, wraps it in a whole structure and writes
// that, so gates and error codes are seen at the root, having passed up through the enclosing
// elements.
TEST(StructureWriterTest, GatesAndRefusals)
{
    using Make = std::function<void(CQuirParagraphFragment&)>;
    // The inner lambda captures by value because the Make object is run later from the table, when
    // type and value no longer exist.
    const auto marker = [](int32_t type, int32_t value) {
        return Make([=](CQuirParagraphFragment& f) {
            auto m = std::make_unique<CQuirMarker>();
            m->Type = type;
            m->Value = value;
            f.Items.push_back(std::move(m));
        });
    };
    // Without a Ruby the group has nothing to hold, and the writer is expected to refuse it with
    // 1. With one, Align 2 comes out as Right.
    const auto ruby = [](bool withRuby) {
        return Make([=](CQuirParagraphFragment& f) {
            auto group = std::make_unique<CQuirRubyGroup>();
            group->Align = 2;
            if (withRuby) {
                group->Ruby.push_back(std::make_unique<CQuirRuby>());
                // Base and GuideText are members held by value, so only the vector is moved out of
                // the temporary list, which is destroyed at the end of the statement.
                group->Ruby.back()->Base.ReferenceObj = std::move(ListOf(0, {3})->ReferenceObj);
                group->Ruby.back()->GuideText.ReferenceObj = std::move(ListOf(0, {4})->ReferenceObj);
            }
            f.Items.push_back(std::move(group));
        });
    };
    // The captured blocks are copied into BlockPiece and not moved, so the function can be called
    // again with the same result.
    const auto piece = [](int32_t type, std::vector<int32_t> blocks, bool list) {
        return Make([=](CQuirParagraphFragment& f) {
            auto p = BlockPiece(type, blocks);
            if (list)
                p->ReferenceObjList = ListOf(0, {4, 9, 12});
            f.Items.push_back(std::move(p));
        });
    };
    // The rows separate two ways of meeting something a version lacks. Piece type 5 at 1.1 is left
    // out and the code stays 0, while an object list at 1.1 stops the writing with 1. Marker
    // values are checked against their type: Tab (2) takes 3, but type 3 with value 2 and type 1
    // with value -1 both give 1192, and the unknown type 9 gives 1.
    const struct {
        int32_t version;
        Make make;
        int32_t code;
        // Null means that nothing is checked on that side. Refused rows leave both null, since
        // only the code matters once the writer has given up.
        const char* present;
        const char* absent;
    } cases[] = {
        {k12, piece(5, {1}, false), 0, "Type=\"Heading\"", nullptr},
        {k11, piece(5, {1}, false), 0, "<ReferenceBlockList>[1]</ReferenceBlockList>", "Type="},
        {k11, piece(1, {}, true), 1, nullptr, nullptr},
        {k12, piece(1, {}, true), 0, "<ReferenceObj RefIDList=\"[4 9 12]\"", "StyleID=\"0\""},
        {k12, piece(0, {}, false), 0, "<Fragment PageID=\"3\"", "<Piece"},  // references nothing
        {k12, marker(2, 3), 0, "Type=\"Tab\" Value=\"3\"", nullptr},
        {k12, marker(3, 2), 1192, nullptr, nullptr},
        {k12, marker(1, -1), 1192, nullptr, nullptr},
        {k12, marker(9, 0), 1, nullptr, nullptr},
        {k12, ruby(true), 0, "<RubyGroup Align=\"Right\"><Ruby><GuideText><ReferenceObj RefIDList=\"[4]\"", nullptr},
        {k11, ruby(true), 0, nullptr, "RubyGroup"},
        {k12, ruby(false), 1, nullptr, nullptr},
        {k11, marker(5, 0), 0, "<Paragraph><Fragment PageID=\"3\">", "StyleID"},
    };
    for (const auto& c : cases) {
        auto fragment = std::make_unique<CQuirParagraphFragment>();
        // Needed by every row: a fragment without a page is itself refused, which would hide the
        // code the row is after.
        fragment->PageID = 3;
        c.make(*fragment);
        CQuirStructureRoot root = RootWith(std::move(fragment));
        int32_t code = -1;
        const std::string written = roundtrip::WriteXml(
            [&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, c.version); }, &code);
        EXPECT_EQ(code, c.code) << written;
        if (c.present) {
            EXPECT_NE(written.find(c.present), std::string::npos) << written;
        }
        if (c.absent) {
            EXPECT_EQ(written.find(c.absent), std::string::npos) << written;
        }
    }
    // The missing PageID is what gives 1 here, not the lack of items: kStructure11 holds an
    // item-less fragment with PageID 5, and that one is written with code 0.
    auto anonymous = std::make_unique<CQuirParagraphFragment>();
    CQuirStructureRoot root = RootWith(std::move(anonymous));
    int32_t code = -1;
    roundtrip::WriteXml([&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, k12); }, &code);
    EXPECT_EQ(code, 1);
}

// Section types 1-4 are written from 1.1, the others from 1.2 only; Body
// (0) and values without a word never.
TEST(StructureWriterTest, SectionTypesFollowTheVersion)
{
    // A null word means that the section is still written, with code 0, but without a Type
    // attribute. Type 5 gives <Section Name=""/> at 1.1 and Type="Acknowledgements" at 1.2.
    // Unknown values such as 21 and -1 are dropped in the same way, unlike an unknown marker type,
    // which is refused.
    const struct {
        int32_t type;
        const char* at11;
        const char* at12;
    } cases[] = {
        {1, "Heading", "Heading"}, {4, "Reference", "Reference"}, {5, nullptr, "Acknowledgements"},
        {9, nullptr, "Cover"},     {20, nullptr, "TitlePage"},    {0, nullptr, nullptr},
        {21, nullptr, nullptr},    {-1, nullptr, nullptr},
    };
    for (const auto& c : cases)
        for (int32_t version : {k11, k12}) {
            CQuirStructureRoot root;
            root.Story.push_back(std::make_unique<CQuirStory>());
            root.Story.back()->Section.push_back(std::make_unique<CQuirSection>());
            root.Story.back()->Section.back()->Type = c.type;
            int32_t code = -1;
            const std::string written = roundtrip::WriteXml(
                [&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, version); }, &code);
            ASSERT_EQ(code, 0) << written;
            const char* word = version == k11 ? c.at11 : c.at12;
            // The expected text runs to the closing slash, so an extra attribute or a child
            // element would also make the search fail. The empty Name is written even though it
            // holds nothing.
            const std::string expected = word ? std::string("<Section Name=\"\" Type=\"") + word + "\"/>"
                                              : std::string("<Section Name=\"\"/>");
            EXPECT_NE(written.find(expected), std::string::npos) << c.type << " " << version << " " << written;
        }
}

TEST(StructureWriterTest, NullWriterIsRefused)
{
    CQuirStructureRoot root;
    // Called directly, not through WriteXml, because that helper supplies a writer of its own.
    EXPECT_EQ(WriteStructureRootElement(nullptr, root, k12), 5);
}

}  // namespace

namespace {

// Copies a page range, remaps the IDs in the copy, and only then drops pages from the source. The
// order matters: the check that copying and remapping left the source alone needs its fragments
// still in place.
TEST(StructureCopiesTest, PageRangesCopyAndDropFragments)
{
    // Fragments on pages with IDs 10, 20, 30 (numbers 1, 2, 3).
    CQuirParagraph paragraph;
    paragraph.StyleID = 5;
    // The IDs are derived from the page so that they can be told apart later: page ID 20 gets
    // block 21, object references 22 and 23, and marker value 20.
    for (int32_t id : {10, 20, 30}) {
        auto fragment = std::make_unique<CQuirParagraphFragment>();
        fragment->PageID = id;
        auto piece = BlockPiece(1, {id + 1});
        piece->StyleID = 5;
        piece->ReferenceObjList = ListOf(5, {id + 2, id + 3});
        fragment->Items.push_back(std::move(piece));
        auto marker = std::make_unique<CQuirMarker>();
        marker->Type = 1;
        marker->Value = id;
        fragment->Items.push_back(std::move(marker));
        paragraph.Fragment.push_back(std::move(fragment));
    }
    // Turns 10, 20 and 30 into pages 1, 2 and 3, and gives 0 for other IDs such as 25 or 40.
    const QuirPageNumberOf numbers = [](int32_t id) { return id % 10 == 0 && id <= 30 ? id / 10 : 0; };
    // Null is the answer both when no fragment lies in the range and when there is no function to
    // number the pages.
    EXPECT_EQ(CopyParagraphRange(paragraph, numbers, 4, 9), nullptr);
    EXPECT_EQ(CopyParagraphRange(paragraph, nullptr, 1, 4), nullptr);
    // The end of the range is exclusive: 2 to 4 takes pages 2 and 3, the fragments with IDs 20 and
    // 30.
    std::unique_ptr<CQuirParagraph> copy = CopyParagraphRange(paragraph, numbers, 2, 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StyleID, 5);
    ASSERT_EQ(copy->Fragment.size(), 2u);
    EXPECT_EQ(copy->Fragment[0]->PageID, 20);
    ASSERT_EQ(copy->Fragment[1]->Items.size(), 2u);
    EXPECT_EQ(static_cast<CQuirMarker&>(*copy->Fragment[1]->Items[1]).Value, 30);

    QuirIdMap map;
    InitIdMap(100, map);
    // 23 is left out on purpose, so that the object list 22, 23 holds one mapped and one unmapped
    // ID; the unmapped one must come through unchanged.
    for (int32_t id : {20, 5, 21, 22})
        AllocateMappedId(id, map);
    RemapParagraphRefs(*copy, map);
    const auto& piece = static_cast<CQuirPiece&>(*copy->Fragment[0]->Items[0]);
    EXPECT_EQ(copy->Fragment[0]->PageID, RemapObjectID(20, map));
    // Without this line a remap that did nothing would pass, as the expected values come from the
    // same map.
    EXPECT_NE(copy->Fragment[0]->PageID, 20);
    EXPECT_EQ(piece.StyleID, RemapObjectID(5, map));
    EXPECT_EQ((*piece.ReferenceBlockList)[0], RemapObjectID(21, map));
    EXPECT_EQ(piece.ReferenceObjList->ReferenceObj[0]->RefIDList,
              (std::vector<int32_t>{RemapObjectID(22, map), 23}));
    // The source stays as it was.
    EXPECT_EQ(paragraph.Fragment[1]->PageID, 20);
    // Comes after the last RemapObjectID, which still needs the map.
    DestroyIdMap(map);

    CQuirParagraphFragment empty;
    EXPECT_EQ(CloneFragment(empty), nullptr);
    // The return value tells whether the paragraph has run out of fragments. Dropping 1 to 3
    // removes IDs 10 and 20 and leaves 30, so it is false; dropping 3 to 4 removes the last one,
    // so it is true.
    EXPECT_FALSE(DropParagraphPageRange(paragraph, numbers, 1, 3));
    ASSERT_EQ(paragraph.Fragment.size(), 1u);
    EXPECT_EQ(paragraph.Fragment[0]->PageID, 30);
    EXPECT_TRUE(DropParagraphPageRange(paragraph, numbers, 3, 4));
}

}  // namespace

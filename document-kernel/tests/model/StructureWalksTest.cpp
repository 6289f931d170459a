// Structure walks (outline entries, paragraphs in reading order, paragraph
// ranges), the references of fragment children and the full text of
// scripts, with include cycles cut.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "model/QuirStructure.h"

namespace {

// The list owns the section through a pointer, so the returned reference stays valid when more
// sections are added.
CQuirSection& AddSection(QuirList<CQuirSection>& list, const char16_t* name)
{
    list.push_back(std::make_unique<CQuirSection>());
    list.back()->Name = CWideString(name);
    return *list.back();
}

CQuirParagraph* AddParagraph(CQuirSection& section)
{
    section.Paragraph.push_back(std::make_unique<CQuirParagraph>());
    return section.Paragraph.back().get();
}

// Story A: S1 (P1, and S1a with P2), S2 (P3), and a section without a name.
class StructureWalksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        story.Name = CWideString(u"A");
        CQuirSection& s1 = AddSection(story.Section, u"S1");
        p1 = AddParagraph(s1);
        p2 = AddParagraph(AddSection(s1.SubSection, u"S1a"));
        p3 = AddParagraph(AddSection(story.Section, u"S2"));
        AddSection(story.Section, u"");
    }
    CQuirStory story;
    // Borrowed from the story and used only to compare addresses.
    CQuirParagraph *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
};

// The walk is depth first, each parent before its children: the story is kind 0 at depth 0,
// sections are kind 1. Ordinals count on through the whole walk, so S1a gets 2 and S2 gets 3.
TEST_F(StructureWalksTest, OutlineEntriesFollowTheTree)
{
    std::vector<QuirOutlineEntry> entries;
    AppendOutlineEntries(entries, story);
    ASSERT_EQ(entries.size(), 5u);
    const struct {
        int32_t kind, depth;
        std::u16string name;
    } expected[] = {{0, 0, u"A"}, {1, 1, u"S1"}, {1, 2, u"S1a"}, {1, 1, u"S2"}, {1, 1, u""}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        EXPECT_EQ(entries[i].ordinal, static_cast<int32_t>(i));
        EXPECT_EQ(entries[i].depth, expected[i].depth);
        // Null and empty names are made equal here to keep the table simple; the check after the
        // loop settles that the unnamed section gives null.
        EXPECT_EQ(entries[i].name ? std::u16string(entries[i].name) : u"", expected[i].name);
    }
    EXPECT_EQ(entries[4].name, nullptr);
}

// The target is an ordinal from the outline walk. On success counter is the index of the first
// paragraph and end lies one past the last, nested sections included. S1 (target 1) gives 0 to 2
// because it covers P1 and P2; the unnamed section (target 4) gives the empty range 3 to 3.
TEST_F(StructureWalksTest, ParagraphRangesOfStoriesAndSections)
{
    std::vector<CQuirParagraph*> paragraphs;
    CollectParagraphs(story, paragraphs);
    EXPECT_EQ(paragraphs, (std::vector<CQuirParagraph*>{p1, p2, p3}));
    const struct {
        int32_t target;
        bool found;
        int32_t counter, end;
    } cases[] = {{0, true, 0, 3}, {1, true, 0, 2}, {2, true, 1, 2}, {3, true, 2, 3}, {4, true, 3, 3}, {5, false, 3, -1}};
    for (const auto& c : cases) {
        // Fresh variables for each case, as the search works on them while it walks.
        int32_t target = c.target, counter = 0, end = -1;
        EXPECT_EQ(FindParagraphRange(target, story, counter, end), c.found) << c.target;
        // After a failed search the two numbers carry no range, so they are not compared.
        if (c.found) {
            EXPECT_EQ(counter, c.counter) << c.target;
            EXPECT_EQ(end, c.end) << c.target;
        }
    }
}

// The first argument is looked up among block references, the second among object references, and
// neither is tried against the other kind. Hence 4 is a listed block but is not found when passed
// as an object.
TEST(StructureReferences, PiecesAndRubyGroupsFindTheirObjects)
{
    CQuirPiece blocks;
    blocks.ReferenceBlockList = new std::vector<int32_t>{4, 9};
    EXPECT_TRUE(blocks.RefersToObject(9, 1));
    EXPECT_FALSE(blocks.RefersToObject(5, 4));
    CQuirPiece objects;
    objects.ReferenceObjList = std::make_unique<CQuirReferenceObjList>();
    objects.ReferenceObjList->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
    objects.ReferenceObjList->ReferenceObj.back()->RefIDList = {12, 13};
    EXPECT_TRUE(objects.RefersToObject(0, 13));
    EXPECT_FALSE(objects.RefersToObject(12, 0));
    CQuirRubyGroup group;
    group.Ruby.push_back(std::make_unique<CQuirRuby>());
    group.Ruby.back()->GuideText.ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
    group.Ruby.back()->GuideText.ReferenceObj.back()->RefIDList = {30};
    // The group searches the guide text of its rubies, two levels down.
    EXPECT_TRUE(group.RefersToObject(0, 30));
    EXPECT_FALSE(group.RefersToObject(30, 31));
    CQuirMarker marker;
    EXPECT_FALSE(marker.RefersToObject(1, 1));
    EXPECT_EQ(blocks.GetChildKind(), 0);
    EXPECT_EQ(marker.GetChildKind(), 1);
    EXPECT_EQ(group.GetChildKind(), 2);
}

// Scripts by ID for CollectScriptText.
struct Scripts {
    std::map<int32_t, std::unique_ptr<CQuirScript>> byId;
    // Adding an ID again replaces and destroys the earlier script, which ends any reference
    // returned for it.
    CQuirScript& Add(int32_t id, const char16_t* code, std::vector<int32_t> includes)
    {
        auto script = std::make_unique<CQuirScript>();
        script->ID = id;
        script->Code = CWideString(code);
        script->Include = std::move(includes);
        return *(byId[id] = std::move(script));
    }
    // Static, with the map's owner passed as an untyped context, to fit the callback
    // CollectScriptText takes. An unknown ID gives null.
    static CQuirScript* Find(void* context, int32_t id)
    {
        auto& map = static_cast<Scripts*>(context)->byId;
        auto found = map.find(id);
        return found == map.end() ? nullptr : found->second.get();
    }
    // The starting script must exist, or at() throws; only included IDs may be missing.
    std::u16string Text(int32_t id)
    {
        CWideString out;
        EXPECT_EQ(CollectScriptText(*byId.at(id), &Scripts::Find, this, out), 0);
        return out.GetText();
    }
};

TEST(ScriptTextTest, IncludesComeFirstAndCyclesAreCut)
{
    Scripts scripts;
    scripts.Add(1, u"a();", {});
    scripts.Add(2, u"b();", {1, 404});
    // Script 1 comes first, 404 is skipped without an error, and the script's own code comes last.
    EXPECT_EQ(scripts.Text(2), u"a();b();");
    // Two scripts that include each other: each is collected once.
    scripts.Add(3, u"c();", {4});
    scripts.Add(4, u"d();", {3, 1});
    // From 3 the walk enters 4, whose include of 3 is cut because 3 is still being collected. Then
    // follow a(); from 1, d(); and at last c();.
    EXPECT_EQ(scripts.Text(3), u"a();d();c();");
    EXPECT_EQ(scripts.Text(4), u"c();a();d();");
    scripts.Add(5, u"e();", {5, 5});
    EXPECT_EQ(scripts.Text(5), u"e();");
    // A script included twice on separate branches appears twice.
    scripts.Add(6, u"", {1, 2});
    // Only scripts on the current path are cut, not all that were seen before: 1 contributes
    // directly and again through 2.
    EXPECT_EQ(scripts.Text(6), u"a();a();b();");
    // A long chain stops at the nesting limit instead of the stack's end.
    for (int32_t id = 100; id < 5100; ++id)
        scripts.Add(id, u"x", {id + 1});
    // Each of the 5000 scripts adds one character, so the length shows how deep the walk went.
    EXPECT_LE(scripts.Text(100).size(), 300u);

    // Starts with old text to show that the output is cleared even when the call fails for want of
    // a callback.
    CWideString out(u"stale");
    EXPECT_EQ(CollectScriptText(*scripts.byId.at(2), nullptr, nullptr, out), 1);
    EXPECT_TRUE(out.IsEmpty());
    // The cast picks the overload that takes a holder. Script 1 includes nothing, so a null holder
    // is enough.
    EXPECT_EQ(CollectScriptText(*scripts.byId.at(1), static_cast<CQuirResourceHolder*>(nullptr), out), 0);
    EXPECT_EQ(std::u16string(out.GetText()), u"a();");
}

}  // namespace

// Edits of script include lists, timeline animation lists and a Launch's
// file reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/QuirActions.h"
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "serializers/BehaviourEditing.h"
#include "serializers/UnitWriters.h"

namespace {

TEST(BehaviourEditingTest, ScriptIncludeListsEditInPlace)
{
    CQuirScript script;
    // An empty list gives 1, whereas a bad index in a filled list gives 5 further down.
    EXPECT_EQ(MoveScriptInclude(script, 0, 1), 1);
    EXPECT_EQ(InsertScriptInclude(script, 5, 12), 0);  // beyond the count: appended
    // Inserting pushes later entries back: {12} becomes {11, 12}, and 13 at index 1 then makes
    // {11, 13, 12}.
    EXPECT_EQ(InsertScriptInclude(script, 0, 11), 0);
    EXPECT_EQ(InsertScriptInclude(script, 1, 13), 0);
    EXPECT_EQ(script.Include, (std::vector<int32_t>{11, 13, 12}));
    const int32_t id = 20;
    // Index 3 equals the count. Inserting there would append, but replacing needs an existing
    // entry, so it is refused.
    EXPECT_EQ(SetScriptInclude(script, 3, &id), 5);
    EXPECT_EQ(SetScriptInclude(script, 0, nullptr), 5);
    EXPECT_EQ(SetScriptInclude(script, 2, &id), 0);
    // Moving an entry onto itself is refused, not ignored.
    EXPECT_EQ(MoveScriptInclude(script, 1, 1), 5);
    EXPECT_EQ(MoveScriptInclude(script, 0, 3), 5);
    // The target index counts after the entry is taken out: {11, 13, 20} loses 11 and gets it back
    // at index 2, giving {13, 20, 11}.
    EXPECT_EQ(MoveScriptInclude(script, 0, 2), 0);
    EXPECT_EQ(script.Include, (std::vector<int32_t>{13, 20, 11}));
    EXPECT_EQ(RemoveScriptInclude(script, 3), 5);
    EXPECT_EQ(RemoveScriptInclude(script, 1), 0);
    EXPECT_EQ(script.Include, (std::vector<int32_t>{13, 11}));
}

// A copied script takes a fresh ID; included scripts copied with it follow
// their new IDs, and 0 (no script) stays.
TEST(BehaviourEditingTest, RenumberedScriptsFollowTheirIncludes)
{
    // New IDs start just above the given 100. Script 12 is mapped to 101 before the renumbering,
    // so the copied script gets 102 and its include follows to 101. 30 has no mapping and keeps
    // its value.
    QuirIdMap ids;
    InitIdMap(100, ids);
    EXPECT_EQ(AllocateMappedId(12, ids), 101);
    CQuirScript script;
    script.ID = 40;
    script.Include = {0, 12, 30};
    EXPECT_EQ(RenumberScript(script, ids), 0);
    EXPECT_EQ(script.ID, 102);
    EXPECT_EQ(script.Include, (std::vector<int32_t>{0, 101, 30}));
}

TEST(BehaviourEditingTest, TimelineAnimationListsEditInPlace)
{
    CQuirTimeLine timeline;
    EXPECT_EQ(RemoveTimeLineAnimation(timeline, 0), 1);
    EXPECT_EQ(MoveTimeLineAnimation(timeline, 0, 1), 1);
    // An index beyond the count appends here too. The call creates the entry, sets the timeline as
    // its parent and returns a pointer that the list still owns.
    CQuirAnimation* first = InsertTimeLineAnimation(timeline, 9);
    CQuirAnimation* second = InsertTimeLineAnimation(timeline, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetParent(), &timeline);
    ASSERT_EQ(timeline.Animation.size(), 2u);
    EXPECT_EQ(timeline.Animation[0].get(), second);
    EXPECT_EQ(MoveTimeLineAnimation(timeline, 0, 0), 5);
    // Moving reorders the owning pointers and not the entries, so first and second stay valid.
    EXPECT_EQ(MoveTimeLineAnimation(timeline, 1, 0), 0);
    EXPECT_EQ(timeline.Animation[0].get(), first);
    // An index out of range gives 1 here, while the script list answers 5 for the same mistake.
    EXPECT_EQ(RemoveTimeLineAnimation(timeline, 2), 1);
    // The timeline owned this entry, so first must not be used from here on.
    EXPECT_EQ(RemoveTimeLineAnimation(timeline, 0), 0);
    ASSERT_EQ(timeline.Animation.size(), 1u);
    EXPECT_EQ(timeline.Animation[0].get(), second);
}

// Only a file reference or an item name is taken: a path or a command never
// becomes the file of a Launch.
TEST(BehaviourEditingTest, LaunchFilesTakeOnlyReferences)
{
    CQuirLaunchAction launch;
    auto* editor = static_cast<IQuirLaunchActionWriter*>(
        launch.CastTo(QUIR_ID_LAUNCH_ACTION_WRITER));
    ASSERT_TRUE(editor);
    const struct {
        const char16_t* text;
        bool taken;
    } cases[] = {
        {u"FILE://C:/docs/a.pdf", true}, {u"file:///tmp/a.txt", true}, {u"@Res/a.bin", true},
        {u"C:\\Windows\\cmd.exe", false}, {u"/bin/sh", false},      {u"file:/x", false},
        {u"http://example.com", false},  {u"", false},              {nullptr, false},
    };
    for (const auto& c : cases) {
        // Reset for every row, so that a refused text shows up as "before" and cannot be confused
        // with a value left by an earlier row.
        launch.File.Name().AssignText(u"before");
        editor->SetFile(c.text);
        // Null must be tested before the length is taken, since the message is built from the raw
        // pointer.
        EXPECT_EQ(std::u16string(launch.File.Name().GetText()), c.taken ? c.text : u"before")
            << (c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
    }
}

}  // namespace

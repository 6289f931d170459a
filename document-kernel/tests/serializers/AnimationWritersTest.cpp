// The TimeLine, Animation and Script writers and the attribute vocabulary of
// child animations: round trips through the grammars and the written text.
#include <gtest/gtest.h>

#include <string>

#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "serializers/AnimationWriters.h"
#include "serializers/RoundTrip.h"

namespace {

using roundtrip::WriteXml;

// ReadPartText, SchemaCodes and ModelText take the version before the subset, while the writers
// take the subset before the version. All of them are int32_t, so swapped arguments still compile.
constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kM = 8, kFull = 16;

// The body goes in as it stands, so it must already be well-formed, escaped XML.
std::string Page(const std::string& body) { return "<Page>" + body + "</Page>"; }

// The comparison is between dumps of the two models, not between the source and written text,
// because the writer may choose another spelling for the same values.
TEST(AnimationWritersTest, TimeLinesReadBackAsTheyWereRead)
{
    // Targets appear here both as a RefIDList attribute and as a RefIDList element, and times both
    // with and without the ms suffix, so the reader has to take each form.
    const std::string timeline =
        R"(<TimeLine ID="9"><Animation RefIDList="[3 7]" Trigger="Sequence">)"
        R"(<SetAnimation To="true" AttributeName="Invisible" Begin="50ms" Fill="Freeze"/>)"
        R"(<SimpleAnimation By="5" AttributeName="Alpha" Duration="1.5" RepeatCount="2.5" Additive="Sum"/>)"
        R"(<MotionAnimation Path="M 0 0 L 10 10" RotateType="Auto" End="indefinite" Accumulate="Sum"/>)"
        R"(<MotionAnimation RotateAngle="45" RepeatDuration="3" RepeatCount="indefinite"/>)"
        R"(<ColorAnimation From="[R 0 0 0]" To="[R 255 0 0]" AttributeName="FillColor"/></Animation>)"
        // The builder's form of the targets, as an element.
        R"(<Animation Trigger="Click"><RefIDList>[4]</RefIDList><SetAnimation To="0" AttributeName="Alpha"/>)"
        R"(</Animation><Animation RefIDList="[5]" Trigger="Parallel"><MotionAnimation RotateType="AutoReverse"/>)"
        R"(</Animation></TimeLine>)";
    const struct {
        int32_t version, subset;
    } cases[] = {{k12, kFull}, {k12, kM}};
    for (const auto& c : cases) {
        PartRead first = ReadPartText(c.version, c.subset, Page(timeline));
        ASSERT_EQ(first.result, 0);
        // The log is checked apart from the result, so a read that returns 0 but still logs
        // something fails the test.
        EXPECT_TRUE(first.log.empty());
        auto* page = first.part.As<CQuirPagePart>();
        ASSERT_TRUE(page && page->TimeLine);
        // Starting at -1 means a run that never sets the code cannot pass for success.
        int32_t code = -1;
        const std::string written = WriteXml(
            [&](IXmlWriter* w) { return WriteTimeLineElement(page->TimeLine.get(), w, c.subset, c.version); }, &code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
        // The written text is a bare TimeLine element, so it is wrapped in a Page again before it
        // is checked and read as a part.
        EXPECT_TRUE(roundtrip::SchemaCodes(c.version, c.subset, Page(written))) << written;
        PartRead second = ReadPartText(c.version, c.subset, Page(written));
        ASSERT_EQ(second.result, 0);
        EXPECT_TRUE(second.log.empty()) << written;
        const std::string before = roundtrip::ModelText(c.version, c.subset, first.part);
        // Two dumps that both lacked the timeline would also be equal. Finding this path first
        // proves that the comparison below covers the animations.
        EXPECT_NE(before.find("/Page/TimeLine/Animation/MotionAnimation"), std::string::npos);
        EXPECT_EQ(roundtrip::ModelText(c.version, c.subset, second.part), before) << written;
    }
}

// With no ids, RefIDList stays null instead of pointing to an empty vector, and
// MissingValuesStopTheWriter uses this for an entry without targets.
std::unique_ptr<CQuirAnimation> Entry(int32_t trigger, std::vector<int32_t> ids)
{
    auto entry = std::make_unique<CQuirAnimation>();
    entry->Trigger = trigger;
    if (!ids.empty())
        entry->RefIDList = std::make_unique<std::vector<int32_t>>(std::move(ids));
    return entry;
}

// WriteAnimationContent fills an element that its caller has opened, so the Animation tag is
// started and ended here. EndElement runs even when the content writer fails, and the writer's
// result is returned unchanged.
std::string EntryXml(CQuirAnimation& entry, int32_t* code)
{
    return WriteXml(
        [&](IXmlWriter* w) {
            w->StartElement(u"Animation");
            int32_t result = WriteAnimationContent(entry, w, kFull, k12);
            w->EndElement(u"Animation");
            return result;
        },
        code);
}

TEST(AnimationWritersTest, EntriesAndChildrenWriteTheirAttributes)
{
    // Trigger 2 is written as "Sequence". The next test shows that 1 gives "Click" and that 4 is
    // refused.
    auto entry = Entry(2, {3, 7});
    // The list takes ownership at emplace_back. The raw pointer is kept only to fill in the fields
    // and must not be deleted here.
    auto* set = new CQuirSetAnimation();
    set->To = u"1";
    set->AttributeName = u"FillColor";
    // A time is a number of milliseconds plus a flag for indefinite. {50, false} is written as
    // "50ms", {1500, false} as "1.5" in seconds, and {0, true} as "indefinite" whatever its
    // number.
    set->Begin = {50.0, false};
    set->Duration = {1500.0, false};
    set->End = {0.0, true};
    entry->Animations.emplace_back(set);
    auto* simple = new CQuirSimpleAnimation();
    simple->By = u"2";
    simple->AttributeName = u"Alpha";
    simple->RepeatCount = {2.0, false};
    entry->Animations.emplace_back(simple);
    auto* motion = new CQuirMotionAnimation();
    // Neither value reaches the text: rotate type 3 and an angle this close to zero are both left
    // out, so the expected element is a bare MotionAnimation. It also shows that this kind can be
    // written without an AttributeName.
    motion->RotateType = 3;
    motion->RotateAngle = 0.00001;
    entry->Animations.emplace_back(motion);
    int32_t code = -1;
    // The order of attributes is the writer's own: AttributeName comes last although it was set
    // before Begin. A whole repeat count loses its fraction, so 2.0 becomes "2".
    EXPECT_EQ(EntryXml(*entry, &code),
              R"(<Animation RefIDList="[3 7]" Trigger="Sequence">)"
              R"(<SetAnimation To="1" Begin="50ms" End="indefinite" Duration="1.5" AttributeName="FillColor"/>)"
              R"(<SimpleAnimation By="2" RepeatCount="2" AttributeName="Alpha"/><MotionAnimation/></Animation>)");
    EXPECT_EQ(code, 0);
}

TEST(AnimationWritersTest, MissingValuesStopTheWriter)
{
    int32_t code = -1;
    // Trigger and child are both valid here, so the absent target list is what gives code 1. The
    // following entries likewise break one requirement each.
    auto noTargets = Entry(1, {});
    noTargets->Animations.emplace_back(new CQuirMotionAnimation());
    EntryXml(*noTargets, &code);
    EXPECT_EQ(code, 1);
    auto badTrigger = Entry(4, {1});
    badTrigger->Animations.emplace_back(new CQuirMotionAnimation());
    EntryXml(*badTrigger, &code);
    EXPECT_EQ(code, 1);
    // The list of children is required too: an entry with good targets and a good trigger still
    // fails when it is empty.
    auto noChildren = Entry(1, {1});
    EntryXml(*noChildren, &code);
    EXPECT_EQ(code, 1);

    // From alone does not describe a change. Without To or By the writer returns 1, even though
    // the attribute is named.
    auto fromOnly = Entry(1, {1});
    auto* simple = new CQuirSimpleAnimation();
    simple->From = u"0";
    simple->AttributeName = u"Alpha";
    fromOnly->Animations.emplace_back(simple);
    EntryXml(*fromOnly, &code);
    EXPECT_EQ(code, 1);

    // To is enough for a value, but a colour animation also needs its AttributeName, which has its
    // own code, 1221. To is already in the text when the failure is found, and Animation stays
    // unclosed although EntryXml still calls EndElement.
    auto unnamed = Entry(1, {1});
    auto* color = new CQuirColorAnimation();
    color->To = u"[R 1 2 3]";
    unnamed->Animations.emplace_back(color);
    EXPECT_EQ(EntryXml(*unnamed, &code),
              R"(<Animation RefIDList="[1]" Trigger="Click"><ColorAnimation To="[R 1 2 3]"/>)");
    EXPECT_EQ(code, 1221);

    CQuirTimeLine empty;
    const std::string xml = WriteXml([&](IXmlWriter* w) { return WriteTimeLineElement(&empty, w, kFull, k12); }, &code);
    EXPECT_EQ(code, 1);
    // The same empty timeline gave 1 above. Getting 5 here shows that the null writer is detected
    // before the content is looked at.
    EXPECT_EQ(WriteTimeLineElement(&empty, nullptr, kFull, k12), 5);
    // A null timeline counts as nothing to write: no text and code 0, unlike an empty timeline,
    // which is an error.
    EXPECT_EQ(WriteXml([&](IXmlWriter* w) { return WriteTimeLineElement(nullptr, w, kFull, k12); }, &code), "");
    EXPECT_EQ(code, 0);
}

TEST(AnimationWritersTest, AttributeIdsAndNamesFollowTheKindsVocabulary)
{
    // The way back is not the inverse of the way out. With kind 1, id 31 gives "FillColor", and
    // that name gives 29, while id 53 comes back as 53. The back column therefore holds the code
    // expected from the name, not the id.
    const struct {
        int32_t kind, id;
        const char16_t* name;
        int32_t back;
    } cases[] = {
        {1, 31, u"FillColor", 29}, {1, 45, u"Stroke", 41},      {1, 46, u"Fill", 42},
        {1, 50, u"MapType", 48},   {0, 6, u"Width", 5},         {0, 10, u"MapUnit", 7},
        {0, 28, u"Height", 21},    {3, 39, u"Point[2].Color", 39}, {1, 53, u"ReflectMethod", 53},
        {0, 1, u"_Offset", 1},
    };
    for (const auto& c : cases) {
        const char16_t* name = AnimationAttributeName(c.kind, c.id);
        ASSERT_TRUE(name) << c.id;
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(AnimationAttributeCode(c.kind, name), c.back) << c.id;
    }
    // An id outside the vocabulary of its kind has no name, so callers must be ready for null.
    EXPECT_EQ(AnimationAttributeName(3, 2), nullptr);
    EXPECT_EQ(AnimationAttributeName(0, 40), nullptr);
    EXPECT_EQ(AnimationAttributeName(2, 1), nullptr);
    // 0 means that the name is unknown for this kind. Matching is case-sensitive: "Width" gives 5
    // for kind 0 but "width" gives 0, and a null name is accepted and also gives 0.
    EXPECT_EQ(AnimationAttributeCode(3, u"Alpha"), 0);
    EXPECT_EQ(AnimationAttributeCode(0, u"width"), 0);
    EXPECT_EQ(AnimationAttributeCode(1, nullptr), 0);

    // Through the editing and view interfaces of the child animations.
    CQuirSetAnimation set;
    // The static_cast checks nothing, so the interface id passed to CastTo must belong to the type
    // named in the cast.
    auto* editor = static_cast<IQuirSetAnimationWriter*>(set.CastTo(QUIR_ID_SET_ANIMATION_WRITER));
    ASSERT_TRUE(editor);
    // Setting by id 31 makes the name "FillColor", and reading the id gives 29, the same pair as
    // in the first row of the table.
    EXPECT_EQ(editor->SetAttributeById(31), 0);
    EXPECT_EQ(std::u16string(set.GetAttributeName()), u"FillColor");
    EXPECT_EQ(set.GetAttributeId(), 29);
    CQuirColorAnimation color;
    auto* colorEditor = static_cast<IQuirColorAnimationWriter*>(color.CastTo(QUIR_ID_COLOR_ANIMATION_WRITER));
    ASSERT_TRUE(colorEditor);
    // A refused id returns 5 and leaves the attribute name unset.
    EXPECT_EQ(colorEditor->SetAttributeById(2), 5);
    EXPECT_EQ(color.GetAttributeName(), nullptr);
    CQuirSimpleAnimation simple;
    auto* simpleEditor = static_cast<IQuirSimpleAnimationWriter*>(simple.CastTo(QUIR_ID_SIMPLE_ANIMATION_WRITER));
    ASSERT_TRUE(simpleEditor);
    EXPECT_EQ(simpleEditor->SetAttributeById(40), 5);
    EXPECT_EQ(simpleEditor->SetAttributeById(28), 0);
    EXPECT_EQ(simple.GetAttributeId(), 21);
}

// The body is inserted unescaped, and BaseLoc is fixed for all callers.
std::string Res(const std::string& body) { return R"(<Res BaseLoc="Res">)" + body + "</Res>"; }

TEST(AnimationWritersTest, ScriptsReadBackInFullOnePointTwoOnly)
{
    // The code text holds bare quotes, which the writer turns into &quot;. Source and output
    // therefore differ as text, and only the model dumps at the end can show that nothing was
    // lost.
    const std::string source = R"(<Scripts><Script ID="40" LanguageType="JavaScript"><Include RefID="12"/>)"
                               R"(<Include RefID="13"/><Code>if (a &lt; b &amp;&amp; c) x = "1";</Code></Script></Scripts>)";
    PartRead first = ReadPartText(k12, kFull, Res(source));
    ASSERT_EQ(first.result, 0);
    EXPECT_TRUE(first.log.empty());
    auto* part = first.part.As<CQuirResPart>();
    ASSERT_TRUE(part && !part->Groups.empty() && !part->Groups[0]->Items.empty());
    // The cast yields null if the first item is not a script, and the assertion below then stops
    // the test before the pointer is used.
    auto* script = dynamic_cast<CQuirScript*>(part->Groups[0]->Items[0].get());
    ASSERT_TRUE(script);
    int32_t code = -1;
    const std::string body = WriteXml(
        [&](IXmlWriter* w) {
            // WriteScriptContent adds the ID and LanguageType attributes as well as the children,
            // so the element must be open with nothing else written into it yet.
            w->StartElement(u"Script");
            int32_t result = WriteScriptContent(*script, w, kFull, k12);
            w->EndElement(u"Script");
            return result;
        },
        &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(body, R"(<Script ID="40" LanguageType="JavaScript"><Include RefID="12"/><Include RefID="13"/>)"
                    R"(<Code>if (a &lt; b &amp;&amp; c) x = &quot;1&quot;;</Code></Script>)");
    const std::string written = Res("<Scripts>" + body + "</Scripts>");
    EXPECT_TRUE(roundtrip::XmllintAccepts(written));
    EXPECT_TRUE(roundtrip::SchemaCodes(k12, kFull, written));
    PartRead second = ReadPartText(k12, kFull, written);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(roundtrip::ModelText(k12, kFull, second.part), roundtrip::ModelText(k12, kFull, first.part));

    // Other targets and languages are refused before anything is written.
    for (auto target : {std::pair{kFull, k11}, std::pair{kM, k12}}) {
        // Each pair changes one thing from the accepted target: first the version, with the full
        // subset kept, then the subset, with version 0x102 kept.
        EXPECT_EQ(WriteXml([&](IXmlWriter* w) { return WriteScriptContent(*script, w, target.first, target.second); },
                           &code),
                  "");
        EXPECT_EQ(code, 1);
    }
    // This alters the script inside the first part, so it has to come after the comparisons and
    // the target checks that use it as read.
    script->LanguageType = 1;
    WriteXml([&](IXmlWriter* w) { return WriteScriptContent(*script, w, kFull, k12); }, &code);
    EXPECT_EQ(code, 1);
}

}  // namespace

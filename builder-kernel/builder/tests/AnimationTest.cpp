/*
 * Checks the XML text and the result codes produced for time lines, animations and their
 * operations. The plain tests build objects on the stack and pass them through WriteLine or
 * WriteOne, which return the text together with the code, so a failure can be judged by how far
 * writing got. The TimeLineBook tests go through a page and a whole book save instead, then read
 * the page's content back. Code 0 means success. An unsupported version gives 1 from the element
 * writers but 4317 from a whole save.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "GraphicsTestSupport.h"
#include "objects/AnimationObjects.h"
#include "objects/PathObject.h"

namespace {

// Returns whatever text was written even when the writer fails, so callers can compare a cut-off
// element as well as a finished one. Callers preset code to -1 so that an untouched value cannot
// pass for 0.
std::string WriteLine(CQOBTimeLine& line, int32_t subset, int32_t version, int32_t* code)
{
    return WriteInElement(u"TimeLine", [&](IXmlWriter* w) { return WriteTimeLineElement(w, &line, subset, version); },
                          code);
}

// Fixed to the full subset at version 12, a pair the writers accept, so a non-zero code here comes
// from the animation's content.
std::string WriteOne(CQOBAnimation& animation, int32_t* code)
{
    return WriteInElement(
        u"Animation", [&](IXmlWriter* w) { return WriteAnimationElement(w, &animation, QOB_SUBSET_FULL, QOB_VERSION_12); },
        code);
}

// Builds a finite time in milliseconds; the false flag is what separates it from an indefinite
// one. The written unit depends on the size: 1500 is written as 1.5, while 50 is written as 50ms.
QOBTimeValue Ms(double value)
{
    return QOBTimeValue{value, false};
}

TEST(Animation, TheDescribedTimeLine)
{
    CQOBTimeLine line;
    line.SetID(30);
    IQOBAnimation* animation = line.AddAnimation();
    animation->SetTrigger(QOB_TRIGGER_CLICK);
    int32_t ids[] = {12, 14};
    animation->SetRefIDList(ids, 2);
    IQOBAnimationOp* op = animation->AddSimpleAnimationOp();
    op->SetFrom(u"0");
    op->SetTo(u"1");
    op->SetDuration(Ms(1500));
    op->SetAttribute(2);
    int32_t code = -1;
    EXPECT_EQ(WriteLine(line, QOB_SUBSET_FULL, QOB_VERSION_12, &code),
              "<TimeLine ID=\"30\"><Animation Trigger=\"Click\"><RefIDList>[12 14]</RefIDList><SimpleAnimation "
              "From=\"0\" To=\"1\" Duration=\"1.5\" AttributeName=\"Alpha\"/></Animation></TimeLine>");
    EXPECT_EQ(code, 0);
}

TEST(Animation, EveryWriterRefusesOtherVersionsAndSubsetA)
{
    CQOBTimeLine line;
    // The line needs its ID here: a missing ID also gives 1 and would hide whether the version or
    // subset was the cause.
    line.SetID(30);
    line.AddAnimation()->SetTrigger(1);
    for (auto pair : {std::pair{QOB_SUBSET_FULL, QOB_VERSION_11}, std::pair{QOB_SUBSET_A, QOB_VERSION_12}}) {
        const auto subset = pair.first;
        const auto version = pair.second;
        int32_t code = -1;
        WriteLine(line, subset, version, &code);
        EXPECT_EQ(code, 1);
        CQOBAnimation animation;
        // The null writer is noticed before the version and subset are judged, which is why this
        // gives 5 and not 1.
        EXPECT_EQ(WriteAnimationElement(nullptr, &animation, subset, version), 5);
        // This animation has no trigger, which gives 4181 for an accepted version and subset.
        // Getting 1 shows that those two are judged before the content.
        WriteInElement(u"Animation", [&](IXmlWriter* w) { return WriteAnimationElement(w, &animation, subset, version); },
                       &code);
        EXPECT_EQ(code, 1);
    }
}

TEST(Animation, TimeLineNeedsAnIdAndAnAnimation)
{
    CQOBTimeLine line;
    int32_t code = -1;
    WriteLine(line, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1);
    line.SetID(3);
    // The ID passes and is written, then the missing animation stops the writer with 4184, so the
    // start tag stays unclosed.
    EXPECT_EQ(WriteLine(line, QOB_SUBSET_M, QOB_VERSION_12, &code), "<TimeLine ID=\"3\"");
    EXPECT_EQ(code, 4184);
}

TEST(Animation, TriggerListAndOperationsAreRequired)
{
    CQOBAnimation animation;
    int32_t code = -1;
    WriteOne(animation, &code);
    EXPECT_EQ(code, 4181);
    animation.SetTrigger(QOB_TRIGGER_PARALLEL);
    int32_t ids[] = {1};
    animation.SetRefIDList(ids, 1);
    // A count of 0 empties the list set just before. The empty list is still written as [], and
    // only after it does the lack of an operation give 4185.
    animation.SetRefIDList(ids, 0);
    EXPECT_EQ(WriteOne(animation, &code), "<Animation Trigger=\"Parallel\"><RefIDList>[]</RefIDList>");
    EXPECT_EQ(code, 4185);
    // Trigger 4 is out of range and ends like an unset trigger, with 4181.
    animation.SetTrigger(4);
    WriteOne(animation, &code);
    EXPECT_EQ(code, 4181);
    CQOBAnimation unknown;
    unknown.SetTrigger(QOB_TRIGGER_SEQUENCE);
    // An entry with two null pointers and 4 in its last field is added directly. It counts as an
    // operation, so the result is not 4185 for an empty animation but 4182 for an entry that
    // cannot be written.
    unknown.AddOperation(CQOBAnimation::Operation{nullptr, nullptr, 4});
    WriteOne(unknown, &code);
    EXPECT_EQ(code, 4182);
}

// One row of the operation table: build adds an operation to an animation that already has a
// trigger, and code is the expected result of writing it. With a null element only the code is
// compared.
struct OpCase {
    const char* what;
    std::function<void(CQOBAnimation&)> build;
    int32_t code;
    const char* element;  // the operation element on success
};

TEST(Animation, OperationsAndTheirTiming)
{
    const OpCase cases[] = {
        {"only from",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddSetAnimationOp();
             // From alone gives the operation nothing to move towards; without To or By the writer
             // stops with 4180.
             op->SetFrom(u"0");
             op->SetAttribute(40);
         },
         4180, nullptr},
        {"to wins over by",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddSetAnimationOp();
             op->SetTo(u"true");
             // With both values set only To is written, and By is left out without an error.
             op->SetBy(u"x");
             op->SetAttribute(40);
         },
         0, "<SetAnimation To=\"true\" AttributeName=\"Invisible\"/>"},
        {"by alone and the time forms",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddSimpleAnimationOp();
             op->SetBy(u"5");
             // 0.00005 ms is so close to zero that no Begin attribute appears, while the 2000 and
             // 50 below become 2 and 50ms.
             op->SetBegin(Ms(0.00005));
             op->SetEnd(Ms(2000));
             op->SetDuration(Ms(50));
             // The flag decides here, not the value: 0 with true is written as indefinite instead
             // of being left out.
             op->SetRepeatCount(QOBTimeValue{0, true});
             op->SetRepeatDuration(QOBTimeValue{0, true});
             op->SetFill(1);
             op->SetAdditive(1);
             op->SetAccumulate(1);
             op->SetAttribute(20);
         },
         0,
         "<SimpleAnimation By=\"5\" End=\"2\" Duration=\"50ms\" RepeatCount=\"indefinite\" "
         "RepeatDuration=\"indefinite\" Fill=\"Freeze\" Additive=\"Sum\" Accumulate=\"Sum\" AttributeName=\"Width\"/>"},
        {"set code on a simple operation",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddSimpleAnimationOp();
             op->SetTo(u"1");
             // Attribute codes are checked against the kind of operation: 40 is Invisible on a set
             // operation but is refused with 1 on a simple one.
             op->SetAttribute(40);
         },
         1, nullptr},
        {"colour code",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddColorAnimationOp();
             op->SetTo(u"[R 1 2 3]");
             // Code 2 is Alpha on a simple operation. Followed by 30 it leaves no trace:
             // StrokeColor is written and the code is 0.
             op->SetAttribute(2);
             op->SetAttribute(30);
         },
         0, "<ColorAnimation To=\"[R 1 2 3]\" AttributeName=\"StrokeColor\"/>"},
        {"colour code outside its range",
         [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddColorAnimationOp();
             op->SetTo(u"x");
             op->SetAttribute(28);
         },
         1, nullptr},
        {"last set code", [](CQOBAnimation& a) {
             IQOBAnimationOp* op = a.AddSetAnimationOp();
             op->SetTo(u"x");
             op->SetAttribute(53);
         },
         0, "<SetAnimation To=\"x\" AttributeName=\"ReflectMethod\"/>"},
        {"motion with the default rotation",
         [](CQOBAnimation& a) { a.AddMotionAnimationOp()->SetTo(u"1"); }, 0, "<MotionAnimation To=\"1\"/>"},
        {"motion rotate type 4",
         [](CQOBAnimation& a) {
             IQOBMotionAnimationOp* op = a.AddMotionAnimationOp();
             op->SetTo(u"1");
             // The row above sets no rotation and gets no rotation attribute; type 4 is not
             // accepted and gives 4183.
             op->SetMotionRotateType(4);
         },
         4183, nullptr},
        {"motion auto reverse along a path text",
         [](CQOBAnimation& a) {
             IQOBMotionAnimationOp* op = a.AddMotionAnimationOp();
             op->SetTo(u"1");
             op->SetPath(u"M 0 0 L 10 10");
             op->SetMotionRotateType(QOB_ROTATE_AUTO_REVERSE);
         },
         0, "<MotionAnimation To=\"1\" Path=\"M 0 0 L 10 10\" RotateType=\"AutoReverse\"/>"},
        {"motion angle",
         [](CQOBAnimation& a) {
             IQOBMotionAnimationOp* op = a.AddMotionAnimationOp();
             op->SetTo(u"1");
             // An angle is enough by itself: RotateAngle appears without a RotateType. Motion
             // operations also succeed without an attribute code.
             op->SetRotateAngle(45);
         },
         0, "<MotionAnimation To=\"1\" RotateAngle=\"45\"/>"},
    };
    // A fresh animation per row keeps operations from piling up, and its trigger is set first
    // because writing would otherwise stop at 4181. The operation is searched for as a substring,
    // since it sits inside the Animation element after an empty RefIDList.
    for (const OpCase& c : cases) {
        CQOBAnimation animation;
        animation.SetTrigger(QOB_TRIGGER_SEQUENCE);
        c.build(animation);
        int32_t code = -1;
        std::string xml = WriteOne(animation, &code);
        EXPECT_EQ(code, c.code) << c.what << ": " << xml;
        if (c.element != nullptr) {
            EXPECT_NE(xml.find(c.element), std::string::npos) << c.what << ": " << xml;
        }
    }
}

TEST(Animation, MotionAlongAPathObject)
{
    CQOBPath path;
    path.AddStart(0, 0);
    path.AddLine(10, 5);
    CWideString expected;
    // The expected text is computed with FormatPathData, so the test ties the operation to that
    // function's output and not to a fixed spelling.
    ASSERT_EQ(FormatPathData(path, expected), 0);
    CQOBMotionAnimationOp op;
    op.SetPath(&path);
    EXPECT_TRUE(op.GetPath() == expected);
    // Without this check, two empty texts would also pass the comparison above.
    EXPECT_FALSE(op.GetPath().IsEmpty());
    // The cast picks the overload for path objects, as SetPath also accepts text. A null path
    // clears the stored text.
    op.SetPath(static_cast<IQOBPath*>(nullptr));
    EXPECT_TRUE(op.GetPath().IsEmpty());
}

// Time lines of pages in saved books.
class TimeLineBook : public BookTest
{
protected:
    // A complete time line on the page, with an ID from the factory.
    IQOBTimeLine* AddTimeLine()
    {
        IQOBTimeLine* line = m_page->CreateTimeLine();
        // Asking again must return the same object: the page holds one time line and a second call
        // does not replace it.
        EXPECT_EQ(m_page->CreateTimeLine(), line);
        IQOBAnimation* animation = line->AddAnimation();
        animation->SetTrigger(QOB_TRIGGER_CLICK);
        IQOBAnimationOp* op = animation->AddSimpleAnimationOp();
        op->SetTo(u"0.5");
        op->SetAttribute(2);
        // The line still has ID 0 at this point. Callers must set an ID before a save that is
        // meant to write it.
        return line;
    }
};

TEST_F(TimeLineBook, PageTimeLineByVersionAndSubset)
{
    IQOBTimeLine* line = AddTimeLine();
    EXPECT_EQ(line->GetID(), 0);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 1) << "a page's time line has no ID of its own";
    // The spare object serves only to obtain a positive ID from the factory, which is then put on
    // the page's own line.
    IQOBObject* spare = m_doc->GetObjectFactory()->CreateObject(QOB_KIND_TIME_LINE);
    ASSERT_NE(spare, nullptr);
    int32_t id = static_cast<IQOBTimeLine*>(spare)->GetID();
    EXPECT_GT(id, 0);
    line->SetID(id);
    // Versions before 12 fail with 4317 in the three subsets tried. At version 12 subset A saves
    // without error but leaves the time line out, although the element writer itself refuses that
    // subset with 1.
    const struct {
        int32_t subset;
        int32_t version;
        int32_t code;
        bool written;
    } cases[] = {{QOB_SUBSET_A, QOB_VERSION_10, 4317, false}, {QOB_SUBSET_A, QOB_VERSION_11, 4317, false},
                 {QOB_SUBSET_A, QOB_VERSION_12, 0, false},    {QOB_SUBSET_M, QOB_VERSION_11, 4317, false},
                 {QOB_SUBSET_M, QOB_VERSION_12, 0, true},     {QOB_SUBSET_FULL, QOB_VERSION_11, 4317, false},
                 {QOB_SUBSET_FULL, QOB_VERSION_12, 0, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(SaveBook(c.subset, c.version), c.code) << c.subset << " " << c.version;
        if (c.code != 0)
            continue;
        std::string page = Collapsed(ReadBookItem(BookPath(), "/Doc_1/Page_1/Content.xml"));
        // The search result is compared with the expected flag, so the successful subset A row
        // also proves that the time line is absent.
        EXPECT_EQ(page.find("<TimeLine ID=\"" + std::to_string(id) + "\"><Animation Trigger=\"Click\"><RefIDList>[]"
                            "</RefIDList><SimpleAnimation To=\"0.5\" AttributeName=\"Alpha\"/></Animation></TimeLine>") !=
                      std::string::npos,
                  c.written)
            << page;
    }
}

TEST_F(TimeLineBook, FlushedPageWritesItsTimeLine)
{
    IQOBTimeLine* line = AddTimeLine();
    line->SetID(900);
    m_doc->GetStructureRoot();
    std::string book = BookPath();
    ASSERT_EQ(m_file->BeginSave(U16(book).c_str(), QOB_SUBSET_M, QOB_VERSION_12, nullptr), 0);
    // The flush runs between BeginSave and EndSave, so this covers a page written ahead of the
    // final step. The time line must reach the content on this route too.
    ASSERT_EQ(m_doc->FlushPages(-1), 0);
    ASSERT_EQ(m_file->EndSave(), 0);
    EXPECT_NE(ReadBookItem(book, "/Doc_1/Page_1/Content.xml").find("<TimeLine ID=\"900\">"), std::string::npos);
}

}  // namespace

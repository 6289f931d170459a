/*
 * Checks how groups of graphic objects become one flat display list, and how images and hits are
 * found in them. A test fills named groups with fake objects and their states; Flatten then builds
 * the list that GetObjectCount and GetObjectAt read. CollectImages, the FirstImage and NextImage
 * walk and HitTest are used here without a Flatten, as they work from the groups. Groups hold
 * plain pointers to objects and states that the fixture owns, so teardown must empty the groups
 * before the objects go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "PdfDisplayList.h"

namespace {

// A graphic object double: a kind, a box in its own space, an optional group.
class FakeObject final : public CPdfGraphicObject {
public:
    // The default box is the unit square, which lies inside the fixture's view. The tag is what
    // Listing prints, so it identifies the object in expected strings.
    FakeObject(int32_t kind, std::string tag, double box0 = 0, double box1 = 0, double box2 = 1, double box3 = 1)
        : kind_(kind), tag(std::move(tag)), box_{box0, box1, box2, box3} {}
    int32_t GetKind() override { return kind_; }
    // Takes and releases are counted apart and nothing is deleted, since the fixture's pool owns
    // the object. A test can thus read both counts after the group is gone.
    void AddRef() override { ++refs; }
    void Release() override { ++releases; }
    // Only scale and offset are applied, without rotation or shear. Scales must not be negative,
    // or x0 would exceed x1 and no point could hit. Points on the edge count as inside.
    bool HitTest(const double p[2], const double ctm[6]) override
    {
        double x0 = box_[0] * ctm[0] + ctm[4], x1 = box_[2] * ctm[0] + ctm[4];
        double y0 = box_[1] * ctm[3] + ctm[5], y1 = box_[3] * ctm[3] + ctm[5];
        return p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1;
    }
    bool GetBox(const CSLState*, double box[4]) override
    {
        std::copy(box_, box_ + 4, box);
        return true;
    }
    void TransformBox(const double box[4], const double m[6], double out[4]) override
    {
        out[0] = box[0] * m[0] + m[4], out[2] = box[2] * m[0] + m[4];
        out[1] = box[1] * m[3] + m[5], out[3] = box[3] * m[3] + m[5];
    }
    // An empty group is reported as none, so an object has content only once a test adds some.
    CPdfObjectGroup* GetGroup() override { return group.GetCount() ? &group : nullptr; }
    bool Load(int32_t) override { return loads; }
    bool IsSelectable() override { return selectable; }
    bool HasMask() override { return mask; }
    // The pointer goes into tag, so it is valid only while the object lives and its tag is
    // unchanged.
    const char* Name() override { return tag.c_str(); }
    const char* MaskName() override { return "mask"; }

    int32_t kind_;
    std::string tag;
    double box_[4];
    CPdfObjectGroup group;
    int refs = 0, releases = 0;
    bool loads = true, selectable = true, mask = false;
};

// Reads the list back as tags, each followed by a space, so expected strings end in one too. An
// entry without an object still holds its place and prints as null.
std::string Listing(CPdfDisplayList& list)
{
    std::string out;
    for (int32_t i = 0; i < list.GetObjectCount(); ++i) {
        PdfGroupEntry e = list.GetObjectAt(i);
        out += e.object ? static_cast<FakeObject*>(e.object)->tag : std::string("null");
        out += ' ';
    }
    return out;
}

struct DisplayListFixture : ::testing::Test {
    // Declared before the list, so that it is destroyed after it; entries keep a pointer to this
    // state.
    CSLState state;
    std::vector<std::unique_ptr<FakeObject>> pool;
    CPdfDisplayList list;

    // Objects outlive the list and every group that holds them.
    ~DisplayListFixture() override
    {
        list.ClearAll();
        // One object's group may hold another object of the pool. All groups are emptied before
        // the pool destroys anything, as a release afterwards could reach an object already gone.
        for (auto& object : pool)
            object->group.Clear();
    }
    // Objects are held by pointer, so the returned references stay valid when the vector grows.
    template <class... Args>
    FakeObject& Make(Args... args)
    {
        pool.push_back(std::make_unique<FakeObject>(args...));
        return *pool.back();
    }
    void SetUp() override
    {
        // With an identity matrix, an object's box can be compared directly with the 0..100 view.
        double view[4] = {0, 0, 100, 100}, identity[6] = {1, 0, 0, 1, 0, 0};
        list.SetVisibleArea(view, identity);
    }
};

// Each form is listed twice, before and after its content, so a reader can tell where it begins
// and ends. Inner forms nest within the outer pair.
TEST_F(DisplayListFixture, NestedFormsAreBracketed)
{
    FakeObject &outer = Make(PDF_GRAPHIC_FORM, "form"), &inner = Make(PDF_GRAPHIC_FORM, "inner");
    FakeObject &innerContent = Make(PDF_GRAPHIC_OTHER, "ic"), &outerContent = Make(PDF_GRAPHIC_OTHER, "oc");
    inner.group.AddObjectWithState(&innerContent, &state);
    outer.group.AddObjectWithState(&inner, &state);
    outer.group.AddObjectWithState(&outerContent, &state);
    CPdfObjectGroup* page = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    page->AddObjectWithState(&outer, &state);
    list.Flatten(false);
    EXPECT_EQ(Listing(list), "form inner ic inner oc form ");
    EXPECT_EQ(list.GetObjectAt(0).code, 2);
}

TEST_F(DisplayListFixture, VisibilityOfImages)
{
    FakeObject &inside = Make(PDF_GRAPHIC_IMAGE, "in", 10, 10, 20, 20);
    FakeObject &outside = Make(PDF_GRAPHIC_IMAGE, "out", 200, 200, 300, 300);
    FakeObject &point = Make(PDF_GRAPHIC_IMAGE, "point", 500, 500, 500, 500);
    FakeObject &failing = Make(PDF_GRAPHIC_IMAGE, "bad", 1, 1, 2, 2);
    // This box is as far outside the view as the point image, but it is not an image, so it is
    // listed in both runs.
    FakeObject &other = Make(PDF_GRAPHIC_OTHER, "path", 500, 500, 600, 600);
    failing.loads = false;
    CPdfObjectGroup* page = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    page->AddObjects({{&inside, &state}, {&outside, &state}, {&point, &state}, {&failing, &state}, {&other, &state}});
    CPdfObjectGroup* hidden = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_ANNOT, "AnnotContent", &state);
    // If the invisible group were listed, "in" would appear a second time.
    hidden->visible = 0;
    hidden->AddObjectWithState(&inside, &state);
    list.Flatten(false);
    // A point-sized image outside the view stays; one that does not load is listed as null.
    EXPECT_EQ(Listing(list), "in point null path ");
    // With true, the image outside the view is listed as well. The one that fails to load remains
    // null.
    list.Flatten(true);
    EXPECT_EQ(Listing(list), "in out point null path ");
    // While pending is set and built is not, the count reads 0 although five entries exist.
    // Setting built makes them visible again.
    list.pending = true;
    EXPECT_EQ(list.GetObjectCount(), 0);
    list.built = true;
    EXPECT_EQ(list.GetObjectCount(), 5);
    // Lookup is by kind together with state or name, and a group that is not visible is still
    // found. The page's name under the annotation kind finds nothing.
    EXPECT_EQ(list.FindGroup(PDF_GROUP_ANNOT, &state), hidden);
    EXPECT_EQ(list.FindGroupByName(PDF_GROUP_PAGE, "PageContent"), page);
    EXPECT_EQ(list.FindGroupByName(PDF_GROUP_ANNOT, "PageContent"), nullptr);
}

TEST_F(DisplayListFixture, GroupsHoldAndReleaseReferences)
{
    FakeObject &a = Make(PDF_GRAPHIC_OTHER, "a"), &b = Make(PDF_GRAPHIC_OTHER, "b");
    {
        CPdfObjectGroup group;
        group.SetName("first");
        group.SetName("");
        EXPECT_STREQ(group.GetName(), "first");
        PdfGroupEntry entry{&a, &state, 1};
        EXPECT_TRUE(group.AddObject(&entry));
        // A null entry and an entry without an object are both refused, so a stored entry has an
        // object to reference and release.
        EXPECT_FALSE(group.AddObject(nullptr));
        PdfGroupEntry empty{};
        EXPECT_FALSE(group.AddObject(&empty));
        group.AddObjectWithState(&b, &state);
        // The first entry went in with code 1 but reads 2 once another follows it; the last one
        // reads 1.
        EXPECT_EQ(group.GetAt(0).code, 2);
        EXPECT_EQ(group.GetAt(1).code, 1);
        // An index past the end gives an empty entry instead of failing.
        PdfGroupEntry past = group.GetAt(2);
        EXPECT_EQ(past.object, nullptr);
        EXPECT_EQ(past.state, nullptr);
        group.Clear();
        EXPECT_EQ(group.GetCount(), 0);
    }
    // The group was cleared and then destroyed, yet there is one release for one reference, so
    // Clear leaves nothing for the destructor to release again.
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(a.releases, 1);
    EXPECT_EQ(b.releases, 1);
}

TEST_F(DisplayListFixture, ImagesInsideFormsAndTheWalk)
{
    FakeObject &form = Make(PDF_GRAPHIC_FORM, "form"), &first = Make(PDF_GRAPHIC_IMAGE, "first", 0, 0, 2, 3);
    FakeObject &nested = Make(PDF_GRAPHIC_IMAGE, "nested"), &path = Make(PDF_GRAPHIC_OTHER, "path");
    FakeObject &last = Make(PDF_GRAPHIC_IMAGE, "last");
    last.mask = true;
    form.group.AddObjectWithState(&nested, &state);
    CSLState placed;
    // Scales by 10 and 20 and shifts by 5 and 6. The box 0, 0, 2, 3 of the first image becomes 0 *
    // 10 + 5 = 5, 0 * 20 + 6 = 6, 2 * 10 + 5 = 25 and 3 * 20 + 6 = 66.
    placed.ctm[0] = 10, placed.ctm[3] = 20, placed.ctm[4] = 5, placed.ctm[5] = 6;
    CPdfObjectGroup* page = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    page->AddObjects({{&first, &placed}, {&form, &state}, {&path, &state}});
    // An empty group between the two filled ones makes the walk step over a group that has nothing
    // to visit.
    CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "Empty", nullptr);
    CPdfObjectGroup* annot = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_ANNOT, "AnnotContent", nullptr);
    annot->AddObjectWithState(&last, &state);

    int32_t count = -1;
    // The first call passes no array and only learns the count; the second fills an array of that
    // size. The image inside the form is included, giving three.
    list.CollectImages(nullptr, &count);
    EXPECT_EQ(count, 3);
    std::vector<PdfImageRecord> records(static_cast<size_t>(count));
    list.CollectImages(records.data(), &count);
    EXPECT_STREQ(records[0].name, "first");
    EXPECT_EQ(std::vector<double>(records[0].box, records[0].box + 4), (std::vector<double>{5, 6, 25, 66}));
    EXPECT_EQ(records[0].transform[0], 10);
    EXPECT_STREQ(records[1].name, "nested");
    EXPECT_EQ(records[2].hasMask, 1);
    EXPECT_STREQ(records[2].maskName, "mask");
    // The fake object returns a mask name in any case, so null here shows that the name is taken
    // only when HasMask is true.
    EXPECT_EQ(records[0].maskName, nullptr);

    // The walk visits the images of the groups themselves, across groups.
    std::string walked;
    PdfImageRecord record;
    for (bool more = list.FirstImage(); more; more = list.NextImage()) {
        ASSERT_TRUE(list.GetImage(&record));
        walked += std::string(record.name) + " ";
    }
    EXPECT_EQ(walked, "first last ");
    // Once NextImage has returned false there is no current image to read.
    EXPECT_FALSE(list.GetImage(&record));
}

TEST_F(DisplayListFixture, HitTests)
{
    FakeObject &form = Make(PDF_GRAPHIC_FORM, "form"), &inFormPath = Make(PDF_GRAPHIC_OTHER, "p", 0, 0, 10, 10);
    FakeObject &hidden = Make(PDF_GRAPHIC_IMAGE, "locked", 0, 0, 50, 50);
    FakeObject &later = Make(PDF_GRAPHIC_IMAGE, "later", 0, 0, 50, 50);
    hidden.selectable = false;
    form.group.AddObjectWithState(&inFormPath, &state);
    CPdfObjectGroup* first = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    first->AddObjects({{&form, &state}, {&hidden, &state}});
    CPdfObjectGroup* second = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_ANNOT, "AnnotContent", nullptr);
    second->AddObjectWithState(&later, &state);
    double inPath[2] = {5, 5}, elsewhere[2] = {30, 30}, nowhere[2] = {90, 90};
    // The point (5, 5) lies in the path inside the form, and the answer is that path, not the form
    // around it.
    EXPECT_EQ(list.HitTest(PDF_GRAPHIC_OTHER, inPath), &inFormPath);
    // A locked image ends its group's walk; the next group answers.
    EXPECT_EQ(list.HitTest(PDF_GRAPHIC_IMAGE, elsewhere), &later);
    EXPECT_EQ(list.HitTest(PDF_GRAPHIC_IMAGE, nowhere), nullptr);
}

TEST_F(DisplayListFixture, ReadersAndAWriterOnSeveralThreads)
{
    CPdfObjectGroup* page = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    for (int i = 0; i < 50; ++i)
        page->AddObjectWithState(&Make(PDF_GRAPHIC_OTHER, "o"), &state);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    auto reader = [&] {
        while (!stop) {
            // The count may be out of date by the time the entries are read, as Flatten can run in
            // between. Entries without an object are therefore skipped, and one with an object
            // must carry the state it was added with.
            int32_t n = list.GetObjectCount();
            for (int32_t i = 0; i < n; ++i) {
                PdfGroupEntry e = list.GetObjectAt(i);
                if (e.object && e.state != &state)
                    ++torn;
            }
        }
    };
    std::thread r1(reader), r2(reader), r3(reader);
    // This thread is the only writer. The objects are not images, so both arguments of Flatten
    // give the same 50 entries.
    for (int round = 0; round < 200; ++round)
        list.Flatten(round % 2 == 0);
    // Must come before the joins, because the readers loop until it is set.
    stop = true;
    r1.join();
    r2.join();
    r3.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(list.GetObjectCount(), 50);
}

// The form's group contains the form, so a descent without a limit would never return. The test
// asks only for a non-empty list and does not fix the depth at which it stops.
TEST_F(DisplayListFixture, AFormThatHoldsItselfStops)
{
    FakeObject &form = Make(PDF_GRAPHIC_FORM, "f");
    form.group.AddObjectWithState(&form, &state);
    CPdfObjectGroup* page = CPdfObjectGroup::AddNamedGroup(list.Groups(), PDF_GROUP_PAGE, "PageContent", nullptr);
    page->AddObjectWithState(&form, &state);
    list.Flatten(true);
    EXPECT_GT(list.GetObjectCount(), 0);
    int32_t count = 0;
    list.CollectImages(nullptr, &count);
    EXPECT_EQ(count, 0);
    // The point lies in the form's unit box, so the search fails because there is no image, not
    // because the point misses.
    double p[2] = {0.5, 0.5};
    EXPECT_EQ(list.HitTest(PDF_GRAPHIC_IMAGE, p), nullptr);
    form.group.Clear();
}

}  // namespace

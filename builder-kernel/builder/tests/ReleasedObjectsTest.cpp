// The objects of stored pages deleted beside the page loop: every object
// exactly once, whether the page writers delete it, the run stops first, or
// the document takes it back; and only objects whose deletion touches
// nothing shared go there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "BuilderTestSupport.h"
#include "document/ObjectFactory.h"
#include "document/ReleasedObjects.h"
#include "kernel/PageWriters.h"
#include "qob/QOBDoc.h"
#include "qob/QOBObject.h"
#include "qob/objects/Action.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"

namespace {

// An object that counts its deletions, one count per object.
class CountedObject final : public IQOBObject
{
public:
    explicit CountedObject(std::vector<std::atomic<int>>& deletions, size_t index)
        : m_deletions(deletions), m_index(index)
    {
    }
    ~CountedObject() override { ++m_deletions[m_index]; }
    int32_t GetKind() override { return QOB_KIND_TEXT; }

private:
    std::vector<std::atomic<int>>& m_deletions;
    size_t m_index;
};

struct DeletionCase {
    const char* what;
    size_t objects;
    size_t writers;
    bool stopFirst;   // the run stops before its writers start
    bool stopRacing;  // the run stops while its writers delete
};

class ReleasedObjectsDeletion : public testing::TestWithParam<DeletionCase>
{
};

// The writers delete what they take; what they leave goes back to the
// document's set, which deletes it: every object once.
TEST_P(ReleasedObjectsDeletion, DeletesEveryObjectOnce)
{
    const DeletionCase& c = GetParam();
    std::vector<std::atomic<int>> deletions(c.objects);
    {
        CReleasedObjects document;
        for (size_t i = 0; i < c.objects; ++i)
            ASSERT_TRUE(document.Add(new CountedObject(deletions, i)));
        EXPECT_EQ(document.Count(), c.objects);

        CReleasedObjects run;
        run.TakeFrom(document);
        EXPECT_EQ(document.Count(), 0u);
        EXPECT_EQ(run.Count(), c.objects);
        if (c.stopFirst)
            run.Stop();
        CPageWriters writers(c.writers);
        const size_t threads = writers.Run([&run] { run.DeleteBatches(); });
        if (c.stopRacing)
            run.Stop();
        writers.Join();
        EXPECT_EQ(threads, c.writers);

        size_t deletedByWriters = 0;
        for (const std::atomic<int>& count : deletions)
            deletedByWriters += static_cast<size_t>(count.load());
        if (c.stopFirst || c.writers == 0) {
            EXPECT_EQ(deletedByWriters, 0u);
        } else if (!c.stopRacing) {
            EXPECT_EQ(deletedByWriters, c.objects);
        }
        document.TakeFrom(run);
        EXPECT_EQ(run.Count(), 0u);
        EXPECT_EQ(document.Count() + deletedByWriters, c.objects);
        // The document's set goes with what is left in it.
    }
    for (size_t i = 0; i < c.objects; ++i)
        EXPECT_EQ(deletions[i].load(), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReleasedObjectsDeletion,
    testing::Values(DeletionCase{"Nothing", 0, 3, false, false}, DeletionCase{"OneObjectOneWriter", 1, 1, false, false},
                    DeletionCase{"JustOneBatch", CReleasedObjects::kBatch, 3, false, false},
                    DeletionCase{"ManyBatchesThreeWriters", 40 * CReleasedObjects::kBatch + 7, 3, false, false},
                    DeletionCase{"NoWriter", 500, 0, false, false},
                    DeletionCase{"StoppedBeforeTheWriters", 500, 3, true, false},
                    DeletionCase{"StoppedWhileTheyDelete", 4000 * CReleasedObjects::kBatch, 3, false, true}),
    [](const testing::TestParamInfo<DeletionCase>& info) { return info.param.what; });

// Objects added after the writers' batches ran past the end are not taken
// for deleted ones, and a set taken from keeps none of what it gave.
TEST(ReleasedObjects, AddedAfterTheBatchesAreKept)
{
    std::vector<std::atomic<int>> deletions(5);
    CReleasedObjects set;
    ASSERT_TRUE(set.Add(new CountedObject(deletions, 0)));
    set.DeleteBatches();
    EXPECT_EQ(deletions[0].load(), 1);
    EXPECT_EQ(set.Count(), 0u);
    for (size_t i = 1; i < 3; ++i)
        ASSERT_TRUE(set.Add(new CountedObject(deletions, i)));
    EXPECT_EQ(set.Count(), 2u);

    CReleasedObjects other;
    ASSERT_TRUE(other.Add(new CountedObject(deletions, 3)));
    other.DeleteBatches();
    ASSERT_TRUE(other.Add(new CountedObject(deletions, 4)));
    set.TakeFrom(other);
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_EQ(other.Count(), 0u);
    set.DeleteAll();
    EXPECT_EQ(set.Count(), 0u);
    for (size_t i = 0; i < deletions.size(); ++i)
        EXPECT_EQ(deletions[i].load(), 1) << i;
}

class ReleasedObjectsKinds : public KernelTest
{
};

// Texts and paths with nothing but their own memory, placements and draw
// parameters are deleted beside; a unit with actions, an annotation or a
// custom object, and every other kind, where it is released.
TEST_F(ReleasedObjectsKinds, OnlyThoseWhoseDeletionTouchesNothingSharedDeleteAlone)
{
    IQOBObjectFactory* factory = NewFile()->AddDocument()->GetObjectFactory();
    auto make = [factory](int32_t kind) { return factory->CreateObject(kind); };
    auto unit = [](IQOBObject* object) { return dynamic_cast<IQOBGraphicUnit*>(object); };
    const struct {
        const char* what;
        int32_t kind;
        std::function<void(IQOBObject*)> dress;
        bool alone;
    } cases[] = {
        {"text", QOB_KIND_TEXT, nullptr, true},
        {"path", QOB_KIND_PATH, nullptr, true},
        {"placement", QOB_KIND_GRAPHIC_REF, nullptr, true},
        {"draw parameter", QOB_KIND_DRAW_PARAM, nullptr, true},
        {"text with actions", QOB_KIND_TEXT, [&](IQOBObject* o) { unit(o)->GetActions(); }, false},
        {"path with an annotation", QOB_KIND_PATH, [&](IQOBObject* o) { unit(o)->GetAnnot(true); }, false},
        {"text with a custom object", QOB_KIND_TEXT, [&](IQOBObject* o) { unit(o)->AddCustomObject(); }, false},
        {"font", QOB_KIND_FONT, nullptr, false},
        {"image", QOB_KIND_IMAGE, nullptr, false},
        {"colour space", QOB_KIND_COLOR_SPACE, nullptr, false},
        {"clip", QOB_KIND_CLIP, nullptr, false},
    };
    for (const auto& c : cases) {
        IQOBObject* object = make(c.kind);
        ASSERT_NE(object, nullptr) << c.what;
        if (c.dress)
            c.dress(object);
        EXPECT_EQ(DeletesAlone(object), c.alone) << c.what;
    }
    EXPECT_FALSE(DeletesAlone(nullptr));
}

// The factory lets an object go to its caller exactly when RemoveObject
// would delete it: not while a container holds it, not twice, not one it
// never made.
TEST_F(ReleasedObjectsKinds, TheFactoryLetsGoWhatRemoveObjectWouldDelete)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    auto* held = static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH));
    auto* free = static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH));
    doc->GetPublicRes()->AddObject(held);
    const size_t live = factory->GetObjectCount();

    EXPECT_FALSE(factory->TakeObject(held));
    EXPECT_TRUE(factory->Holds(held->GetID()));
    const int32_t freeId = free->GetID();
    ASSERT_TRUE(factory->TakeObject(free));
    EXPECT_FALSE(factory->Holds(freeId));
    EXPECT_EQ(factory->GetObjectCount(), live - 1);
    EXPECT_FALSE(factory->TakeObject(free));
    EXPECT_EQ(factory->GetObjectCount(), live - 1);
    // Ours now; the factory would otherwise delete it with the document.
    delete free;

    int32_t counter = 1;
    CQOBObjectFactory stranger(&counter, nullptr);
    std::unique_ptr<IQOBObject> foreign(stranger.CreateObject(QOB_KIND_TEXT));
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(factory->TakeObject(foreign.get()));
    EXPECT_TRUE(stranger.TakeObject(foreign.get()));
    EXPECT_FALSE(factory->TakeObject(nullptr));
}

}  // namespace

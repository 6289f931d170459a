/*
 * Checks how a draw context turns a page view into a device matrix, passes that matrix to an item
 * renderer, and keeps its Begin/End brackets apart. Begin computes the matrix and takes a lock,
 * Draw hands matrix and scaled rectangle to the item, and End resets and releases an accepted
 * attachment and gives the lock back. A Begin must therefore be paired with an End, or the next
 * Begin on that context waits. The attachment and renderer used here are recording fakes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "PageDrawContext.h"
#include "render/RenderTestSupport.h"

namespace {

struct MatrixCase {
    int32_t rotation;
    bool down;
    double expect[6];
};

TEST(PdfPageDrawContext, MatrixOfEveryRotation)
{
    // s = 2, X = 3, Y = 5, page (0, 792, 612, 0): X' = 6, Y' = 10.
    const double page[4] = {0, 792, 612, 0};
    // With page height 792 and scale 2 the scaled page is 1584 high. Rotation 0 on a y-down device
    // flips y, so f = 1584 - 10 = 1574; on a y-up device f is just -10. At 270 degrees page y runs
    // along device x, so e = 1584 - 6 = 1578.
    const MatrixCase cases[] = {
        {0, true, {2, 0, 0, -2, -6, 1574}},
        {0, false, {2, 0, 0, 2, -6, -10}},
        {90, true, {0, 2, 2, 0, -1590, -10}},
        {90, false, {0, -2, 2, 0, -1590, 1214}},
        {180, true, {-2, 0, 0, 2, -6, -1594}},
        {180, false, {-2, 0, 0, -2, -6, -10}},
        {270, true, {0, 2, -2, 0, 1578, -10}},
        {270, false, {0, -2, -2, 0, 1578, -10}},
    };
    for (const MatrixCase& c : cases) {
        CPageDrawContext context;
        ASSERT_TRUE(context.SetDeviceMatrix(3, 5, 2, c.rotation, page, c.down));
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(context.Matrix()[i], c.expect[i]) << c.rotation << " " << c.down << " " << i;
    }
}

TEST(PdfPageDrawContext, BeginOnAYDownDevice)
{
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer page(*device, 4, 4);
    CPageDrawContext context;
    // X = view left = 0; Y = page top (792) - view bottom (792) = 0.
    PdfDrawView view{0, 0, 612, 792, 2, 2, 0};
    EXPECT_TRUE(context.Begin(view, page.context, device.get(), 0, 792, 612, 0, nullptr));
    // The negative d and f = 792 x 2 - 0 = 1584 are the y-down form of rotation 0, so Begin has
    // taken the direction from the device.
    const double expect[6] = {2, 0, 0, -2, 0, 1584};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(context.Matrix()[i], expect[i]);
    context.End();
    // Rotation 45 keeps the matrix before it; Begin still answers true.
    view.rotation = 45;
    // The changed scale would show up as 5 in the matrix if it were recomputed for this rotation.
    view.xScale = 5;
    EXPECT_TRUE(context.Begin(view, page.context, device.get(), 0, 792, 612, 0, nullptr));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(context.Matrix()[i], expect[i]);
    context.End();
}

// Counts the calls it gets. Release does not delete, because the tests keep these objects on the
// stack.
struct Attachment final : IPdfDrawAttachment {
    int32_t kind;
    int resets = 0, releases = 0;
    explicit Attachment(int32_t k) : kind(k) {}
    int32_t GetKind() override { return kind; }
    void Reset() override { ++resets; }
    void Release() override { ++releases; }
};

// Keeps copies of what Draw passes on, so that the checks after the call do not depend on the
// pointers it was given.
struct Recorder final : IPdfItemRenderer {
    double matrix[6] = {};
    double rect[4] = {};
    void* itemContext = nullptr;
    uint8_t flag = 0;
    int32_t value = 0;
    bool Render(IHULRenderDevice*, void*, const double m[6], double left, double bottom, double right, double top,
                void*, void* context, uint8_t f, int32_t v) override
    {
        std::copy(m, m + 6, matrix);
        rect[0] = left, rect[1] = bottom, rect[2] = right, rect[3] = top;
        itemContext = context;
        flag = f;
        value = v;
        return true;
    }
};

TEST(PdfPageDrawContext, AttachmentsAndDraw)
{
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer page(*device, 4, 4);
    CPageDrawContext context;
    PdfDrawView view{10, 700, 110, 600, 2, 3, 0};
    // The kind decides whether Begin takes an attachment: 7 is taken, 6 is passed over and gets
    // neither Reset nor Release.
    Attachment kept(7), ignored(6);
    context.Begin(view, page.context, device.get(), 0, 792, 612, 0, &kept);
    int tag = 0;
    Recorder recorder;
    PdfDrawItem item{&recorder, &tag};
    // The flag is narrowed to a byte on its way to the renderer, so 0x1FF arrives as 0xFF.
    EXPECT_TRUE(context.Draw(item, view, page.context, nullptr, 0x1FF, 42, 0));
    EXPECT_EQ(recorder.itemContext, &tag);
    EXPECT_EQ(recorder.flag, 0xFF);
    EXPECT_EQ(recorder.value, 42);
    // Order is left, bottom, right, top, scaled but not moved: 10 x 2, 600 x 3, 110 x 2, 700 x 3.
    EXPECT_EQ(std::vector<double>(recorder.rect, recorder.rect + 4), (std::vector<double>{20, 1800, 220, 2100}));
    EXPECT_EQ(std::vector<double>(recorder.matrix, recorder.matrix + 6),
              std::vector<double>(context.Matrix(), context.Matrix() + 6));
    context.End();
    EXPECT_EQ(kept.resets, 1);
    EXPECT_EQ(kept.releases, 1);
    context.Begin(view, page.context, device.get(), 0, 792, 612, 0, &ignored);
    context.End();
    EXPECT_EQ(ignored.resets + ignored.releases, 0);
    // No device held: End only releases the lock.
    context.Begin(view, nullptr, nullptr, 0, 792, 612, 0, nullptr);
    context.End();
}

TEST(PdfPageDrawContext, BracketsRunOneAtATime)
{
    CPageDrawContext context;
    PdfDrawView view{0, 792, 612, 0, 1, 1, 0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            context.Begin(view, nullptr, nullptr, 0, 792, 612, 0, nullptr);
            // fetch_add returns the count before the addition, so anything but 0 means another
            // thread is between its Begin and End. The yield below invites the other threads in.
            if (inside.fetch_add(1) != 0)
                overlap = true;
            std::this_thread::yield();
            // Must come before End. After it, the next thread could enter and still see this one
            // counted, which would report an overlap that never happened.
            inside.fetch_sub(1);
            context.End();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_FALSE(overlap);
}

}  // namespace

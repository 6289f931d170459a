// The job's images coded beside the page loop: bytes given back in the order
// the images were handed in on any number of threads, the rows let go once
// coded, the held rows within the budget, a failed coding handed back with
// its rows, and codings dropped with the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ImageCodings.h"
#include "platform/ImageLibrary.h"

namespace {

// Bottom-up 24-bit rows with their 40-byte header, as the printer side hands them over.
struct HeldRows {
    std::vector<uint8_t> header;
    std::vector<uint8_t> rows;
};

std::shared_ptr<HeldRows> MakeRows(int32_t width, int32_t height, uint8_t seed)
{
    auto held = std::make_shared<HeldRows>();
    held->header.assign(40, 0);
    const int32_t size = 40, planes = 1, bits = 24;
    std::memcpy(&held->header[0], &size, 4);
    std::memcpy(&held->header[4], &width, 4);
    std::memcpy(&held->header[8], &height, 4);
    std::memcpy(&held->header[12], &planes, 2);
    std::memcpy(&held->header[14], &bits, 2);
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    held->rows.resize(stride * size_t(height));
    for (size_t k = 0; k < held->rows.size(); ++k)
        held->rows[k] = uint8_t(seed + k * 7 / 5);
    return held;
}

// The coding of the held rows as JPEG at the quality.
printcap::CImageCodings::Code Jpeg(const HeldRows& held, int32_t quality)
{
    return [&held, quality](std::vector<uint8_t>& out) {
        return platform::EncodeBitmapRowsJpeg(held.header.data(), held.rows.data(), quality, out);
    };
}

}  // namespace

TEST(ImageCodings, BytesComeBackInOrderAndTheRowsGoOnceCoded)
{
    platform::StartImageLibrary();
    for (const size_t threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        constexpr int kImages = 12;
        std::vector<std::weak_ptr<HeldRows>> owners;
        std::vector<std::vector<uint8_t>> expected;
        std::vector<int> order;
        std::vector<std::vector<uint8_t>> given(kImages);
        {
            printcap::CImageCodings codings(threads);
            for (int k = 0; k < kImages; ++k) {
                // Sizes apart, so that later images may be coded first.
                std::shared_ptr<HeldRows> held = MakeRows(k % 3 == 0 ? 400 : 24, k % 3 == 0 ? 300 : 16, uint8_t(k));
                expected.emplace_back();
                ASSERT_TRUE(Jpeg(*held, 60)(expected.back()));
                owners.push_back(held);
                codings.Add(Jpeg(*held, 60), held, held->rows.size(), [&, k](std::vector<uint8_t>& bytes, bool coded) {
                    EXPECT_TRUE(coded);
                    order.push_back(k);
                    given[size_t(k)] = bytes;
                });
            }
            codings.Finish();
            EXPECT_TRUE(codings.Empty());
        }
        std::vector<int> inOrder(kImages);
        for (int k = 0; k < kImages; ++k)
            inOrder[size_t(k)] = k;
        EXPECT_EQ(order, inOrder);
        EXPECT_EQ(given, expected);
        for (const auto& owner : owners)
            EXPECT_TRUE(owner.expired());
    }
}

TEST(ImageCodings, TheHeldRowsStayWithinTheBudget)
{
    platform::StartImageLibrary();
    const std::shared_ptr<HeldRows> probe = MakeRows(200, 100, 1);
    const size_t rowBytes = probe->rows.size();
    // Room for two images' rows: the third waits for the first.
    printcap::CImageCodings codings(3, 2 * rowBytes + rowBytes / 2);
    std::vector<std::weak_ptr<HeldRows>> owners;
    int done = 0;
    for (int k = 0; k < 10; ++k) {
        std::shared_ptr<HeldRows> held = MakeRows(200, 100, uint8_t(k));
        owners.push_back(held);
        codings.Add(Jpeg(*held, 75), held, rowBytes, [&](std::vector<uint8_t>& bytes, bool coded) {
            EXPECT_TRUE(coded);
            EXPECT_FALSE(bytes.empty());
            ++done;
        });
        held.reset();
        size_t alive = 0;
        for (const auto& owner : owners)
            alive += owner.expired() ? 0 : 1;
        EXPECT_LE(alive, 2u) << k;
        EXPECT_GE(done, k - 1);
    }
    codings.Finish();
    EXPECT_EQ(done, 10);
}

TEST(ImageCodings, AFailedCodingComesBackWithItsRows)
{
    platform::StartImageLibrary();
    // Wider than a JPEG can be.
    std::shared_ptr<HeldRows> held = MakeRows(70000, 1, 3);
    std::weak_ptr<HeldRows> owner = held;
    printcap::CImageCodings codings(2);
    bool called = false;
    const HeldRows* rows = held.get();
    codings.Add(Jpeg(*held, 60), held, held->rows.size(), [&](std::vector<uint8_t>& bytes, bool coded) {
        called = true;
        EXPECT_FALSE(coded);
        EXPECT_TRUE(bytes.empty());
        // The rows are still there for what is stored instead.
        ASSERT_FALSE(owner.expired());
        auto image = platform::DecodedImage::FromBitmapRows(rows->header.data(), rows->rows.data());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Width(), 70000);
        std::vector<uint8_t> bmp;
        EXPECT_TRUE(image->Encode(platform::kImageBmp, 0, bmp));
    });
    held.reset();
    codings.Finish();
    EXPECT_TRUE(called);
    EXPECT_TRUE(owner.expired());
}

TEST(ImageCodings, CodingsDroppedWithTheQueueCallNothing)
{
    platform::StartImageLibrary();
    std::vector<std::weak_ptr<HeldRows>> owners;
    int calls = 0, before = 0;
    {
        printcap::CImageCodings codings(4);
        for (int k = 0; k < 20; ++k) {
            std::shared_ptr<HeldRows> held = MakeRows(300, 200, uint8_t(k));
            owners.push_back(held);
            // Codings done by now are given their bytes as the next is added.
            codings.Add(Jpeg(*held, 60), held, held->rows.size(), [&](std::vector<uint8_t>&, bool) { ++calls; });
        }
        before = calls;
    }
    EXPECT_EQ(calls, before);
    EXPECT_LT(calls, 20);
    for (const auto& owner : owners)
        EXPECT_TRUE(owner.expired());
}

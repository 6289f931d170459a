// libPixelCodec.so as a host binds it: dlopen, dlsym, the block handed over
// on every call, the exports, and calls from several threads at once.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

namespace {

using pctest::Bytes;

// Loads the shared library anew for each test and looks up both entries, so the tests call it
// through plain function pointers. The pointers are valid until TearDown closes the handle.
class PixelCodecLibrary : public ::testing::Test {
protected:
    // The fatal assertions here keep the test body from running with a null entry.
    void SetUp() override {
        const std::string path = std::string(DRAVO_BIN_DIR) + "/" + kPixelCodecLibrary;
        // RTLD_NOW resolves the symbols at load time, so a missing one fails here and not in the
        // middle of a call. RTLD_LOCAL keeps the library's symbols from serving later loads.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        m_method = reinterpret_cast<PixelCodecMethodFn>(dlsym(m_handle, kPixelCodecEntry));
        m_init = reinterpret_cast<InitFilterDllFn>(dlsym(m_handle, "InitFilterDll"));
        ASSERT_NE(m_method, nullptr);
        ASSERT_NE(m_init, nullptr);
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so the handle may still be null.
    void TearDown() override {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }

    void* m_handle = nullptr;
    PixelCodecMethodFn m_method = nullptr;
    InitFilterDllFn m_init = nullptr;
};

TEST_F(PixelCodecLibrary, EncodesThroughTheExportAndHandsABlockOverEveryTime) {
    EXPECT_EQ(m_init(), 0);
    const Bytes data(10000, 'x');
    EncodeRequest request{};
    request.Data = data.data();
    request.Size = static_cast<uint32_t>(data.size());
    const int32_t n = m_method(&request, PIXELCODEC_FLATE);
    ASSERT_GT(n, 0);
    ASSERT_NE(request.OutData, nullptr);
    EXPECT_EQ(request.OutSize, static_cast<uint32_t>(n));
    // The reference comes from EncodeWith, which calls the encoder linked into the test program
    // and does not pass through the export.
    EXPECT_EQ(Bytes(request.OutData, request.OutData + n), pctest::EncodeWith(PIXELCODEC_FLATE, data));
    // The block belongs to the caller, who releases it with free.
    std::free(request.OutData);

    // A failure (a fax request without an image) still hands over an empty block.
    EncodeRequest failed{};
    failed.Data = data.data();
    failed.Size = static_cast<uint32_t>(data.size());
    // Mode 1 asks for ASCII85 text; even so the failed request must report size 0 and no end mark.
    failed.Mode = 1;
    EXPECT_EQ(m_method(&failed, PIXELCODEC_FAX_G4), 0);
    EXPECT_NE(failed.OutData, nullptr);
    EXPECT_EQ(failed.OutSize, 0u);
    std::free(failed.OutData);
    EXPECT_EQ(m_method(nullptr, PIXELCODEC_FLATE), 0);
}

TEST(PixelCodecExports, OnlyTheTwoEntriesAreExported) {
    const std::string path = std::string(DRAVO_BIN_DIR) + "/" + kPixelCodecLibrary;
    std::string out;
    // nm lists the dynamic symbols and awk keeps the global code, data and weak ones. A weak
    // template instance that slipped out would thus fail the test too. Sorting makes the order
    // fixed for the comparison.
    ASSERT_EQ(pctest::Run("nm -D --defined-only " + pctest::Quote(path) + " | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort",
                          &out),
              0);
    EXPECT_EQ(out, "InitFilterDll\nPixelCodecMethod\n");
}

TEST_F(PixelCodecLibrary, FourThreadsGetTheBytesOfOneAfterTheOther) {
    pctest::ScratchDir dir;
    const pctest::Raster grey = pctest::MakeRaster(dir, "gray", 160, 120);
    const pctest::Raster colour = pctest::MakeRaster(dir, "color", 160, 120);
    const pctest::Raster mono = pctest::MakeRaster(dir, "mono", 160, 120);
    // A job points at a raster declared above, which the threads share and only read; the rasters
    // must outlive the join.
    struct Job {
        int32_t type;
        const pctest::Raster* raster;
    };
    std::vector<Job> jobs = {{PIXELCODEC_LZW, &grey},        {PIXELCODEC_FLATE, &colour},
                             {PIXELCODEC_RUNLENGTH, &grey},  {PIXELCODEC_FAX_G3, &mono},
                             {PIXELCODEC_FAX_G4, &mono},     {PIXELCODEC_DCT_LOW, &colour},
                             {PIXELCODEC_DCT_HIGH, &grey},   {PIXELCODEC_JPX_MEDIUM, &colour},
                             {PIXELCODEC_DJVU_PHOTO_1, &colour}, {PIXELCODEC_DJVU_BITONAL_1, &mono}};
    // A local copy, so that the lambda captures the plain function pointer by value and not the
    // fixture.
    const PixelCodecMethodFn method = m_method;
    auto run = [method](const Job& job) {
        const pctest::Raster& r = *job.raster;
        // Zero components marks a raster of packed bits: its bits are inverted for the encoder and
        // it is announced as one component. The vector is a copy of its own, so the swap below
        // leaves the shared raster alone.
        Bytes data = r.components == 0 ? pctest::MonoInput(r) : r.pixels;
        EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, r.components == 0 ? 1 : r.components);
        // The JPEG 2000 types want B, G, R. Rows stay top first here, since the test compares
        // outputs with each other and not with the picture.
        if (job.type >= PIXELCODEC_JPX_LOW && job.type <= PIXELCODEC_JPX_HIGH) {
            info.BitsPerPixel = 24;
            for (size_t i = 0; i < data.size(); i += 3)
                std::swap(data[i], data[i + 2]);
        }
        EncodeRequest request{};
        request.Image = &info;
        request.Data = data.data();
        request.Size = static_cast<uint32_t>(data.size());
        const int32_t n = method(&request, job.type);
        // A result of zero or less makes the range empty.
        Bytes out(request.OutData, request.OutData + (n > 0 ? n : 0));
        std::free(request.OutData);
        return out;
    };
    // The reference results are complete before the first thread starts.
    std::vector<Bytes> serial;
    for (const Job& job : jobs)
        serial.push_back(run(job));
    // Sized in advance: each thread appends to its own inner vector, and the outer one does not
    // move while they run.
    std::vector<std::vector<Bytes>> parallel(4);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it; the rest is captured by
    // reference and stays alive until the join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread starts at another job, so different coders overlap in time. Thread 1
            // begins with job 1 and ends with job (9 + 1) % 10 = 0.
            for (size_t k = 0; k < jobs.size(); ++k)
                parallel[t].push_back(run(jobs[(k + t) % jobs.size()]));
        });
    for (auto& th : threads)
        th.join();
    for (const Bytes& b : serial)
        EXPECT_FALSE(b.empty());
    for (int t = 0; t < 4; ++t)
        for (size_t k = 0; k < jobs.size(); ++k) {
            // The same shifted index finds the serial result that belongs to place k of thread t.
            SCOPED_TRACE("thread " + std::to_string(t) + " type " + std::to_string(jobs[(k + t) % jobs.size()].type));
            EXPECT_EQ(parallel[t][k], serial[(k + t) % jobs.size()]);
        }
}

}  // namespace

// A multi-page TIFF of one-pixel pages made into one book by
// ConvertFileToQUIR: 1,000 and 10,000 pages. Target: the time grows in
// proportion to the pages (the reported complexity is O(N)), as it does for
// archives.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "quircore/QUIRCore.h"

namespace {

// A grey TIFF of `pages` pages of one pixel each.
bool MakeTiff(const std::string& path, int64_t pages)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return false;
    uint8_t pixel = 128;
    bool ok = true;
    // A failed write clears ok and ends the loop, so the caller gets false instead of a file with
    // fewer pages than it asked for.
    for (int64_t page = 0; page < pages && ok; ++page) {
        // The tags are set again for each page because TIFFWriteDirectory finishes the current
        // directory and starts a new one with default values.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 1u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Row 0 is the page's single row. The directory is written after its scanline has
        // succeeded, and both calls return 1 on success.
        ok = TIFFWriteScanline(tiff, &pixel, 0, 0) == 1 && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

int g_pages = 0;

void BM_TiffPagesToBook(benchmark::State& state)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "bench-tiff-", ec);
    const std::string source = folder + "/pages.tif";
    const std::string output = folder + "/book.quir";
    if (!MakeTiff(source, state.range(0))) {
        state.SkipWithError("the TIFF was not made");
        return;
    }
    // ConvertParams takes raw pointers from c_str(), so these strings are declared outside the
    // loop and outlive each conversion.
    const std::u16string wideSource = platform::Utf8ToUtf16(source).value_or(u"");
    const std::u16string wideOutput = platform::Utf8ToUtf16(output).value_or(u"");
    const std::u16string work = platform::Utf8ToUtf16(folder).value_or(u"");
    // Set up once before the loop, so the measured time covers the conversion alone.
    InitQUIRCoreDLL();
    for (auto _ : state) {
        ConvertParams params{};
        params.SourcePath = wideSource.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = wideOutput.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.WorkingFolder = work.c_str();
        params.EventCallback = [](const void*) { ++g_pages; };
        g_pages = 0;
        const int32_t result = ConvertFileToQUIR(&params);
        if (result != 0) {
            // Leaves the loop with break, not return, so that the library is still shut down and
            // the folder removed below.
            state.SkipWithError(("conversion failed: " + std::to_string(result)).c_str());
            break;
        }
    }
    DestroyQUIRCoreDLL();
    platform::RemoveTree(folder, ec);
    // Gives the page count as N; Complexity(oN) then fits the times of the 1,000 and 10,000 page
    // runs to a line.
    state.SetComplexityN(state.range(0));
    // kIsRate divides the total by the elapsed seconds: 10,000 pages converted once in 4 seconds
    // give 2,500.
    state.counters["pages_per_second"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TiffPagesToBook)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
    ->Iterations(1);

}  // namespace

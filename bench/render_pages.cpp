// Scanned pages (A4 at 300 dpi, JPEG) drawn at 150 dpi: a book of the pages
// drawn page by page through the document's RenderPage, the raster render
// device alone decoding each page and drawing it scaled into a page buffer,
// and pdftoppm -r 150 and mutool draw -r 150 on the img2pdf PDF of the same
// pages. Target: the book's pages at least as fast as pdftoppm
// (pages_per_second). The pages are made once with ImageMagick; the tools run
// as child processes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/EosMemoryStream.h"
#include "package/XdaPackage.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocument.h"

namespace {

constexpr int kPages = 100;
// Both sizes are even, so halving them for 150 dpi is exact: 1240 by 1754 pixels. At 300 dpi 2480
// pixels are 2480 / 300 * 25.4 = about 210 mm, the width of A4.
constexpr int kPageWidth = 2480, kPageHeight = 3508;

// Owns the temporary folder and all made in it: the JPEG files, the PDF and the book. ok turns
// true only when the last step has succeeded, so every benchmark tests it before using the paths.
// An early return still leaves a fully constructed object, whose destructor then removes the pages
// made so far.
struct ScannedBook {
    std::string folder;
    std::vector<std::string> pages;
    std::string pdf;
    std::string quir;
    bool ok = false;

    ScannedBook()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench-render-", ec);
        if (folder.empty())
            return;
        std::string list;
        for (int i = 0; i < kPages; ++i) {
            // The band's first corner moves down 10 pixels a page, from y = 300 on page 0 to y =
            // 1290 on page 99, so the pages are not copies of one picture.
            std::string page = folder + "/page" + std::to_string(i) + ".jpg";
            // Grey paper with noise and dark bands standing for lines of text.
            std::string command = "convert -size " + std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight) +
                                  " xc:gray92 +noise Gaussian -fill black -draw 'rectangle 200," +
                                  std::to_string(300 + i * 10) + " 2280,360' -quality 85 '" + page + "'";
            if (std::system(command.c_str()) != 0)
                return;
            pages.push_back(page);
            // Each entry brings its own leading space and quotes, so the list can be appended
            // directly to the img2pdf command, in page order.
            list += " '" + page + "'";
        }
        pdf = folder + "/book.pdf";
        // The book is built only if img2pdf succeeded; ok therefore vouches for the PDF and the
        // book together.
        ok = std::system(("img2pdf -o '" + pdf + "'" + list).c_str()) == 0 && MakeQuirBook();
    }

    // The same pages as a book: one page part and one image per page, one
    // unit a pixel at 300 dpi.
    bool MakeQuirBook()
    {
        quir = folder + "/book.quir";
        std::u16string path = platform::Utf8ToUtf16(quir).value_or(u"");
        XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
        IXdaPackage* raw = nullptr;
        if (CreateXdaPackage(&params, &raw) != 0)
            return false;
        std::unique_ptr<IXdaPackage> package(raw);
        if (package->Create(path.c_str(), kXdaSubsetFull, kXdaVersion11, 0, 0) != 0)
            return false;
        const std::string size = std::to_string(kPageWidth) + " " + std::to_string(kPageHeight);
        // A unit of 0.0846666667 mm is 25.4 / 300, which lets the boxes below be written in pixel
        // counts. The page entries are appended in the loop, so this string stays open until all
        // pages are known. The IDs used, 2 to 4 and 1000 to 1099, stay below MaxUnitID.
        std::string document = "<Document><CommonData><DefaultUnit>0.0846666667</DefaultUnit><MaxUnitID>9000"
                               "</MaxUnitID><PageArea><PhysicalBox>0 0 " + size + "</PhysicalBox><ApplicationBox>0 0 " +
                               size + "</ApplicationBox></PageArea></CommonData><Pages><PageSet Count=\"" +
                               std::to_string(kPages) + "\">";
        XdaEcsPair end{XDA_ECS_END, nullptr};
        // Turns the package's zero-for-success code into true, so that calls can be chained with
        // && and ||. The length is passed explicitly because JPEG data contains zero bytes.
        auto add = [&](const std::string& name, const std::string& bytes) {
            std::u16string item = platform::Utf8ToUtf16(name).value_or(u"");
            return package->AddItemFromMemory(item.c_str(), bytes.data(), int64_t(bytes.size()), &end, 1, 0) == 0;
        };
        for (int i = 0; i < kPages; ++i) {
            const std::string n = std::to_string(i + 1);
            // IDs and folders count from different bases: i = 0 gives ID 1000 and folder Page_1,
            // filled from page0.jpg.
            document += "<Page ID=\"" + std::to_string(1000 + i) + "\" BaseLoc=\"Page_" + n + "/Content.xml\"/>";
            std::ifstream in(pages[size_t(i)], std::ios::binary);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The matrix stretches the image's unit square to 2480 by 3508 units, the whole page.
            // BaseRef 4 must match the Image ID in Res.xml, and that file's BaseLoc plus the image
            // name must lead to the Res/scan.jpg added below.
            std::string content = "<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID=\"2\"><PageObject "
                                  "ID=\"3\" BaseRef=\"4\" CTM=\"[" + std::to_string(kPageWidth) + " 0 0 " +
                                  std::to_string(kPageHeight) + " 0 0]\"/></PageBlock></Layer></Content></Page>";
            std::string res = "<Res BaseLoc=\"Res\"><Images><Image ID=\"4\"><Data><ImageFile>scan.jpg</ImageFile>"
                              "</Data></Image></Images></Res>";
            if (!add("/Doc_0/Page_" + n + "/Content.xml", content) || !add("/Doc_0/Page_" + n + "/Res.xml", res) ||
                !add("/Doc_0/Page_" + n + "/Res/scan.jpg", jpeg))
                return false;
        }
        document += "</PageSet></Pages></Document>";
        const std::string main = "<__main Version=\"1.2\" PhysicalModel=\"XDA\" SubsetType=\"QUIR_Full\"><DocBody>"
                                 "<DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>b</DocID></DocInfo></DocBody></__main>";
        // Save runs only after both of these items were added; any failure before it makes the
        // whole set count as not made.
        return add("/__main.xml", main) && add("/Doc_0/Document.xml", document) && package->Save(0, 0) == 0;
    }
    ~ScannedBook()
    {
        std::error_code ec;
        // The folder name is empty when it could not be created, and then there is nothing to
        // remove.
        if (!folder.empty())
            platform::RemoveTree(folder, ec);
    }
};

ScannedBook& Book()
{
    // Built at the first call and kept until the process exits, so all benchmarks share one set.
    // Each benchmark calls this before its timed loop, which keeps the slow making of the pages
    // out of the figures.
    static ScannedBook book;
    return book;
}

// A 32-bit buffer of one page at 150 dpi.
RenderTarget PageTarget(std::vector<uint32_t>& pixels)
{
    RenderTarget target;
    target.width = kPageWidth / 2;
    target.height = kPageHeight / 2;
    target.pixelFormat = 1;
    target.dpi = 150;
    // Only a pointer is kept: the caller's vector must already hold width * height pixels, and
    // must neither be resized nor destroyed while the target is in use.
    target.pixels = pixels.data();
    return target;
}

void BM_RasterDevicePages(benchmark::State& state)
{
    ScannedBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the pages were not made");
        return;
    }
    // The files are read into memory up front, so the loop times decoding and drawing but no disk
    // reads.
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& page : book.pages) {
        std::ifstream in(page, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int width = kPageWidth / 2, height = kPageHeight / 2;
    std::vector<uint32_t> pixels(size_t(width) * height);
    RenderTarget target = PageTarget(pixels);
    IZemRenderDevice* made = nullptr;
    if (CreateRenderDevice(1, &target, &made) != 0) {
        state.SkipWithError("no device");
        return;
    }
    std::unique_ptr<IZemRenderDevice> device(made);
    for (auto _ : state) {
        for (std::vector<uint8_t>& file : files) {
            device->Attach(1, &target, false, 0);
            device->SetRenderFlags(14);
            // Declared before the bitmap made from it, so it is destroyed after that bitmap.
            CEosMemoryStream stream(file.data(), int64_t(file.size()), int64_t(file.size()));
            std::unique_ptr<IZemRenderBitmap> image(device->CreateBitmapFromStream(&stream));
            // The rectangle covers the whole target, so a 2480 by 3508 scan is drawn at half size
            // in each direction.
            const double rect[4] = {0, 0, double(width), double(height)};
            device->DrawImage(image.get(), rect, 1, nullptr);
            device->Detach();
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Each iteration draws all pages: 3 iterations in 6 seconds would give 300 / 6 = 50 pages per
    // second.
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BookPages(benchmark::State& state)
{
    ScannedBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the pages were not made");
        return;
    }
    // Opening the book and getting its document happen once, before the loop; the figure covers
    // drawing and releasing pages.
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = nullptr;
    std::u16string path = platform::Utf8ToUtf16(book.quir).value_or(u"");
    if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0) {
        state.SkipWithError("the book does not open");
        return;
    }
    const int width = kPageWidth / 2, height = kPageHeight / 2;
    std::vector<uint32_t> pixels(size_t(width) * height);
    RenderTarget target = PageTarget(pixels);
    // The box is in page units, one per pixel at 300 dpi, while the target has half as many pixels
    // each way.
    QuirRect box{0, 0, double(kPageWidth), double(kPageHeight)};
    for (auto _ : state) {
        for (int page = 1; page <= kPages; ++page) {
            // RenderPage is given page numbers from 1, unlike the zero-based JPEG file names.
            QuirRenderRecord record{page, 1, &target, box, 1.0, 1.0, 0.0, 14, 1.0, 0};
            if (document->RenderPage(&record, nullptr) != 0) {
                state.SkipWithError("a page did not draw");
                break;
            }
            document->ReleasePage(page);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    file.Close();
}

// Times the command as a whole: process start, reading the PDF, drawing and writing the pictures.
// A non-zero exit status ends the benchmark with an error.
void RunTool(benchmark::State& state, const std::string& command)
{
    ScannedBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the pages were not made");
        return;
    }
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.counters["pages_per_second"] =
        benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Pdftoppm(benchmark::State& state)
{
    ScannedBook& book = Book();
    // The pictures go into the shared folder, where later iterations overwrite them and the
    // destructor removes them.
    RunTool(state, "pdftoppm -r 150 '" + book.pdf + "' '" + book.folder + "/ppm'");
}

void BM_MutoolDraw(benchmark::State& state)
{
    ScannedBook& book = Book();
    // mutool replaces %d with the page number, giving one file per page.
    RunTool(state, "mutool draw -q -r 150 -o '" + book.folder + "/mu%d.ppm' '" + book.pdf + "'");
}

}  // namespace

// Wall time is needed for the comparison, since the tools work in child processes whose CPU time
// is not that of this process.
BENCHMARK(BM_BookPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterDevicePages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

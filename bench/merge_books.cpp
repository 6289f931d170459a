// Merging three books of 100 pages into one, as a Merge job does: the first
// saved as the target (SaveAs), the other two appended with
// InsertPagesFromFile, the target saved in place. Next to it, `qpdf --empty
// --pages a.pdf b.pdf c.pdf -- out.pdf` on img2pdf PDFs of the same pages.
// Target: the kernel at least as fast as qpdf.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BookFiles.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

using bench::ProgramFolder;
using bench::ShellQuote;
// Sets the length of each source book and PDF, the insert positions and the expected total
// together, so a change here keeps both benchmarks on the same amount of work.
constexpr int kPages = 100;

// Text that is not valid UTF-8 becomes an empty string, so the failure shows only when a later
// call uses the path.
std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text).value_or(u""); }

// Three books and three PDFs of 100 pictures each.
struct MergeFiles {
    std::string folder = bench::ScratchFolder("bench_merge_books");
    std::string quir[3];
    std::string pdf[3];
    // Stays empty only when all three books and PDFs were made; both benchmarks test it before
    // they start timing.
    std::string error;

    // Stops at the first failed step, which leaves the later entries of `quir` and `pdf` empty.
    // The folder is already set here, as member initialisers run before this body.
    MergeFiles()
    {
        const char* colours[3] = {"white", "lightblue", "khaki"};
        for (int i = 0; i < 3; ++i) {
            const std::string picture = folder + "/page" + std::to_string(i) + ".png";
            const std::string tiff = folder + "/pages" + std::to_string(i) + ".tif";
            const std::string draw = "convert -size 320x240 xc:" + std::string(colours[i]) +
                                     " -fill black -draw 'circle 160,120 160,40' " + ShellQuote(picture);
            // The duplicates come on top of the picture itself: 99 copies plus the original give a
            // TIFF of 100 pages.
            if (std::system(draw.c_str()) != 0 ||
                std::system(("convert " + ShellQuote(picture) + " -duplicate " + std::to_string(kPages - 1) + " " +
                             ShellQuote(tiff)).c_str()) != 0) {
                error = "convert failed";
                return;
            }
            quir[i] = folder + "/book" + std::to_string(i) + ".quir";
            const std::string convert = ShellQuote(ProgramFolder() + "/JobRunner") + " -c -i " + ShellQuote(tiff) +
                                        " -o " + ShellQuote(quir[i]) + " >/dev/null 2>&1";
            if (std::system(convert.c_str()) != 0 || !std::filesystem::exists(quir[i])) {
                error = "JobRunner did not make the book";
                return;
            }
            pdf[i] = folder + "/pages" + std::to_string(i) + ".pdf";
            if (!bench::Img2Pdf(picture, kPages, pdf[i])) {
                error = "img2pdf failed";
                return;
            }
        }
    }
};

MergeFiles& Files()
{
    // Built on the first call and then shared. Both benchmarks call this before their loops, so
    // making the files is not timed.
    static MergeFiles files;
    return files;
}

// One merge; false when a step fails.
bool KernelMerge(const std::u16string& resources, const std::u16string (&books)[3], const std::u16string& target)
{
    {
        // The inner scope ends the first book's use before the target is opened below as a file of
        // its own.
        CQuirFile first(resources.c_str(), nullptr);
        int32_t version = 0, subset = 0;
        if (first.Open(books[0].c_str(), 0) != 0 || first.GetVersionAndSubset(&version, &subset) != 0)
            return false;
        // The cast is unchecked, so the number passed to CastTo must match the interface type
        // named here; only null is caught.
        auto* save = static_cast<IQuirFileSave*>(first.CastTo(100));
        if (!save || save->SaveAsNoProgress(target.c_str(), version, subset) != 0)
            return false;
        first.Close();
    }
    CQuirFile file(resources.c_str(), nullptr);
    IQuirDocument* document = nullptr;
    if (file.Open(target.c_str(), 0) != 0 || file.GetDocument(&document, 0, nullptr) != 0)
        return false;
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    bool done = edit != nullptr;
    for (int i = 1; i < 3 && done; ++i) {
        // Each book goes in right behind the pages already there: at 101 for i = 1, at 201 for i =
        // 2. The second position exists only once the first insert has worked, hence the stop on
        // failure.
        const QuirInsertPagesRequest request{kPages * i + 1, books[i].c_str(), 1, kPages};
        done = edit->InsertPagesFromFile(&request) == 0;
    }
    int32_t pages = 0;
    // Short-circuiting keeps a partly merged document from being saved. A saved one must still
    // count 300 pages for the merge to pass.
    done = done && edit->Save(0) == 0 && document->GetPageCount(&pages) == 0 && pages == 3 * kPages;
    // Also reached when the cast, an insert or the save failed, so the document is given back
    // before its file closes on those paths too.
    file.ReleaseDocument(document);
    file.Close();
    return done;
}

void KernelMergeBooks(benchmark::State& state)
{
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const std::u16string resources = Wide(ProgramFolder() + "/");
    const std::u16string books[3] = {Wide(Files().quir[0]), Wide(Files().quir[1]), Wide(Files().quir[2])};
    const std::string target = Files().folder + "/merged.quir";
    for (auto _ : state) {
        // Every pass starts without a target, so SaveAs always creates the file. The removal lies
        // inside the timed loop and counts towards the result.
        std::filesystem::remove(target);
        if (!KernelMerge(resources, books, Wide(target))) {
            state.SkipWithError("the merge failed");
            break;
        }
    }
    state.counters["pages"] = 3 * kPages;
}

void QpdfMergePdfs(benchmark::State& state)
{
    if (!Files().error.empty()) {
        state.SkipWithError(Files().error.c_str());
        return;
    }
    const std::string command = "qpdf --empty --pages " + ShellQuote(Files().pdf[0]) + " " +
                                ShellQuote(Files().pdf[1]) + " " + ShellQuote(Files().pdf[2]) + " -- " +
                                ShellQuote(Files().folder + "/merged.pdf");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("qpdf failed");
    state.counters["pages"] = 3 * kPages;
}

}  // namespace

// Wall time is needed for a fair comparison: qpdf works in a child process, whose CPU time would
// not show in this process's own.
BENCHMARK(KernelMergeBooks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QpdfMergePdfs)->Unit(benchmark::kMillisecond)->UseRealTime();

// Merging three books of 100 pages into one, as a Merge job does: the first
// saved as the target (SaveAs), the other two appended with
// InsertPagesFromFile, the target saved in place. Next to it, `qpdf --empty
// --pages a.pdf b.pdf c.pdf -- out.pdf` on img2pdf PDFs of the same pages.
// Target: the kernel at least as fast as qpdf.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

constexpr int kPages = 100;

std::string ProgramFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text).value_or(u""); }

// Three books and three PDFs of 100 pictures each.
struct MergeFiles {
    std::string folder;
    std::string quir[3];
    std::string pdf[3];
    std::string error;

    MergeFiles()
    {
        std::error_code ec;
        folder = platform::CreateTempFolder("", "bench_merge_books", ec);
        if (folder.empty()) {
            error = "no folder";
            return;
        }
        const char* colours[3] = {"white", "lightblue", "khaki"};
        for (int i = 0; i < 3; ++i) {
            const std::string picture = folder + "/page" + std::to_string(i) + ".png";
            const std::string tiff = folder + "/pages" + std::to_string(i) + ".tif";
            if (std::system(("convert -size 320x240 xc:" + std::string(colours[i]) + " -fill black -draw 'circle 160,120 "
                             "160,40' " + Quote(picture)).c_str()) != 0 ||
                std::system(("convert " + Quote(picture) + " -duplicate " + std::to_string(kPages - 1) + " " +
                             Quote(tiff)).c_str()) != 0) {
                error = "convert failed";
                return;
            }
            quir[i] = folder + "/book" + std::to_string(i) + ".quir";
            const std::string convert = Quote(ProgramFolder() + "/JobRunner") + " -c -i " + Quote(tiff) + " -o " +
                                        Quote(quir[i]) + " >/dev/null 2>&1";
            if (std::system(convert.c_str()) != 0 || !std::filesystem::exists(quir[i])) {
                error = "JobRunner did not make the book";
                return;
            }
            pdf[i] = folder + "/pages" + std::to_string(i) + ".pdf";
            std::string list;
            for (int n = 0; n < kPages; ++n)
                list.append(1, ' ').append(Quote(picture));
            if (std::system(("img2pdf" + list + " -o " + Quote(pdf[i])).c_str()) != 0) {
                error = "img2pdf failed";
                return;
            }
        }
    }
    ~MergeFiles()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

MergeFiles& Files()
{
    static MergeFiles files;
    return files;
}

// One merge; false when a step fails.
bool KernelMerge(const std::u16string& resources, const std::u16string (&books)[3], const std::u16string& target)
{
    {
        CQuirFile first(resources.c_str(), nullptr);
        int32_t version = 0, subset = 0;
        if (first.Open(books[0].c_str(), 0) != 0 || first.GetVersionAndSubset(&version, &subset) != 0)
            return false;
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
        const QuirInsertPagesRequest request{kPages * i + 1, books[i].c_str(), 1, kPages};
        done = edit->InsertPagesFromFile(&request) == 0;
    }
    int32_t pages = 0;
    done = done && edit->Save(0) == 0 && document->GetPageCount(&pages) == 0 && pages == 3 * kPages;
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
    const std::string command = "qpdf --empty --pages " + Quote(Files().pdf[0]) + " " + Quote(Files().pdf[1]) + " " +
                                Quote(Files().pdf[2]) + " -- " + Quote(Files().folder + "/merged.pdf");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("qpdf failed");
    state.counters["pages"] = 3 * kPages;
}

}  // namespace

BENCHMARK(KernelMergeBooks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QpdfMergePdfs)->Unit(benchmark::kMillisecond)->UseRealTime();

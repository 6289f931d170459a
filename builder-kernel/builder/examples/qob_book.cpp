// qob_book_example OUTPUT_FOLDER [PAGES]: builds a book of PAGES pages
// (200 by default) through libQOBKernel.so and saves it in every subset and
// version, once in one go ("save") and once page by page ("pages"). Prints
// one line per book: SAVED <subset> <version> <mode> <code> <path>.
#include <cstdio>

#include "ExampleHelpers.h"
#include <cstdlib>
#include <string>

#include "BookContent.h"
#include "qob/QOBKernel.h"

namespace {

// Builds one book and returns 0 or the first failing code; -1 means that no file object could be
// made.
int32_t BuildAndSave(const std::string& folder, const std::string& path, int32_t subset, int32_t version,
                     bool pageByPage, int32_t pages)
{
    IQOBFile* file = QOB_CreateFile(Widen(folder + "/work").c_str());
    if (file == nullptr)
        return -1;
    IQOBDoc* doc = file->AddDocument();
    FillDocument(doc, subset, version);
    int32_t code = 0;
    if (pageByPage) {
        code = file->BeginSave(Widen(path).c_str(), subset, version, nullptr);
        // A failed BeginSave or flush stops the loop before another page is built.
        for (int32_t n = 1; code == 0 && n <= pages; ++n) {
            FillPage(doc, doc->AddPage(), n, subset, version);
            // Flushing every tenth page keeps at most ten unwritten pages in memory. With 25 pages
            // it runs after 10 and 20, and the last five are still unflushed when EndSave is
            // called.
            if (n % 10 == 0)
                code = doc->FlushPages(-1);
        }
        // EndSave runs even after a failure, but its code counts only if nothing failed earlier.
        int32_t end = file->EndSave();
        if (code == 0)
            code = end;
    } else {
        for (int32_t n = 1; n <= pages; ++n)
            FillPage(doc, doc->AddPage(), n, subset, version);
        code = file->Save(Widen(path).c_str(), subset, version, nullptr);
    }
    // Frees the document and its pages too, so doc must not be used after this.
    QOB_DeleteFile(file);
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qob_book_example OUTPUT_FOLDER [PAGES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Text that is not a number gives 0, and the books are then built without pages.
    const int32_t pages = argc > 2 ? std::atoi(argv[2]) : 200;
    if (QOB_Initialize(nullptr) != 1) {
        std::fprintf(stderr, "the kernel did not start\n");
        // A failed start still needs its matching QOB_Destroy.
        QOB_Destroy();
        return 1;
    }
    const struct {
        int32_t code;
        const char* word;
    } subsets[] = {{QOB_SUBSET_A, "A"}, {QOB_SUBSET_M, "M"}, {QOB_SUBSET_FULL, "Full"}};
    const struct {
        int32_t code;
        const char* word;
    } versions[] = {{QOB_VERSION_10, "1.0"}, {QOB_VERSION_11, "1.1"}, {QOB_VERSION_12, "1.2"}};
    // Three subsets, three versions and two modes give 18 books. A failed one shows only as a
    // nonzero code in its SAVED line; the loop goes on and the exit code stays 0.
    for (const auto& subset : subsets) {
        for (const auto& version : versions) {
            for (bool pageByPage : {false, true}) {
                const char* mode = pageByPage ? "pages" : "save";
                std::string path = folder + "/book_" + subset.word + "_" + version.word + "_" + mode + ".quir";
                int32_t code = BuildAndSave(folder, path, subset.code, version.code, pageByPage, pages);
                std::printf("SAVED %s %s %s %d %s\n", subset.word, version.word, mode, code, path.c_str());
            }
        }
    }
    QOB_Destroy();
    return 0;
}

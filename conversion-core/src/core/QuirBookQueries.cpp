/*
 * Answers single questions about a book, opening it anew for each one. The public functions pass
 * WithOpenBook a lambda that stores its answer in captured locals, so no kernel object outlives
 * the call.
 */
#include "core/QuirBookQueries.h"

#include "quircore/ZemKernelLoader.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace quircore {
namespace {

// Starts the kernel, opens the book and hands the open file to `query`;
// closes, destroys the file object and stops the kernel whatever happens.
template <typename Query>
bool WithOpenBook(const char16_t* path, Query query)
{
    const ZemKernelExports* kernel = LoadZemKernel();
    if (kernel == nullptr || path == nullptr)
        return false;
    if (kernel->initialize(kernel->folder.c_str(), nullptr) != 0)
        return false;
    bool answered = false;
    IQuirFile* file = nullptr;
    // Each level undoes only what it began: a file that did not open is destroyed but not closed.
    if (kernel->createFile(&file) == 0 && file != nullptr) {
        if (file->Open(path, 0) == 0) {
            answered = query(*file);
            file->Close();
        }
        kernel->destroyFile(file);
    }
    kernel->destroy();
    return answered;
}

}  // namespace

int32_t QuirBookPageCount(const char16_t* path)
{
    int32_t count = 0;
    // The returned flag can be ignored, because count stays 0 or is reset to 0 on each failing
    // path.
    WithOpenBook(path, [&](IQuirFile& file) {
        IQuirDocument* document = nullptr;
        if (file.GetDocument(&document, 0, nullptr) != 0 || document == nullptr)
            return false;
        if (document->GetPageCount(&count) != 0 || count < 0)
            count = 0;
        file.ReleaseDocument(document);
        return true;
    });
    return count;
}

bool QuirBookSubset(const char16_t* path, int32_t* subset)
{
    int32_t version = 0;
    int32_t found = 0;
    const bool answered = WithOpenBook(path, [&](IQuirFile& file) {
        return file.GetVersionAndSubset(&version, &found) == 0;
    });
    // The caller's value is left untouched on failure, and a null subset just asks whether the
    // query succeeds.
    if (answered && subset != nullptr)
        *subset = found;
    return answered;
}

}  // namespace quircore

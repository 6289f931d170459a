/*
 * Builds books by driving the document kernel: merging ranges of several books, cutting a range
 * out of one, setting a cover and laying a page under page 1. A target is first made as a full
 * copy of a book and then edited in place, each step opening the file afresh and closing it before
 * the next step opens it. The public functions load and initialize the kernel, run the steps and
 * destroy the kernel again. Results are 0, a WorkflowResult, a code from the kernel, or a plain 1
 * where an object or page count could not be had.
 */
#include "BookParts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "quircore/ZemKernelLoader.h"
#include "settings_env/FileIO.h"
#include "workflow/ConvertJob.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace workflow {
namespace {

// One opened book, closed and destroyed on every path out.
class OpenBook
{
public:
    // Keeps only a reference to the kernel, which must outlive this object; the callers destroy
    // the kernel after the helper using it has returned.
    explicit OpenBook(const quircore::ZemKernelExports& kernel) : m_kernel(kernel) {}
    OpenBook(const OpenBook&) = delete;
    OpenBook& operator=(const OpenBook&) = delete;
    // Undoes the steps in reverse: the document goes back to its file, the file is closed if it
    // was opened, and only then is it destroyed.
    ~OpenBook()
    {
        if (m_file == nullptr)
            return;
        if (m_document != nullptr)
            m_file->ReleaseDocument(m_document);
        if (m_open)
            m_file->Close();
        m_kernel.destroyFile(m_file);
    }

    int32_t Open(const std::u16string& path)
    {
        int32_t result = m_kernel.createFile(&m_file);
        // A success code with no file is turned into 1, so that a result of 0 always means File()
        // and Document() have an object to work on.
        if (result != 0 || m_file == nullptr)
            return result != 0 ? result : 1;
        result = m_file->Open(path.c_str(), 0);
        m_open = result == 0;
        return result;
    }

    IQuirFile& File() { return *m_file; }

    // Fetched on first use and kept for later calls. Call it only after Open has returned 0; a
    // null return means the document could not be had.
    IQuirDocument* Document()
    {
        if (m_document == nullptr && m_file->GetDocument(&m_document, 0, nullptr) != 0)
            m_document = nullptr;
        return m_document;
    }

private:
    const quircore::ZemKernelExports& m_kernel;
    IQuirFile* m_file = nullptr;
    IQuirDocument* m_document = nullptr;
    bool m_open = false;
};

// Saves the copy under the source's own version and subset, so the target keeps the format of the
// book it came from.
int32_t CopyBook(const quircore::ZemKernelExports& kernel, const std::u16string& source,
                 const std::u16string& target)
{
    OpenBook book(kernel);
    if (int32_t result = book.Open(source); result != 0)
        return result;
    int32_t version = 0;
    int32_t subset = 0;
    if (int32_t result = book.File().GetVersionAndSubset(&version, &subset); result != 0)
        return result;
    auto* save = static_cast<IQuirFileSave*>(book.File().CastTo(100));
    if (save == nullptr)
        return 1;
    return save->SaveAsNoProgress(target.c_str(), version, subset);
}

// Cuts the book down to pages first to last, counted from 1 and inclusive. For a 10-page book and
// the range 3 to 7 it removes 3 pages from page 8, then 2 from page 1, and reports 5.
int32_t KeepRange(const quircore::ZemKernelExports& kernel, const std::u16string& target, int32_t first,
                  int32_t last, int32_t* pages)
{
    OpenBook book(kernel);
    if (int32_t result = book.Open(target); result != 0)
        return result;
    IQuirDocument* document = book.Document();
    auto* edit = document != nullptr ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    int32_t count = 0;
    if (edit == nullptr || document->GetPageCount(&count) != 0)
        return 1;
    // A negative last means up to the end, and one past the end is cut back to it. An empty book
    // gives last 0 and so fails the range check below.
    if (last < 0 || last > count)
        last = count;
    if (first < 1 || first > last)
        return kWorkflowBadJob;
    // The tail goes first: removing the leading pages would renumber the rest and make last point
    // at the wrong page.
    if (last < count) {
        if (int32_t result = edit->RemovePages(last + 1, count - last); result != 0)
            return result;
    }
    if (first > 1) {
        if (int32_t result = edit->RemovePages(1, first - 1); result != 0)
            return result;
    }
    // A range that covers the whole book changed nothing, so the file is left as copied.
    if (last < count || first > 1) {
        if (int32_t result = edit->Save(0); result != 0)
            return result;
    }
    *pages = last - first + 1;
    return 0;
}

std::u16string CoverFormat(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/cover" has no format. The length
    // counted here includes the dot, so a format has at most 30 characters.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || path.size() - dot > 31)
        return std::u16string();
    return path.substr(dot + 1);
}

int32_t SetCover(IQuirFile& file, const std::u16string& cover)
{
    const std::optional<std::string> name = ToSystemPath(cover);
    std::vector<uint8_t> bytes;
    if (name) {
        std::ifstream in(*name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::u16string format = CoverFormat(cover);
    // A path that cannot be converted, a file that cannot be read and an empty file all leave
    // bytes empty and end here. The size must also fit the int32_t used below.
    if (bytes.empty() || bytes.size() > INT32_MAX || format.empty())
        return kWorkflowBadJob;
    IQuirDocInfo* info = file.GetDocumentEntry(0);
    auto* edit = info != nullptr ? static_cast<IQuirDocInfoEdit*>(info->CastTo(109)) : nullptr;
    if (edit == nullptr)
        return 1;
    // Zeroed first, so the characters after the copied format stay null.
    QuirItemData data{};
    std::copy(format.begin(), format.end(), data.format);
    data.size = static_cast<int32_t>(bytes.size());
    data.data = bytes.data();
    return edit->SetCover(&data);
}

// Appends a book's range to the open target.
int32_t AppendBook(const quircore::ZemKernelExports& kernel, IQuirDocument& document, IQuirDocumentEdit& edit,
                   const BookRange& book)
{
    OpenBook source(kernel);
    if (int32_t result = source.Open(book.path); result != 0)
        return result;
    int32_t count = 0;
    int32_t pages = 0;
    if (source.Document() == nullptr || source.Document()->GetPageCount(&count) != 0 ||
        document.GetPageCount(&pages) != 0)
        return 1;
    // The same range rule as in KeepRange: negative or too large means the book's last page.
    const int32_t last = book.last < 0 || book.last > count ? count : book.last;
    if (book.first < 1 || book.first > last)
        return kWorkflowBadJob;
    // Inserting at pages + 1 appends. With 5 pages in the target and the range 2 to 4, the request
    // reads position 6, first page 2, count 3.
    const QuirInsertPagesRequest request{pages + 1, book.path.c_str(), book.first, last - book.first + 1};
    return edit.InsertPagesFromFile(&request);
}

// The first book becomes the target, copied and trimmed on disk; the others are appended to it in
// order. The callback gets the target's running page total, not the pages of the book just added.
int32_t MergeInto(const quircore::ZemKernelExports& kernel, const std::vector<BookRange>& books,
                  const std::u16string& target, const std::u16string& cover,
                  const std::function<void(int32_t pages)>& merged)
{
    int32_t pages = 0;
    if (int32_t result = CopyBook(kernel, books.front().path, target); result != 0)
        return result;
    if (int32_t result = KeepRange(kernel, target, books.front().first, books.front().last, &pages); result != 0)
        return result;
    if (merged)
        merged(pages);
    // Opened only now, after CopyBook and KeepRange have closed their own handles on the target.
    OpenBook book(kernel);
    if (int32_t result = book.Open(target); result != 0)
        return result;
    IQuirDocument* document = book.Document();
    auto* edit = document != nullptr ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    if (edit == nullptr)
        return 1;
    for (size_t i = 1; i < books.size(); ++i) {
        if (int32_t result = AppendBook(kernel, *document, *edit, books[i]); result != 0)
            return result;
        if (document->GetPageCount(&pages) != 0)
            return 1;
        if (merged)
            merged(pages);
    }
    if (!cover.empty())
        if (int32_t result = SetCover(book.File(), cover); result != 0)
            return result;
    // The appended pages and the cover are written by this one save. A single book without a cover
    // was already finished by KeepRange.
    return books.size() > 1 || !cover.empty() ? edit->Save(0) : 0;
}

// A part of an Unbind that takes the job's cover.
int32_t CoverPart(const quircore::ZemKernelExports& kernel, const std::u16string& target, const std::u16string& cover)
{
    OpenBook book(kernel);
    if (int32_t result = book.Open(target); result != 0)
        return result;
    IQuirDocument* document = book.Document();
    auto* edit = document != nullptr ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    if (edit == nullptr)
        return 1;
    if (int32_t result = SetCover(book.File(), cover); result != 0)
        return result;
    return edit->Save(0);
}

int32_t Underlay(const quircore::ZemKernelExports& kernel, const std::u16string& target,
                 const std::u16string& redHead)
{
    OpenBook book(kernel);
    if (int32_t result = book.Open(target); result != 0)
        return result;
    IQuirDocument* document = book.Document();
    auto* edit = document != nullptr ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    if (edit == nullptr)
        return 1;
    if (int32_t result = edit->ReplacePageFromFile(1, redHead.c_str(), 1, kQuirPageUnderlay); result != 0)
        return result;
    return edit->Save(0);
}

}  // namespace

int32_t UnderlayRedHead(const std::u16string& target, const std::u16string& redHead)
{
    const quircore::ZemKernelExports* kernel = quircore::LoadZemKernel();
    if (kernel == nullptr)
        return kWorkflowUnsupported;
    if (int32_t result = kernel->initialize(kernel->folder.c_str(), nullptr); result != 0)
        return result;
    // Underlay closes its book before it returns, so no kernel object is left when destroy runs. A
    // failure does not remove the target, unlike in MergeBooks.
    const int32_t result = Underlay(*kernel, target, redHead);
    kernel->destroy();
    return result;
}

int32_t MergeBooks(const std::vector<BookRange>& books, const std::u16string& target, const std::u16string& cover,
                   const std::function<void(int32_t pages)>& merged)
{
    // MergeInto takes books.front() unchecked, so an empty list has to stop here.
    if (books.empty())
        return kWorkflowBadJob;
    const quircore::ZemKernelExports* kernel = quircore::LoadZemKernel();
    if (kernel == nullptr)
        return kWorkflowUnsupported;
    if (int32_t result = kernel->initialize(kernel->folder.c_str(), nullptr); result != 0)
        return result;
    const int32_t result = MergeInto(*kernel, books, target, cover, merged);
    kernel->destroy();
    // Removes a half-made target once the kernel has let go of it. The earlier returns come before
    // anything was written and leave an existing file alone.
    if (result != 0)
        RemoveFile(target);
    return result;
}

// Best effort: a path that cannot be converted is skipped, and the result of the removal is
// ignored, so a file that was never made does no harm.
void RemoveFile(const std::u16string& path)
{
    if (const std::optional<std::string> name = ToSystemPath(path))
        std::remove(name->c_str());
}

// Copies the whole source and cuts the copy, so the source itself is not edited. The page count
// goes to pages only on success, and pages may be null.
int32_t SaveBookPart(const std::u16string& source, const std::u16string& target, int32_t first, int32_t last,
                     int32_t* pages, const std::u16string& cover)
{
    const quircore::ZemKernelExports* kernel = quircore::LoadZemKernel();
    if (kernel == nullptr)
        return kWorkflowUnsupported;
    if (int32_t result = kernel->initialize(kernel->folder.c_str(), nullptr); result != 0)
        return result;
    int32_t kept = 0;
    int32_t result = CopyBook(*kernel, source, target);
    if (result == 0)
        result = KeepRange(*kernel, target, first, last, &kept);
    // The cover comes last, on a fresh open, once KeepRange has saved and closed the part.
    if (result == 0 && !cover.empty())
        result = CoverPart(*kernel, target, cover);
    kernel->destroy();
    if (result != 0)
        RemoveFile(target);
    else if (pages != nullptr)
        *pages = kept;
    return result;
}

}  // namespace workflow

// The sheet output merge.
#include "SheetMerge.h"

#include <cstdio>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include "FileFilter.h"
#include "printquir/PrintQUIR.h"
#include "quircore/ZemKernelLoader.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace printquir {

namespace {

// Joins the books that single sheets were printed into to one book at the destination. The usable
// outputs are picked by opening each one, the first is copied to a work file, the pages of the
// rest are appended there, and the saved result is renamed over the destination. The kernel has to
// stay initialized for as long as any book is open.
constexpr int32_t kDocumentEdit = 108;
constexpr int32_t kNoEditor = 8;

// The document kernel is loaded on the first merge: a conversion that
// merges no sheets never maps it.
struct KernelScope {
    KernelScope()
        : kernel(quircore::LoadZemKernel()),
          ok(kernel != nullptr && kernel->initialize(kernel->folder.c_str(), nullptr) == 0)
    {
    }
    ~KernelScope()
    {
        if (ok)
            kernel->destroy();
    }
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;
    // Must stay declared before ok, whose initializer reads it.
    const quircore::ZemKernelExports* kernel;
    bool ok;
};

// One opened book with its first document.
class OpenedBook {
public:
    // Stops at the first step that fails; the members then tell the destructor how much to undo.
    explicit OpenedBook(const std::u16string& path) : m_kernel(quircore::LoadZemKernel())
    {
        if (!m_kernel || m_kernel->createFile(&m_file) != 0 || !m_file)
            return;
        if (m_file->Open(path.c_str(), 0) != 0)
            return;
        // Set before the document is fetched, so a file without one is still closed.
        m_opened = true;
        if (m_file->GetDocument(&m_document, 0, nullptr) != 0)
            m_document = nullptr;
    }
    ~OpenedBook()
    {
        if (m_document)
            m_file->ReleaseDocument(m_document);
        if (m_file) {
            if (m_opened)
                m_file->Close();
            m_kernel->destroyFile(m_file);
        }
    }
    OpenedBook(const OpenedBook&) = delete;
    OpenedBook& operator=(const OpenedBook&) = delete;

    // Owned by the book: the pointer is valid only while this object lives.
    IQuirDocument* Document() const { return m_document; }
    int32_t Pages() const { return m_document ? m_document->PageCount() : 0; }

private:
    const quircore::ZemKernelExports* m_kernel;
    IQuirFile* m_file = nullptr;
    IQuirDocument* m_document = nullptr;
    bool m_opened = false;
};

bool SamePath(const std::u16string& a, const std::u16string& b)
{
    return SystemPath(a) == SystemPath(b);
}

bool HasDocument(const std::u16string& path)
{
    if (!FileExists(path))
        return false;
    OpenedBook book(path);
    return book.Document() != nullptr;
}

// Appends the pages of `others` to the book at `path` and saves it.
int32_t AppendAndSave(const std::u16string& path, const std::vector<std::u16string>& others)
{
    OpenedBook base(path);
    if (!base.Document())
        return kPrintFailed;
    auto* editor = static_cast<IQuirDocumentEdit*>(base.Document()->CastTo(kDocumentEdit));
    if (!editor)
        return kNoEditor;
    // Insert positions count from 1: a base of 3 pages takes the next book at 4, and if that has 2
    // pages, the one after at 6.
    int32_t position = base.Pages() + 1;
    for (const std::u16string& other : others) {
        int32_t pages = 0;
        {
            // The block closes this book before the editor opens the same file by name.
            OpenedBook counted(other);
            pages = counted.Pages();
        }
        if (pages <= 0)
            continue;
        const QuirInsertPagesRequest request{position, other.c_str(), 1, pages};
        if (const int32_t rc = editor->InsertPagesFromFile(&request); rc != 0)
            return rc;
        position += pages;
    }
    return editor->Save(0);
}

// A new empty file beside the destination (the rename over it stays on one
// file system).
std::u16string WorkCopyName(const std::u16string& destination)
{
    const std::string path = SystemPath(destination);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::error_code ec;
    const std::string work = platform::CreateTempFile(path.substr(0, slash), ".merge-", ".quir", ec);
    return work.empty() ? std::u16string() : platform::Utf8ToUtf16(work).value_or(u"");
}

}  // namespace

int32_t MergeSheetOutputs(const std::vector<std::u16string>& outputs, const std::u16string& destination)
{
    // Declared first, so it is destroyed after every book opened below.
    KernelScope kernel;
    if (!kernel.ok)
        return kPrintFailed;
    // The sheets that printed into a book, in order; a later output that
    // opens without a document cannot be counted and is left out.
    std::vector<std::u16string> books;
    for (const std::u16string& output : outputs)
        if (HasDocument(output))
            books.push_back(output);
    // Stays a failure when there is no book, no work file or no copy.
    int32_t result = kPrintFailed;
    const std::u16string work = books.empty() ? std::u16string() : WorkCopyName(destination);
    if (!work.empty() && CopyFileOver(books[0], work)) {
        result = AppendAndSave(work, std::vector<std::u16string>(books.begin() + 1, books.end()));
        // The work book is closed by now, as AppendAndSave has returned; the rename replaces the
        // destination in one step.
        if (result == 0 && std::rename(SystemPath(work).c_str(), SystemPath(destination).c_str()) != 0)
            result = kPrintFailed;
    }
    if (!work.empty())
        RemoveFile(work);
    // A failed merge leaves nothing at the destination, not even an earlier file, while outputs at
    // other paths are kept.
    if (result != 0) {
        RemoveFile(destination);
        return result;
    }
    // Outputs left out of the merge are removed too; one that shares the destination's path now
    // holds the merged book and stays.
    for (const std::u16string& output : outputs)
        if (!SamePath(output, destination))
            RemoveFile(output);
    return 0;
}

}  // namespace printquir

// The sheet output merge.
#include "SheetMerge.h"

#include "FileFilter.h"
#include "printquir/PrintQUIR.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"
#include "zem/ZEMKernel.h"

namespace printquir {

namespace {

constexpr int32_t kDocumentEdit = 108;
constexpr int32_t kNoEditor = 8;

struct KernelScope {
    KernelScope() : ok(ZEM_Initialize(nullptr, nullptr) == 0) {}
    ~KernelScope()
    {
        if (ok)
            ZEM_Destroy();
    }
    KernelScope(const KernelScope&) = delete;
    KernelScope& operator=(const KernelScope&) = delete;
    bool ok;
};

// One opened book with its first document.
class OpenedBook {
public:
    explicit OpenedBook(const std::u16string& path)
    {
        if (ZEM_CreateQUIRFile(&m_file) != 0 || !m_file)
            return;
        if (m_file->Open(path.c_str(), 0) != 0)
            return;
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
            ZEM_DestoryQUIRFile(m_file);
        }
    }
    OpenedBook(const OpenedBook&) = delete;
    OpenedBook& operator=(const OpenedBook&) = delete;

    IQuirDocument* Document() const { return m_document; }
    int32_t Pages() const { return m_document ? m_document->PageCount() : 0; }

private:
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

// Inserts the pages of `others` at position (moving on) and saves.
int32_t InsertAndSave(const std::u16string& destination, const std::vector<std::u16string>& others,
                      bool atFront)
{
    OpenedBook base(destination);
    if (!base.Document())
        return kPrintFailed;
    auto* editor = static_cast<IQuirDocumentEdit*>(base.Document()->CastTo(kDocumentEdit));
    if (!editor)
        return kNoEditor;
    int32_t position = atFront ? 1 : base.Pages() + 1;
    for (const std::u16string& other : others) {
        if (!FileExists(other))
            continue;
        int32_t pages = 0;
        {
            OpenedBook counted(other);
            if (!counted.Document())
                continue;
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

}  // namespace

int32_t MergeSheetOutputs(const std::vector<std::u16string>& outputs, const std::u16string& destination,
                          SheetMergeForm form)
{
    KernelScope kernel;
    if (!kernel.ok)
        return kPrintFailed;
    const size_t m = outputs.size();
    // The base: the first (appending) or last (prepending) output that opens.
    size_t base = m;
    if (form == SheetMergeForm::Append) {
        for (size_t i = 0; i < m && base == m; ++i)
            if (HasDocument(outputs[i]))
                base = i;
    } else {
        for (size_t k = m; k-- > 0 && base == m;)
            if (HasDocument(outputs[k]))
                base = k;
    }
    int32_t result = kPrintFailed;
    if (base < m && (SamePath(outputs[base], destination) || CopyFileOver(outputs[base], destination))) {
        std::vector<std::u16string> others;
        if (form == SheetMergeForm::Append)
            others.assign(outputs.begin() + static_cast<std::ptrdiff_t>(base) + 1, outputs.end());
        else
            others.assign(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(base));
        result = InsertAndSave(destination, others, form == SheetMergeForm::Prepend);
    }
    if (result != 0) {
        RemoveFile(destination);
        return result;
    }
    for (const std::u16string& output : outputs)
        if (!SamePath(output, destination))
            RemoveFile(output);
    return 0;
}

}  // namespace printquir

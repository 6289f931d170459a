// Fuzzes the kernel: an arbitrary archive is written to a scratch file, loaded
// as a book (container, container.xml, OPF, NCX), opened, paginated with a
// host that reads image headers, its pages read (every text run's characters
// and origins), and every item read through LoadItem. Inputs of odd size are
// streamed as long books are (documents parsed one at a time, pages through
// the spill, each released once read, the first read again).
#include "../tools/PageHost.h"
#include "jov/JOVKernel.h"
#include "kernel/JOVBook.h"
#include "package/BookModel.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::string g_scratch;
volatile double g_sink;

// Reads what a host reads of a run, so that a dangling pointer shows.
void Touch(const EKTextRun* run)
{
    double sum = 0;
    for (int32_t k = 0; run->characters && k < run->glyphCount; ++k)
        sum += run->characters[k] + run->origins[k][0] + run->origins[k][1];
    g_sink = sum;
}

void RemoveScratch()
{
    if (!g_scratch.empty())
        unlink(g_scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::error_code ec;
    g_scratch = platform::CreateTempFile("", "fuzz_epub", ec);
    if (g_scratch.empty())
        std::abort();
    std::atexit(RemoveScratch);
    JOV_Initialize(u"/nonexistent-resources/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(g_scratch.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::u16string path = platform::Utf8ToUtf16(g_scratch).value_or(std::u16string());
    const bool streamed = size % 2 == 1;
    IJOVBook* book = JOV_CreateFile(path.c_str(), streamed ? nullptr : u"/nonexistent-work/");
    if (!book)
        return 0;
    if (streamed)
        static_cast<CJOVBook*>(book)->SetStreamMode(CJOVBook::kStreamAlways);
    CPageHost host;
    if (book->Load(nullptr, &host) == 0) {
        const double rect[4] = {0, 0, 100, 140};
        const double margins[4] = {5, 5, 5, 5};
        book->SetPageRect(rect);
        book->SetMargins(margins);
        book->Open(96);
        book->Paginate();
        const auto read = [book](int32_t n) {
            IJOVPage* page = book->GetPage(n);
            if (!page)
                return;
            page->First();
            while (page->Next())
                if (const EKPageItem* item = page->Current(); item && item->kind == EK_ITEM_TEXT)
                    Touch(static_cast<const EKTextRun*>(item->payload));
        };
        for (int32_t n = 1; n <= book->CountPages(); ++n) {
            read(n);
            book->ReleasePage(n);
        }
        if (book->CountPages() > 0)
            read(1);
        EKItemData* cover = nullptr;
        int32_t page = 0;
        book->GetCover(&cover, &page);
        book->FreeItemData(&cover);
    }
    if (EKBookModel* model = static_cast<CJOVBook*>(book)->Model()) {
        for (const std::u16string& name : model->container->ItemNames()) {
            EKItemData* item = book->LoadItem(name.c_str());
            book->FreeItemData(&item);
        }
    }
    JOV_DeleteFile(book);
    return 0;
}

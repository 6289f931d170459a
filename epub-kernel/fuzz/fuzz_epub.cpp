// Fuzzes the package layer: an arbitrary archive is written to a scratch file,
// loaded as a book (container, container.xml, OPF, NCX), opened, and every
// item read through LoadItem.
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
    IJOVBook* book = JOV_CreateFile(path.c_str(), u"/nonexistent-work/");
    if (!book)
        return 0;
    if (book->Load(nullptr, nullptr) == 0) {
        book->Open(96);
        book->Paginate();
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

// Every reader of the Word-structure library over a hostile XML file, each
// with the count its count call gave (bounded) as the array's capacity.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "docinfo/DocInfoProbe.h"

namespace {

// The folder is made on the first call and the same path is returned from then on, so each input
// overwrites the one before, and processes running side by side do not share a file.
const std::string& FuzzPath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-wordinfo-XXXXXX";
        // mkdtemp writes the final name into its argument, so it needs a writable buffer that ends
        // in zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        const char* folder = ::mkdtemp(buffer.data());
        static std::string made = folder ? folder : "";
        // Registered after made is constructed, so at exit it runs before made is destroyed. made
        // is static, which lets the handler use it without a capture.
        std::atexit([] {
            std::error_code ec;
            if (!made.empty())
                std::filesystem::remove_all(made, ec);
        });
        // If no folder could be made, the file goes directly into /tmp and nothing is removed at
        // exit.
        return (folder ? made : std::string("/tmp")) + "/info.xml";
    }();
    return path;
}

// Calls the reader twice: with a null array for the count, then with an array of that size.
template <typename Record, typename Reader>
void ReadAll(Reader reader, const char16_t* path)
{
    int32_t count = 0;
    if (!reader(path, &count, nullptr) || count <= 0)
        return;
    // A count taken from the file could ask for huge amounts of memory. The bounded value is also
    // what the reader gets as capacity.
    count = count > 4096 ? 4096 : count;
    std::vector<Record> records(static_cast<size_t>(count));
    reader(path, &count, records.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(FuzzPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::u16string path(FuzzPath().begin(), FuzzPath().end());
    const int32_t idle[] = {2, 5};
    // Paired with ClearIdlePageArray at the end; no return lies between the two, so every run that
    // gets here also reaches the clearing call.
    GetIdlePageArray(idle, 2);
    ReadAll<QuirOutlineRecord>(GetWordOutlineForQUIR, path.c_str());
    ReadAll<__tagCATALOGNODE>(GetWordOutlineForZID, path.c_str());
    ReadAll<__tagGOTOPAGELINK>(GetWordGotoPageLinkForZID, path.c_str());
    ReadAll<__tagADDRESSLINK>(GetWordAddressLinkForZID, path.c_str());
    int32_t paragraphs = 0, pages = 0;
    if (GetWordStructInfo(path.c_str(), &paragraphs, &pages, nullptr, nullptr) && paragraphs >= 0 && pages >= 0) {
        paragraphs = paragraphs > 4096 ? 4096 : paragraphs;
        pages = pages > 4096 ? 4096 : pages;
        // The extra element keeps data() from being null when a count is 0, as null is what the
        // counting call passes.
        std::vector<ParagraphInfoRecord> p(size_t(paragraphs) + 1);
        std::vector<PageInfoRecord> q(size_t(pages) + 1);
        GetWordStructInfo(path.c_str(), &paragraphs, &pages, p.data(), q.data());
    }
    // Fixed page numbers, tried whether or not the file describes such pages.
    for (int32_t page = 1; page <= 3; ++page) {
        int32_t count = 0;
        PageInfoRecord area{};
        if (!GetWordStructInfoByPageNum(path.c_str(), page, &count, nullptr, &area) || count <= 0)
            continue;
        count = count > 4096 ? 4096 : count;
        std::vector<ParagraphInfoRecord> records(static_cast<size_t>(count));
        GetWordStructInfoByPageNum(path.c_str(), page, &count, records.data(), &area);
    }
    const char16_t* filePath = nullptr;
    const char16_t* fileName = nullptr;
    GetWordFilePathAndName(path.c_str(), &filePath, &fileName);
    ClearIdlePageArray();
    return 0;
}

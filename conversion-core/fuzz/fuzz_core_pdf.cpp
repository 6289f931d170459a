// The PDF engine over PDF input: the whole conversion, ConvertFileToQUIR,
// from the bytes as a .pdf source to a book in a private folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/WideText.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::error_code ec;
    g_folder = platform::CreateTempFolder("", "fuzz_core_pdf", ec);
    if (g_folder.empty())
        std::abort();
    InitQUIRCoreDLL();
    std::atexit([] {
        DestroyQUIRCoreDLL();
        std::error_code ignored;
        platform::RemoveTree(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source = g_folder + "/book.pdf", output = g_folder + "/book.quir";
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;
    const std::u16string wideSource = FromUtf8(source), wideOutput = FromUtf8(output);
    ConvertOptions options;
    options.QUIRFileType = 0;
    ConvertParams params{};
    params.SourcePath = wideSource.c_str();
    params.OutputPath = wideOutput.c_str();
    params.FirstPage = 1;
    params.LastPage = 4;
    params.FirstPageNumber = 1;
    params.LastPageNumber = -1;
    params.Options = &options;
    ConvertFileToQUIR(&params);
    std::remove(output.c_str());
    std::remove(source.c_str());
    return 0;
}

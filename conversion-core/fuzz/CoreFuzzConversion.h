#pragma once
// The whole conversion, ConvertFileToQUIR, over fuzz input: the bytes are
// written as a source file of a private folder and converted into a book
// there; both files are removed after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/WideText.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

inline std::string& CoreFuzzFolder()
{
    static std::string folder;
    return folder;
}

// Starts the core and makes the private folder (removed at exit): in memory
// (/dev/shm) when the system has it, so that each input's source and book
// cost no file system work, else in the private temporary folder.
inline void StartCoreFuzzing(const char* prefix)
{
    std::error_code ec;
    CoreFuzzFolder() = platform::CreateTempFolder("/dev/shm", prefix, ec);
    if (CoreFuzzFolder().empty())
        CoreFuzzFolder() = platform::CreateTempFolder("", prefix, ec);
    if (CoreFuzzFolder().empty())
        std::abort();
    InitQUIRCoreDLL();
    std::atexit([] {
        DestroyQUIRCoreDLL();
        std::error_code ignored;
        platform::RemoveTree(CoreFuzzFolder(), ignored);
    });
}

// Converts the bytes as "<folder>/<sourceName>", pages 1 to lastPage.
inline void ConvertFuzzInput(const uint8_t* data, size_t size, const char* sourceName, ConvertOptions& options,
                             int32_t lastPage)
{
    const std::string source = CoreFuzzFolder() + "/" + sourceName, output = CoreFuzzFolder() + "/book.quir";
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (!file)
        return;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return;
    const std::u16string wideSource = FromUtf8(source), wideOutput = FromUtf8(output);
    ConvertParams params{};
    params.SourcePath = wideSource.c_str();
    params.OutputPath = wideOutput.c_str();
    params.FirstPage = 1;
    params.LastPage = lastPage;
    params.FirstPageNumber = 1;
    params.LastPageNumber = -1;
    params.Options = &options;
    ConvertFileToQUIR(&params);
    std::remove(output.c_str());
    std::remove(source.c_str());
}

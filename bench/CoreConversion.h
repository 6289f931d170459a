#pragma once
// One run of the conversion core for the benchmarks: pages 1 to lastPage (-1:
// all) of a source into a book, page numbers from 1.
#include <cstdint>
#include <string>

#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

// The core's result; onEvent sees the progress records (may be null).
inline int32_t ConvertPages(const std::string& source, const std::string& output, ConvertOptions* options,
                            int32_t lastPage, ConvertEventCallback onEvent = nullptr)
{
    const std::u16string wideSource = platform::Utf8ToUtf16(source).value_or(std::u16string());
    const std::u16string wideOutput = platform::Utf8ToUtf16(output).value_or(std::u16string());
    ConvertParams params{};
    params.SourcePath = wideSource.c_str();
    params.FirstPage = 1;
    params.LastPage = lastPage;
    params.OutputPath = wideOutput.c_str();
    params.FirstPageNumber = 1;
    params.LastPageNumber = -1;
    params.Options = options;
    params.EventCallback = onEvent;
    return ConvertFileToQUIR(&params);
}

// Load, Open and Paginate of a book by the EPUB kernel, and the timed
// `mutool draw -F stext` of the same book at the same page and font size,
// for the kernel's pagination benchmarks.
#pragma once

#include "jov/IJOVBook.h"
#include "jov/JOVKernel.h"

#include "platform/CodePage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

struct PageSetting {
    double widthMm = 120, heightMm = 160, marginMm = 10, points = 10;
};

// Load, Open and Paginate; the page count, or -1.
inline int32_t PaginateBook(const std::string& path, const PageSetting& setting)
{
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(std::u16string());
    IJOVBook* book = JOV_CreateFile(wide.c_str(), nullptr);
    if (!book)
        return -1;
    int32_t pages = -1;
    if (book->Load(nullptr, nullptr) == 0) {
        const double rect[4] = {0, 0, setting.widthMm, setting.heightMm};
        const double margins[4] = {setting.marginMm, setting.marginMm, setting.marginMm, setting.marginMm};
        book->SetMargins(margins);
        book->SetPageRect(rect);
        book->SetBaseFontSize(setting.points);
        if (book->Open(96) == 0 && book->Paginate() == 0)
            pages = book->CountPages();
    }
    JOV_DeleteFile(book);
    return pages;
}

// Paginates the book once per iteration; the pages made in all, or -1 after a failure.
inline int64_t RunPagination(benchmark::State& state, const std::string& path, const PageSetting& setting)
{
    JOV_Initialize(nullptr);
    int64_t pages = 0;
    for (auto _ : state) {
        const int32_t made = PaginateBook(path, setting);
        if (made <= 0) {
            state.SkipWithError("pagination failed");
            pages = -1;
            break;
        }
        pages += made;
    }
    JOV_Destroy();
    return pages;
}

// `mutool draw -F stext -o /dev/null` of the book once per iteration.
inline void RunMutoolStext(benchmark::State& state, const std::string& path, const PageSetting& setting)
{
    if (std::system("command -v mutool >/dev/null 2>&1") != 0) {
        state.SkipWithError("mutool is not installed");
        return;
    }
    const double w = setting.widthMm / 25.4 * 72, h = setting.heightMm / 25.4 * 72;
    const std::string command = "mutool draw -q -F stext -o /dev/null -W " + std::to_string(w) + " -H " +
                                std::to_string(h) + " -S " + std::to_string(setting.points) + " '" + path + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mutool failed");
            break;
        }
}

}  // namespace bench

// Scratch folders, pandoc-made EPUB books and PDF page counts for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace bench {

// A 4 x 4 PNG.
inline const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26, 0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xfc, 0xcf, 0xc0, 0x00, 0x47, 0x4c, 0x0c, 0x0c, 0xa8, 0x1c, 0x00, 0x48, 0x86,
    0x02, 0x06, 0xb0, 0x0c, 0x05, 0xb5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The program's scratch folder, made on the first call (named after
// `prefix`) and removed when the program ends.
inline const std::string& ScratchFolder(const char* prefix)
{
    static const struct Scratch {
        std::string path;
        explicit Scratch(const char* name)
        {
            std::error_code ec;
            path = platform::CreateTempFolder("", name, ec);
            if (path.empty())
                throw std::runtime_error("no scratch folder");
        }
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } scratch(prefix);
    return scratch.path;
}

// The folder of the running benchmark, where the suite's programs lie.
inline std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    return std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string();
}

// `text` as one shell word.
inline std::string ShellQuote(const std::string& text) { return "'" + text + "'"; }

// A PDF of `pages` copies of `picture` made by img2pdf; false when it fails.
inline bool Img2Pdf(const std::string& picture, int pages, const std::string& pdf)
{
    std::string list;
    for (int n = 0; n < pages; ++n)
        list.append(1, ' ').append(ShellQuote(picture));
    return std::system(("img2pdf" + list + " -o " + ShellQuote(pdf)).c_str()) == 0;
}

// The page count of a PDF as `mutool show` reads it; 0 when it cannot.
inline int MutoolPageCount(const std::string& pdf)
{
    int count = 0;
    if (std::FILE* pipe = ::popen(("mutool show '" + pdf + "' trailer/Root/Pages/Count 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(pipe, "%d", &count) != 1)
            count = 0;
        ::pclose(pipe);
    }
    return count;
}

// Runs the mutool `command` that writes `pdf` once per iteration (page
// counting untimed); the pages made in all, or -1 after a failure.
inline int64_t RunMutool(benchmark::State& state, const std::string& command, const std::string& pdf)
{
    int64_t pages = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mutool convert failed");
            return -1;
        }
        state.PauseTiming();
        pages += MutoolPageCount(pdf);
        state.ResumeTiming();
    }
    return pages;
}

inline bool HavePandoc()
{
    return std::system("command -v pandoc >/dev/null 2>&1") == 0;
}

// "<folder>/<name>.epub" made by pandoc from `markdown` with a style sheet;
// empty when pandoc is missing or fails.
inline std::string MakePandocEpub(const std::string& folder, const std::string& name, const std::string& markdown)
{
    if (!HavePandoc())
        return std::string();
    std::ofstream(folder + "/book.css") << "body { margin: 0 1em } h1 { page-break-before: always; "
                                           "font-size: 1.6em } p { text-indent: 2em; margin: 0.3em 0 } "
                                           "em { font-style: italic } .note { color: #444 }\n";
    std::ofstream(folder + "/" + name + ".md") << markdown;
    const std::string command = "cd '" + folder + "' && pandoc -o '" + name + ".epub' --css book.css '" + name +
                                ".md' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? folder + "/" + name + ".epub" : std::string();
}

// About `textBytes` of chapters of Chinese and Latin paragraphs in Markdown,
// with the 4 x 4 PNG "pic.png" (written into `folder`) every tenth chapter.
inline std::string MixedChapters(const std::string& folder, std::size_t textBytes)
{
    std::ofstream(folder + "/pic.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng);
    const char16_t* const han = u"中文段落的文字排版测试用例包含标点符号，以及较长的句子。";
    const std::string chinese = platform::Utf16ToUtf8(han).value_or(std::string());
    std::string text = "% Bench\n\n";
    for (int chapter = 1; text.size() < textBytes; ++chapter) {
        const int c = (chapter - 1) % 100 + 1;
        text += "# Chapter " + std::to_string(c) + "." + std::to_string(chapter) + "\n\n";
        for (int p = 0; p < 40; ++p) {
            if (p % 2 == 0)
                for (int k = 0; k < 4; ++k)
                    text += chinese;
            else
                text += "A paragraph of *generated* Latin text, lorem ipsum dolor sit amet, consectetur "
                        "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.";
            text += "\n\n";
        }
        if (chapter % 10 == 0)
            text += "![A picture](pic.png)\n\n";
    }
    return text;
}

}  // namespace bench

#pragma once
// Test helpers of the EPUB kernel: the books that make_books.py writes once per
// test program (removed at exit), child processes, and books opened through
// the kernel.
#include "base/EosStream.h"
#include "jov/JOVKernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace epubtest {

std::u16string U16(const std::string& utf8);
std::string U8(const char16_t* text);

// The folder of the generated books; empty (the caller skips) when python3
// with lxml could not make them.
const std::string& BooksFolder();
std::string Book(const std::string& name);

// The EPUB books of Debian's live-manual-epub and ubuntu-packaging-guide-epub
// (the smoke set), sorted; empty when they are not installed.
std::vector<std::string> DebianBooks();
// pandoc's EPUB 2 and EPUB 3 output of a small book, made once; empty without pandoc.
std::vector<std::string> PandocBooks();
// A book written by python3-ebooklib, made once; empty without it.
std::string EbooklibBook();

// Runs a shell command; stdout in the result, the exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
bool HaveTool(const std::string& name);
std::string Quote(const std::string& text);
std::string Python();
// Whether the test books exist and python3-lxml can read them.
bool HaveLxmlAndBooks();

// A memory stream over a copy of `bytes`, owned by the caller.
std::unique_ptr<IEosStream> MemoryStream(const std::string& bytes);

// The kernel initialised for one test.
class KernelScope {
public:
    KernelScope() { EXPECT_EQ(JOV_Initialize(u"/nonexistent-resources/"), 0); }
    ~KernelScope() { JOV_Destroy(); }
};

struct BookDeleter {
    void operator()(IJOVBook* book) const { JOV_DeleteFile(book); }
};
using BookPtr = std::unique_ptr<IJOVBook, BookDeleter>;
BookPtr OpenBook(const std::string& path);

}  // namespace epubtest

#pragma once
// The books of the package builder's example program: each subset and
// version it reports as saved without error.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"

struct SavedBook {
    int32_t subset;
    int32_t version;
    std::string path;
};

inline std::vector<SavedBook> MakeExampleBooks(const std::string& folder)
{
    std::vector<SavedBook> books;
#ifndef QOB_BOOK_EXAMPLE
    (void)folder;
    return books;
#else
    std::string command = std::string(QOB_BOOK_EXAMPLE) + " '" + folder + "' 3";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return books;
    const std::map<std::string, int32_t> subsets{{"A", 1}, {"M", 8}, {"Full", 16}};
    const std::map<std::string, int32_t> versions{{"1.0", 0x100}, {"1.1", 0x101}, {"1.2", 0x102}};
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string tag, subset, version, mode, path;
        int code = -1;
        if (fields >> tag >> subset >> version >> mode >> code >> path && tag == "SAVED" && code == 0 &&
            subsets.count(subset) && versions.count(version))
            books.push_back({subsets.at(subset), versions.at(version), path});
    }
    pclose(pipe);
    return books;
#endif
}

// Document 0 of a saved book, opened into a new `file`; null when the book or
// its document does not open.
inline CQuirDocument* OpenSavedDocument(std::unique_ptr<CQuirFile>& file, const SavedBook& book)
{
    file = std::make_unique<CQuirFile>(u"/nonexistent", nullptr);
    const std::u16string path = platform::Utf8ToUtf16(book.path).value_or(u"");
    IQuirDocument* view = nullptr;
    if (file->Open(path.c_str(), 0) != 0 || file->GetDocument(&view, 0, nullptr) != 0)
        return nullptr;
    return static_cast<CQuirDocument*>(view);
}

// zemtool text and find: the pages' text as the page interface extracts it,
// and the number of search hits over every page.
#include "TextCommand.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

// Both commands share this text. Status 2 stands for bad arguments, while 1 is left for a book or
// page that fails.
int TextUsage()
{
    std::fprintf(stderr, "usage: zemtool text BOOK [--mode 1|2] [--lines]\n"
                         "       zemtool find BOOK QUERY [--case] [--fold] [--word] [--any]\n");
    return 2;
}

// Runs `visit` on every page of the book's first document: 0, or 1 when the
// book does not open.
template <typename Visit>
int EachPage(const char* book, const char* command, Visit visit)
{
    // A name that does not convert becomes an empty path, and Open decides the outcome.
    const std::u16string path = platform::Utf8ToUtf16(book).value_or(u"");
    CQuirFile file(u"/nonexistent", nullptr);
    if (int32_t result = file.Open(path.c_str(), 0); result != 0) {
        std::fprintf(stderr, "zemtool %s: cannot open %s (%d)\n", command, book, result);
        return 1;
    }
    IQuirDocument* document = nullptr;
    // A zero result with a null document also counts as failure, so the loop below can use
    // document unchecked. The file is already open here and must be closed before returning.
    if (int32_t result = file.GetDocument(&document, 0, nullptr); result != 0 || !document) {
        std::fprintf(stderr, "zemtool %s: no document (%d)\n", command, result);
        file.Close();
        return 1;
    }
    int status = 0;
    const int32_t pages = document->PageCount();
    // Pages are numbered from 1. A non-zero status from visit ends the loop and becomes the status
    // of the command.
    for (int32_t number = 1; number <= pages && status == 0; ++number) {
        IQuirPage* page = document->GetPage(number);
        if (!page) {
            std::fprintf(stderr, "zemtool %s: no page %d\n", command, number);
            status = 1;
            break;
        }
        status = visit(number, page);
        // The page is released even when visit failed, because the loop tests status only
        // afterwards. Whatever visit takes from the page has to be used up before it returns.
        document->ReleasePageObject(page);
    }
    file.Close();
    return status;
}

}  // namespace

int RunText(int argc, char** argv)
{
    if (argc < 1)
        return TextUsage();
    int32_t mode = 1;
    bool lines = false;
    // Element 0 is the book, so options start at 1. --mode consumes the next argument as well;
    // when it comes last it has no value and ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = true;
        else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
            mode = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        else
            return TextUsage();
    }
    return EachPage(argv[0], "text", [&](int32_t number, IQuirPage* page) {
        const char16_t* text = nullptr;
        int32_t length = 0;
        if (int32_t result = page->GetText(&text, &length, lines, mode); result != 0) {
            std::fprintf(stderr, "zemtool text: page %d: %d\n", number, result);
            return 1;
        }
        // The length from GetText counts one unit more than the text to print: a length of 6
        // yields 5 units.
        const std::string utf8 = platform::Utf16ToUtf8(std::u16string(text, static_cast<size_t>(length - 1)))
                                     .value_or("");
        std::printf("PAGE %d\n%s\n", number, utf8.c_str());
        return 0;
    });
}

int RunFind(int argc, char** argv)
{
    if (argc < 2)
        return TextUsage();
    // The query holds a pointer into this string, so the string must stay alive and unchanged
    // until EachPage returns.
    const std::u16string text = platform::Utf8ToUtf16(argv[1]).value_or(u"");
    QuirSearchQuery query{text.c_str(), 0, 0, 0, 0, -1};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0)
            query.matchCase = 1;
        else if (std::strcmp(argv[i], "--fold") == 0)
            query.foldTraditional = 1;
        else if (std::strcmp(argv[i], "--word") == 0)
            query.wholeWord = 1;
        else if (std::strcmp(argv[i], "--any") == 0)
            query.anyWord = 1;
        else
            return TextUsage();
    }
    long total = 0;
    const int status = EachPage(argv[0], "find", [&](int32_t number, IQuirPage* page) {
        QuirSearchHit* hits = nullptr;
        int32_t count = 0;
        const int32_t result = page->FindText(&query, &hits, &count);
        // Result 2 is accepted like 0. The page then adds whatever count was set, which is nothing
        // if count is still 0.
        if (result != 0 && result != 2) {
            std::fprintf(stderr, "zemtool find: page %d: %d\n", number, result);
            return 1;
        }
        // Hits with the same fields[0] count once: three hits with values 0, 0 and 1 add 2 to the
        // total. The set starts empty on each page, so equal values on different pages stay
        // separate.
        std::set<int32_t> occurrences;
        for (int32_t i = 0; i < count; ++i)
            occurrences.insert(hits[i].fields[0]);
        total += static_cast<long>(occurrences.size());
        return 0;
    });
    // A run that stopped early prints no total, since it would cover only some of the pages.
    if (status == 0)
        std::printf("HITS %ld\n", total);
    return status;
}

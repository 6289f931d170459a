// pdfprobe text and find: a page's text from a text-capture run, and every
// match of a pattern on each page, one rectangle a line in page space.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/TextPage.h"
#include "hul/Document.h"
#include "platform/CodePage.h"

int ShowText(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CDLPage* page = doc->GetPage(pageNumber);
    if (page->GetTextPage() == nullptr)
        return 1;
    std::u16string text = page->GetPageText(true);
    std::u16string lines;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            lines += text[i];
    std::printf("%s\n", platform::Utf16ToUtf8(lines).value_or("").c_str());
    return 0;
}

// FILE PATTERN [--case] [--word] [--variant[=N]]: "page x0 y0 x1 y1" per
// rectangle, the match's pieces one after the other.
int ShowFind(CDLDoc* doc, const char* pattern, int argc, char** argv, int first)
{
    bool matchCase = false, wholeWord = false;
    int32_t variant = 0;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0)
            matchCase = true;
        else if (std::strcmp(argv[i], "--word") == 0)
            wholeWord = true;
        else if (std::strcmp(argv[i], "--variant") == 0)
            variant = 1;
        else if (std::strncmp(argv[i], "--variant=", 10) == 0)
            variant = std::atoi(argv[i] + 10);
        else
            return 2;
    }
    const std::u16string text = platform::Utf8ToUtf16(pattern).value_or(u"");
    for (int32_t number = 1; number <= doc->GetPageCount(); ++number) {
        CDLPage* page = doc->GetPage(number);
        int32_t line = 0, character = 0;
        for (int32_t guard = 0; guard < 100000; ++guard) {
            const CHULTextRects* rects =
                page->FindText(text, matchCase, wholeWord, false, line, character, 0, variant);
            if (rects == nullptr || rects->GetCount() == 0)
                break;
            for (int32_t i = 0; i < rects->GetCount(); ++i) {
                const CHULTextRect* r = rects->GetAt(i);
                std::printf("%d %.3f %.3f %.3f %.3f\n", number, r->x0, r->y0, r->x1, r->y1);
            }
            line = rects->GetAt(0)->lineIndex;
            character = rects->GetAt(0)->charIndex;
        }
    }
    return 0;
}

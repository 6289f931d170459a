// Fuzzes the CSS text parser with the vocabulary built: the input is read as a
// sheet file through an in-memory archive (byte-order marks, @import) and as
// style text, then a few elements are matched against the rules it made.
#include "StoredArchive.h"
#include "jov/JOVKernel.h"
#include "package/BookModel.h"
#include "style/StyleParser.h"
#include "style/StyleStore.h"

#include "base/TextFormat.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = JOV_Initialize(u"/nonexistent-resources/") == 0;
    // The static runs initialisation once per process, on the first input. Inputs above 1 MiB
    // (1,048,576 bytes) are skipped.
    if (!initialised || size > (1u << 20))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    EKBookModel book(u"fuzz.epub", u"/nonexistent-work/");

    std::string archive;
    storedzip::AppendEntry(archive, "OEBPS/a.css", input);
    // Parsing starts at a.css, so b.css is reached only if the input imports it; its own import of
    // a.css then closes a loop.
    storedzip::AppendEntry(archive, "OEBPS/b.css", "@import \"a.css\"; p { color: red }");
    IEosStream* stream = storedzip::ArchiveStream(archive);
    if (!stream || book.container->ReadDirectory(stream) != 0)
        return 0;

    std::vector<EKStyleSheet*> queue;
    EKStyleSheet* first = RegisterStyleSheet(&book, CWideString(u"OEBPS/a.css"), nullptr);
    book.styleParser->ParseStyleSheet(book.container.get(), first, &book, &queue);
    // The parser may add to the queue while the loop runs, so it goes by index and reads the size
    // anew each time. The limit of 8 bounds import chains.
    for (std::size_t i = 0; i < queue.size() && i < 8; ++i)
        book.styleParser->ParseStyleSheet(book.container.get(), queue[i], &book, &queue);

    char16_t* text = nullptr;
    if (Utf8ToWideAllocN(input.data(), static_cast<int32_t>(input.size()), &text) >= 0 && text) {
        book.styleParser->ParseStyleText(&book, text, CWideString(u"OEBPS/text/page.xhtml"), 77);
        // The converted text is an array owned here, so it is freed once parsed.
        delete[] text;
    }

    std::vector<int32_t> sheets;
    CollectSheetScope(first, sheets, 0);
    // 77 is the number given to the style text above; without it in the scope list, the matching
    // would leave that text's rules out.
    sheets.push_back(77);
    EKElementRecord body, div, h1, p;
    body.tagId = 14;
    div.tagId = 27;
    div.selectorKeys = {{CWideString(u"#main"), 0}, {CWideString(u".note"), 2}};
    h1.tagId = 37;
    p.tagId = 64;
    p.selectorKeys = {{CWideString(u".a"), 2}, {CWideString(u".b"), 2}};
    // h1 is never on a matched path, only a closed child of div, beside p.
    div.closedChildren = {&h1};
    MatchElementStyle(&book, {&body, &div, &p}, sheets);
    MatchElementStyle(&book, {&body, &div}, sheets);
    // Repeats the first path after a shorter one, so anything kept between calls is used again.
    MatchElementStyle(&book, {&body, &div, &p}, sheets);
    return 0;
}

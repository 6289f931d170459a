// Fuzzes the XHTML page parser: any bytes as a spine item of an in-memory
// archive, with a linked sheet and a frame target beside it, parsed twice
// (the second time with the page sheet list the first parse saved).
#include "StoredArchive.h"
#include "jov/JOVKernel.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "style/DefaultStyleSheet.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    JOV_Initialize(u"/nonexistent-resources/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    EKBookModel book(u"fuzz.epub", u"/nonexistent-work/");
    std::string archive;
    storedzip::AppendEntry(archive, "OEBPS/page.xhtml", input);
    storedzip::AppendEntry(archive, "OEBPS/style.css", "@import \"more.css\"; p.a { float: left } span { display: block }");
    storedzip::AppendEntry(archive, "OEBPS/more.css", "td { white-space: pre } .b { color: red }");
    storedzip::AppendEntry(archive, "OEBPS/frame.xhtml",
                           "<html><head/><frameset cols=\"*\"><frame src=\"page.xhtml\"/></frameset></html>");
    IEosStream* stream = storedzip::ArchiveStream(archive);
    if (!stream || book.container->ReadDirectory(stream) != 0)
        return 0;
    CWideString sheet;
    LoadDefaultStyleText(sheet);
    book.styleParser->ParseStyleText(&book, sheet.GetText(), CWideString(kDefaultSheetName), 0);
    for (const char16_t* name : {u"OEBPS/page.xhtml", u"OEBPS/frame.xhtml"}) {
        ManifestItem* item = book.manifest.Add(CWideString(name));
        item->kind = EK_MANIFEST_XHTML;
        book.spine.push_back(book.manifest.SpineEntryOf(item));
    }
    ParsePendingSpineItems(&book);
    SpineEntry* page = book.spine.front();
    page->state = EK_SPINE_NOT_PARSED;
    ParseSpineEntry(&book, page);
    return 0;
}

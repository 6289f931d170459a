// pdfprobe rewrite: page contents re-emitted in the rewrite mode.
#include <cstdint>
#include <cstdio>
#include <string>

#include "hul/Document.h"
#include "writer/PlainReEmitter.h"

namespace {

// Expects a page number already checked against the page count, as ShowRewrite does. Returns 0
// when the whole file was written and 1 otherwise.
int RewritePage(CDLDoc* doc, int32_t pageNumber, const std::string& outPath)
{
    CPdfPlainReEmitter reEmitter;
    // The content is run before the output is opened, so a page that fails here leaves an existing
    // file at outPath as it was.
    if (!doc->GetPageAt(pageNumber - 1)->RunRewrite(&reEmitter)) {
        std::fprintf(stderr, "page %d: content not usable\n", pageNumber);
        return 1;
    }
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (out == nullptr) {
        std::perror(outPath.c_str());
        return 1;
    }
    const CPdfContentBuffer& buffer = reEmitter.Buffer();
    const bool written = std::fwrite(buffer.Data(), 1, buffer.GetLength(), out) == buffer.GetLength();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may only reach the disk at that point.
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

// Page 0: every page, page N into OUT.N.
int ShowRewrite(CDLDoc* doc, int32_t pageNumber, const char* outPath)
{
    const int32_t count = doc->GetPageCount();
    if (pageNumber < 0 || pageNumber > count) {
        std::fprintf(stderr, "no page %d\n", pageNumber);
        return 2;
    }
    if (pageNumber > 0)
        return RewritePage(doc, pageNumber, outPath);
    // A failing page sets the status but does not stop the loop, so the later pages are still
    // written. With the path "out", page 3 goes to "out.3".
    int status = 0;
    for (int32_t page = 1; page <= count; ++page)
        if (RewritePage(doc, page, std::string(outPath) + "." + std::to_string(page)) != 0)
            status = 1;
    return status;
}

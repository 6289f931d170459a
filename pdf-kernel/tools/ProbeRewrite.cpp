// pdfprobe rewrite: a page's content re-emitted in the rewrite mode.
#include <cstdint>
#include <cstdio>

#include "hul/Document.h"
#include "writer/PlainReEmitter.h"

int ShowRewrite(CDLDoc* doc, int32_t pageNumber, const char* outPath)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount()) {
        std::fprintf(stderr, "no page %d\n", pageNumber);
        return 2;
    }
    CPdfPlainReEmitter reEmitter;
    if (!doc->GetPageAt(pageNumber - 1)->RunRewrite(&reEmitter)) {
        std::fprintf(stderr, "page %d: content not usable\n", pageNumber);
        return 1;
    }
    std::FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr) {
        std::perror(outPath);
        return 1;
    }
    const CPdfContentBuffer& buffer = reEmitter.Buffer();
    const bool written = std::fwrite(buffer.Data(), 1, buffer.GetLength(), out) == buffer.GetLength();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

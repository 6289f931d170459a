// Opens a PDF from the input and runs the content of every page in the text
// modes; the rewrite mode writes into the plain re-emitter.
#include <cstdint>

#include "content/ContentStream.h"
#include "hul/Document.h"
#include "hul/FileOP.h"
#include "writer/PlainReEmitter.h"

namespace {

void RunMode(CDLPage* page, int32_t mode)
{
    if (mode == RUN_REEMIT) {
        CPdfPlainReEmitter reEmitter;
        page->RunRewrite(&reEmitter);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr int32_t kModes[] = {RUN_REEMIT};
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < 32; ++i) {
        CDLPage* page = doc.GetPageAt(i);
        if (page == nullptr)
            continue;
        for (int32_t mode : kModes)
            RunMode(page, mode);
    }
    return 0;
}

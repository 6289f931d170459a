// Opens a PDF from the input and runs the content of every page in the text
// modes: the page text (capture), the text runs, and the rewrite mode into
// the plain re-emitter.
#include <cstdint>

#include "FuzzWalk.h"
#include "content/ContentStream.h"
#include "writer/PlainReEmitter.h"
#include "writer/TextRunList.h"

namespace {

void RunMode(CDLPage* page, int32_t mode)
{
    if (mode == RUN_TEXT_CAPTURE) {
        page->GetPageText(true);
    } else if (mode == RUN_TEXT_RUNS) {
        CPdfTextRunList runs;
        page->RunTextRuns(&runs);
    } else if (mode == RUN_REEMIT) {
        CPdfPlainReEmitter reEmitter;
        page->RunRewrite(&reEmitter);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static constexpr int32_t kModes[] = {RUN_TEXT_CAPTURE, RUN_TEXT_RUNS, RUN_REEMIT};
    ForEachFuzzPage(data, size, [](CDLPage* page) {
        for (int32_t mode : kModes)
            RunMode(page, mode);
    });
    return 0;
}

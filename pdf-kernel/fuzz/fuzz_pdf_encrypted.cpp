// Opens encrypted PDF files from the input with the passwords of the seeds
// (the callback answers the user password, then the owner password), then
// reads every object and stream as fuzz_pdf_open does.
#include <cstdio>

#include "FuzzWalk.h"
#include "hul/HULKernel.h"

namespace {

int AnswerSeedPassword(void* record, const char16_t*)
{
    auto* r = static_cast<HULPasswordRecord*>(record);
    if (r->attempt > 1)
        return 0;
    std::snprintf(r->password, sizeof(r->password), "%s", r->attempt == 0 ? "user pw" : "owner-pw");
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HUL_SetCheckPwdCallbackFunc(AnswerSeedPassword);
    WalkDocument(data, size);
    return 0;
}

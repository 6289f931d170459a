// Opens a PDF from the input and prints its first pages through the
// processing document on a printer DC (the GDI device) at a low resolution,
// for every stencil method with and without pass-through, banded and
// subsampled, into a spool file of the run's private folder (removed again).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "platform/TempNames.h"

namespace {

// The folder's name outlives every static destructor: it is removed at exit.
char g_folder[4096];

std::string SpoolFolder()
{
    static const bool made = [] {
        std::error_code ec;
        const std::string folder = platform::CreateTempFolder("", "fuzz-print.", ec);
        if (folder.empty() || folder.size() >= sizeof g_folder)
            return false;
        std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
        std::atexit([] { ::rmdir(g_folder); });
        return true;
    }();
    return made ? std::string(g_folder) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1) || SpoolFolder().empty())
        return 0;
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0)
        return 0;
    proc->SetDocument(&doc);
    std::vector<HULPrintPageRecord> pages;
    double dpi = 72;
    for (int32_t i = 0; i < doc.GetPageCount() && i < 2; ++i) {
        int32_t width = 0, height = 0;
        if (!proc->GetPageSize(i, 72, 1, 1, &width, &height))
            continue;
        // At most 96 pixels a side.
        dpi = std::min(dpi, std::max(1.0, 72.0 * 96 / std::max(width, height)));
        pages.push_back(HULPrintPageRecord{i});
    }
    const std::string spool = SpoolFolder() + "/job.ps";
    if (!pages.empty()) {
        for (int32_t method = 0; method <= 2; ++method)
            for (bool passThrough : {true, false}) {
                HULPrintJobRecord job;
                job.spoolPath = spool.c_str();
                job.title = "fuzz";
                job.dpi = dpi;
                job.passThrough = passThrough;
                job.outputMode = 1;
                job.stencilMethod = method;
                job.printFlags = method == 2 ? 0x101 : 0x1;
                proc->PrintPages(&job, pages.data(), int32_t(pages.size()));
                ::unlink(spool.c_str());
            }
    }
    HUL_DestroyProcDoc(&proc);
    return 0;
}

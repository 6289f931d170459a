// zemtool render: one page of a book drawn by the document's RenderPage into
// a white buffer and written as PNG, with the render flags a reader passes
// (--flags, default 14: filtered bitmaps, anti-aliased paths, smooth text).
// With --print the call is the print path's: page 1 at half scale with flags
// 14 into a 32-bit buffer filled with 0xFF, over the intersection of page
// boxes 0 and 1.
#include "RenderCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KernelSession.h"
#include "NumberArgument.h"
#include "PngOutput.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

int RenderUsage()
{
    std::fprintf(stderr, "usage: zemtool render BOOK [--page N] [--dpi D] [--flags WORD] [--print] [--out FILE.png]\n");
    return 2;
}

}  // namespace

int RunRender(int argc, char** argv)
{
    if (argc < 1)
        return RenderUsage();
    const char* book = argv[0];
    double page = 1, dpi = 96, flagWord = RF_FILTER_BITMAPS | RF_ANTIALIAS | RF_SMOOTH_TEXT;
    std::string out = "page.png";
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--print") == 0) {
            print = true;
        } else if (std::strcmp(argv[i], "--page") == 0 && more) {
            if (!ParseNumber(argv[++i], 1, 1e9, page))
                return RenderUsage();
        } else if (std::strcmp(argv[i], "--dpi") == 0 && more) {
            if (!ParseNumber(argv[++i], 1, 2400, dpi))
                return RenderUsage();
        } else if (std::strcmp(argv[i], "--flags") == 0 && more) {
            if (!ParseNumber(argv[++i], 0, 0xFFFF, flagWord) || flagWord != std::floor(flagWord))
                return RenderUsage();
        } else if (std::strcmp(argv[i], "--out") == 0 && more) {
            out = argv[++i];
        } else {
            return RenderUsage();
        }
    }
    KernelSession kernel;
    if (!kernel.ok) {
        std::fprintf(stderr, "zemtool render: the kernel does not initialise\n");
        return 1;
    }
    std::u16string path = platform::Utf8ToUtf16(book).value_or(u"");
    CQuirFile file(u"/nonexistent", nullptr);
    if (int32_t result = file.Open(path.c_str(), 0); result != 0) {
        std::fprintf(stderr, "zemtool render: cannot open %s (%d)\n", book, result);
        return 1;
    }
    IQuirDocument* document = nullptr;
    if (int32_t result = file.GetDocument(&document, 0, nullptr); result != 0 || !document) {
        std::fprintf(stderr, "zemtool render: no document (%d)\n", result);
        file.Close();
        return 1;
    }
    // The page's own boxes (its part may give an area of its own).
    QuirRect box{};
    IQuirPage* held = document->GetPage(static_cast<int32_t>(print ? 1 : page));
    if (!held || held->GetBox(0, &box) != 0) {
        std::fprintf(stderr, "zemtool render: no page %d\n", static_cast<int>(page));
        if (held)
            document->ReleasePageObject(held);
        file.Close();
        return 1;
    }
    double scale = 1.0;
    int32_t flags = static_cast<int32_t>(flagWord);
    if (print) {
        QuirRect application{};
        held->GetBox(1, &application);
        box = QuirRect{std::max(box.left, application.left), std::max(box.top, application.top),
                       std::min(box.right, application.right), std::min(box.bottom, application.bottom)};
        page = 1;
        scale = 0.5;
        flags = 14;
    }
    const double pixelsPerUnit = document->GetUnit() / 25.4 * dpi * scale;
    // Whole pixels; a hundredth of a pixel over (unit rounding) is not a column more.
    const double width = std::ceil((box.right - box.left) * pixelsPerUnit - 0.01);
    const double height = std::ceil((box.bottom - box.top) * pixelsPerUnit - 0.01);
    if (!(width >= 1 && height >= 1 && width <= 30000 && height <= 30000)) {
        std::fprintf(stderr, "zemtool render: page size out of range\n");
        file.Close();
        return 1;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
    RenderTarget target = OpaqueBufferTarget(pixels.data(), w, h, static_cast<int32_t>(std::lround(dpi)));
    QuirRenderRecord record{static_cast<int32_t>(page), ZEM_DEVICE_RASTER, &target, box, scale, scale, 0.0, flags,
                            1.0, 0};
    int32_t result = document->RenderPage(&record, nullptr);
    document->ReleasePage(static_cast<int32_t>(page));
    document->ReleasePageObject(held);
    file.Close();
    if (result != 0) {
        std::fprintf(stderr, "zemtool render: page %d gives %d\n", static_cast<int>(page), result);
        return 1;
    }
    if (!WriteOpaquePng(pixels, w, h, out)) {
        std::fprintf(stderr, "zemtool render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

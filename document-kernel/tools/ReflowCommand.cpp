// zemtool reflow: the reflow story of a book paginated at a page size, one
// page laid out and a region of it drawn on white into a PNG; with --lines
// every line of the page: its box and its characters.
#include "ReflowCommand.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KernelSession.h"
#include "NumberArgument.h"
#include "PngOutput.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/ReflowStory.h"
#include "parts/StoryPaginator.h"
#include "platform/CodePage.h"
#include "reflow/FlowLayout.h"
#include "render/RenderDevice.h"

namespace {

// Returns 2 so that a caller can end with the usage text and the bad-argument status in one
// statement.
int ReflowUsage()
{
    std::fprintf(stderr,
                 "usage: zemtool reflow BOOK [--size W H] [--page N] [--region X0 Y0 X1 Y1] [--out FILE.png] "
                 "[--lines]\n");
    return 2;
}

// Rebuilds each line's text from the glyph list that all lines of the layout share. It reads what
// the last layout left behind, so it is called only after LayoutPage has returned 0.
void PrintLines(CZemFlowLayout& layout)
{
    const auto& glyphs = layout.Glyphs();
    for (const ZemFlowLine& line : layout.Lines()) {
        std::u16string text;
        for (int32_t k = 0; k < line.glyphCount; ++k) {
            // A line owns a run of the shared list: firstGlyph 40 with glyphCount 3 reads entries
            // 40, 41 and 42.
            const ZemFlowGlyph& glyph = glyphs[static_cast<size_t>(line.firstGlyph + k)];
            // Each glyph adds exactly one UTF-16 unit: kind 0 its character (a zero becomes a
            // space), kind 1 a space, and other kinds U+FFFC, the object replacement character.
            text += glyph.kind == 0 ? (glyph.character ? static_cast<char16_t>(glyph.character) : u' ')
                : glyph.kind == 1   ? u' '
                                    : u'\xfffc';
        }
        // Text that does not convert to UTF-8 prints as empty, so the line's box still appears.
        std::printf("%.2f %.2f %.2f %.2f %s\n", line.x0, line.y0, line.x1, line.y1,
                    platform::Utf16ToUtf8(text).value_or("").c_str());
    }
}

}  // namespace

// Returns 2 for bad arguments, 1 when opening, paginating, layout or drawing fails, and 0
// otherwise. Arguments are checked in full before the kernel starts. Without --lines and --out the
// page is still laid out, and only the status tells the result.
int RunReflow(int argc, char** argv)
{
    if (argc < 1)
        return ReflowUsage();
    const char* book = argv[0];
    double width = 600, height = 800, page = 1;
    // A right edge below the left one marks the region as not given. A parsed region cannot look
    // like this, because reversed and empty ones are refused below.
    double region[4] = {0, 0, -1, -1};
    std::string out;
    bool lines = false;
    for (int i = 1; i < argc; ++i) {
        // Counts the arguments after the option: with argc 4 and i 1 it is 2, just enough for
        // --size W H. An option with too few values falls through to the usage text.
        const int left = argc - i - 1;
        if (std::strcmp(argv[i], "--lines") == 0) {
            lines = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && left >= 2) {
            if (!ParseNumber(argv[i + 1], 1, 30000, width) || !ParseNumber(argv[i + 2], 1, 30000, height))
                return ReflowUsage();
            i += 2;
        } else if (std::strcmp(argv[i], "--page") == 0 && left >= 1) {
            // The number is parsed as a double, so 2.5 passes the range test and only the
            // comparison with its floor refuses it.
            if (!ParseNumber(argv[++i], 1, 1e9, page) || page != std::floor(page))
                return ReflowUsage();
        } else if (std::strcmp(argv[i], "--region") == 0 && left >= 4) {
            for (int k = 0; k < 4; ++k)
                if (!ParseNumber(argv[i + 1 + k], -30000, 30000, region[k]))
                    return ReflowUsage();
            i += 4;
            if (!(region[2] > region[0]) || !(region[3] > region[1]))
                return ReflowUsage();
        } else if (std::strcmp(argv[i], "--out") == 0 && left >= 1) {
            out = argv[++i];
        } else {
            return ReflowUsage();
        }
    }
    if (region[2] < region[0]) {
        region[2] = width;
        region[3] = height;
    }
    // Checked before the buffer is allocated: 64 Mi pixels at four bytes each come to 256 MiB. The
    // default 600 by 800 page has 480000 pixels.
    const double pixels = (region[2] - region[0]) * (region[3] - region[1]);
    if (!(pixels >= 1) || pixels > 64.0 * 1024 * 1024) {
        std::fprintf(stderr, "zemtool reflow: region out of range\n");
        return 2;
    }
    // Declared before the file so that it is destroyed after it; the kernel then outlives every
    // object opened here.
    KernelSession kernel;
    if (!kernel.ok) {
        std::fprintf(stderr, "zemtool reflow: the kernel does not initialise\n");
        return 1;
    }
    const std::u16string path = platform::Utf8ToUtf16(book).value_or(u"");
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* view = nullptr;
    if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&view, 0, nullptr) != 0 || !view) {
        std::fprintf(stderr, "zemtool reflow: cannot open %s\n", book);
        return 1;
    }
    // Starts as failure and turns 0 only once the page is laid out, so the failing branches below
    // need only print their message.
    int status = 1;
    {
        // The enclosing block ends the story's life before file.Close(), because the story is
        // built on a document of that file.
        CQuirReflowStory story(static_cast<CQuirDocument*>(view));
        CZemPaginator* paginator = nullptr;
        int32_t section = -1, number = -1;
        StoryPosition start, end;
        if (const int32_t rc = story.Load(); rc != 0) {
            std::fprintf(stderr, "zemtool reflow: the story does not load (%d)\n", rc);
        } else if (!(paginator = story.GetPaginator())) {
            std::fprintf(stderr, "zemtool reflow: no paginator\n");
        } else {
            // Keep this order: the page size is set before pagination starts, and pages are looked
            // up only after Wait() has returned.
            paginator->SetPageSize(width, height);
            paginator->Start();
            paginator->Wait();
            // FindPage turns the page number over the whole story into a section and a number
            // within it; GetPageRange turns those into the start and end positions that LayoutPage
            // takes.
            if (paginator->FindPage(static_cast<int32_t>(page), &section, &number) != 0
                || paginator->GetPageRange(section, number, &start, &end) != 0) {
                std::fprintf(stderr, "zemtool reflow: no page %d of %d\n", static_cast<int>(page),
                             paginator->TotalPageCount());
            } else if (const int32_t laid = story.LayoutPage(start, end, width, height, 1.0, 96); laid != 0) {
                std::fprintf(stderr, "zemtool reflow: page %d lays out with %d\n", static_cast<int>(page), laid);
            } else {
                status = 0;
            }
        }
        if (status == 0 && lines)
            PrintLines(*story.GetLayout());
        if (status == 0 && !out.empty()) {
            // Partial pixels round up: a region 600.5 wide gives 601 columns. Whatever the drawing
            // does not touch keeps the white fill.
            const int w = static_cast<int>(std::ceil(region[2] - region[0]));
            const int h = static_cast<int>(std::ceil(region[3] - region[1]));
            std::vector<uint32_t> buffer(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);
            const RenderTarget target = OpaqueBufferTarget(buffer.data(), w, h, 96);
            // The negated corner moves the region to the buffer's origin. With region 100 50 300
            // 250 the page point (100, 50) lands on pixel (0, 0) of a 200 by 200 image.
            if (const int32_t drawn = story.DrawLayout(&target, -region[0], -region[1]); drawn != 0) {
                std::fprintf(stderr, "zemtool reflow: drawing gives %d\n", drawn);
                status = 1;
            } else if (!WriteOpaquePng(buffer, w, h, out)) {
                std::fprintf(stderr, "zemtool reflow: cannot write %s\n", out.c_str());
                status = 1;
            }
        }
    }
    file.Close();
    return status;
}

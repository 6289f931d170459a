// Printing to a spool file through the PDF kernel's GDI device, as whole
// processes (`hul_pdf print`), next to the public tools on the same inputs:
// a 1-bit 5000 x 7000 scan printed as an image mask with pass-through next to
// `tiff2ps -2` of the same scan as a G4 TIFF (one strip), the scan's samples
// in the PDF once as Flate data (decoded and coded again as Group 4) and once
// as the TIFF's own Group 4 strip (passed on as it is), and 20 pages of
// clsguide at 300 dpi next to `pdftocairo -ps -r 300`. The counters give the
// PostScript's size.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProcessRuns.h"
#include "platform/TempNames.h"

namespace {

using bench::Quote;
using bench::ProgramFolder;

constexpr char kManual[] = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";

// Makes scan.pdf (an image mask over the page) and scan.tif (G4) of the same
// 5000 x 7000 samples: a few thousand dark blocks on white.
constexpr char kScanScript[] = R"(
import io, random, sys, zlib, pikepdf
from PIL import Image, ImageDraw, TiffImagePlugin
folder = sys.argv[1]
random.seed(3)
w, h = 5000, 7000
img = Image.new('1', (w, h), 1)
d = ImageDraw.Draw(img)
for _ in range(3000):
    x, y = random.randrange(w), random.randrange(h)
    d.rectangle([x, y, x + random.randrange(5, 60), y + random.randrange(5, 20)], fill=0)
TiffImagePlugin.STRIP_SIZE = 1 << 30
img.save(folder + '/scan.tif', compression='group4', dpi=(300, 300))
tif = Image.open(folder + '/scan.tif')
strip = open(folder + '/scan.tif', 'rb').read()[tif.tag_v2[273][0]:][:tif.tag_v2[279][0]]
W, H = w * 72 / 300, h * 72 / 300
def save(name, data, **keys):
    pdf = pikepdf.new()
    s = pdf.make_stream(data)
    s.Type = pikepdf.Name.XObject; s.Subtype = pikepdf.Name.Image; s.Width = w; s.Height = h
    s.ImageMask = True; s.BitsPerComponent = 1
    for key, value in keys.items():
        s[pikepdf.Name('/' + key)] = value
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, W, H],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(S=s)),
        Contents=pdf.make_stream(b'0 g q %f 0 0 %f 0 0 cm /S Do Q' % (W, H)))))
    pdf.save(folder + '/' + name)
# Samples of 0 (the blocks) paint.
save('scan.pdf', zlib.compress(img.tobytes()), Filter=pikepdf.Name.FlateDecode)
# The TIFF's own Group 4 strip (libtiff codes the sample bits as they are).
save('scanfax.pdf', strip, Filter=pikepdf.Name.CCITTFaxDecode,
     DecodeParms=pikepdf.Dictionary(K=-1, Columns=w, Rows=h, BlackIs1=True))
)";

class CBenchFolder {
public:
    CBenchFolder()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-pdf-print-", ec);
    }
    ~CBenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

CBenchFolder& Folder()
{
    static CBenchFolder folder;
    static const bool made = [] {
        const std::string script = folder.Root() + "/make_scan.py";
        FILE* f = std::fopen(script.c_str(), "w");
        if (!f)
            return false;
        std::fputs(kScanScript, f);
        std::fclose(f);
        return std::system(("/usr/bin/python3 " + Quote(script) + " " + Quote(folder.Root())).c_str()) == 0;
    }();
    (void)made;
    return folder;
}

void Run(benchmark::State& state, const std::string& command, const std::string& output)
{
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
    struct stat st {};
    if (::stat(output.c_str(), &st) == 0)
        state.counters["postscript_bytes"] = double(st.st_size);
}

void BM_ScanImageMask_Ours(benchmark::State& state)
{
    const std::string root = Folder().Root();
    Run(state,
        Quote(ProgramFolder() + "/hul_pdf") + " print " + Quote(root + "/scan.pdf") + " --spool " +
            Quote(root + "/ours.ps") + " --pages 1-1 --dpi 300 --stencil 1 >/dev/null",
        root + "/ours.ps");
}

void BM_ScanImageMaskFax_Ours(benchmark::State& state)
{
    const std::string root = Folder().Root();
    Run(state,
        Quote(ProgramFolder() + "/hul_pdf") + " print " + Quote(root + "/scanfax.pdf") + " --spool " +
            Quote(root + "/oursfax.ps") + " --pages 1-1 --dpi 300 --stencil 1 >/dev/null",
        root + "/oursfax.ps");
}

void BM_ScanImageMask_Tiff2ps(benchmark::State& state)
{
    const std::string root = Folder().Root();
    Run(state, "tiff2ps -2 " + Quote(root + "/scan.tif") + " > " + Quote(root + "/tiff2ps.ps"), root + "/tiff2ps.ps");
}

void BM_TwentyPages_Ours(benchmark::State& state)
{
    const std::string root = Folder().Root();
    Run(state,
        Quote(ProgramFolder() + "/hul_pdf") + " print " + Quote(kManual) + " --spool " + Quote(root + "/pages.ps") +
            " --pages 1-20 --dpi 300 >/dev/null",
        root + "/pages.ps");
}

void BM_TwentyPages_Pdftocairo(benchmark::State& state)
{
    const std::string root = Folder().Root();
    Run(state, "pdftocairo -ps -r 300 -f 1 -l 20 " + Quote(kManual) + " " + Quote(root + "/cairo.ps"),
        root + "/cairo.ps");
}

}  // namespace

BENCHMARK(BM_ScanImageMask_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanImageMaskFax_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanImageMask_Tiff2ps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TwentyPages_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TwentyPages_Pdftocairo)->Unit(benchmark::kMillisecond)->Iterations(3);

// Images per second of printed images coded by print capture, as whole
// processes: `dravo-printer-side --print` on a PDF of 16 colour images
// (24 bits, stored as JPEG quality 60 by the QUIR template) and on one of 16
// black-and-white scans (1 bit, stored as TIFF CCITT G4), next to
// `cjpeg -quality 60` and `tiffcp -c g4` run on the same pixels, one process
// an image as those tools are used. The PDFs hold the pixels uncompressed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRuns.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

using bench::Quote;
using bench::ProgramFolder;
using bench::Run;

constexpr int kImages = 16;

// The pictures of every run, made once: PPM and PBM files for the tools and
// the PDFs of the same pixels (img2pdf, lossless) for the printer side.
class CImageSet {
public:
    CImageSet()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-images-", ec);
        ::mkdir((m_root + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        printjob::PrintConfig config;
        config.destFile = platform::Utf8ToUtf16(m_root + "/book.quir").value_or(u"");
        config.tplName = u"QUIR";
        // A named cover file: the cover from page 1 is not part of the measure.
        config.coverFile = platform::Utf8ToUtf16(m_root + "/none.jpg").value_or(u"");
        printjob::WritePrintConfig(printjob::PrintJobSettingsPath(ec), config);
        std::string colour, mono;
        m_ok = true;
        for (int k = 0; k < kImages && m_ok; ++k) {
            const std::string seed = std::to_string(k + 1);
            const std::string c = m_root + "/colour" + seed;
            const std::string m = m_root + "/mono" + seed;
            std::string makeColour = "convert -size 1200x900 -seed ";
            makeColour.append(seed).append(" plasma:fractal -depth 8 ").append(Quote(c + ".ppm"));
            makeColour.append(" && convert ").append(Quote(c + ".ppm")).append(" ").append(Quote(c + ".png"));
            std::string makeMono = "convert -size 2480x3508 xc:white -fill black -seed ";
            makeMono.append(seed).append(" +noise Impulse -threshold 50% -blur 0x1 -threshold 60% -monochrome ");
            makeMono.append(Quote(m + ".pbm")).append(" && convert ").append(Quote(m + ".pbm"));
            makeMono.append(" -compress none ").append(Quote(m + ".tif")).append(" && convert ");
            makeMono.append(Quote(m + ".pbm")).append(" ").append(Quote(m + ".png"));
            m_ok = Run(makeColour) && Run(makeMono);
            colour.append(" ").append(Quote(c + ".png"));
            mono.append(" ").append(Quote(m + ".png"));
            m_colour.push_back(c);
            m_mono.push_back(m);
        }
        // The PDFs' image streams uncompressed, so that every process starts
        // from the raw pixels.
        for (const char* kind : {"colour", "mono"}) {
            const std::string pdf = m_root + "/" + kind;
            std::string make = "img2pdf";
            make.append(std::string(kind) == "colour" ? colour : mono).append(" -o ").append(Quote(pdf + "-flate.pdf"));
            make.append(" && qpdf --stream-data=uncompress --decode-level=all ").append(Quote(pdf + "-flate.pdf"));
            make.append(" ").append(Quote(pdf + ".pdf"));
            m_ok = m_ok && Run(make);
        }
    }
    ~CImageSet()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    bool Ok() const { return m_ok; }
    const std::string& Root() const { return m_root; }
    // The pictures' paths without their extension.
    const std::vector<std::string>& Colour() const { return m_colour; }
    const std::vector<std::string>& Mono() const { return m_mono; }

private:
    std::string m_root;
    std::vector<std::string> m_colour, m_mono;
    bool m_ok = false;
};

CImageSet& Images()
{
    static CImageSet set;
    return set;
}

void Measure(benchmark::State& state, const std::string& kind, bool ours)
{
    CImageSet& set = Images();
    if (!set.Ok()) {
        state.SkipWithError("the pictures could not be made (imagemagick, img2pdf)");
        return;
    }
    const std::string program = ProgramFolder() + "/dravo-printer-side";
    int64_t done = 0;
    for (auto _ : state) {
        bool ok = true;
        if (ours) {
            ok = Run(Quote(program) + " --print " + Quote(set.Root() + "/" + kind + ".pdf"));
        } else {
            for (int k = 0; k < kImages && ok; ++k) {
                const std::string& source = kind == "colour" ? set.Colour()[size_t(k)] : set.Mono()[size_t(k)];
                ok = kind == "colour"
                         ? Run("cjpeg -quality 60 -outfile " + Quote(set.Root() + "/out.jpg") + " " + Quote(source + ".ppm"))
                         : Run("tiffcp -c g4 " + Quote(source + ".tif") + " " + Quote(set.Root() + "/out.tif"));
            }
        }
        if (!ok) {
            state.SkipWithError("a run failed");
            return;
        }
        done += kImages;
    }
    state.counters["images_per_second"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}

void BM_PrinterSideColourJpeg60(benchmark::State& state)
{
    Measure(state, "colour", true);
}

void BM_CjpegQuality60(benchmark::State& state)
{
    Measure(state, "colour", false);
}

void BM_PrinterSideMonoG4(benchmark::State& state)
{
    Measure(state, "mono", true);
}

void BM_TiffcpG4(benchmark::State& state)
{
    Measure(state, "mono", false);
}

}  // namespace

BENCHMARK(BM_PrinterSideColourJpeg60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CjpegQuality60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PrinterSideMonoG4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TiffcpG4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

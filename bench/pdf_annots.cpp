// Pages of the TeX documentation, plain and with 200 annotations a page, each
// drawn by an appearance of its own (a filled, outlined box with a diagonal,
// written by the kernel's annotation list and saved): the kernel makes every
// page's data objects, appearances included, next to mutool draw -F stext,
// which interprets the same appearances. The figure is the extra time the
// annotations cost each (annotated minus plain). Target: the kernel's extra
// time at most mutool's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "TexDocumentation.h"
#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotList.h"
#include "hul/Document.h"
#include "platform/CodePage.h"

namespace {

constexpr int kPages = 20;
constexpr int kAnnotsPerPage = 200;

// The plain pages and, beside them, the same pages annotated.
class CAnnotatedPages {
public:
    CAnnotatedPages() : m_plain(kPages, "bench-pdf-annots-"), m_annotated(m_plain.File() + ".annotated.pdf")
    {
        CDLDoc doc;
        if (!doc.OpenFile(Wide(m_plain.File()).c_str()))
            return;
        for (int32_t p = 0; p < doc.GetPageCount(); ++p) {
            CPdfAnnotList* list = doc.GetPageAt(p)->GetAnnotations();
            for (int i = 0; list && i < kAnnotsPerPage; ++i) {
                CPdfAnnot* annot = list->AddAnnot(i % 2 ? PDFANNOT_SQUARE : PDFANNOT_STAMP);
                const double left = 20 + (i % 20) * 28, bottom = 40 + (i / 20) * 70;
                const double rect[4] = {left, bottom + 24, left + 24, bottom};
                annot->SetRect(rect);
                CPdfAnnotAppearance* drawing = annot->BeginAppearance();
                if (!drawing)
                    continue;
                const double fill[3] = {0.2 + (i % 5) * 0.15, 0.5, 0.9 - (i % 7) * 0.1};
                const double stroke[1] = {0};
                drawing->SaveState();
                drawing->SetOpacity(0.6);
                drawing->SetFillColor(fill, 3);
                drawing->SetStrokeColor(stroke, 1);
                drawing->SetLineWidth(1.5);
                drawing->Rectangle(rect);
                drawing->FillStroke(true);
                drawing->MoveTo(rect[0], rect[3]);
                drawing->LineTo(rect[2], rect[1]);
                drawing->Stroke();
                drawing->RestoreState();
            }
        }
        doc.SaveToPath(Wide(m_annotated).c_str());
    }
    ~CAnnotatedPages() { std::remove(m_annotated.c_str()); }
    CAnnotatedPages(const CAnnotatedPages&) = delete;
    CAnnotatedPages& operator=(const CAnnotatedPages&) = delete;
    const std::string& Plain() const { return m_plain.File(); }
    const std::string& Annotated() const { return m_annotated; }
    static std::u16string Wide(const std::string& path) { return platform::Utf8ToUtf16(path).value_or(u""); }

private:
    CBenchTexPages m_plain;
    std::string m_annotated;
};

const CAnnotatedPages& Files()
{
    static const CAnnotatedPages files;
    return files;
}

void KernelPageData(benchmark::State& state, const std::string& path)
{
    const std::u16string file = CAnnotatedPages::Wide(path);
    for (auto _ : state) {
        CDLDoc doc;
        if (!doc.OpenFile(file.c_str()) || doc.GetPageCount() != kPages) {
            state.SkipWithError("the file does not open with its pages");
            return;
        }
        int64_t objects = 0;
        for (int32_t i = 0; i < doc.GetPageCount(); ++i) {
            CDLPage* page = doc.GetPageAt(i);
            CHULDataObjs data;
            page->GetPageData(&data, nullptr, nullptr);
            objects += data.GetCount();
            page->ReleasePageData();
        }
        benchmark::DoNotOptimize(objects);
    }
}

void Mutool(benchmark::State& state, const std::string& path)
{
    const std::string command = "mutool draw -q -F stext -o /dev/null " + BenchQuote(path) + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("mutool draw failed");
}

void KernelPlain(benchmark::State& state) { KernelPageData(state, Files().Plain()); }
void KernelAnnotated(benchmark::State& state) { KernelPageData(state, Files().Annotated()); }
void MutoolPlain(benchmark::State& state) { Mutool(state, Files().Plain()); }
void MutoolAnnotated(benchmark::State& state) { Mutool(state, Files().Annotated()); }

}  // namespace

BENCHMARK(KernelPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KernelAnnotated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolAnnotated)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PDF writers. A 1,000-page file whose pages share one resource
// dictionary (a font and an image) is copied page by page (the modify
// document's copy) next to qpdf in.pdf --pages in.pdf 1-z -- out.pdf, and
// stamped with a one-page watermark next to qpdf --underlay; targets: at
// least as fast as qpdf. Reported: writing 100,000 objects with their
// cross-reference table, and a name tree of 100,000 names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TexDocumentation.h"
#include "hul/Document.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "writer/DocumentStructure.h"
#include "writer/ModifyDoc.h"
#include "writer/WaterMarkDoc.h"

namespace {

// Two PDF fixtures, a 1,000-page file and a one-page mark, are written once into a temporary
// folder and then read by the copy and stamp benchmarks. Stream wraps content data as a stream
// body, WriteFile numbers the bodies and adds the cross-reference table, and Fixture hands out the
// resulting paths. The kernel runs open the files in process and write to memory, while their qpdf
// peers are whole processes that write out.pdf. The last two benchmarks need no fixture: they time
// the object writer and the name tree on generated data.
constexpr int kPages = 1000;

// /Length counts the data bytes alone: the newline put before endstream is outside it, so data
// "abc" gives /Length 3.
std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A classic file of numbered bodies (1 .. n).
void WriteFile(const std::string& path, const std::vector<std::string>& bodies, int root)
{
    // These nine bytes come first, so object 1 starts at offset 9.
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The offset is taken before the body is appended, so it points at the first digit of the
        // object number. Index 0 holds the offset of object 1.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The table has one row more than there are bodies, because object 0 heads the free list. Five
    // bodies give "0 6".
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char row[32];
    for (size_t offset : offsets) {
        // A row must be exactly 20 bytes, since readers find a row by multiplying; the space
        // before the newline is part of that. Offset 9 becomes "0000000009 00000 n " and the
        // newline.
        std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
        out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// Owns the temporary folder and the files in it. The destructor deletes the folder, so the paths
// are good only while the object lives, and a copy would delete the same folder.
class Files {
public:
    Files()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-writer-", ec);
        // 1 catalog, 2 pages, 3 resources, 4 font, 5 image, then page and content pairs.
        std::vector<std::string> bodies(5);
        std::string kids;
        // A body's index is its object number minus one, so index 2 is object 3, the one
        // dictionary that the pages refer to.
        bodies[2] = "<< /Font << /F1 4 0 R >> /XObject << /Im1 5 0 R >> >>";
        bodies[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        bodies[4] = Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
                           std::string(256, '\x80'));
        for (int p = 0; p < kPages; ++p) {
            // Five bodies are already in place, so the first pair becomes objects 6 and 7 and the
            // last one 2004 and 2005. The page must be pushed before its content, or the
            // references would point at the wrong objects.
            const int page = 6 + 2 * p;
            kids += std::to_string(page) + " 0 R ";
            bodies.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + std::to_string(page + 1) +
                             " 0 R >>");
            bodies.push_back(Stream("", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(p + 1) +
                                            ") Tj ET q 100 0 0 100 72 400 cm /Im1 Do Q"));
        }
        bodies[0] = "<< /Type /Catalog /Pages 2 0 R >>";
        // The page tree node can be filled only now that the loop has collected the kids. Its
        // /MediaBox is inherited by the pages, which have none of their own.
        bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                    " /MediaBox [0 0 612 792] >>";
        m_pages = m_root + "/pages.pdf";
        WriteFile(m_pages, bodies, 1);
        m_mark = m_root + "/mark.pdf";
        WriteFile(m_mark,
                  {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   "/Resources << /Font << /W1 5 0 R >> >> >>",
                   Stream("", "0.8 g BT /W1 72 Tf 100 300 Td (DRAFT) Tj ET"),
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"},
                  1);
        // Only a path at this point: both qpdf benchmarks name it as their output.
        m_out = m_root + "/out.pdf";
    }
    ~Files()
    {
        // The error_code form keeps a failed removal from throwing a filesystem error out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string m_root, m_pages, m_mark, m_out;
};

const Files& Fixture()
{
    // Built on the first call and destroyed at normal program exit. The benchmarks call this ahead
    // of their timing loops, so writing the fixtures is not measured.
    static Files files;
    return files;
}

// An empty conversion result stops the test before it is dereferenced, so a bad path and a failed
// open both give false.
bool Open(CDLDoc* doc, const std::string& path)
{
    auto wide = platform::Utf8ToUtf16(path);
    return wide && doc->OpenFile(wide->c_str());
}

void BM_CopyPages(benchmark::State& state)
{
    const Files& f = Fixture();
    for (auto _ : state) {
        // A new document in each round makes opening and parsing part of the measured time, as it
        // is for a qpdf process.
        CDLDoc doc;
        if (!Open(&doc, f.m_pages)) {
            state.SkipWithError("the fixture does not open");
            return;
        }
        CHULMemoryFileOP out;
        CHULModifyDoc modify(&doc, &out);
        benchmark::DoNotOptimize(modify.SaveCopy(nullptr, 0));
    }
    // The library multiplies this value by the iteration count and divides by the time: 10 rounds
    // in 2 seconds give 5,000 pages/s.
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyPages)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QpdfCopyPages(benchmark::State& state)
{
    const Files& f = Fixture();
    // The file is named twice: as the main input and as the source of the pages. In qpdf's range
    // syntax 1-z runs from the first page to the last.
    const std::string command = "qpdf " + BenchQuote(f.m_pages) + " --pages " + BenchQuote(f.m_pages) + " 1-z -- " +
                                BenchQuote(f.m_out);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QpdfCopyPages)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Stamp(benchmark::State& state)
{
    const Files& f = Fixture();
    for (auto _ : state) {
        CDLDoc doc, mark;
        if (!Open(&doc, f.m_pages) || !Open(&mark, f.m_mark)) {
            state.SkipWithError("the fixtures do not open");
            return;
        }
        CHULMemoryFileOP out;
        CHULWaterMarkDoc stamp(&out);
        benchmark::DoNotOptimize(stamp.StampWaterMark(&doc, &mark, 1, kPages, nullptr, 0, nullptr, 0, nullptr));
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Stamp)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QpdfUnderlay(benchmark::State& state)
{
    const Files& f = Fixture();
    // The mark has a single page; --repeat=1 makes qpdf use it again for the pages after the
    // first.
    const std::string command = "qpdf " + BenchQuote(f.m_pages) + " --underlay " + BenchQuote(f.m_mark) +
                                " --repeat=1 -- " + BenchQuote(f.m_out);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QpdfUnderlay)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteObjects(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    CHULObjectHandle value;
    // The dictionary is made once, outside the loop, so the timing covers the writing and not the
    // building of values.
    value.InitDictionary(nullptr, false, 0, 0);
    CHULObjectHandle n;
    n.InitInteger(42);
    value.DictSet(PdfNames::Count, n);
    for (auto _ : state) {
        CHULMemoryFileOP out;
        CPdfObjectWriter writer(&out);
        writer.WriteHeader();
        for (int32_t i = 0; i < count; ++i)
            PdfWriteObject(&writer, writer.Allocate(), value, nullptr);
        writer.WriteTrailer(1);
        benchmark::DoNotOptimize(out.GetSize());
    }
    state.counters["objects/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteObjects)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NameTree(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        CHULMemoryFileOP out;
        CPdfObjectWriter writer(&out);
        CPdfDocumentStructure structure(&writer);
        PdfNameBucket* bucket = structure.FindOrCreateBucket("Dests");
        char name[32];
        for (int32_t i = 0; i < count; ++i) {
            // Seven padded digits make byte order equal to number order (name-0000009 before
            // name-0000010), so the names arrive already sorted. Filling the bucket is inside the
            // timed loop, together with writing the tree.
            std::snprintf(name, sizeof(name), "name-%07d", i);
            CPdfDocumentStructure::InsertNameEntry(bucket, {name, i + 1});
        }
        int32_t root = 0;
        benchmark::DoNotOptimize(structure.WriteNameTree(*bucket, &root));
    }
    state.counters["names/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NameTree)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

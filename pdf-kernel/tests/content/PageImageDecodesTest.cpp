// The rows of the images a data run keeps are read beside the run: the page
// data, the store and the exported pixels are those of a run that read every
// image where it met it, and no thread outlives the page's parse.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/DecodedImages.h"
#include "content/DocObjectCache.h"
#include "content/Image.h"
#include "content/PageImageDecodes.h"
#include "hul/HULKernel.h"
#include "hul/PdfStream.h"

namespace {

// /Length is taken from the data as passed, after any cutting or damaging by the caller. A cut
// stream is therefore well formed as an object, and only its decoded rows run short.
std::string ImageStream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Samples that change from pixel to pixel, so that every row is its own.
std::string Samples(int32_t width, int32_t height, int32_t components, uint32_t seed)
{
    // The same seed gives the same bytes each time, since unsigned arithmetic wraps modulo 2^32.
    // Documents built by separate calls can therefore be compared with each other. The top byte is
    // used because the low bits of such a generator repeat after short periods. Noise of this kind
    // hardly shrinks under Flate, so the coded sizes stay close to the raw ones.
    std::string out(size_t(width) * size_t(height) * size_t(components), '\0');
    uint32_t value = seed;
    for (char& byte : out) {
        value = value * 1103515245u + 12345u;
        byte = static_cast<char>(value >> 24);
    }
    return out;
}

// The fixture of the decodes: rows of 512 KiB and more, read beside the run.
// Page 1 draws image 5 (600 x 400 RGB with a 1024 x 600 soft mask, 6), then
// text, image 7 (a 800 x 700 gray image whose data are cut after a third of
// its rows) and image 5 again; page 2 draws image 5 through a form (9) and
// image 8 (700 x 800 RGB coded by ASCIIHex over Flate with a PNG predictor)
// and image 10 (a small RGB image, read at once); page 3 draws image 11,
// whose Flate data are damaged half-way, and image 7 again.
std::string DecodesPdf()
{
    // Row bytes against the 512 KiB (524288) of the comment above: image 5 has 600 * 400 * 3 =
    // 720000, its mask 614400, image 7 560000, image 8 1680000 and image 11 921600. Image 10 has
    // only 4 * 2 * 3 = 24. Making a large one smaller can change which images are read beside the
    // run, and with it the count the first test expects.
    const std::string rgb = Samples(600, 400, 3, 1), alpha = Samples(1024, 600, 1, 2);
    const std::string gray = Deflate(Samples(800, 700, 1, 3));
    std::string predicted;
    const std::string plain = Samples(700, 800, 3, 4);
    // A coded row is one filter byte and 700 * 3 = 2100 sample bytes, which must agree with
    // /Columns 700 and /Colors 3 in object 8. A mismatch would shift each later row.
    for (int32_t row = 0; row < 800; ++row) {
        predicted += '\x02';  // up: each row after the first as its difference to the one above
        for (int32_t i = 0; i < 2100; ++i) {
            // The row above the first counts as zeros, so row 0 is stored unchanged. Differences
            // wrap modulo 256: 3 below 5 gives -2, stored as 254, and the decoder's 5 + 254 = 259
            // comes back as 3.
            const uint8_t above = row > 0 ? uint8_t(plain[size_t(row - 1) * 2100 + size_t(i)]) : 0;
            predicted += static_cast<char>(uint8_t(plain[size_t(row) * 2100 + size_t(i)]) - above);
        }
    }
    std::string hex;
    static const char kDigits[] = "0123456789ABCDEF";
    // Bytes are taken as unsigned so that the shift gives an index of 0 to 15; a negative char
    // would index before the table. The closing '>' is the end mark of ASCIIHex data.
    for (unsigned char c : Deflate(predicted)) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    hex += '>';
    // XOR with a value other than zero changes each of the 64 bytes and keeps the length. The
    // first half of the coded data stays intact, so there are good rows ahead of the damage.
    std::string damaged = Deflate(Samples(640, 480, 3, 5));
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    const std::string page1 = "q 60 0 0 40 10 10 cm /Im0 Do Q BT /F1 12 Tf 10 80 Td (text) Tj ET "
                              "q 40 0 0 35 20 20 cm /Im1 Do Q q 30 0 0 20 50 50 cm /Im0 Do Q";
    return BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 12 0 R 14 0 R] /Count 3 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
             "/Resources << /XObject << /Im0 5 0 R /Im1 7 0 R >> /Font << /F1 16 0 R >> >> >>"},
         {4, ImageStream("", page1)},
         {5, ImageStream("/Type /XObject /Subtype /Image /Width 600 /Height 400 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask 6 0 R /Filter /FlateDecode",
                         Deflate(rgb))},
         {6, ImageStream("/Type /XObject /Subtype /Image /Width 1024 /Height 600 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Filter /FlateDecode",
                         Deflate(alpha))},
         {7, ImageStream("/Type /XObject /Subtype /Image /Width 800 /Height 700 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Filter /FlateDecode",
                         gray.substr(0, gray.size() / 3))},
         {8, ImageStream("/Type /XObject /Subtype /Image /Width 700 /Height 800 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /Filter [/ASCIIHexDecode /FlateDecode] "
                         "/DecodeParms [null << /Predictor 12 /Colors 3 /Columns 700 >>]",
                         hex)},
         {9, ImageStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im0 5 0 R >> >>",
                         "q 30 0 0 30 0 0 cm /Im0 Do Q")},
         {10, ImageStream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /FlateDecode",
                          Deflate(Samples(4, 2, 3, 6)))},
         {11, ImageStream("/Type /XObject /Subtype /Image /Width 640 /Height 480 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /FlateDecode",
                          damaged)},
         {12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 13 0 R "
              "/Resources << /XObject << /Fm0 9 0 R /Im2 8 0 R /Im3 10 0 R >> >> >>"},
         {13, ImageStream("", "/Fm0 Do q 50 0 0 50 5 5 cm /Im2 Do Q q 4 0 0 2 1 1 cm /Im3 Do Q")},
         {14, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 15 0 R "
              "/Resources << /XObject << /Im4 11 0 R /Im1 7 0 R >> >> >>"},
         {15, ImageStream("", "q 64 0 0 48 0 0 cm /Im4 Do Q q 8 0 0 7 60 60 cm /Im1 Do Q")},
         {16, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
        "/Root 1 0 R");
}

// The hash depends on the order of the bytes, and the count in front keeps buffers of different
// lengths apart even if their hashes agree. An empty buffer gives 0 and the start value, so an
// absent mask still has a fixed text. Digests serve only to compare runs with each other; no
// expected value is written down.
std::string Digest(const uint8_t* bytes, size_t count)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return std::to_string(count) + ":" + std::to_string(hash);
}

std::string Digest(const std::vector<uint8_t>& bytes)
{
    return Digest(bytes.data(), bytes.size());
}

// Walks the records in page order and goes down into forms. Without the recursion image 5 on page
// 2 would be missed, since that page draws it only through form 9.
void DescribeImageRecords(const CHULDataObjs& objects, std::ostringstream& out)
{
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* object = objects.GetAt(i);
        if (object->kind == HUL_DATA_FORM) {
            out << "form\n";
            DescribeImageRecords(static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, out);
            continue;
        }
        if (object->kind != HUL_DATA_IMAGE)
            continue;
        const auto& image = *static_cast<const HUL_DATA_IMAGE_OBJ*>(object);
        out << "record " << image.objectNumber << " " << image.width << "x" << image.height << " "
            << image.bitsPerComponent << " mask " << image.maskKind << " " << Digest(image.maskHeader) << " "
            << Digest(image.maskBits) << "\n";
    }
}

// What the kernel gives of a page's images: its records, then each image's
// kept bitmaps and exported pixels (and those of its mask).
std::string DescribePage(CDLDoc& doc, int32_t number, const std::vector<int32_t>& objects)
{
    // A failed parse becomes text as well, and two failing runs would compare equal. The first
    // test therefore also looks for records 5, 8 and 11, which between them need a parse of each
    // of the three pages.
    CDLPage* page = doc.GetPage(number);
    CHULDataObjs records;
    if (page == nullptr || HUL_GetPageData(page, &records, nullptr, nullptr) == 0)
        return "no parse";
    std::ostringstream out;
    DescribeImageRecords(records, out);
    // The same list is asked of each page, whether or not the page draws the image. An image
    // without a kept bitmap adds no "kept" line, while missing pixels are written as "none", so a
    // difference in either shows in the text.
    for (int32_t object : objects) {
        HULKeptPageImage kept;
        if (HUL_GetKeptPageImage(&doc, object, &kept)) {
            // The size of the bits is stride times height, with the stride taken from the header's
            // width and depth. Of the header itself only the first 40 bytes enter the digest;
            // whatever follows them is not compared.
            const int64_t stride = DibStride(kept.header->width, kept.header->bitCount);
            out << "kept " << object << " " << Digest(reinterpret_cast<const uint8_t*>(kept.header), 40) << " "
                << Digest(kept.bits, size_t(stride * kept.header->height));
            if (kept.maskHeader != nullptr)
                out << " mask " << Digest(kept.maskBits, size_t(DibStride(kept.maskHeader->width, kept.maskHeader->bitCount) *
                                                                 kept.maskHeader->height));
            out << "\n";
        }
        for (int mask : {0, 1}) {
            const PdfDibHeader* header = nullptr;
            const uint8_t* bits = nullptr;
            if (HUL_DecodePageImage(&doc, page, object, mask, &header, &bits) == 0) {
                out << "pixels " << object << " " << mask << " none\n";
                continue;
            }
            // A DIB stored top-down has a negative height, so the row count is its absolute value.
            // Widening before the negation keeps the smallest 32-bit value from overflowing.
            const int64_t rows = header->height < 0 ? -int64_t(header->height) : header->height;
            out << "pixels " << object << " " << mask << " " << header->width << "x" << header->height << "x"
                << header->bitCount << " " << Digest(bits, size_t(DibStride(header->width, header->bitCount) * rows))
                << "\n";
        }
    }
    HUL_ReleasePageData(page);
    return out.str();
}

// Object 6 is not listed: it is the soft mask of image 5 and is reached through the mask pass of
// that image.
const std::vector<int32_t> kImageObjects = {5, 7, 8, 10, 11};

// Opens a new document for each call, so that no bitmap kept under one thread setting can answer
// for another. The setting is static and outlives the document, hence the return to 0 at the end.
std::string DescribeDocument(size_t threads)
{
    CPdfPageImageDecodes::SetThreads(threads);
    MemoryDoc memory(DecodesPdf());
    std::string out = memory.opened ? "" : "not opened";
    for (int32_t number = 1; memory.opened && number <= 3; ++number)
        out += "page " + std::to_string(number) + "\n" + DescribePage(memory.doc, number, kImageObjects);
    CPdfPageImageDecodes::SetThreads(0);
    return out;
}

// Linux lists one directory per live thread of the process here; names starting with a dot are the
// entries for the directory itself and its parent. The result is 0 if the directory cannot be
// opened.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// The decoded bytes of a stream read to its end.
std::string ReadAll(CPDFStream* stream)
{
    // Reading stops at the end or at the first failing read, whose block is not added. Cut or
    // damaged data thus give the bytes before the failure, and two streams can be compared because
    // both are read in blocks of the same size.
    std::string out;
    CPdfStreamRef hold(stream, false);
    if (!stream || !stream->Rewind())
        return "none";
    char block[4096];
    int64_t got = 0;
    while (stream->Read(block, sizeof block, &got) && got > 0)
        out.append(block, size_t(got));
    return out;
}

}  // namespace

// The run with one thread is the reference: it must start no decode beside the run, which the
// unchanged counter shows. The runs with 2 and 8 threads must then give exactly its text.
TEST(PageImageDecodes, PagesGiveTheImagesOfRowsReadWhereTheRunMetThem)
{
    size_t started = CPdfPageImageDecodes::StartedInProcess();
    const std::string atOnce = DescribeDocument(1);
    EXPECT_EQ(CPdfPageImageDecodes::StartedInProcess(), started);
    // Every image is found, its mask kept and exported; the cut and damaged
    // data give their rows as far as they go.
    for (const char* line : {"record 5 600x400 24 mask 2", "record 7 800x700 8 mask 0", "record 8 700x800 24 mask 0",
                             "record 11 640x480 24 mask 0", "kept 5 ", "kept 7 ", "kept 8 ", "kept 11 ", "form\n"})
        EXPECT_NE(atOnce.find(line), std::string::npos) << line << "\n" << atOnce;
    EXPECT_EQ(atOnce.find("pixels 5 1 none"), std::string::npos) << atOnce;
    for (const size_t threads : {2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        // The whole description is compared, so records, kept bitmaps, masks and exported pixels
        // must agree for all three pages. Image 5 is drawn three times and image 7 twice in the
        // document, yet each adds one to the counter.
        EXPECT_EQ(DescribeDocument(threads), atOnce);
        // Images 5 (with its mask), 7, 8 and 11 were read beside the runs.
        EXPECT_EQ(CPdfPageImageDecodes::StartedInProcess() - started, 4u);
        // The counter runs on for the whole process, so the next round needs a new starting point.
        started = CPdfPageImageDecodes::StartedInProcess();
    }
}

// Threads are counted right after the parse, with the document still open and the page data not
// released. They must have ended when HUL_GetPageData returns, not merely when the document
// closes.
TEST(PageImageDecodes, NoThreadOutlivesAPagesParse)
{
    CPdfPageImageDecodes::SetThreads(8);
    const size_t before = ThreadCount();
    {
        MemoryDoc memory(DecodesPdf());
        ASSERT_TRUE(memory.opened);
        CHULDataObjs records;
        CDLPage* page = memory.doc.GetPage(1);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(HUL_GetPageData(page, &records, nullptr, nullptr), 0);
        EXPECT_EQ(ThreadCount(), before);
        // The document closed with the page's data held.
    }
    EXPECT_EQ(ThreadCount(), before);
    CPdfPageImageDecodes::SetThreads(0);
}

// Covers a run that breaks off: decodes are started and their owner is destroyed without Finish.
// With 4 threads set, one round starts fewer decodes than that and the other, with 6, more. The
// inner scope matters, because the checks on threads and store hold only once the destructor has
// run.
TEST(PageImageDecodes, DecodesDroppedUnwaitedEndTheirThreadsAndKeepNothing)
{
    MemoryDoc memory(DecodesPdf());
    ASSERT_TRUE(memory.opened);
    const CHULObjectHandle stream = memory.doc.GetXRef()->Fetch(6, 0);
    CPdfDecodedImages store;
    const size_t before = ThreadCount();
    for (const int started : {1, 6}) {
        SCOPED_TRACE(std::to_string(started) + " started");
        CPdfPageImageDecodes::SetThreads(4);
        {
            CPdfPageImageDecodes decodes;
            for (int i = 0; i < started; ++i) {
                auto rows = std::make_unique<CSLDeferredRows>();
                // Room for the header and a palette of 256 entries of 4 bytes, all zero. The size
                // is fixed before the pointer into the buffer is taken, as a later resize could
                // leave that pointer dangling.
                rows->header.assign(sizeof(PdfDibHeader) + 4 * 256, 0);
                auto* header = reinterpret_cast<PdfDibHeader*>(rows->header.data());
                header->size = sizeof(PdfDibHeader);
                header->width = rows->width = 1024;
                header->height = rows->height = 600;
                header->planes = 1;
                header->bitCount = 8;
                header->colorsUsed = 256;
                rows->components = 1;
                rows->bits = 8;
                // One byte for each of 1024 pixels, already a multiple of 4, so the rows need no
                // padding. Width, height and depth match image 6, whose stream supplies the data.
                rows->stride = 1024;
                rows->packed = true;
                // Each decode gets a detached stream of its own, so none shares a read position
                // with another. The limit of 1 MiB leaves room for the mask's roughly 600 KB of
                // coded data.
                rows->data.Reset(stream.GetDetachedStream(int64_t{1} << 20), false);
                ASSERT_TRUE(rows->data);
                decodes.Start(std::make_shared<CPdfDecodedImage>(), std::move(rows), nullptr, nullptr, nullptr, &store,
                              40 + i, 0);
            }
            // Destroyed before Finish: the run failed.
        }
        CPdfPageImageDecodes::SetThreads(0);
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_EQ(store.Count(), 0u);
    }
}

// Reads each stream twice, detached and through the document, and expects the same bytes. The
// cases take in plain Flate, cut data (7), a filter chain with a predictor (8), damaged data (11)
// and a stream with no filter (4). Object 16 is a dictionary without a stream, so it gives none.
TEST(PageImageDecodes, DetachedStreamsGiveTheDocumentsDecodedBytes)
{
    MemoryDoc memory(DecodesPdf());
    ASSERT_TRUE(memory.opened);
    const struct {
        int32_t object;
        bool detached;
    } cases[] = {{5, true}, {7, true}, {8, true}, {11, true}, {4, true}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object));
        const CHULObjectHandle stream = memory.doc.GetXRef()->Fetch(c.object, 0);
        CPDFStream* detached = stream.GetDetachedStream(int64_t{64} << 20);
        EXPECT_EQ(detached != nullptr, c.detached);
        if (detached == nullptr)
            continue;
        const std::string bytes = ReadAll(detached);
        EXPECT_EQ(bytes, ReadAll(stream.GetStream()));
        EXPECT_FALSE(bytes.empty());
    }
    // Past the bound on coded bytes: none.
    EXPECT_EQ(memory.doc.GetXRef()->Fetch(5, 0).GetDetachedStream(16), nullptr);
}

// A detached stream is refused as soon as one filter of the chain is of another kind, even behind
// Flate as in object 4. A /Filter that is a number instead of a name, as in object 6, is refused
// too.
TEST(PageImageDecodes, StreamsOfOtherFiltersAreNotDetached)
{
    const std::string jpeg("\xFF\xD8\xFF\xD9", 4);
    MemoryDoc memory(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                               {3, ImageStream("/Filter /DCTDecode", jpeg)},
                               {4, ImageStream("/Filter [/FlateDecode /DCTDecode]", Deflate(jpeg))},
                               {5, ImageStream("/Filter /JBIG2Decode", "x")},
                               {6, ImageStream("/Filter 5", "x")}},
                              "/Root 1 0 R"));
    ASSERT_TRUE(memory.opened);
    for (int32_t object : {3, 4, 5, 6}) {
        SCOPED_TRACE("object " + std::to_string(object));
        EXPECT_EQ(memory.doc.GetXRef()->Fetch(object, 0).GetDetachedStream(int64_t{1} << 20), nullptr);
    }
}

#pragma once
// The walk of the PDF fuzz targets: open the input, fetch every object, write
// it back through the serialiser, decode every stream and walk the pages.
#include <cstddef>
#include <cstdint>

#include "hul/Document.h"
#include "hul/PdfBodies.h"

namespace {

// Decoded bytes read per stream and per input, so that one small input that
// inflates to gigabytes does not stall the run.
constexpr int64_t kStreamBudget = 1 << 20;
constexpr int64_t kInputBudget = 8 << 20;

}  // namespace

// Opens the input and reads all it holds; false when it does not open.
inline bool WalkDocument(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return false;
    int64_t budget = kInputBudget;
    doc.GetXRef()->ForEachObject([&budget](int32_t, int32_t, const CHULObjectHandle& value) {
        if (value.GetType() != PDFOBJ_STREAM) {
            CHULMemoryFileOP out;
            value.WriteTo(&out, nullptr);
            return;
        }
        CPdfStreamRef stream(value.GetStream(), false);
        if (!stream || budget <= 0)
            return;
        stream->Rewind();
        uint8_t buffer[4096];
        int64_t got = 0;
        int64_t read = 0;
        while (read < kStreamBudget && stream->Read(buffer, sizeof(buffer), &got) && got > 0)
            read += got;
        budget -= read;
    });
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < 64; ++i) {
        CDLPage* page = doc.GetPageAt(i);
        double box[4];
        page->GetBox(0, box);
        page->GetResources();
    }
    return true;
}

// Opens the input and hands each of its first maxPages pages to visit.
template <class Visit>
inline void ForEachFuzzPage(const uint8_t* data, size_t size, Visit visit, int32_t maxPages = 32)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return;
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < maxPages; ++i)
        if (CDLPage* page = doc.GetPageAt(i))
            visit(page);
}

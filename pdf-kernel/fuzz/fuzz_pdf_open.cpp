// Opens a PDF from the input, fetches every object, writes it back through
// the serialiser, decodes every stream and walks the pages.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    CILXRefTable* xref = doc.GetXRef();
    int64_t budget = kInputBudget;
    for (int32_t n = 0; n < xref->GetSize(); ++n) {
        const XRefEntry* entry = xref->GetEntry(n);
        if (!entry || entry->type < 1)
            continue;
        CHULObjectHandle value = xref->Fetch(n, entry->type == 2 ? 0 : entry->generation);
        if (value.GetType() != PDFOBJ_STREAM) {
            CHULMemoryFileOP out;
            value.WriteTo(&out, nullptr);
            continue;
        }
        CPdfStreamRef stream(value.GetStream(), false);
        if (!stream || budget <= 0)
            continue;
        stream->Rewind();
        uint8_t buffer[4096];
        int64_t got = 0;
        int64_t read = 0;
        while (read < kStreamBudget && stream->Read(buffer, sizeof(buffer), &got) && got > 0)
            read += got;
        budget -= read;
    }
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < 64; ++i) {
        CDLPage* page = doc.GetPageAt(i);
        double box[4];
        page->GetBox(0, box);
        page->GetResources();
    }
    return 0;
}

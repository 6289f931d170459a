// The writers over outside input: the document opened from the input, every
// page copied, stamped with the input itself, saved whole into memory, and
// each output opened again and walked.
#include "FuzzWalk.h"
#include "writer/ModifyDoc.h"
#include "writer/WaterMarkDoc.h"

namespace {

void Reopen(const CHULMemoryFileOP& output)
{
    if (!output.Data().empty())
        WalkDocument(output.Data().data(), output.Data().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP input(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&input, 0, 1) || doc.GetPageCount() > 64)
        return 0;
    {
        CHULMemoryFileOP copied;
        CHULModifyDoc modify(&doc, &copied);
        modify.SaveCopy(nullptr, 0);
        Reopen(copied);
    }
    {
        CHULMemoryFileOP stamped;
        CHULWaterMarkDoc stamp(&stamped);
        stamp.StampWaterMark(&doc, &doc, 1, 64, nullptr, 0, nullptr, 0, nullptr);
        Reopen(stamped);
    }
    CHULMemoryFileOP saved;
    doc.SaveTo(&saved);
    Reopen(saved);
    return 0;
}

// Opens a PDF from the input and runs the content of every page in the
// drawing, text-capture, text-run, graphic-operation and data-object modes;
// the drawing run's items are drawn on a recording device.
#include <cstdint>
#include <vector>

#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "writer/ContentResourceRef.h"
#include "writer/TextRunList.h"
#include "hul/Document.h"
#include "hul/FileOP.h"

namespace {

// Draws the groups of a drawing run and lets them go at once.
struct DroppingSink : ISLGroupSink {
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& items) override
    {
        const double flip[6] = {1, 0, 0, -1, 0, 0};
        for (const CSLDisplayItem& item : items) {
            item.object->Draw(&device, &device, flip, nullptr, nullptr, item.state, false, false);
            delete item.state;
        }
        device.calls.clear();
    }
    CRecordingDevice device;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < 32; ++i) {
        CDLPage* page = doc.GetPageAt(i);
        if (page == nullptr)
            continue;
        CPdfTextRunList runs;
        page->RunTextRuns(&runs);
        page->ResetContent();
        for (int32_t mode : {0, 1, 3, 4}) {
            DroppingSink sink;
            CPdfContentResourceRef list;
            page->RunContent(mode, mode == 0 ? &sink : nullptr, &list);
            page->ResetContent();
        }
    }
    return 0;
}

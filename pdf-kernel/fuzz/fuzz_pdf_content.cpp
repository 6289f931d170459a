// Opens a PDF from the input and runs the content of every page in the
// drawing, graphic-operation and data-object modes; the drawing run's items
// are drawn on a recording device.
#include <cstdint>
#include <vector>

#include "FuzzWalk.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "writer/ContentResourceRef.h"
#include "hul/Document.h"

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
    ForEachFuzzPage(data, size, [](CDLPage* page) {
        for (int32_t mode : {0, 3, 4}) {
            DroppingSink sink;
            CPdfContentResourceRef list;
            page->RunContent(mode, mode == 0 ? &sink : nullptr, &list);
            page->ResetContent();
        }
    });
    return 0;
}

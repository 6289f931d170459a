// pdfprobe draw: the device calls of a drawing run of one page.
#include <cstdio>
#include <vector>

#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"

namespace {

// Keeps the display items of every group in order.
struct DrawSink : ISLGroupSink {
    ~DrawSink() override
    {
        for (CSLDisplayItem& item : items) {
            item.object->Release();
            delete item.state;
        }
    }
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& group) override
    {
        for (const CSLDisplayItem& item : group) {
            item.object->AddRef();
            items.push_back(item);
        }
    }
    std::vector<CSLDisplayItem> items;
};

}  // namespace

int ShowDraw(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    DrawSink sink;
    doc->GetPageAt(pageNumber - 1)->RunContent(0, &sink, nullptr);
    CRecordingDevice device;
    // The page's space runs y up from its top edge; the device's y runs down.
    const double flip[6] = {1, 0, 0, -1, 0, 0};
    for (const CSLDisplayItem& item : sink.items)
        item.object->Draw(&device, &device, flip, nullptr, nullptr, item.state, false, false);
    for (const std::string& call : device.calls)
        std::printf("%s\n", call.c_str());
    return 0;
}

// The cluster readers over hostile items: the first byte chooses the format
// ("!EFC" or "!IFC", whose magic is set so that reading gets past it); the
// rest is the item. Every entry and image is looked up, and a font cluster
// that reads is written again.
#include <cstring>
#include <memory>
#include <vector>

#include "base/EosMemoryStream.h"
#include "base/EosStream.h"
#include "package/ResCluster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> item(data + 1, data + size);
    bool fonts = (data[0] & 1) == 0;
    if (item.size() >= 4)
        std::memcpy(item.data(), fonts ? "!EFC" : "!IFC", 4);
    if (fonts) {
        CEosMemoryStream stream(item.data(), int64_t(item.size()), int64_t(item.size()));
        CFontClusterStore store;
        if (store.Read(&stream) != 0)
            return 0;
        for (size_t i = 1; i <= store.GetDirCount(); ++i) {
            CFontClusterStore::EntryView view{};
            if (store.GetEntry(int32_t(i), view) == 0 && view.fontLength > 0)
                (void)view.fontData[view.fontLength - 1];
        }
        IEosStream* out = nullptr;
        if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &out) == EOS_OK) {
            store.Write(out);
            delete out;
        }
        return 0;
    }
    CImageClusterWriter cluster;
    if (cluster.Open(item.data(), int64_t(item.size())) != 0)
        return 0;
    int32_t last = cluster.GetGroupCount() * cluster.GetGroupSize();
    for (int32_t n = 1; n <= last && n <= 4096; ++n) {
        const IfcImage* image = cluster.GetImage(n);
        if (image && image->length > 0)
            (void)image->data[image->length - 1];
    }
    int64_t length = 0;
    if (cluster.SaveToBuffer(nullptr, &length) == 0 && length > 0 && length < (int64_t(1) << 24)) {
        std::vector<uint8_t> copy(static_cast<size_t>(length));
        cluster.SaveToBuffer(copy.data(), &length);
    }
    return 0;
}

// Reading "!IFC" image file clusters and writing an opened one in layout 1.
#include <algorithm>
#include <cstring>
#include <new>

#include <zlib.h>

#include "ClusterBytes.h"
#include "package/ResCluster.h"
#include "package/XdaResult.h"

namespace {

// Opens an image cluster held in the caller's memory, hands out single images by number and can
// save the cluster in layout 1. Opening checks only the frame and the group table; a group's
// records are loaded when one of its images is first requested. Bytes compressed as a whole group
// are inflated at that point, while separately compressed images wait until they are asked for.
// The cluster is not copied, so the caller's bytes must stay in place while it is in use.
int32_t GetInt32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Unsigned in effect: the result runs from 0 to 65535 and needs no test for negative values.
int32_t GetInt16(const uint8_t* p)
{
    return int32_t(p[0]) | int32_t(p[1]) << 8;
}

// An empty cluster: 10 header bytes, 7 bytes before the group entries and the 4-byte table offset
// at the end.
constexpr int64_t kMinSize = 21;
// Data offset 4, then length, width and height with 2 bytes each.
constexpr int32_t kRecordSize = 10;
constexpr int64_t kMaxImageBytes = 65535;

}  // namespace

// Inflates zlib data piece by piece and gives up once the result exceeds limit, so memory use is
// bounded by limit plus about one piece. On failure out is empty.
int32_t InflateBuffer(std::vector<uint8_t>& out, const uint8_t* data, int64_t length, int64_t limit)
{
    out.clear();
    // zlib takes the input length as a 32-bit number, so longer input would be cut by the cast
    // below.
    if (!data || length <= 0 || length > UINT32_MAX)
        return XDA_E_FAIL;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return XDA_E_FAIL;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    constexpr size_t kPiece = 65535;
    int32_t result = XDA_E_FAIL;
    try {
        for (;;) {
            size_t used = out.size();
            // Output of exactly limit bytes goes round once more, since zlib may still have to
            // report the end of the stream.
            if (int64_t(used) > limit)
                break;
            out.resize(used + kPiece);
            zs.next_out = out.data() + used;
            zs.avail_out = kPiece;
            int status = inflate(&zs, Z_NO_FLUSH);
            // Cuts the vector back to the bytes zlib really produced.
            out.resize(used + (kPiece - zs.avail_out));
            if (status == Z_STREAM_END) {
                result = int64_t(out.size()) <= limit ? XDA_OK : XDA_E_FAIL;
                break;
            }
            // Input used up with room left in the output means the data ended early. If the output
            // is full instead, more may be pending and the loop goes on.
            if (status != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0))
                break;
        }
    } catch (const std::bad_alloc&) {
        result = XDA_E_NO_MEMORY;
    }
    inflateEnd(&zs);
    if (result != XDA_OK)
        out.clear();
    return result;
}

// Replaces whatever the object held, including images added for writing. On failure it is left
// reset, and GetImage then finds no bytes to load from.
int32_t CImageClusterWriter::Open(const uint8_t* bytes, int64_t size)
{
    Reset();
    if (!bytes)
        return XDA_E_INVALID_INPUT;
    ReadState& r = m_read;
    bool ok = size >= kMinSize && std::memcmp(bytes, "!IFC", 4) == 0;
    if (ok) {
        r.version = GetInt32(bytes + 4);
        r.scope = bytes[8];
        r.method = bytes[9];
        // The last 4 bytes of the cluster locate the group table.
        r.table = GetInt32(bytes + size - 4);
        // The 11 leaves room for the 7 bytes that start the table and the 4-byte offset at the
        // end.
        ok = (r.version == 1 || r.version == 2) && r.scope <= 2 && r.method <= 1 && r.table >= 0 &&
             r.table <= size - 11;
    }
    if (ok) {
        r.groups = GetInt32(bytes + r.table);
        r.perGroup = GetInt16(bytes + r.table + 4);
        int64_t entrySize = r.version == 1 ? 6 : 12;
        // The group entries must lie inside the cluster, before the table offset.
        ok = r.groups >= 0 && r.groups <= 65535 && r.groups <= (size - 4 - r.table - 7) / entrySize;
    }
    if (!ok) {
        Reset();
        return XDA_E_FAIL;
    }
    // Without a compression method nothing has to be inflated, whatever the scope byte says.
    if (r.method == 0)
        r.scope = 0;
    r.bytes = bytes;
    r.size = size;
    return XDA_OK;
}

// Registers all images of the group that contains the 1-based number, so its neighbours are found
// without another load.
int32_t CImageClusterWriter::LoadGroup(int32_t number)
{
    ReadState& r = m_read;
    if (!r.bytes || r.perGroup <= 0 || number < 1 || int64_t(r.perGroup) * r.groups < number)
        return XDA_E_FAIL;
    // With 256 images a group, number 300 falls into group 1 at position 43, both counted from 0.
    int32_t group = (number - 1) / r.perGroup;
    int32_t position = (number - 1) % r.perGroup;
    // Layout 1 entries hold a block offset and a count. Layout 2 puts a data length and two group
    // bytes between them, which moves the count to byte 10.
    const uint8_t* entry = r.bytes + r.table + 7 + int64_t(group) * (r.version == 1 ? 6 : 12);
    int64_t block = GetInt32(entry);
    int32_t count = r.version == 1 ? GetInt16(entry + 4) : GetInt16(entry + 10);
    if (block < 0 || block > r.size - 4 || count > r.perGroup)
        return XDA_E_FAIL;
    if (r.version == 2) {
        int64_t blockLength = GetInt32(entry + 4);
        if (blockLength < 0 || blockLength > r.size - 4)
            return XDA_E_FAIL;
    }
    // The group is not full and this number is unassigned. That is no error here; GetImage finds
    // no entry and returns null.
    if (position >= count)
        return XDA_OK;
    // The records follow the start field and must lie inside the cluster.
    if (int64_t(count) * kRecordSize > r.size - block - 4)
        return XDA_E_FAIL;
    // The group's data lies in front of its block, from start up to the block itself, so its
    // length follows from the two offsets.
    int64_t start = GetInt32(r.bytes + block);
    if (start < 0 || start > r.size || start > block)
        return XDA_E_FAIL;
    const uint8_t* groupBytes = r.bytes + start;
    int64_t groupLength = block - start;
    const uint8_t* records = r.bytes + block + 4;
    if (r.scope == 1) {
        if (r.method != 1)
            return XDA_E_FAIL;
        // Inflation stops at the size the records imply.
        int64_t needed = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* record = records + kRecordSize * i;
            // The furthest end of any record. Records at 0 with 100 bytes and at 100 with 50 bytes
            // need 150.
            needed = std::max<int64_t>(needed, int64_t(GetInt32(record)) + GetInt16(record + 4));
        }
        std::vector<uint8_t> inflated;
        if (InflateBuffer(inflated, groupBytes, groupLength, needed) != XDA_OK || inflated.empty())
            return XDA_E_FAIL;
        // Kept in the read state because the images below point into these bytes. Moving the
        // vector does not move its contents.
        r.inflated.push_back(std::move(inflated));
        groupBytes = r.inflated.back().data();
        groupLength = int64_t(r.inflated.back().size());
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t imageNumber = r.perGroup * group + 1 + i;
        // An image already registered is left alone: it may have been inflated since, and a caller
        // may hold a pointer to it.
        if (r.images.count(imageNumber))
            continue;
        const uint8_t* record = records + kRecordSize * i;
        int64_t offset = GetInt32(record);
        int32_t length = GetInt16(record + 4);
        if (offset < 0 || offset > groupLength || length > groupLength - offset)
            return XDA_E_FAIL;
        IfcImage image;
        image.data = groupBytes + offset;
        image.length = length;
        image.width = GetInt16(record + 6);
        image.height = GetInt16(record + 8);
        // With scope 2 each image is compressed by itself, and GetImage inflates it on first use.
        image.pendingMethod = r.scope == 2 ? r.method : 0;
        if (r.version == 2) {
            image.groupA = entry[8];
            image.groupB = entry[9];
        }
        r.images[imageNumber] = image;
    }
    return XDA_OK;
}

// Null stands for an unassigned number as well as for damaged data or lack of memory. The returned
// image belongs to this object and is lost on Reset.
const IfcImage* CImageClusterWriter::GetImage(int32_t number)
{
    try {
        auto it = m_read.images.find(number);
        if (it == m_read.images.end()) {
            if (LoadGroup(number) != XDA_OK)
                return nullptr;
            it = m_read.images.find(number);
            if (it == m_read.images.end())
                return nullptr;
        }
        IfcImage& image = it->second;
        if (image.pendingMethod != 0) {
            if (image.pendingMethod != 1)
                return nullptr;
            std::vector<uint8_t> inflated;
            if (image.data && image.length > 0) {
                if (InflateBuffer(inflated, image.data, image.length, kMaxImageBytes) != XDA_OK)
                    return nullptr;
                m_read.inflated.push_back(std::move(inflated));
                image.data = m_read.inflated.back().data();
                image.length = static_cast<int32_t>(m_read.inflated.back().size());
            } else {
                image.data = nullptr;
                image.length = 0;
            }
            // Cleared only after success, so a failed attempt leaves the compressed bytes in place
            // for the next call, and a finished one is not inflated twice.
            image.pendingMethod = 0;
        }
        return &image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Works on an opened cluster, not on images added for writing. A null buffer asks for the size;
// otherwise length gives the capacity on entry and the written size on return.
int32_t CImageClusterWriter::SaveToBuffer(uint8_t* buffer, int64_t* length) const
{
    const ReadState& r = m_read;
    if (!length || !r.bytes || r.version <= 0)
        return XDA_E_FAIL;
    // Layout 1 entries take 6 bytes whatever the source layout was. A table at 1000 with 2 groups
    // gives 1000 + 7 + 12 + 4 = 1023.
    int64_t size = r.table + 7 + 6 * int64_t(r.groups) + 4;
    if (size > INT32_MAX)
        return XDA_E_FAIL;
    if (!buffer) {
        *length = size;
        return XDA_OK;
    }
    if (*length < size)
        return XDA_E_FAIL;
    // Everything before the table keeps its position, so the offsets stored there and in the
    // entries remain valid. Only the version changes.
    std::memcpy(buffer, r.bytes, static_cast<size_t>(r.table));
    cluster::Put32(buffer + 4, 1);
    uint8_t* out = buffer + r.table;
    std::memcpy(out, r.bytes + r.table, 7);
    out += 7;
    int64_t entrySize = r.version == 1 ? 6 : 12;
    for (int32_t g = 0; g < r.groups; ++g) {
        const uint8_t* entry = r.bytes + r.table + 7 + entrySize * g;
        std::memcpy(out, entry, 4);
        // The count moves up behind the block offset; the data length and group bytes of layout 2
        // are dropped.
        std::memcpy(out + 4, entry + (r.version == 1 ? 4 : 10), 2);
        out += 6;
    }
    cluster::Put32(out, static_cast<uint32_t>(r.table));
    *length = size;
    return XDA_OK;
}

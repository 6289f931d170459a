// The "!IFC" image file cluster: small images grouped 256 to a group.
#include "package/ResCluster.h"

#include <cstring>
#include <new>

#include "ClusterBytes.h"
#include "package/XdaResult.h"

namespace {

// Collects small images in memory and writes them as one cluster in layout 1 or 2. Init comes
// first, then images are added and get numbers that encode their group and position. Serialize is
// called twice: without a buffer it builds the groups and reports the size, with a buffer it
// writes what was built. Adding an image in between cancels the reported size, so the first call
// must be repeated. Each group is written as data, start offset and records, and the group table
// and its offset close the cluster.
constexpr int32_t kMaxField16 = 65535;
constexpr int32_t kHeaderBytes = 10;
// Group count 4, images per group 2 and one zero byte.
constexpr int32_t kTablePrefix = 7;
constexpr int32_t kRecordBytes = 10;

// Copies the packed bytes into a vector so that the raw buffer does not leave this function.
// Returns false when nothing was produced.
bool Deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out)
{
    uint8_t* packed = nullptr;
    int32_t packedLength = 0;
    if (DeflateBuffer(&packed, &packedLength, data.data(), static_cast<int32_t>(data.size()), 1) != XDA_OK ||
        !packed || packedLength <= 0) {
        delete[] packed;
        return false;
    }
    out.assign(packed, packed + packedLength);
    delete[] packed;
    return true;
}

}  // namespace

CImageClusterWriter::CImageClusterWriter()
{
    Reset();
}

CImageClusterWriter::~CImageClusterWriter()
{
    Reset();
}

// Also drops the state of an opened cluster, so pointers from GetImage end here. Init and Open
// both start with it, which means an object either writes or reads at a time.
void CImageClusterWriter::Reset()
{
    std::memset(m_header, 0, sizeof(m_header));
    m_initialised = false;
    m_initKind = m_outputKind = 0;
    m_perGroup = 256;
    m_mode = m_compressor = 0;
    m_items.clear();
    m_groups.clear();
    m_openGroups.clear();
    m_streamSize = 0;
    m_sized = false;
    m_read = ReadState();
}

// Kind 1 ignores the group bytes of the images; kind 2 stores them and keeps a separate group for
// each pair. Images added earlier are discarded.
int32_t CImageClusterWriter::Init(int32_t kind)
{
    Reset();
    if (kind != 1 && kind != 2)
        return XDA_E_FAIL;
    m_initKind = m_outputKind = kind;
    std::memcpy(m_header, "!IFC", 4);
    cluster::Put32(m_header + 4, static_cast<uint32_t>(kind));
    m_header[8] = 2;   // compression per item
    m_header[9] = 1;   // zlib
    cluster::Put32(m_header + 10, 0);
    cluster::Put16(m_header + 14, 256);
    m_header[16] = 0;
    m_mode = m_header[8];
    m_compressor = m_header[9];
    if (m_mode > 2 || m_compressor > 1)
        return XDA_E_FAIL;
    if (m_compressor == 0)
        m_mode = m_header[8] = 0;
    // Taken back from the header bytes, so the value used for numbering is the one the header
    // holds.
    m_perGroup = static_cast<uint16_t>(m_header[14] | (m_header[15] << 8));
    // Set last, so AddImage and Serialize keep refusing after a failed Init.
    m_initialised = true;
    return XDA_OK;
}

// Copies the image and returns its 1-based number, which GetImage accepts once the written cluster
// is opened.
int32_t CImageClusterWriter::AddImage(const IfcImageItem* item, int32_t* identifier)
{
    if (!m_initialised || m_perGroup == 0)
        return XDA_E_FAIL;
    if (!item)
        return XDA_E_INVALID_INPUT;
    // Length, width and height are stored in 16-bit fields, so larger values are refused rather
    // than cut.
    if (item->reserved != 0 || !item->data || item->length <= 0 || item->length > kMaxField16 ||
        item->width <= 0 || item->width > kMaxField16 || item->height <= 0 || item->height > kMaxField16)
        return XDA_E_FAIL;
    // Each group value is written as a single byte. For kind 1 they are not stored and not
    // checked.
    if (m_initKind == 2 && (item->groupA < 0 || item->groupA > 255 || item->groupB < 0 || item->groupB > 255))
        return XDA_E_FAIL;
    Item copy;
    try {
        copy.info = *item;
        copy.data.assign(item->data, item->data + item->length);
        // The bytes are in copy.data now, and the caller's buffer may not outlive this call.
        copy.info.data = nullptr;
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    // One group per pair of group bytes; the key keeps the two bytes apart.
    int32_t key = m_initKind == 2 ? (item->groupA | (item->groupB << 8)) : 0;
    int32_t groupIndex = 0;
    int32_t position = 0;
    try {
        auto open = m_openGroups.find(key);
        // Only the newest group of a key takes more images. Once it is full, a new group replaces
        // it in m_openGroups.
        if (open != m_openGroups.end() && open->second.count < m_perGroup) {
            groupIndex = open->second.index;
            position = ++open->second.count;
        } else {
            groupIndex = static_cast<int32_t>(m_groups.size());
            position = 1;
            Group group;
            if (m_initKind == 2) {
                group.groupA = item->groupA;
                group.groupB = item->groupB;
            }
            m_groups.push_back(std::move(group));
            m_openGroups[key] = OpenGroup{groupIndex, 1};
        }
        // Each group reserves m_perGroup numbers, whether they are used or not. The first image of
        // the second group gets 1 * 256 + 1 = 257, even if the first group holds a single image.
        int32_t id = groupIndex * m_perGroup + position;
        m_items.emplace(id, std::move(copy));
        m_groups[groupIndex].count = position;
        // The built data and the reported size no longer fit the images, so Serialize has to be
        // asked for the size again.
        m_groups[groupIndex].built = false;
        m_sized = false;
        if (identifier)
            *identifier = id;
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

// Per-item compression needs every compressed item to fit its 16-bit size
// field; when one does not, the whole cluster is stored uncompressed and the
// header says so.
int32_t CImageClusterWriter::ChooseCompression()
{
    if (m_mode != 2)
        return XDA_OK;
    for (auto& [id, item] : m_items) {
        // Deflate can enlarge data: an image of 65535 bytes that does not compress no longer fits
        // its field afterwards.
        if (!Deflate(item.data, item.packed) || item.packed.size() > static_cast<size_t>(kMaxField16)) {
            // The switch lasts until the next Init, so images added later are stored uncompressed
            // too.
            m_mode = m_header[8] = 0;
            for (auto& [other, dropped] : m_items)
                dropped.packed.clear();
            return XDA_OK;
        }
    }
    return XDA_OK;
}

// Turns the images into each group's data and records. Does nothing if all groups are up to date.
int32_t CImageClusterWriter::BuildGroups()
{
    bool pending = false;
    for (const Group& group : m_groups)
        pending = pending || !group.built;
    if (!pending)
        return XDA_OK;
    // One new image causes a full rebuild, because the choice between compressed and plain storage
    // holds for the whole cluster.
    for (Group& group : m_groups)
        group.built = false;
    int32_t code = ChooseCompression();
    if (code != XDA_OK)
        return code;
    try {
        for (size_t index = 0; index < m_groups.size(); ++index) {
            Group& group = m_groups[index];
            // The number range the group reserves: group 1 covers 257 to 512 with 256 images a
            // group.
            int32_t first = static_cast<int32_t>(index) * m_perGroup + 1;
            int32_t last = first + m_perGroup - 1;
            auto begin = m_items.lower_bound(first);
            auto end = m_items.upper_bound(last);
            int32_t count = 0;
            int32_t lowest = 0;
            int32_t highest = 0;
            for (auto it = begin; it != end; ++it) {
                if (count++ == 0)
                    lowest = it->first;
                highest = it->first;
            }
            // Records carry no image number, their position implies it. A gap would give the later
            // images wrong numbers.
            if (count == 0 || count != highest - lowest + 1)
                return XDA_E_FAIL;
            group.data.clear();
            group.records.assign(static_cast<size_t>(count) * kRecordBytes, 0);
            for (auto it = begin; it != end; ++it) {
                const Item& item = it->second;
                const std::vector<uint8_t>* stored = &item.data;
                if (m_mode == 2) {
                    if (item.packed.empty() || item.packed.size() > static_cast<size_t>(kMaxField16))
                        return XDA_E_FAIL;
                    stored = &item.packed;
                }
                if (group.data.size() > static_cast<size_t>(INT32_MAX) - stored->size())
                    return XDA_E_FAIL;
                size_t slot = static_cast<size_t>((it->first - 1) % m_perGroup);
                if (slot >= static_cast<size_t>(count))
                    return XDA_E_FAIL;
                uint8_t* record = group.records.data() + slot * kRecordBytes;
                // Must come before the insert below: the current size of the group's data is where
                // this image will start.
                cluster::Put32(record, static_cast<uint32_t>(group.data.size()));
                cluster::Put16(record + 4, static_cast<uint32_t>(stored->size()));
                cluster::Put16(record + 6, static_cast<uint32_t>(item.info.width));
                cluster::Put16(record + 8, static_cast<uint32_t>(item.info.height));
                group.data.insert(group.data.end(), stored->begin(), stored->end());
            }
            if (m_mode == 1) {
                std::vector<uint8_t> packed;
                if (!Deflate(group.data, packed))
                    return XDA_E_FAIL;
                group.data.swap(packed);
            }
            group.count = count;
            group.built = true;
        }
    } catch (const std::bad_alloc&) {
        return XDA_E_INVALID_OUTPUT;
    }
    return XDA_OK;
}

// A call without a buffer builds the groups and returns the size; a second call with the same kind
// and a buffer of at least that size writes the cluster.
int32_t CImageClusterWriter::Serialize(int32_t kind, uint8_t* buffer, int32_t* size)
{
    if (!size)
        return XDA_E_INVALID_INPUT;
    if (!buffer) {
        if (!m_initialised || m_perGroup == 0)
            return XDA_E_FAIL;
        int32_t code = BuildGroups();
        if (code != XDA_OK)
            return code;
        // A kind 2 collection can be written in either layout. A kind 1 collection has no group
        // bytes to store and allows only layout 1.
        if (kind < 1 || kind > m_initKind)
            return XDA_E_FAIL;
        int64_t entrySize = kind == 1 ? 6 : 12;
        int64_t total = kHeaderBytes + kTablePrefix + 4;
        // Entry, data, 4-byte start offset and records. One group of two images stored in 100 and
        // 50 bytes gives 21 + 12 + 150 + 4 + 20 = 207 bytes in layout 2 and 201 in layout 1.
        for (const Group& group : m_groups)
            total += entrySize + static_cast<int64_t>(group.data.size()) + 4 + kRecordBytes * int64_t{group.count};
        if (total > INT32_MAX)
            return XDA_E_FAIL;
        m_outputKind = kind;
        m_streamSize = total;
        m_sized = true;
        *size = static_cast<int32_t>(total);
        return XDA_OK;
    }
    bool built = true;
    for (const Group& group : m_groups)
        built = built && group.built;
    // Refuses a buffer call without a valid size query for the same kind before it.
    if (!m_sized || kind != m_outputKind || *size < m_streamSize || !built)
        return XDA_E_FAIL;
    // Assembled separately, so the caller's buffer stays untouched if anything fails.
    std::vector<uint8_t> out;
    try {
        out.reserve(static_cast<size_t>(m_streamSize));
        out.insert(out.end(), m_header, m_header + kHeaderBytes);
        // Changes the copy only; m_header keeps the kind given to Init.
        cluster::Put32(out.data() + 4, static_cast<uint32_t>(kind));
        std::vector<uint32_t> groupOffsets;
        for (const Group& group : m_groups) {
            uint32_t dataStart = static_cast<uint32_t>(out.size());
            out.insert(out.end(), group.data.begin(), group.data.end());
            // The table refers to the start offset behind the data, not to the data. The reader
            // gets the data length from the distance between the two.
            groupOffsets.push_back(static_cast<uint32_t>(out.size()));
            cluster::Append32(out, dataStart);
            out.insert(out.end(), group.records.begin(), group.records.end());
        }
        uint32_t table = static_cast<uint32_t>(out.size());
        cluster::Append32(out, static_cast<uint32_t>(m_groups.size()));
        cluster::Append16(out, m_perGroup);
        out.push_back(0);
        for (size_t index = 0; index < m_groups.size(); ++index) {
            const Group& group = m_groups[index];
            cluster::Append32(out, groupOffsets[index]);
            // Layout 2 puts the data length and the group bytes between the offset and the count.
            if (kind == 2) {
                cluster::Append32(out, static_cast<uint32_t>(group.data.size()));
                out.push_back(static_cast<uint8_t>(group.groupA));
                out.push_back(static_cast<uint8_t>(group.groupB));
            }
            cluster::Append16(out, static_cast<uint32_t>(group.count));
        }
        // Must be the last 4 bytes, since Open looks for the table offset at the end of the
        // cluster.
        cluster::Append32(out, table);
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    // Compares the result with the size announced earlier, so that a change to the layout in only
    // one of the two places is noticed before the copy.
    if (static_cast<int64_t>(out.size()) != m_streamSize)
        return XDA_E_FAIL;
    // Updates the header in memory only; the output takes just its first 10 bytes and has the
    // group count in the table.
    cluster::Put32(m_header + 10, static_cast<uint32_t>(m_groups.size()));
    std::memcpy(buffer, out.data(), out.size());
    *size = static_cast<int32_t>(out.size());
    return XDA_OK;
}

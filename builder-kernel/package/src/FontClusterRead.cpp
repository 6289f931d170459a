// Reading "!EFC" embedded font clusters: every offset, length and count is
// checked against the stream's size in 64 bits before anything is allocated.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "base/EosMemoryStream.h"
#include "base/EosStream.h"
#include "package/ResCluster.h"
#include "package/XdaResult.h"

namespace {

// Loads an embedded font cluster from a stream into the store. The header gives the position of a
// directory, and each directory entry leads to a font block and a map table, which are read once
// per offset and shared through indexes. An entry whose font or table cannot be read is kept but
// marked unused, so the entries after it keep their numbers. Streams that cannot seek are copied
// into memory first. Numbers are stored low byte first, and offsets and counts are signed, so
// negative values have to be caught.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Signature 4, version 4, two option bytes, directory offset 4.
constexpr int32_t kHeaderSize = 14;
// Map table offset, font offset and font length, 4 bytes each.
constexpr int32_t kEntrySize = 12;

}  // namespace

// Holds what is needed for one pass over a stream. It fills the store directly and does not own
// the stream.
class CFontClusterStore::Reader
{
public:
    Reader(CFontClusterStore& store, IEosStream* stream, int64_t size) : m_store(store), m_stream(stream), m_size(size)
    {
    }

    int32_t Run();

private:
    // Exactly `count` bytes at `offset`: 0, 1 for data beyond the stream, or the stream's code.
    int32_t ReadAt(int64_t offset, void* buffer, int64_t count)
    {
        // Subtracting from m_size, rather than adding offset and count, keeps the test free of
        // overflow.
        if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
            return XDA_E_FAIL;
        int32_t code = m_stream->Seek(offset, EOS_SEEK_BEGIN);
        if (code != XDA_OK)
            return code;
        int64_t got = 0;
        code = m_stream->Read(buffer, count, got);
        if (code != XDA_OK)
            return code;
        // A short read is a failure, so callers can rely on the whole buffer being filled.
        return got == count ? XDA_OK : XDA_E_FAIL;
    }
    int32_t ReadFontData(int64_t offset, int64_t length, int32_t& index);
    int32_t ReadMapTable(int64_t offset, int32_t& index);

    CFontClusterStore& m_store;
    IEosStream* m_stream;
    int64_t m_size;
    // Stream offset to index in the store, so that entries naming the same offset share one font
    // block or table.
    std::map<int64_t, int32_t> m_fontAt;
    std::map<int64_t, int32_t> m_tableAt;
};

int32_t CFontClusterStore::Reader::ReadFontData(int64_t offset, int64_t length, int32_t& index)
{
    if (length <= 0)
        return XDA_E_INVALID_INPUT;
    // The offset alone is the key; a repeated offset returns the block that is already loaded.
    if (auto it = m_fontAt.find(offset); it != m_fontAt.end()) {
        index = it->second;
        return XDA_OK;
    }
    // With both options set the blocks are not decoded. Run still succeeds, but its entries end up
    // unused; Write refuses the same combination.
    if (m_store.optionA == 1 && m_store.optionB == 1)
        return XDA_E_NOT_IMPLEMENTED;
    // Tested before the vector is created, so a false length cannot cause an allocation larger
    // than the stream.
    if (offset < 0 || offset > m_size || length > m_size - offset)
        return XDA_E_FAIL;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    int32_t code = ReadAt(offset, bytes.data(), length);
    if (code != XDA_OK)
        return code;
    m_store.m_fonts.push_back(std::move(bytes));
    index = static_cast<int32_t>(m_store.m_fonts.size()) - 1;
    m_fontAt[offset] = index;
    return XDA_OK;
}

int32_t CFontClusterStore::Reader::ReadMapTable(int64_t offset, int32_t& index)
{
    if (auto it = m_tableAt.find(offset); it != m_tableAt.end()) {
        index = it->second;
        return XDA_OK;
    }
    if (m_store.optionA == 1 && m_store.optionB == 1)
        return XDA_E_NOT_IMPLEMENTED;
    // A table starts with a 4-byte pair count, one byte for the key kind and one for the value
    // width.
    uint8_t head[6];
    int32_t code = ReadAt(offset, head, 6);
    if (code != XDA_OK)
        return code;
    int64_t count = static_cast<int32_t>(Get32(head));
    uint8_t kind = head[4];
    // Widths above 4 are treated as 4, so a stored 9 is read as 4-byte values. What remains
    // besides 2 and 4 is refused below.
    uint8_t width = head[5] > 4 ? 4 : head[5];
    if (kind > 2)
        return XDA_E_FAIL;
    if (kind == 2 || (width != 2 && width != 4))
        return XDA_E_NOT_IMPLEMENTED;
    if (count < 0)
        return XDA_E_FAIL;
    MapTable table;
    table.keyKind = kind;
    table.valueWidth = width;
    if (count > 0) {
        int64_t pairSize = 4 + width;
        // Dividing the remaining bytes keeps the test free of overflow. With a size of 100, a
        // table at 40 and 2-byte values, 54 bytes remain and 54 / 6 allows 9 pairs.
        if (count > (m_size - offset - 6) / pairSize)
            return XDA_E_FAIL;
        std::vector<uint8_t> bytes(static_cast<size_t>(count * pairSize));
        code = ReadAt(offset + 6, bytes.data(), count * pairSize);
        if (code != XDA_OK)
            return code;
        table.entries.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes.data() + i * pairSize;
            // Two-byte values are widened without a sign: FF FF becomes 65535, not -1.
            uint32_t second = width == 2 ? uint32_t(p[4]) | uint32_t(p[5]) << 8 : Get32(p + 4);
            table.entries.emplace_back(static_cast<int32_t>(Get32(p)), static_cast<int32_t>(second));
        }
        // Keys are ordered as unsigned numbers, so a key stored as -1 comes last. The stable sort
        // keeps pairs with equal keys in stream order.
        std::stable_sort(table.entries.begin(), table.entries.end(), [](const auto& a, const auto& b) {
            return static_cast<uint32_t>(a.first) < static_cast<uint32_t>(b.first);
        });
    }
    m_store.m_tables.push_back(std::move(table));
    index = static_cast<int32_t>(m_store.m_tables.size()) - 1;
    m_tableAt[offset] = index;
    return XDA_OK;
}

// Fails only for a bad header, a directory that does not fit or an entry that cannot be read;
// trouble inside a font or table affects just its own entry.
int32_t CFontClusterStore::Reader::Run()
{
    uint8_t head[kHeaderSize];
    int32_t code = ReadAt(0, head, kHeaderSize);
    if (code != XDA_OK)
        return code;
    int32_t version = static_cast<int32_t>(Get32(head + 4));
    // The option bytes are flags, so only 0 and 1 are accepted.
    if (std::memcmp(head, "!EFC", 4) != 0 || version != 1 || head[8] > 1 || head[9] > 1)
        return XDA_E_FAIL;
    m_store.version = version;
    m_store.optionA = head[8];
    m_store.optionB = head[9];
    // A negative offset survives the conversion and is then refused by ReadAt.
    int64_t table = static_cast<int32_t>(Get32(head + 10));
    uint8_t countBytes[4];
    code = ReadAt(table, countBytes, 4);
    if (code != XDA_OK)
        return code;
    int64_t count = static_cast<int32_t>(Get32(countBytes));
    // ReadAt has shown that the 4 count bytes fit, so the difference is not negative. With a size
    // of 1000 and the directory at 900, 96 / 12 allows 8 entries.
    if (count < 0 || count > (m_size - table - 4) / kEntrySize)
        return XDA_E_FAIL;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t entry[kEntrySize];
        code = ReadAt(table + 4 + kEntrySize * i, entry, kEntrySize);
        if (code != XDA_OK)
            return code;
        int64_t mapOffset = static_cast<int32_t>(Get32(entry));
        int64_t fontOffset = static_cast<int32_t>(Get32(entry + 4));
        int64_t fontLength = static_cast<int32_t>(Get32(entry + 8));
        int32_t fontIndex = -1, tableIndex = -1;
        // The table is not read when the font has failed. Reasons are dropped here, including
        // error codes from the stream; only the unused mark remains.
        bool valid = ReadFontData(fontOffset, fontLength, fontIndex) == XDA_OK &&
                     ReadMapTable(mapOffset, tableIndex) == XDA_OK;
        m_store.m_directory.push_back(DirEntry{fontIndex, tableIndex, static_cast<uint8_t>(valid ? 1 : 0)});
    }
    return XDA_OK;
}

void CFontClusterStore::Reset()
{
    version = 1;
    optionA = 0;
    optionB = 0;
    m_fonts.clear();
    m_tables.clear();
    m_directory.clear();
}

int32_t CFontClusterStore::Read(IEosStream* stream)
{
    // The store is emptied before any check, so even a refused call discards the earlier content.
    Reset();
    if (!stream)
        return XDA_E_INVALID_INPUT;
    try {
        // A stream that cannot seek is read through a copy in memory.
        std::unique_ptr<uint8_t[]> copy;
        // Declared after copy so that it is destroyed first; the memory stream works on the bytes
        // that copy owns.
        std::unique_ptr<CEosMemoryStream> memory;
        IEosStream* source = stream;
        int32_t code = stream->Open(EOS_MODE_READ);
        if (code != XDA_OK)
            return code;
        if (!stream->CanSeek()) {
            uint8_t* bytes = nullptr;
            int64_t size = 0;
            code = ReadEosStreamAll(stream, &bytes, &size);
            // All data is in memory by now, so the caller's stream can be closed before parsing.
            stream->Close();
            if (code != XDA_OK)
                return code;
            copy.reset(bytes);
            memory = std::make_unique<CEosMemoryStream>(copy.get(), size, size);
            source = memory.get();
            code = source->Open(EOS_MODE_READ);
            if (code != XDA_OK)
                return code;
        }
        int64_t size = source->GetSize();
        // A negative size counts as empty, which makes the header read fail.
        Reader reader(*this, source, size < 0 ? 0 : size);
        code = reader.Run();
        source->Close();
        return code;
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
}

// Index is 1-based, as in the order of the directory. The view points into the store's own
// vectors: the caller frees nothing, and Reset or Read ends its use.
int32_t CFontClusterStore::GetEntry(int32_t index, EntryView& out) const
{
    if (index < 1 || static_cast<size_t>(index) > m_directory.size())
        return XDA_E_INVALID_INPUT;
    const DirEntry& entry = m_directory[static_cast<size_t>(index) - 1];
    // An unused entry gives XDA_E_FAIL, which tells it apart from an index outside the directory.
    if (!entry.used || entry.fontIndex < 0 || static_cast<size_t>(entry.fontIndex) >= m_fonts.size() ||
        entry.tableIndex < 0 || static_cast<size_t>(entry.tableIndex) >= m_tables.size())
        return XDA_E_FAIL;
    const std::vector<uint8_t>& font = m_fonts[static_cast<size_t>(entry.fontIndex)];
    const MapTable& table = m_tables[static_cast<size_t>(entry.tableIndex)];
    if (font.empty())
        return XDA_E_FAIL;
    out.fontData = font.data();
    out.fontLength = static_cast<int32_t>(font.size());
    out.pairs = table.entries.data();
    out.pairCount = static_cast<int32_t>(table.entries.size());
    out.keyKind = table.keyKind;
    out.valueWidth = table.valueWidth;
    return XDA_OK;
}

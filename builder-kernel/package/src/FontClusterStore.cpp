// The "!EFC" embedded font cluster: font blocks, map tables and a directory.
#include "package/ResCluster.h"

#include <new>

#include "ClusterBytes.h"
#include "base/EosStream.h"
#include "package/XdaResult.h"

namespace {

// Writes and tracks the position, refusing offsets beyond 32 bits.
class ClusterWriter
{
public:
    explicit ClusterWriter(IEosStream* stream) : m_stream(stream) {}

    // An empty block succeeds without touching the stream. The position advances only after a
    // successful write, so it stays equal to the offset of the next byte.
    int32_t Bytes(const void* data, size_t count)
    {
        if (count == 0)
            return XDA_OK;
        // The limit is INT32_MAX and not the unsigned maximum, because the reader takes offsets as
        // signed 32-bit numbers.
        if (m_position + static_cast<int64_t>(count) > INT32_MAX)
            return XDA_E_FAIL;
        int32_t code = m_stream->Write(data, static_cast<int64_t>(count));
        if (code == XDA_OK)
            m_position += static_cast<int64_t>(count);
        return code;
    }
    int32_t Int32(uint32_t value)
    {
        uint8_t bytes[4];
        cluster::Put32(bytes, value);
        return Bytes(bytes, 4);
    }
    int32_t Byte(uint8_t value) { return Bytes(&value, 1); }
    int64_t Position() const { return m_position; }

private:
    IEosStream* m_stream;
    int64_t m_position = 0;
};

}  // namespace

// Null or empty data still adds an empty block and uses up an index. The index is 0-based and is
// what AddDirEntry expects; the bytes are copied.
int32_t CFontClusterStore::AddFontData(const uint8_t* data, int32_t length, int32_t* index)
{
    try {
        if (data && length > 0)
            m_fonts.emplace_back(data, data + length);
        else
            m_fonts.emplace_back();
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    if (index)
        *index = static_cast<int32_t>(m_fonts.size()) - 1;
    return XDA_OK;
}

// Keeps the caller's order of pairs; sorting happens when a cluster is read. The key kind and
// width are not checked here but in Write, which refuses those it cannot store.
int32_t CFontClusterStore::AddMapTable(const std::pair<int32_t, int32_t>* entries, int32_t count, uint8_t keyKind,
                                       uint8_t valueWidth, int32_t* index)
{
    try {
        MapTable table;
        if (entries && count > 0)
            table.entries.assign(entries, entries + count);
        table.keyKind = keyKind;
        table.valueWidth = valueWidth;
        m_tables.push_back(std::move(table));
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    if (index)
        *index = static_cast<int32_t>(m_tables.size()) - 1;
    return XDA_OK;
}

// Joins a font and a table that were added before. The returned count is also the 1-based number
// under which GetEntry finds the new entry.
int32_t CFontClusterStore::AddDirEntry(int32_t fontIndex, int32_t tableIndex, int32_t* count)
{
    if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= m_fonts.size() || tableIndex < 0 ||
        static_cast<size_t>(tableIndex) >= m_tables.size())
        return XDA_E_INVALID_INPUT;
    try {
        m_directory.push_back(DirEntry{fontIndex, tableIndex, 1});
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    if (count)
        *count = static_cast<int32_t>(m_directory.size());
    return XDA_OK;
}

// Writes header, fonts, tables and directory in that order, then goes back to fill in the
// directory offset. A font of 100 bytes and a table of 3 pairs with 2-byte values land at 14 and
// 114; the table takes 6 + 18 bytes, so the directory starts at 138.
int32_t CFontClusterStore::Write(IEosStream* stream)
{
    // Refused before the stream is opened, so an existing target is left alone.
    if (optionA == 1 && optionB == 1)
        return XDA_E_NOT_IMPLEMENTED;
    if (!stream)
        return XDA_E_INVALID_INPUT;
    int32_t code = stream->Open(EOS_MODE_WRITE);
    if (code == XDA_OK)
        code = stream->Seek(0, EOS_SEEK_BEGIN);
    if (code != XDA_OK)
        return code;
    ClusterWriter out(stream);
    // Both lists run parallel to m_fonts and m_tables, so the indexes in a directory entry can be
    // used on them directly.
    std::vector<std::pair<int64_t, int64_t>> fontPlaces;
    std::vector<int64_t> tablePlaces;
    // A lambda, so that each early return still passes through the Close below.
    auto run = [&]() -> int32_t {
        int32_t c = out.Bytes("!EFC", 4);
        if (c == XDA_OK) c = out.Int32(static_cast<uint32_t>(version));
        if (c == XDA_OK) c = out.Byte(optionA);
        if (c == XDA_OK) c = out.Byte(optionB);
        // Placeholder at byte 10 for the directory offset, which is known only after fonts and
        // tables are written.
        if (c == XDA_OK) c = out.Int32(0);
        for (size_t i = 0; c == XDA_OK && i < m_fonts.size(); ++i) {
            // Taken before the write, while the position is still the block's start. Empty fonts
            // get a place too, or later indexes would shift.
            fontPlaces.emplace_back(out.Position(), static_cast<int64_t>(m_fonts[i].size()));
            c = out.Bytes(m_fonts[i].data(), m_fonts[i].size());
        }
        for (size_t i = 0; c == XDA_OK && i < m_tables.size(); ++i) {
            const MapTable& table = m_tables[i];
            // These are the kinds and widths the reader can load. The check comes when the table
            // is reached, so the header and fonts may already be in the stream.
            if (table.keyKind > 1 || (table.valueWidth != 2 && table.valueWidth != 4))
                return XDA_E_NOT_IMPLEMENTED;
            if (table.entries.size() > static_cast<size_t>(INT32_MAX))
                return XDA_E_FAIL;
            tablePlaces.push_back(out.Position());
            c = out.Int32(static_cast<uint32_t>(table.entries.size()));
            if (c == XDA_OK) c = out.Byte(table.keyKind);
            if (c == XDA_OK) c = out.Byte(table.valueWidth);
            for (size_t e = 0; c == XDA_OK && e < table.entries.size(); ++e) {
                uint8_t pair[8];
                cluster::Put32(pair, static_cast<uint32_t>(table.entries[e].first));
                cluster::Put32(pair + 4, static_cast<uint32_t>(table.entries[e].second));
                // Both halves are prepared with 4 bytes, but only the key and the first valueWidth
                // bytes of the value go out: 6 or 8 bytes a pair.
                c = out.Bytes(pair, 4u + table.valueWidth);
            }
        }
        if (c != XDA_OK)
            return c;
        int64_t directory = out.Position();
        uint32_t used = 0;
        // Unused entries are left out, so the count must leave them out as well. The entries
        // behind them move up: if entry 2 of 3 is unused, entry 3 becomes number 2 in the written
        // cluster.
        for (const DirEntry& entry : m_directory)
            used += entry.used ? 1 : 0;
        c = out.Int32(used);
        for (size_t i = 0; c == XDA_OK && i < m_directory.size(); ++i) {
            const DirEntry& entry = m_directory[i];
            if (!entry.used)
                continue;
            // The table offset comes before the font offset, the reverse of the field order in
            // DirEntry.
            c = out.Int32(static_cast<uint32_t>(tablePlaces[entry.tableIndex]));
            if (c == XDA_OK) c = out.Int32(static_cast<uint32_t>(fontPlaces[entry.fontIndex].first));
            if (c == XDA_OK) c = out.Int32(static_cast<uint32_t>(fontPlaces[entry.fontIndex].second));
        }
        // Overwrites the placeholder through the stream itself, since the writer's position counts
        // only bytes that are appended.
        if (c == XDA_OK) c = stream->Seek(10, EOS_SEEK_BEGIN);
        if (c == XDA_OK) {
            uint8_t bytes[4];
            cluster::Put32(bytes, static_cast<uint32_t>(directory));
            c = stream->Write(bytes, 4);
        }
        return c;
    };
    code = run();
    // Closed whether or not writing succeeded. An error from writing takes precedence over one
    // from closing.
    int32_t closed = stream->Close();
    return code != XDA_OK ? code : closed;
}

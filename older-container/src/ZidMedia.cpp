// Media items (type 15) and FFN media items (type 19).
#include "ZidItems.h"
#include "platform/Export.h"
#include "razuz/RazuzAzav.h"

namespace zid {

namespace {

constexpr size_t kMediaListHead = 6;  // WORD version, DWORD count
constexpr size_t kFfnTableHead = 8;   // DWORD size, DWORD count

// Walks the media records of item index: calls visit(head, dataOffset, info)
// for each until it answers false. False when the records overrun the item.
template <class Visit>
bool WalkMedia(const CVRBFileEngine& engine, int index, Visit visit)
{
    const uint64_t length = engine.Items()[static_cast<size_t>(index)].length;
    uint8_t head[kMediaListHead];
    if (!engine.ReadItemBytes(index, 0, head, sizeof head))
        return false;
    const uint32_t count = Get32(head + 2);
    // A record without data still takes its head and tail, so the room left after the list head
    // bounds the count. In a 6-byte item (6 - 6) / size is 0, so a count other than 0 is refused
    // before the loop. Dividing avoids a product that could wrap.
    if (count > (length - kMediaListHead) / sizeof(__tagMEDIAINFO))
        return false;
    uint64_t at = kMediaListHead;
    for (uint32_t k = 0; k < count; ++k) {
        __tagMEDIAINFO info{};
        // A stored record is head, data, tail, while the struct holds head and tail side by side.
        // It is therefore filled by two reads that step over the data between them.
        if (!engine.ReadItemBytes(index, at, &info, kZidMediaHeadBytes))
            return false;
        const uint64_t data = at + kZidMediaHeadBytes;
        // The sum is done in 64 bits, so a 32-bit length near the maximum cannot wrap and pass.
        // The tail is counted in, because it is read right after the data.
        if (info.length > length || data + info.length + kZidMediaTailBytes > length ||
            !engine.ReadItemBytes(index, data + info.length, reinterpret_cast<uint8_t*>(&info) + kZidMediaHeadBytes,
                                   kZidMediaTailBytes))
            return false;
        // Stopping early counts as success, and the records after this one are not checked. A
        // damaged later record does not spoil a search that ends before it.
        if (!visit(info, data))
            return true;
        at = data + info.length + kZidMediaTailBytes;
    }
    return true;
}

// An FFN item is a WORD version, a DWORD table offset, the data, then the table: its size, its
// count and 12 bytes for each entry. Table and entry offsets both count from the item's start.
struct FfnTable {
    uint16_t version = 0;
    uint32_t tableOffset = 0;
    uint32_t tableSize = 0;
    std::vector<__tagFFNMEDIAINFO> entries;
};

// The table is filled while it is being checked, so after false it may hold part of the values and
// must not be used.
bool ReadFfnTable(const CVRBFileEngine& engine, int index, FfnTable& table)
{
    const uint64_t length = engine.Items()[static_cast<size_t>(index)].length;
    uint8_t head[kMediaListHead];
    uint8_t tableHead[kFfnTableHead];
    if (!engine.ReadItemBytes(index, 0, head, sizeof head))
        return false;
    table.version = Get16(head);
    table.tableOffset = Get32(head + 2);
    // An offset below 6 would put the table inside the item's own head, so it is refused before
    // anything is read there.
    if (table.tableOffset < kMediaListHead || !engine.ReadItemBytes(index, table.tableOffset, tableHead, kFfnTableHead))
        return false;
    table.tableSize = Get32(tableHead);
    const uint32_t count = Get32(tableHead + 4);
    // The subtraction counts on the read above having found 8 table bytes at tableOffset. A
    // 14-byte item with its table at 6 has 14 - 6 - 8 = 0 bytes of room, so even a count of 1 is
    // refused before the resize.
    const uint64_t room = length - table.tableOffset - kFfnTableHead;
    if (count > room / sizeof(__tagFFNMEDIAINFO))
        return false;
    table.entries.resize(count);
    if (count > 0 && !engine.ReadItemBytes(index, table.tableOffset + kFfnTableHead, table.entries.data(),
                                           count * sizeof(__tagFFNMEDIAINFO)))
        return false;
    // An entry reaching past its item is a damaged table (its caller would
    // make room for the length it gives): the table is refused whole, as
    // media records that overrun theirs are.
    for (const __tagFFNMEDIAINFO& entry : table.entries)
        if (static_cast<uint64_t>(entry.offset) + entry.length > length)
            return false;
    return true;
}

std::vector<uint8_t> Bytes16(uint32_t a)
{
    std::vector<uint8_t> out(2);
    Put16(out.data(), a);
    return out;
}

void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    Put32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// Changes the item in the engine but does not write the file: the caller must still call Commit,
// as AddOneMediaData does. The data must be exactly info.length bytes, because WalkMedia finds the
// next record by that length.
bool AddMediaRecord(CVRBFileEngine& engine, const __tagMEDIAINFO& info, std::vector<uint8_t> data)
{
    if (!engine.CanWrite() || data.size() != info.length)
        return false;
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    std::vector<uint8_t> head(raw, raw + kZidMediaHeadBytes);
    std::vector<uint8_t> tail(raw + kZidMediaHeadBytes, raw + sizeof info);
    const int index = engine.FindItem(kZidItemMedia, nullptr);
    // With no media item yet, one is made with version 1 and a count of 1, followed by the
    // record's head, data and tail.
    if (index < 0) {
        std::vector<Piece> pieces;
        std::vector<uint8_t> start = Bytes16(1);
        Append32(start, 1);
        start.insert(start.end(), head.begin(), head.end());
        pieces.push_back(Piece::Bytes(std::move(start)));
        pieces.push_back(Piece::Bytes(std::move(data)));
        pieces.push_back(Piece::Bytes(std::move(tail)));
        return engine.AppendItem(kZidItemMedia, nullptr, std::move(pieces));
    }
    // The record goes after the item's records, the count grows by one.
    std::vector<Piece> pieces = engine.ItemPieces(index);
    uint8_t listHead[kMediaListHead];
    // An item still held as one stretch of the file is split: its 6-byte list head comes into
    // memory, where the count can be edited, and the records stay a reference to the file. After
    // one such addition the first piece is already in memory, so the next one skips this step.
    if (pieces.size() == 1 && pieces[0].fromFile) {
        if (!engine.ReadItemBytes(index, 0, listHead, sizeof listHead))
            return false;
        // A copy is taken because the vector is cleared before the piece's offset and length are
        // used.
        const Piece whole = pieces[0];
        pieces.clear();
        pieces.push_back(Piece::Bytes(std::vector<uint8_t>(listHead, listHead + sizeof listHead)));
        pieces.push_back(Piece::File(whole.offset + kMediaListHead, whole.length - kMediaListHead));
    } else if (pieces.empty() || pieces[0].fromFile || pieces[0].bytes.size() < kMediaListHead) {
        return false;
    }
    // The count is raised before the pieces are appended, since push_back may move the vector's
    // elements and leave this reference dangling.
    std::vector<uint8_t>& first = pieces[0].bytes;
    Put32(first.data() + 2, Get32(first.data() + 2) + 1);
    pieces.push_back(Piece::Bytes(std::move(head)));
    pieces.push_back(Piece::Bytes(std::move(data)));
    pieces.push_back(Piece::Bytes(std::move(tail)));
    engine.SetItemPieces(index, std::move(pieces));
    return true;
}

}  // namespace zid

using zid::CVRBFileEngine;

// The list is walked to its end before anything is copied out, so a damaged one leaves both infos
// and count as the caller set them. A sound list with no records also answers 0, but after the
// copy step.
DRAVO_EXPORT int GetMediaInfoList(const char16_t* path, __tagMEDIAINFO* infos, int* count)
{
    CVRBFileEngine engine(path);
    const int index = engine.FindItem(kZidItemMedia, nullptr);
    if (count == nullptr || index < 0)
        return 0;
    std::vector<__tagMEDIAINFO> found;
    if (!zid::WalkMedia(engine, index, [&](const __tagMEDIAINFO& info, uint64_t) {
            found.push_back(info);
            return true;
        }))
        return 0;
    zid::CopyRecords(found, infos, count);
    return found.empty() ? 0 : 1;
}

// Answers 1 when a record with this identifier exists, even if nothing was copied: the buffer is
// filled only when length equals the stored length. Where identifiers repeat, the first record is
// taken.
DRAVO_EXPORT int GetMediaData(const char16_t* path, int identifier, int length, uint8_t* buffer)
{
    CVRBFileEngine engine(path);
    const int index = engine.FindItem(kZidItemMedia, nullptr);
    if (index < 0)
        return 0;
    bool found = false;
    // Starts true so that finding the record without copying it, because of a null buffer or
    // another length, still counts as success.
    bool read = true;
    if (!zid::WalkMedia(engine, index, [&](const __tagMEDIAINFO& info, uint64_t data) {
            if (info.identifier != static_cast<uint32_t>(identifier))
                return true;
            found = true;
            if (buffer != nullptr && length >= 0 && static_cast<uint32_t>(length) == info.length)
                read = engine.ReadItemBytes(index, data, buffer, info.length);
            return false;
        }))
        return 0;
    return found && read ? 1 : 0;
}

DRAVO_EXPORT int AddOneMediaData(const char16_t* path, __tagMEDIAINFO info, const uint8_t* data)
{
    // GetMediaData takes the length as an int, so a longer record could not be asked for. Null
    // data is accepted for a length of 0, where the range copied below is empty.
    if (info.length > INT32_MAX || (data == nullptr && info.length > 0))
        return 0;
    CVRBFileEngine engine(path);
    std::vector<uint8_t> bytes(data, data + info.length);
    return zid::AddMediaRecord(engine, info, std::move(bytes)) && engine.Commit() ? 1 : 0;
}

DRAVO_EXPORT int GetFFNMediaInfoList(const char16_t* path, __tagFFNMEDIAINFO* entries, int* count)
{
    CVRBFileEngine engine(path);
    const int index = engine.FindItem(kZidItemFfnMedia, nullptr);
    zid::FfnTable table;
    if (count == nullptr || index < 0 || !zid::ReadFfnTable(engine, index, table))
        return 0;
    zid::CopyRecords(table.entries, entries, count);
    return table.entries.empty() ? 0 : 1;
}

// The entry is taken from the caller and is not looked up in the table, so its range is checked
// against the item here, before a buffer of that length is made.
DRAVO_EXPORT int GetFFNMediaData(const char16_t* path, __tagFFNMEDIAINFO entry, uint8_t* out)
{
    CVRBFileEngine engine(path);
    const int index = engine.FindItem(kZidItemFfnMedia, nullptr);
    if (index < 0 || (out == nullptr && entry.length > 0) ||
        static_cast<uint64_t>(entry.offset) + entry.length > engine.Items()[static_cast<size_t>(index)].length)
        return 0;
    // Reading and decoding happen in a buffer of its own, so a failed read leaves out untouched.
    std::vector<uint8_t> bytes(entry.length);
    if (!engine.ReadItemBytes(index, entry.offset, bytes.data(), bytes.size()))
        return 0;
    zid::ApplyFFNCipher(bytes.data(), bytes.size(), bytes.data());
    // For a length of 0 out may be null, and memcpy must not be given a null pointer.
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    return 1;
}

DRAVO_EXPORT int AddOneFFNMediaData(const char16_t* path, __tagFFNMEDIAINFO entry, const uint8_t* data)
{
    if (entry.length > INT32_MAX || (data == nullptr && entry.length > 0))
        return 0;
    CVRBFileEngine engine(path);
    if (!engine.CanWrite())
        return 0;
    std::vector<uint8_t> sealed(entry.length);
    zid::ApplyFFNCipher(data, entry.length, sealed.data());
    const int index = engine.FindItem(kZidItemFfnMedia, nullptr);
    std::vector<zid::Piece> pieces;
    if (index < 0) {
        std::vector<uint8_t> item = zid::Bytes16(1);
        // The table follows the 6-byte head and the data. With 4 bytes of data it lies at 10, is 8
        // + 12 = 20 bytes long, and the whole item takes 30.
        zid::Append32(item, entry.length + 6);
        item.insert(item.end(), sealed.begin(), sealed.end());
        zid::Append32(item, 8 + 12);
        zid::Append32(item, 1);
        zid::Append32(item, entry.identifier);
        zid::Append32(item, 6);
        zid::Append32(item, entry.length);
        pieces.push_back(zid::Piece::Bytes(std::move(item)));
        return engine.AppendItem(kZidItemFfnMedia, nullptr, std::move(pieces)) && engine.Commit() ? 1 : 0;
    }
    zid::FfnTable table;
    // The table moves up by the length of the new data, and its new offset must still fit the
    // DWORD in the head.
    if (!zid::ReadFfnTable(engine, index, table) ||
        static_cast<uint64_t>(table.tableOffset) + entry.length > UINT32_MAX)
        return 0;
    const zid::Item& item = engine.Items()[static_cast<size_t>(index)];
    const uint64_t entriesEnd = table.tableOffset + 8 + 12 * static_cast<uint64_t>(table.entries.size());
    // The data go in before the table, which grows by the new entry.
    std::vector<uint8_t> head = zid::Bytes16(table.version);
    zid::Append32(head, table.tableOffset + entry.length);
    pieces.push_back(zid::Piece::Bytes(std::move(head)));
    // The old data keep their place behind a head of the same size, so the existing entries stay
    // right and are copied unchanged. With the table at 10 and 3 new bytes, the data go in at 10
    // and the table moves to 13.
    pieces.push_back(zid::Piece::File(item.offset + 6, table.tableOffset - 6));
    pieces.push_back(zid::Piece::Bytes(std::move(sealed)));
    std::vector<uint8_t> tableHead;
    zid::Append32(tableHead, table.tableSize + 12);
    zid::Append32(tableHead, static_cast<uint32_t>(table.entries.size() + 1));
    pieces.push_back(zid::Piece::Bytes(std::move(tableHead)));
    pieces.push_back(zid::Piece::File(item.offset + table.tableOffset + 8, entriesEnd - table.tableOffset - 8));
    std::vector<uint8_t> added;
    zid::Append32(added, entry.identifier);
    // The new data begin where the table used to begin, so the old table offset is the new entry's
    // offset.
    zid::Append32(added, table.tableOffset);
    zid::Append32(added, entry.length);
    pieces.push_back(zid::Piece::Bytes(std::move(added)));
    // Bytes that follow the entries in the old item are kept behind the enlarged table.
    pieces.push_back(zid::Piece::File(item.offset + entriesEnd, item.length - entriesEnd));
    engine.SetItemPieces(index, std::move(pieces));
    return engine.Commit() ? 1 : 0;
}

// The exports over catalogues, links and the simple items.
#include "ZidItems.h"
#include "platform/Export.h"
#include "razuz/RazuzAzav.h"

using zid::CVRBFileEngine;

namespace {

// The item of that type read whole, checked to lie inside the file.
bool ReadTyped(const CVRBFileEngine& engine, uint8_t type, std::vector<uint8_t>& out, int* index = nullptr)
{
    const int found = engine.FindItem(type, nullptr);
    if (index != nullptr)
        *index = found;
    return found >= 0 && engine.ReadItem(found, out);
}

// Last step of the setters: the bytes become a single piece of the item, then the file is
// committed. Commit runs only after WriteItemData has succeeded, so a refused item ends the call
// with 0 and no commit.
int WriteBytes(CVRBFileEngine& engine, uint8_t type, const uint8_t* identifier, std::vector<uint8_t> bytes)
{
    std::vector<zid::Piece> pieces;
    pieces.push_back(zid::Piece::Bytes(std::move(bytes)));
    return engine.WriteItemData(type, identifier, std::move(pieces)) && engine.Commit() ? 1 : 0;
}

// Cover and book information: the item's length, and its bytes when the
// buffer can hold them.
int GetWholeItem(const char16_t* path, uint8_t type, uint8_t* buffer, int* size)
{
    CVRBFileEngine engine(path);
    const int index = engine.FindItem(type, nullptr);
    if (size == nullptr || index < 0)
        return 0;
    const uint32_t length = engine.Items()[static_cast<size_t>(index)].length;
    if (length > INT32_MAX)
        return 0;
    // The capacity must be saved before *size is overwritten; otherwise the check below would
    // compare the item's length with itself. After a refusal *size still holds the length needed:
    // capacity 100 against an item of 250 bytes returns 0 and leaves 250.
    const int capacity = *size;
    *size = static_cast<int>(length);
    // A null buffer is the size query, which succeeds for an empty item too, while a call with a
    // buffer returns 0 for it.
    if (buffer == nullptr)
        return 1;
    // A negative capacity is tested before the cast, which would turn -1 into 4294967295 and let
    // the length pass.
    if (length == 0 || capacity < 0 || length > static_cast<uint32_t>(capacity))
        return 0;
    return engine.ReadItemBytes(index, 0, buffer, length) ? 1 : 0;
}

}  // namespace

DRAVO_EXPORT void GetZIDVersion(const char16_t* path, char16_t* text, uint8_t* major, uint8_t* minor)
{
    CVRBFileEngine engine(path);
    if (text != nullptr) {
        const std::u16string& signature = engine.SignatureText();
        std::copy(signature.begin(), signature.end(), text);
        text[signature.size()] = 0;
    }
    if (major != nullptr)
        *major = engine.IsValid() ? engine.Major() : 0;
    if (minor != nullptr)
        *minor = engine.IsValid() ? engine.Minor() : 0;
}

DRAVO_EXPORT int GetCatalog(const char16_t* path, __tagCATALOGNODE* nodes, int* count)
{
    CVRBFileEngine engine(path);
    std::vector<uint8_t> item;
    if (count == nullptr || engine.Items().empty() || engine.Major() < 3 ||
        !ReadTyped(engine, kZidItemCatalog, item))
        return 0;
    zid::ArchiveReader archive(item.data(), item.size());
    archive.Word();
    const int32_t n = archive.Int();
    // Multiplied in 64 bits and checked before the vector is sized, so a corrupt count cannot ask
    // for more memory than the item's own bytes account for.
    if (archive.Failed() || n < 0 || static_cast<uint64_t>(n) * sizeof(__tagCATALOGNODE) > archive.Remaining())
        return 0;
    std::vector<__tagCATALOGNODE> found(static_cast<size_t>(n));
    if (n > 0)
        archive.Block(found.data(), found.size() * sizeof(__tagCATALOGNODE));
    zid::CopyRecords(found, nodes, count);
    // The result follows the stored count, not the number copied: 10 nodes with a capacity of 4
    // give *count 4 and return 1, while an empty catalogue gives *count 0 and returns 0.
    return n != 0 ? 1 : 0;
}

// Counterpart of GetCatalog for files below major version 3; each of the two refuses the other's
// files. Items of version 1 and 2 come out as one node type through ParseCatalogue2X, and an item
// of unknown version yields no nodes and hence 0.
DRAVO_EXPORT int GetCatalogZID2X(const char16_t* path, __tagCATALOGNODE_ZID2X* nodes, int* count)
{
    CVRBFileEngine engine(path);
    std::vector<uint8_t> item;
    std::vector<__tagCATALOGNODE_ZID2X> found;
    if (count == nullptr || engine.Items().empty() || engine.Major() >= 3 ||
        !ReadTyped(engine, kZidItemCatalog, item) || !zid::ParseCatalogue2X(item, found) ||
        found.size() > engine.FileLength() / sizeof(__tagCATALOGNODE_ZID2X))
        return 0;
    zid::CopyRecords(found, nodes, count);
    return found.empty() ? 0 : 1;
}

DRAVO_EXPORT int SetCatalog(const char16_t* path, const __tagCATALOGNODE* nodes, int count)
{
    if (count < 0 || (nodes == nullptr && count > 0))
        return 0;
    CVRBFileEngine engine(path);
    if (engine.Items().empty() || engine.Major() < 3)
        return 0;
    // The same word, count and node array that GetCatalog reads back. A count of 0 is accepted and
    // gives an item of just the 6 header bytes.
    zid::ArchiveWriter out;
    out.Word(3);
    out.Dword(static_cast<uint32_t>(count));
    if (count > 0)
        out.Block(nodes, static_cast<size_t>(count) * sizeof(__tagCATALOGNODE));
    return WriteBytes(engine, kZidItemCatalog, nullptr, std::move(out.Bytes()));
}

DRAVO_EXPORT int GetHyperLink(const char16_t* path, __tagGOTOPAGELINK* gotoLinks, int* gotoCount,
                              __tagADDRESSLINK* addressLinks, int* addressCount, __tagSOUNDLINK* soundLinks,
                              int* soundCount, __tagMOVIELINK* movieLinks, int* movieCount,
                              __tagSOUNDLINK* fifthList, int* fifthCount, __tagFFNLINK* ffnLinks, int* ffnCount)
{
    // The six counts are required because each carries a capacity in and a number out. The arrays
    // may be null one by one, which asks only for that list's count.
    if (!gotoCount || !addressCount || !soundCount || !movieCount || !fifthCount || !ffnCount)
        return 0;
    CVRBFileEngine engine(path);
    std::vector<uint8_t> item;
    zid::LinkLists lists;
    if (!ReadTyped(engine, kZidItemLinks, item) || item.empty() || !zid::ParseLinks(item, lists))
        return 0;
    zid::CopyRecords(lists.gotoLinks, gotoLinks, gotoCount);
    zid::CopyRecords(lists.addressLinks, addressLinks, addressCount);
    zid::CopyRecords(lists.soundLinks, soundLinks, soundCount);
    zid::CopyRecords(lists.movieLinks, movieLinks, movieCount);
    zid::CopyRecords(lists.fifthList, fifthList, fifthCount);
    zid::CopyRecords(lists.ffnLinks, ffnLinks, ffnCount);
    // Judged by the parsed lists, so a call whose capacities are all 0 still returns 1 when the
    // item has links.
    const bool any = !lists.gotoLinks.empty() || !lists.addressLinks.empty() || !lists.soundLinks.empty() ||
                     !lists.movieLinks.empty() || !lists.fifthList.empty() || !lists.ffnLinks.empty();
    return any ? 1 : 0;
}

DRAVO_EXPORT int SetHyperLink(const char16_t* path, const __tagGOTOPAGELINK* gotoLinks, int gotoCount,
                              const __tagADDRESSLINK* addressLinks, int addressCount,
                              const __tagSOUNDLINK* soundLinks, int soundCount, const __tagMOVIELINK* movieLinks,
                              int movieCount, const __tagSOUNDLINK* fifthList, int fifthCount,
                              const __tagFFNLINK* ffnLinks, int ffnCount)
{
    zid::LinkLists lists;
    // Checks one array against its count and copies it. A null array passes only with a count of
    // 0, and a bad pair ends the call before the file is opened.
    auto take = [](auto* records, int count, auto& list) {
        if (count < 0 || (records == nullptr && count > 0))
            return false;
        if (count > 0)
            list.assign(records, records + count);
        return true;
    };
    if (!take(gotoLinks, gotoCount, lists.gotoLinks) || !take(addressLinks, addressCount, lists.addressLinks) ||
        !take(soundLinks, soundCount, lists.soundLinks) || !take(movieLinks, movieCount, lists.movieLinks) ||
        !take(fifthList, fifthCount, lists.fifthList) || !take(ffnLinks, ffnCount, lists.ffnLinks))
        return 0;
    CVRBFileEngine engine(path);
    // The item is built from these six lists alone and links already in the file are not read, so
    // a caller changing one list must pass the other five as well.
    return WriteBytes(engine, kZidItemLinks, nullptr, zid::BuildLinks(lists, 4));
}

DRAVO_EXPORT int GetCoverData(const char16_t* path, uint8_t* buffer, int* size)
{
    return GetWholeItem(path, kZidItemCover, buffer, size);
}

DRAVO_EXPORT int SetCoverData(const char16_t* path, const uint8_t* data, int size)
{
    if (size < 0 || (data == nullptr && size > 0))
        return 0;
    CVRBFileEngine engine(path);
    if (engine.Items().empty() || engine.Major() < 3)
        return 0;
    return WriteBytes(engine, kZidItemCover, nullptr, std::vector<uint8_t>(data, data + size));
}

DRAVO_EXPORT int GetBookInfoData(const char16_t* path, uint8_t* buffer, int* size)
{
    return GetWholeItem(path, kZidItemBookInfo, buffer, size);
}

DRAVO_EXPORT int GetPageSegInfoData(const char16_t* path, __tagPAGESEGINFO* records, int* count)
{
    if (path == nullptr || count == nullptr)
        return 0;
    CVRBFileEngine engine(path);
    std::vector<uint8_t> item;
    if (!engine.IsSound() || engine.Items().empty() || !ReadTyped(engine, kZidItemPageSegments, item))
        return 0;
    zid::ArchiveReader archive(item.data(), item.size());
    const uint16_t version = archive.Word();
    const int32_t n = archive.Int();
    // Stricter than GetCatalog, which ignores the version word: here a version other than 1 is
    // refused.
    if (archive.Failed() || version != 1 || n < 0 ||
        static_cast<uint64_t>(n) * sizeof(__tagPAGESEGINFO) > archive.Remaining())
        return 0;
    std::vector<__tagPAGESEGINFO> found(static_cast<size_t>(n));
    if (n > 0)
        archive.Block(found.data(), found.size() * sizeof(__tagPAGESEGINFO));
    zid::CopyRecords(found, records, count);
    // An item with zero records counts as success here, unlike in the catalogue and link getters.
    return 1;
}

DRAVO_EXPORT int SetZIDItemData(const char16_t* path, int type, const uint8_t* identifier, const uint8_t* data,
                                int length)
{
    if (length < 0 || (data == nullptr && length > 0))
        return 0;
    // Only the low byte is kept, so 0x105 and 5 address the same item type.
    const uint8_t itemType = static_cast<uint8_t>(type & 0xFF);
    CVRBFileEngine engine(path);
    // The identifier is passed on for extension items alone; for other types it is dropped.
    return WriteBytes(engine, itemType, itemType == kZidItemExtension ? identifier : nullptr,
                      std::vector<uint8_t>(data, data + length));
}

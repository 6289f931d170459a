// Link items: the six lists of a link item read and built.
#include "ZidItems.h"

namespace zid {

namespace {

constexpr size_t kLinkHeadBytes = sizeof(__tagLINKHEAD);

// ParseLinks has already consumed the head to learn the kind, so only the rest of T is read here.
// T must begin with the bytes of __tagLINKHEAD for the two copies to form one record.
template <class T>
bool ReadTail(ArchiveReader& archive, const uint8_t* head, std::vector<T>& list)
{
    T record{};
    std::memcpy(static_cast<void*>(&record), head, kLinkHeadBytes);
    if (!archive.Block(reinterpret_cast<uint8_t*>(&record) + kLinkHeadBytes, sizeof(T) - kLinkHeadBytes))
        return false;
    list.push_back(record);
    return true;
}

template <class T>
bool ReadList(ArchiveReader& archive, std::vector<T>& list)
{
    const int32_t count = archive.Int();
    if (archive.Failed() || count < 0 || static_cast<uint64_t>(count) * sizeof(T) > archive.Remaining())
        return false;
    list.resize(static_cast<size_t>(count));
    return count == 0 || archive.Block(list.data(), list.size() * sizeof(T));
}

// Writes no count; BuildLinks must have written it where ParseLinks expects it.
template <class T>
void WriteRecords(ArchiveWriter& out, const std::vector<T>& list)
{
    if (!list.empty())
        out.Block(list.data(), list.size() * sizeof(T));
}

}  // namespace

bool ParseLinks(const std::vector<uint8_t>& item, LinkLists& lists)
{
    ArchiveReader archive(item.data(), item.size());
    const uint16_t version = archive.Word();
    // Kept in 64 bits because four counts of up to 2147483647 each would overflow an int32_t.
    int64_t total = 0;
    // Only the sum of the four counts is used, since byte 2 of each head gives the record's kind.
    // Sound and movie records can therefore stand in either order, as BuildLinks writes them.
    for (int k = 0; k < 4; ++k) {
        const int32_t count = archive.Int();
        if (count < 0)
            return false;
        total += count;
    }
    // A lower bound that counts the heads alone; ReadTail checks the longer tails as it reaches
    // them.
    if (archive.Failed() || static_cast<uint64_t>(total) * kLinkHeadBytes > archive.Remaining())
        return false;
    for (int64_t k = 0; k < total; ++k) {
        uint8_t head[kLinkHeadBytes];
        if (!archive.Block(head, kLinkHeadBytes))
            return false;
        bool ok = true;
        switch (head[2]) {
        case kZidLinkGoToPage: ok = ReadTail(archive, head, lists.gotoLinks); break;
        case kZidLinkAddress: ok = ReadTail(archive, head, lists.addressLinks); break;
        case kZidLinkSound: ok = ReadTail(archive, head, lists.soundLinks); break;
        case kZidLinkMovie: ok = ReadTail(archive, head, lists.movieLinks); break;
        default: break;  // a record of another kind is its head alone
        }
        if (!ok)
            return false;
    }
    // Version 3 adds the fifth list and version 4 the sixth. Lists filled before a failure stay
    // filled, so they are complete only when the result is true.
    if (version >= 3) {
        archive.Word();
        if (!ReadList(archive, lists.fifthList))
            return false;
    }
    if (version >= 4 && !ReadList(archive, lists.ffnLinks))
        return false;
    return !archive.Failed();
}

std::vector<uint8_t> BuildLinks(const LinkLists& lists, int version)
{
    ArchiveWriter out;
    out.Word(static_cast<uint32_t>(version));
    // The counts keep one order in both versions, sound before movie, although version 4 writes
    // the movie records first. With all lists empty, version 4 takes 28 bytes (2 + 16 + 2 + 4 + 4)
    // and version 1 takes 18.
    out.Dword(static_cast<uint32_t>(lists.gotoLinks.size()));
    out.Dword(static_cast<uint32_t>(lists.addressLinks.size()));
    out.Dword(static_cast<uint32_t>(lists.soundLinks.size()));
    out.Dword(static_cast<uint32_t>(lists.movieLinks.size()));
    WriteRecords(out, lists.gotoLinks);
    WriteRecords(out, lists.addressLinks);
    if (version >= 4) {
        WriteRecords(out, lists.movieLinks);
        WriteRecords(out, lists.soundLinks);
        // ParseLinks reads this word and drops it, but without it the count of the fifth list
        // would be read 2 bytes too late.
        out.Word(1);
        out.Dword(static_cast<uint32_t>(lists.fifthList.size()));
        WriteRecords(out, lists.fifthList);
        out.Dword(static_cast<uint32_t>(lists.ffnLinks.size()));
        WriteRecords(out, lists.ffnLinks);
    } else {
        WriteRecords(out, lists.soundLinks);
        WriteRecords(out, lists.movieLinks);
    }
    return std::move(out.Bytes());
}

bool ParseCatalogue2X(const std::vector<uint8_t>& item, std::vector<__tagCATALOGNODE_ZID2X>& nodes)
{
    ArchiveReader archive(item.data(), item.size());
    uint16_t version = archive.Word();
    int32_t count = archive.Int();
    if (archive.Failed() || count < 0)
        return false;
    nodes.clear();
    if (version == 1) {
        // The size of the 6 header bytes plus the version 1 array. An item of exactly this size is
        // converted node by node and a shorter one fails; a longer one has a second header behind
        // the array, and the nodes come from there instead.
        const uint64_t plain = static_cast<uint64_t>(count) * sizeof(__tagCATALOGNODE_V1) + 6;
        if (item.size() <= plain) {
            if (plain > item.size())
                return false;
            nodes.resize(static_cast<size_t>(count));
            for (auto& node : nodes) {
                __tagCATALOGNODE_V1 old{};
                archive.Block(&old, sizeof old);
                std::memset(static_cast<void*>(&node), 0, sizeof node);
                node.number = old.number;
                std::memcpy(node.title, old.title, sizeof old.title);
                node.parent = old.parent;
                node.hasChildren = old.hasChildren;
                node.page = old.page;
                node.extra1 = old.extra1;
                node.extra2 = old.extra2;
            }
            return !archive.Failed();
        }
        // The 6 header bytes are already read, so only the array is skipped. A remainder of 1 to 5
        // bytes cannot hold the second header and fails below.
        archive.Skip(static_cast<size_t>(plain - 6));
        version = archive.Word();
        count = archive.Int();
        if (archive.Failed() || count < 0)
            return false;
    }
    // An unknown version is reported as success with an empty list, which GetCatalogZID2X and
    // ConvertCatalogue both treat as having no catalogue.
    if (version != 2)
        return true;  // no nodes
    if (static_cast<uint64_t>(count) * sizeof(__tagCATALOGNODE_ZID2X) > archive.Remaining())
        return false;
    nodes.resize(static_cast<size_t>(count));
    return count == 0 || archive.Block(nodes.data(), nodes.size() * sizeof(__tagCATALOGNODE_ZID2X));
}

}  // namespace zid

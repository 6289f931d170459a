// Convert2XTo40: a ZID file of the 2.x layout rewritten in the 4.0 layout,
// with a version-3 catalogue, and the old link-and-media store turned into a
// link item and media records. The whole conversion is one write: the file
// is replaced once, at the end.
#include "ZidItems.h"
#include "filters/FilterLibrary.h"
#include "platform/Export.h"
#include "razuz/RazuzAzav.h"

namespace zid {

namespace {

constexpr int32_t kLzwStep = 102400;
// Bounds that keep a hostile store from growing without end: the decoded
// bytes of one media, and the links of one store.
constexpr size_t kMaxDecodedMedia = 256u << 20;
constexpr size_t kMaxOldLinks = 200000;

struct StoredBytes {
    const uint8_t* data;
    size_t size;
    size_t at;
};

int ReadStored(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* source = static_cast<StoredBytes*>(context);
    size_t n = std::min(source->size - source->at, static_cast<size_t>(std::max(size, 0)));
    if (n > 0)
        std::memcpy(buffer, source->data + source->at, n);
    source->at += n;
    *count = static_cast<int32_t>(n);
    return n > 0 ? 1 : 0;
}

// The media file from its LZW-coded bytes; what was decoded before an error
// is kept.
std::vector<uint8_t> DecodeOldMedia(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    IFilterCodec* codec = CreateDecoder(FILTER_LZW);
    if (codec == nullptr)
        return out;
    StoredBytes source{data, size, 0};
    if (codec->InitDecoder(&source, ReadStored) != 0 && codec->Decode_Header(nullptr) != -1) {
        for (;;) {
            if (out.size() + kLzwStep > kMaxDecodedMedia)
                break;
            const size_t at = out.size();
            out.resize(at + kLzwStep);
            int32_t length = kLzwStep;
            const int result = codec->Decode(out.data() + at, &length);
            out.resize(at + static_cast<size_t>(std::clamp(length, 0, kLzwStep)));
            if (result <= 0)
                break;
        }
    }
    DestroyDecoder(&codec);
    out.shrink_to_fit();
    return out;
}

uint8_t MapOldMediaType(uint32_t type)
{
    switch (type) {
    case 2: return 1;
    case 3: return 51;
    case 4: return 4;
    case 5: return 53;
    case 6: return 54;
    case 7: return 2;
    default: return 0;
    }
}

template <class T>
T NewLink(uint16_t version, uint8_t kind, const uint8_t rest[28])
{
    T link{};
    std::memset(static_cast<void*>(&link), 0, sizeof link);
    auto* p = reinterpret_cast<uint8_t*>(&link);
    Put16(p, version);
    p[2] = kind;
    std::memcpy(p + 3, rest, 28);  // owner page, the two values and the area
    return link;
}

// The link part of the old store; false when it ends before its count.
bool ReadOldLinks(ArchiveReader& archive, LinkLists& lists)
{
    const uint16_t storeVersion = archive.Word();
    const int32_t count = archive.Int();
    if (archive.Failed() || count < 0)
        return false;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t oldKind = archive.Dword();
        const uint32_t size = storeVersion >= 2 ? archive.Dword() : 0;
        if (archive.Failed())
            return false;
        if (oldKind < 1 || oldKind > 4) {
            if (!archive.Skip(size))
                return false;
            continue;
        }
        if (lists.gotoLinks.size() + lists.addressLinks.size() + lists.soundLinks.size() + lists.movieLinks.size() >=
            kMaxOldLinks)
            return false;
        const uint16_t recordVersion = archive.Word();
        archive.Dword();
        uint8_t rest[28];
        archive.Block(rest, 12);       // owner page, head offsets 7 and 11
        archive.Block(rest + 12, 16);  // the area
        archive.String();
        switch (oldKind) {
        case 1: {
            auto link = NewLink<__tagGOTOPAGELINK>(recordVersion, kZidLinkGoToPage, rest);
            archive.Word();
            link.destPage = archive.Int();
            if (recordVersion >= 2)
                archive.Dword();
            lists.gotoLinks.push_back(link);
            break;
        }
        case 2: {
            auto link = NewLink<__tagSOUNDLINK>(recordVersion, kZidLinkSound, rest);
            StoreAnsi(archive.String(), link.head.mediaName, 255);
            lists.soundLinks.push_back(link);
            break;
        }
        case 3: {
            auto link = NewLink<__tagMOVIELINK>(recordVersion, kZidLinkMovie, rest);
            StoreAnsi(archive.String(), link.head.mediaName, 255);
            if (recordVersion >= 2)
                link.extra = archive.Dword();
            lists.movieLinks.push_back(link);
            break;
        }
        default: {
            auto link = NewLink<__tagADDRESSLINK>(recordVersion, kZidLinkAddress, rest);
            StoreAnsi(archive.String(), link.address, 1023);
            if (recordVersion >= 2)
                archive.Dword();
            lists.addressLinks.push_back(link);
            break;
        }
        }
        if (archive.Failed())
            return false;
    }
    return true;
}

// The media part: each media decoded and added as a record; false when the
// part ends before its count or the record cannot be added.
bool ReadOldMedia(ArchiveReader& archive, CVRBFileEngine& engine, std::vector<__tagMEDIAINFO>& infos)
{
    archive.Word();
    const uint32_t count = archive.Dword();
    if (archive.Failed())
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t oldType = archive.Dword();
        archive.Dword();
        archive.Dword();
        const std::u16string name = archive.String();
        const uint32_t stored = archive.Dword();
        const size_t at = archive.Position();
        if (archive.Failed() || !archive.Skip(stored))
            return false;
        // The stored bytes lie in the archive just passed over.
        std::vector<uint8_t> media = DecodeOldMedia(archive.Data() + at, stored);
        __tagMEDIAINFO info{};
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        info.version = 1;
        info.type = MapOldMediaType(oldType);
        info.identifier = k + 1;
        StoreAnsi(name, info.name, 255);
        info.length = static_cast<uint32_t>(media.size());
        if (!AddMediaRecord(engine, info, std::move(media)))
            return false;
        infos.push_back(info);
    }
    return true;
}

// Sound and movie links take the identifier of the first media of their name.
template <class T>
void MatchMedia(std::vector<T>& links, const std::vector<__tagMEDIAINFO>& infos)
{
    for (T& link : links) {
        link.mediaId = 0;
        for (const __tagMEDIAINFO& info : infos)
            if (std::memcmp(info.name, link.head.mediaName, sizeof info.name) == 0) {
                link.mediaId = info.identifier;
                break;
            }
    }
}

// The catalogue as version 3; nothing when there is none.
void ConvertCatalogue(CVRBFileEngine& engine)
{
    const int index = engine.FindItem(kZidItemCatalog, nullptr);
    std::vector<uint8_t> item;
    std::vector<__tagCATALOGNODE_ZID2X> nodes;
    if (index < 0 || !engine.ReadItem(index, item) || !ParseCatalogue2X(item, nodes) || nodes.empty() ||
        nodes.size() > engine.FileLength() / sizeof(__tagCATALOGNODE_ZID2X))
        return;
    ArchiveWriter out;
    out.Word(3);
    out.Dword(static_cast<uint32_t>(nodes.size()));
    for (const auto& old : nodes) {
        __tagCATALOGNODE node{};
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.number = old.number;
        std::memcpy(node.title, old.title, sizeof node.title);
        node.parent = old.parent;
        node.hasChildren = old.hasChildren;
        node.page = old.page;
        out.Block(&node, sizeof node);
    }
    std::vector<Piece> pieces;
    pieces.push_back(Piece::Bytes(std::move(out.Bytes())));
    engine.SetItemPieces(index, std::move(pieces));
}

// The old store turned into media records and a link item; false when its
// archive ends before its counts (the steps done so far stay).
bool ConvertOldStore(CVRBFileEngine& engine)
{
    const int index = engine.FindItem(kZidItemExtension, kOldStoreId);
    std::vector<uint8_t> store;
    if (index < 0)
        return true;
    if (!engine.ReadItem(index, store))
        return false;
    ArchiveReader archive(store.data(), store.size());
    LinkLists lists;
    std::vector<__tagMEDIAINFO> infos;
    if (archive.Remaining() > 0 && !ReadOldLinks(archive, lists))
        return false;
    if (archive.Remaining() > 0 && !ReadOldMedia(archive, engine, infos))
        return false;
    MatchMedia(lists.soundLinks, infos);
    MatchMedia(lists.movieLinks, infos);
    std::vector<Piece> links;
    links.push_back(Piece::Bytes(BuildLinks(lists, 1)));
    if (!engine.WriteItemData(kZidItemLinks, nullptr, std::move(links)))
        return false;
    engine.SetItemPieces(index, {});
    return true;
}

}  // namespace

}  // namespace zid

DRAVO_EXPORT int Convert2XTo40(const char16_t* path)
{
    zid::CVRBFileEngine engine(path);
    if (engine.SignatureText() != u"Korrind ZID")
        return 0;
    if (engine.Major() >= 3)
        return 1;
    if (!engine.ConvertLayout())
        return 0;
    zid::ConvertCatalogue(engine);
    const bool storeDone = zid::ConvertOldStore(engine);
    return engine.Commit() && storeDone ? 1 : 0;
}

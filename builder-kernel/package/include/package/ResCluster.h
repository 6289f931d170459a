#pragma once
// Resource clusters and the cluster swap store.
//
// CResClusterManager: the swap store of a builder file object. Large arrays of
// builder objects are written once into a few big private temporary files and
// read back any number of times, so that a long document need not stay in
// memory. One item is written between BeginItem and the next BeginItem or
// OpenItemForRead. Not locked: one thread at a time.
//
// CFontClusterStore: the content of one embedded font cluster ("!EFC" stream).
// CImageClusterWriter: builds one image file cluster ("!IFC" stream).
// Every offset and size of these formats is a 16- or 32-bit field; values that
// do not fit are refused, never truncated.
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "base/WideString.h"

class IEosStream;

struct ResClusterConfig {
    const char16_t* tempFolder;  // empty or null: the per-user temporary folder
    int32_t sizeLimit;           // bytes of one temporary file before a new one is begun; <= 0 never
    int32_t maxOpenFiles;        // temporary files kept open at once; <= 0 no limit
};

class CResClusterManager
{
public:
    static constexpr int32_t kDefaultSizeLimit = 0x20000000;
    static constexpr int32_t kDefaultMaxOpenFiles = 15;
    enum AccessState : int32_t { Idle = 0, Reading = 1, Writing = 2 };

    CResClusterManager();
    ~CResClusterManager();
    CResClusterManager(const CResClusterManager&) = delete;
    CResClusterManager& operator=(const CResClusterManager&) = delete;

    // Resets, then takes the settings; 0 when a folder is set, else 1.
    int32_t Configure(const ResClusterConfig* config);
    // Forgets every item and deletes every temporary file.
    void Reset();
    // Starts a new item (identifiers count from 1) and switches to writing.
    int32_t BeginItem(int32_t* identifier);
    // Makes the item current for reading from its start.
    int32_t OpenItemForRead(int32_t identifier);
    // Appends to the item begun last; 1 when not writing or when the item or
    // its file would outgrow 32-bit offsets.
    int32_t WriteItemData(const void* data, int64_t count);
    // Reads on from the current item; *bytesRead is 0 at its end.
    int32_t ReadItemData(void* buffer, int64_t count, int64_t* bytesRead);

    int32_t GetAccessState() const { return m_access; }
    int32_t GetCurrentItem() const { return m_currentItem; }
    const CWideString& GetTempFolder() const { return m_tempFolder; }
    int32_t GetOpenFileCount() const { return m_openFiles; }
    size_t GetTempFileCount() const { return m_files.size(); }

private:
    struct TempFile {
        FILE* handle = nullptr;
        CWideString path;
        uint32_t size = 0;
    };
    struct ItemLocation {
        size_t file = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    int32_t NewTempFile();
    int32_t ReopenFile(size_t file);
    void CloseAllFiles();

    CWideString m_tempFolder;
    int32_t m_sizeLimit = kDefaultSizeLimit;
    int32_t m_maxOpenFiles = kDefaultMaxOpenFiles;
    std::vector<TempFile> m_files;
    int32_t m_openFiles = 0;
    std::map<int32_t, ItemLocation> m_items;
    int32_t m_access = Idle;
    int32_t m_currentItem = 0;
    uint32_t m_position = 0;
    ItemLocation* m_current = nullptr;
    int32_t m_lastIdentifier = 0;
};

// Content of one embedded font cluster: built with the Add operations and
// written, or read from a stream and looked up by entry. A cluster whose two
// option bytes are both 1 is not supported: its entries read as not valid and
// it is not written.
class CFontClusterStore
{
public:
    // What GetEntry gives: pointers into the store, valid while it lives.
    struct EntryView {
        const uint8_t* fontData;
        int32_t fontLength;
        const std::pair<int32_t, int32_t>* pairs;  // (source code, subset glyph), ascending by code
        int32_t pairCount;
        uint8_t keyKind;
        uint8_t valueWidth;
    };

    struct MapTable {
        std::vector<std::pair<int32_t, int32_t>> entries;
        uint8_t keyKind = 0;     // 0 or 1
        uint8_t valueWidth = 4;  // 2 or 4
    };
    struct DirEntry {
        int32_t fontIndex;
        int32_t tableIndex;
        uint8_t used;
    };

    int32_t version = 1;
    uint8_t optionA = 0;
    uint8_t optionB = 0;

    int32_t AddFontData(const uint8_t* data, int32_t length, int32_t* index);
    int32_t AddMapTable(const std::pair<int32_t, int32_t>* entries, int32_t count, uint8_t keyKind,
                        uint8_t valueWidth, int32_t* index);
    int32_t AddDirEntry(int32_t fontIndex, int32_t tableIndex, int32_t* count);
    // Writes the "!EFC" stream from offset 0 and closes the stream.
    int32_t Write(IEosStream* stream);

    // Empties the store: version 1, options 0, no fonts, tables or entries.
    void Reset();
    // Reads a "!EFC" stream into the emptied store. 0; 5 null stream; 8 no
    // memory; 1 bad magic, version or option, or a short entry table; a stream
    // code when opening, seeking or reading fails. An entry whose font data
    // or map table cannot be read stays in the directory as not valid.
    int32_t Read(IEosStream* stream);
    // Entry `index` from 1: 0; 5 for an index out of range; 1 for an entry
    // that is not valid.
    int32_t GetEntry(int32_t index, EntryView& out) const;

    size_t GetDirCount() const { return m_directory.size(); }
    size_t GetFontCount() const { return m_fonts.size(); }

private:
    class Reader;

    std::vector<std::vector<uint8_t>> m_fonts;
    std::vector<MapTable> m_tables;
    std::vector<DirEntry> m_directory;
};

struct IfcImageItem {
    int32_t width;
    int32_t height;
    const uint8_t* data;
    int32_t length;
    int32_t reserved;  // must be 0
    int32_t groupA;    // 0..255, layout 2
    int32_t groupB;    // 0..255, layout 2
};

// An image of an opened "!IFC" cluster: its pixels (inflated when stored
// compressed), valid while the cluster stays open.
struct IfcImage {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t pendingMethod = 0;  // 1: data still deflated
    int32_t groupA = 256;       // the group bytes of layout 2; 256 for layout 1
    int32_t groupB = 256;
    // True when the data hold width x height pixels of the given size.
    bool HoldsPixels(int32_t bytesPerPixel) const
    {
        return bytesPerPixel > 0 && width >= 0 && height >= 0 &&
               int64_t(width) * height * bytesPerPixel <= int64_t(length);
    }
};

// One "!IFC" stream. Writing: Init, AddImage for every image, Serialize with
// a null buffer (size), then Serialize into a buffer of that size. Reading:
// Open on the cluster's bytes (kept alive by the caller while it is open),
// then GetImage by number; SaveToBuffer writes an opened layout-2 cluster in
// layout 1. Every offset, count and length is checked against the cluster.
class CImageClusterWriter
{
public:
    CImageClusterWriter();
    virtual ~CImageClusterWriter();
    CImageClusterWriter(const CImageClusterWriter&) = delete;
    CImageClusterWriter& operator=(const CImageClusterWriter&) = delete;

    void Reset();
    // kind: layout 1 or 2.
    int32_t Init(int32_t kind);
    // Identifiers: group index * 256 + position in the group, from 1.
    int32_t AddImage(const IfcImageItem* item, int32_t* identifier);
    // Null buffer: *size receives the stream size. Else writes the stream.
    int32_t Serialize(int32_t kind, uint8_t* buffer, int32_t* size);

    // Compression mode of the stream written (2 per item; 0 when some item
    // could not be stored compressed).
    uint8_t GetCompressionMode() const { return m_header[8]; }

    // 0; 5 null bytes; 8 no memory; 1 for every format error (the object is
    // then reset).
    int32_t Open(const uint8_t* bytes, int64_t size);
    // The image of `number` (from 1), inflated; null when out of range or damaged.
    const IfcImage* GetImage(int32_t number);
    // Null buffer: *length receives the size of the layout-1 form. Else writes
    // it; 1 without an opened cluster or for a short buffer.
    int32_t SaveToBuffer(uint8_t* buffer, int64_t* length) const;
    int32_t GetGroupCount() const { return m_read.groups; }
    int32_t GetGroupSize() const { return m_read.perGroup; }

private:
    struct ReadState {
        const uint8_t* bytes = nullptr;
        int64_t size = 0;
        int32_t version = 0;
        int32_t scope = 0;
        int32_t method = 0;
        int64_t table = 0;
        int32_t groups = 0;
        int32_t perGroup = 0;
        std::map<int32_t, IfcImage> images;
        std::vector<std::vector<uint8_t>> inflated;
    };
    int32_t LoadGroup(int32_t number);
    ReadState m_read;

    struct Item {
        IfcImageItem info;
        std::vector<uint8_t> data;
        std::vector<uint8_t> packed;  // compressed form, mode 2
    };
    struct Group {
        std::vector<uint8_t> data;
        std::vector<uint8_t> records;  // 10 bytes per item
        int32_t count = 0;
        int32_t groupA = 0;
        int32_t groupB = 0;
        bool built = false;
    };
    struct OpenGroup {
        int32_t index;
        int32_t count;
    };

    int32_t BuildGroups();
    int32_t ChooseCompression();

    uint8_t m_header[17];
    bool m_initialised = false;
    int32_t m_initKind = 0;
    int32_t m_outputKind = 0;
    uint16_t m_perGroup = 256;
    uint8_t m_mode = 0;
    uint8_t m_compressor = 0;
    std::map<int32_t, Item> m_items;
    std::vector<Group> m_groups;
    std::map<int32_t, OpenGroup> m_openGroups;
    int64_t m_streamSize = 0;
    bool m_sized = false;
};

// Inflates zlib data into `out`, failing beyond `limit` bytes or for a
// stream that does not end cleanly. 0, 1 on failure, 8 without memory.
int32_t InflateBuffer(std::vector<uint8_t>& out, const uint8_t* data, int64_t length, int64_t limit);

// Deflates data (compressor 1, zlib default level) into a new[] buffer of
// *outLength + 1 bytes. Null data or length 0: 0 with a null buffer.
int32_t DeflateBuffer(uint8_t** out, int32_t* outLength, const uint8_t* data, int32_t length, int32_t compressor);

#pragma once
// COCFContainer: the ZIP archive of an EPUB book, read from its local file
// headers front to back (the central directory is not read). It hands out one
// stream per item: a read-only window onto the stored bytes, or an inflating
// stream over that window, in both cases cut at the item's declared size.
// Item names are lookup keys only: nothing of the archive reaches the disk.
//
// Every public operation takes the container's lock (HasItem shared, the rest
// exclusive). An item stream stays owned by the container and valid until
// CloseItem, Close or destruction.
#include "base/EosStream.h"
#include "base/RWLock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum : int32_t {
    OCF_E_NO_HEADER = 7000,       // no local header where one was expected
    OCF_E_NO_TEMP_FOLDER = 7001,
    OCF_E_EMPTY_NAME = 7002,
    OCF_E_DESCRIPTOR_READ = 7003,
    OCF_E_NO_ITEM = 7005,
    OCF_E_NO_INFLATER = 7006,
    OCF_E_METHOD = 7008,          // compression other than stored and deflated
};

struct OCFEntry {
    std::u16string name;
    int64_t dataOffset = 0;
    int16_t method = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    IEosStream* stream = nullptr;  // owned, made on demand
};

class COCFContainer {
public:
    // An empty or null working folder means the private temporary folder.
    // Throws std::bad_alloc when the lock cannot be made.
    explicit COCFContainer(const char16_t* workingFolder);
    virtual ~COCFContainer();
    COCFContainer(const COCFContainer&) = delete;
    COCFContainer& operator=(const COCFContainer&) = delete;

    // Opens the archive at `path` and reads its directory; 5 for no path.
    int32_t Open(const char16_t* path);
    // Reads the directory from `archive`, which the container takes in every case.
    int32_t ReadDirectory(IEosStream* archive);
    void Close();

    bool IsOpen();
    bool HasItem(const char16_t* name);
    // *stream null: receives the item's stream (closed; open it with mode 1).
    // *stream set: the whole item is copied into it (opened for writing, then closed).
    int32_t OpenItem(const char16_t* name, IEosStream** stream);
    void CloseItem(const char16_t* name);

    // Reads the whole item straight from the archive (no item stream), cut at
    // its declared size: what LoadItem uses. 7005 no item, 7008 other method,
    // 8 a declared size above `limit` or no memory, 6008 bad deflate data.
    int32_t ReadItem(const char16_t* name, int64_t limit, std::unique_ptr<uint8_t[]>& data, int64_t& size);

    // The directory entry's method and sizes (stream left null); false when absent.
    bool GetEntry(const char16_t* name, OCFEntry* entry);
    // Every item name in the order of the items' data in the archive.
    std::vector<std::u16string> ItemNames();

    const std::u16string& TempFolder() const { return m_tempFolder; }

private:
    // One item of the directory: its name is a stretch of m_names.
    struct DirectoryEntry {
        int64_t dataOffset = 0;
        IEosStream* stream = nullptr;  // owned, made on demand
        uint32_t nameOffset = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint16_t nameLength = 0;
        int16_t method = 0;
    };

    int32_t ReadDirectoryLocked(IEosStream* archive, const char16_t* path);
    int32_t ReadEntries();
    // Sorts the entries by name; of entries named alike the first stays, with the last one's data.
    void IndexEntries();
    int32_t ReadLocalHeader(uint16_t* flags, OCFEntry* fields, uint16_t* nameLength, uint16_t* extraLength);
    int32_t FindDataDescriptor(DirectoryEntry* entry);
    int32_t MakeItemStream(DirectoryEntry* entry);
    int32_t InflateItem(const DirectoryEntry& entry, std::unique_ptr<uint8_t[]>& data, int64_t& size);
    std::u16string_view NameOf(const DirectoryEntry& entry) const;
    DirectoryEntry* Lookup(const char16_t* name);
    void CloseLocked();

    RWLock* m_lock = nullptr;
    IEosStream* m_archive = nullptr;
    std::u16string m_tempFolder;
    std::u16string m_path;
    std::vector<uint8_t> m_scan;  // data descriptor window, made on first use
    // The directory, kept compact for books of many items: every name back
    // to back in one text, the entries sorted by name once read.
    std::u16string m_names;
    std::vector<DirectoryEntry> m_entries;
};

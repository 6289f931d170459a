#pragma once
// IXdaPackage: an "@XDA" package file - a header and a chain of entries whose
// records add, append to, replace or delete items named by '/'-separated
// paths. The package stages new item data in private temporary files (or in
// memory) and writes entries only when the caller saves.
//
// Ownership: CreateXdaPackage makes the object; the caller destroys it with
// `delete`, which closes it and removes its temporary folder. A caller's
// stream given to OpenStream stays the caller's. Streams handed out by
// OpenItem and file paths handed out by ExtractItem stay valid until the item
// is released (ReleaseItem, a save or Close).
//
// Threads: every operation except the destructor, IsModified,
// GetItemInfoByPath, GetSchemaPath and SetSchemaFile takes the object's
// reader-writer lock, shared for the read-only queries and exclusive for the
// rest. The lock is not reentrant; no operation calls another locked one.
//
// Files are written safely: a full save, or a save into another file, writes a
// new file beside the target and renames it over the target, so a failure
// never destroys the old file. Offsets and lengths that do not fit the
// package's offset width are refused, never truncated.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "package/XdaPathNode.h"
#include "package/XdaResult.h"

class IEosStream;

// Encoding kinds of an item's ECS list.
enum XdaEcsKind : int32_t {
    XDA_ECS_SXC = 1,       // binary XML, needs the schema file
    XDA_ECS_DEFLATE = 2,
    XDA_ECS_CIPHER = 128,  // parameter: XdaCipherKey
    XDA_ECS_END = 255,     // ends the list
};

// Parameter of XDA_ECS_SXC: null, the source is XML text the package codes;
// or one with `coded` set: the source is SXC already, coded by the caller
// against the package's schema (GetSchemaPath), and is stored as given.
struct XdaSxcParams {
    uint8_t coded;
};

// Parameter of XDA_ECS_DEFLATE: null, the package deflates the source; or one
// with `deflated` set: the source is deflated already, by XdaDeflateAsItem,
// and is stored as given (the layers after it, a cipher, still apply).
struct XdaDeflateParams {
    uint8_t deflated;
};

// Raw kinds of XdaKeyInfo.
inline constexpr int32_t kXdaRawAll = 255;     // decode every layer
inline constexpr int32_t kXdaRawStored = 0;    // the stored bytes as they are

// Subsets and document versions.
inline constexpr uint32_t kXdaSubsetA = 1;
inline constexpr uint32_t kXdaSubsetM = 8;
inline constexpr uint32_t kXdaSubsetFull = 16;
inline constexpr int32_t kXdaVersion10 = 256;
inline constexpr int32_t kXdaVersion11 = 257;
inline constexpr int32_t kXdaVersion12 = 258;

// Path of the binary schema stored in a package.
inline constexpr char16_t kXdaSchemaItemPath[] = u"/__ECSEnv/01/Schema.bsg";

struct XdaPackageParams {
    const char16_t* workFolder;      // may be null or empty: the private temporary folder
    const char16_t* resourceFolder;  // required: holds Resource/BinarySchema/
    uint8_t entryCheckMode;          // 0..3: bit 0 deflates name tables, bit 1 item lists
    uint8_t noTempFolder;            // stage everything in memory
    uint8_t flat;                    // keep no item tree
};

struct XdaEcsPair {
    int32_t kind;
    void* param;
};

struct XdaCipherKey {
    const uint8_t* key;
    int32_t keyLength;               // bytes
    const char16_t* method;          // "AES-128-CTR"
};

// In/out: a read reports back 255 when the requested raw kind could not be honoured.
struct XdaKeyInfo {
    int32_t rawKind;
    const XdaCipherKey* cipherKey;
};

struct XdaItemInfo {
    CWideString name;
    uint8_t isFolder = 0;
    uint8_t isDeleted = 0;
    CWideString fullPath;
    int64_t dataOffset = 0;          // absolute
    int64_t contentSize = 0;
    int64_t storedSize = 0;
    std::vector<int32_t> entryIndexes;
    uint8_t ecsKinds[8] = {};
    uint32_t ecsCount = 0;
    uint8_t mark = 0;
};

class IXdaPackage
{
public:
    virtual ~IXdaPackage() = default;

    // Starts a new package in `path` (empty: a private temporary file).
    // offsetWidth 0, 2, 4 or 8 (0 means 4); headerFlag must be 0.
    virtual int32_t Create(const char16_t* path, uint32_t subset, int32_t version,
                           int32_t offsetWidth, int32_t headerFlag) = 0;
    virtual int32_t OpenStream(IEosStream* stream, uint8_t readOnly) = 0;
    virtual int32_t OpenFile(const char16_t* path, uint8_t readOnly) = 0;
    // The block must outlive the package's use of it; opened read-only.
    virtual int32_t OpenMemory(const void* data, int64_t length, uint32_t entryLimit) = 0;
    virtual int32_t OpenStreamUpTo(IEosStream* stream, uint32_t entryLimit) = 0;
    virtual int32_t OpenFileUpTo(const char16_t* path, uint32_t entryLimit) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t Save(uint8_t incremental, uint8_t merge) = 0;
    virtual int32_t SaveAs(const char16_t* path, uint8_t incremental, uint8_t merge) = 0;
    virtual uint8_t IsModified() = 0;
    // Null buffer: *size receives the container's size. Else *size is the
    // capacity in and the count copied out.
    virtual int32_t GetContainerData(void* buffer, int64_t* size) = 0;

    virtual int32_t AddItemFromStream(const char16_t* path, IEosStream* source,
                                      const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AddItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                      const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AddItemFromFile(const char16_t* path, const char16_t* sourcePath,
                                    const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t RemoveItem(const char16_t* path) = 0;
    virtual int32_t ReplaceItemFromStream(const char16_t* path, IEosStream* source,
                                          const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t ReplaceItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                          const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t ReplaceItemFromFile(const char16_t* path, const char16_t* sourcePath,
                                        const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AppendItemFromStream(const char16_t* path, IEosStream* source,
                                         const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AppendItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                         const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AppendItemFromFile(const char16_t* path, const char16_t* sourcePath,
                                       const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark) = 0;
    virtual int32_t AddItemEcs(const char16_t* path, const XdaEcsPair* ecs, int32_t ecsCount) = 0;
    // Adds the item `path` of another package (made by CreateXdaPackage) as
    // it is stored there: its encoded bytes and their encodings, neither
    // decoded nor encoded again. XDA_E_NO_DATA when the source has no such
    // item, XDA_E_NOT_IMPLEMENTED when its content spans several records
    // (appended parts): the caller reads it decoded instead.
    virtual int32_t AddStoredItemOf(IXdaPackage& source, const char16_t* path, uint8_t mark) = 0;
    virtual uint8_t GetItemMark(const char16_t* path) = 0;

    // Null buffer: *size receives the content size. Else *size is the
    // capacity in and the count read out. entryLimit 0 reads all entries.
    virtual int32_t ReadItem(const char16_t* path, void* buffer, int64_t* size,
                             uint32_t entryLimit, XdaKeyInfo* keyInfo) = 0;
    // The stream (closed) stays the package's; valid until the item is released.
    virtual int32_t OpenItem(const char16_t* path, IEosStream** stream, uint32_t entryLimit,
                             XdaKeyInfo* keyInfo, uint8_t assemble) = 0;
    // Non-empty filePath: the content is written there. Empty: filePath
    // receives a private temporary file that lives until the item is released.
    virtual int32_t ExtractItem(const char16_t* path, CWideString& filePath, uint32_t entryLimit,
                                XdaKeyInfo* keyInfo) = 0;
    // "*" releases every kept copy.
    virtual int32_t ReleaseItem(const char16_t* path) = 0;

    virtual uint32_t GetPackageVersion() = 0;
    virtual uint32_t GetEntryCount() = 0;
    // 0 none, 1 folder, 2 item.
    virtual int32_t GetPathKind(const char16_t* path) = 0;
    virtual int32_t ListItems(const char16_t* folder, std::vector<CWideString>& items) = 0;
    // The node stays the package's; valid until the next change, save or close.
    virtual CXdaPathNode* FindNode(const char16_t* path) = 0;
    virtual int32_t GetItemInfoByPath(XdaItemInfo& info, const char16_t* path, uint32_t entryLimit) = 0;
    virtual int32_t GetItemInfo(XdaItemInfo& info, CXdaPathNode* node, uint32_t entryLimit) = 0;
    virtual int32_t GetItemLocation(const char16_t* path, int64_t* offset, int64_t* size) = 0;
    virtual int32_t GetSchemaPath(CWideString& path) = 0;
    virtual int32_t SetSubsetAndVersion(uint32_t subset, int32_t version) = 0;
    virtual int32_t SetSchemaFile(const char16_t* path) = 0;
    virtual int32_t SetEntryMode(uint32_t mode) = 0;
    virtual int32_t CheckItems(uint8_t all) = 0;
    virtual int32_t SelectItemId(const char16_t* path) = 0;
    virtual void ResetItemId() = 0;
    // Live item paths as ListItems("/") gives them, at most `count`, from the
    // first that orders after `after` (null or empty: from the first), so
    // that a long package is walked without holding every name at once.
    virtual int32_t ListItemsAfter(const char16_t* after, uint32_t count, std::vector<CWideString>& items) = 0;
};

// Makes a package object with its private temporary folder ("~XDAPAC...",
// mode 0700) in the work folder, or in the per-user temporary folder.
int32_t CreateXdaPackage(const XdaPackageParams* params, IXdaPackage** package);

// The whole of `plain` (opened for reading and closed here) deflated into
// `deflated` (opened for writing and closed here) exactly as an item's
// deflate layer codes it, so that the work can be done beside the package's
// writer and the bytes stored through XdaDeflateParams. 0, or the stream's or
// the coder's code.
int32_t XdaDeflateAsItem(IEosStream* plain, IEosStream* deflated);

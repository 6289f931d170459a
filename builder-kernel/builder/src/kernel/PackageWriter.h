#pragma once
// CPackageWriter: a file object's access to its package. Every part and data
// item of the book goes through it, named relative to its current folder.
// It chooses each item's encodings: deflate for plain parts and data items,
// SXC binary XML for the document parts of subsets M and Full, deflate for
// those of subset A, and, while a part key source is registered, a cipher
// layer on every part but the plain ones.
//
// Coded parts given to WriteCodedPart are finished on the part coder's threads
// once parts of a second page have come (those of a one-page book, and of a
// first page, on the caller's: starting the threads cost more than they gave)
// and stored, in the order given, before any later operation on the package
// (at most kWaitingParts wait); a failure to store one is the answer of that
// operation and of every later write. Placeholders (ReserveItem) and data
// items (WritePartBuffer, a copy of their bytes, at most kWaitingItemBytes
// of them) queue behind waiting parts instead of waiting for them.
//
// Owned by its file object, which destroys it (and with it the package and
// the package's temporary folder) last. One thread at a time.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/BinarySchema.h"
#include "base/WideString.h"
#include "kernel/PartCoder.h"

class IEosStream;
class IXdaPackage;

// The key of a part being written: the security object of the document.
class IQOBPartKeySource
{
public:
    // The key for a part of `page` (0: not a page part). False when no key
    // can be given; the part is then refused.
    virtual bool GetPartKey(int32_t page, const uint8_t** key, int32_t* length) = 0;

protected:
    ~IQOBPartKeySource() = default;
};

class CPackageWriter
{
public:
    // Encoding kinds of WritePartStream.
    static constexpr int32_t kSxc = 1;
    static constexpr int32_t kDeflate = 2;
    // SXC bytes the caller coded against PartSchema(), stored as given.
    static constexpr int32_t kSxcCoded = 3;
    // Bytes the caller deflated with XdaDeflateAsItem, stored as given.
    static constexpr int32_t kDeflated = 4;

    CPackageWriter();
    ~CPackageWriter();
    CPackageWriter(const CPackageWriter&) = delete;
    CPackageWriter& operator=(const CPackageWriter&) = delete;

    // Coded parts that may wait for their bytes at once.
    static constexpr size_t kWaitingParts = 32;
    // The bytes of the data items that may wait behind them (copies; a
    // larger item waits for the parts before it and is stored at once).
    static constexpr size_t kWaitingItemBytes = size_t(16) << 20;

    // Takes ownership of the package (null allowed).
    void SetPackage(IXdaPackage* package);
    IXdaPackage* GetPackage() const { return m_package; }

    // Keeps subset and version and starts a new package in `path` (empty: a
    // private temporary file). 5 without package.
    int32_t StartPackage(int32_t version, int32_t subset, const char16_t* path);
    // Null: "/". Else the folder is resolved against the current folder
    // ("/..." from the root, "." and ".." honoured); a result beyond 260
    // units or above the root gives 1 and changes nothing.
    int32_t SetCurrentFolder(const char16_t* folder);
    const CWideString& GetCurrentFolder() const { return m_currentFolder; }
    // Puts back a folder GetCurrentFolder gave.
    void RestoreCurrentFolder(const CWideString& folder) { m_currentFolder = folder; }
    // The page whose parts are being written (1-based), 0 outside pages.
    void SetCurrentPage(int32_t page) { m_currentPage = page; }
    int32_t GetCurrentPage() const { return m_currentPage; }
    // Not owned; null ends encryption of later parts.
    void SetKeySource(IQOBPartKeySource* source) { m_keySource = source; }
    IQOBPartKeySource* GetKeySource() const { return m_keySource; }
    int32_t GetSubset() const { return m_subset; }
    int32_t GetVersion() const { return m_version; }

    // A one-byte placeholder that fixes the item's place in the package order.
    // Behind coded parts still waiting it waits in their order (a failure to
    // store it then fails a later operation, as theirs do).
    int32_t ReserveItem(const char16_t* name);
    // The schema the package codes SXC parts against (loaded once per path),
    // or null when it has none or it cannot be read.
    const SchemaRef* PartSchema();
    // kind: kSxc, kSxcCoded, kDeflate or kDeflated; plain parts are deflated
    // (kDeflated: as given) and never encrypted.
    int32_t WritePartStream(const char16_t* name, IEosStream* stream, int32_t kind, bool plain, bool replace);
    // A data item; behind coded parts still waiting, a copy of its bytes waits
    // in their order (a failure to store it then fails a later operation).
    int32_t WritePartBuffer(const char16_t* name, const void* data, int64_t length, bool plain);
    // A part coded against PartSchema(), stored as kSxcCoded once the part
    // coder has finished it; name, folder and key are taken now.
    int32_t WriteCodedPart(const char16_t* name, std::unique_ptr<IXmlSxcWriter> coder, bool replace);
    // Stores the coded parts still waiting, in order. The first failure, kept.
    int32_t SettleParts();
    // While on, the large parts of pages (page parts and page resources) are
    // coded beside the caller (CreateXmlSxcWriter's `beside`), and the
    // verdicts of the coded parts given are kept for AwaitVerdicts.
    void SetBesideCoding(bool on) { m_besideCoding = on; }
    bool BesideCoding() const { return m_besideCoding; }
    size_t KeptVerdicts() const { return m_verdicts.size(); }
    // Waits for the kept verdicts in order and forgets them: EOS_E_ENCODE at
    // the first refused part (`accepted`: the verdicts before it), else 0.
    int32_t AwaitVerdicts(size_t* accepted);
    int32_t SelectItemGroup(const char16_t* name);
    void ResetItemGroup();
    int32_t ClosePackage();
    int32_t SavePackageAs(const char16_t* path);

private:
    struct WaitingPart {
        CWideString path;
        bool replace = false;
        bool ciphered = false;
        std::vector<uint8_t> key;
        std::shared_ptr<CPartCoder::Job> job;  // null: a placeholder (ReserveItem) or a data item
        bool item = false;                     // a data item (WritePartBuffer) of `bytes`
        std::vector<uint8_t> bytes;
    };

    int32_t ItemPath(const char16_t* name, CWideString& path) const;
    int32_t StorePlaceholder(const CWideString& path);
    // Stores a data item at once: deflated, and ciphered with the key when `ciphered`.
    int32_t StoreItem(const CWideString& path, const void* data, int64_t length, bool ciphered, const uint8_t* key,
                      int32_t keyLength);
    // Stores the oldest waiting part once it is finished.
    int32_t SettleOldest();
    // Stores the waiting parts up to the first not finished yet, without
    // waiting: the first failure, kept.
    int32_t SettleFinished();

    IXdaPackage* m_package = nullptr;
    int32_t m_currentPage = 0;
    CWideString m_currentFolder;
    IQOBPartKeySource* m_keySource = nullptr;
    int32_t m_subset = 16;
    int32_t m_version = 256;
    CWideString m_schemaPath;
    SchemaRef m_schema;
    bool m_schemaLoaded = false;
    std::deque<WaitingPart> m_waiting;
    size_t m_codedWaiting = 0;  // of m_waiting, the coded parts (placeholders hold no bytes)
    size_t m_itemBytesWaiting = 0;  // of m_waiting, the data items' bytes
    int32_t m_settleError = 0;
    std::unique_ptr<CPartCoder> m_coder;  // started with the first coded part
    bool m_secondPageSeen = false;         // the coder's threads take the parts from then on
    bool m_besideCoding = false;
    std::vector<std::shared_ptr<const ISxcVerdict>> m_verdicts;
};

#pragma once
// The cross-reference table of one open document and the owner of all its
// objects. Built over the document's file stream: it follows "startxref" and
// the chain of older sections (classic tables, cross-reference streams,
// hybrid files), reads the trailer, and rebuilds the table by scanning the
// file when the sections are damaged. Every indirect object is fetched
// through FetchObject, parsed on first use and cached. Not locked: the
// document serialises its use.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hul/PdfCipher.h"
#include "hul/PdfCryptFilter.h"
#include "hul/PdfSecurity.h"
#include "hul/PdfStream.h"

class CPDFFileDataStream;
class CPDFParser;
class CPdfImageColorMapCache;

struct XRefEntry {
    int32_t offset = -1;      // in-use object: offset of "n g obj" from the header
    int32_t number = 0;       // own number; free: next free; compressed: the object stream
    int32_t generation = 0;
    int32_t type = -1;        // -1 unset, 0 free, 1 in use, 2 compressed
    int32_t index = 0;        // compressed: index within the object stream
    bool loading = false;     // being parsed (a reference back to it gives null)
    bool touched = false;     // cached or asked for since the last trim
    uint8_t heldTrims = 0;    // trims that pass it by: it was held at the last look
    CHULObjectHandle cached;
};

// One object stream's members, read from its header once (ObjectStreams.cpp).
struct PdfObjectStreamMembers {
    std::vector<std::pair<int32_t, int32_t>> members;    // (object number, offset from First)
    std::vector<std::pair<int32_t, int32_t>> byNumber;   // (object number, member), sorted; made on demand
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // decoded; null while let go
    int64_t first = 0;
    bool building = false;  // being read (a member asked for meanwhile is not there)
    bool refused = false;   // no usable header
    bool whole = false;     // parsed whole, in order, when it was read (offsets unusable, or too large)
};

class CILXRefTable {
public:
    // Object numbers above this are damage.
    static constexpr int32_t kMaxObjects = 8388607;

    // Takes a reference to stream; read IsOk afterwards.
    CILXRefTable(CPDFFileDataStream* stream, bool cacheStreams);
    ~CILXRefTable();
    CILXRefTable(const CILXRefTable&) = delete;
    CILXRefTable& operator=(const CILXRefTable&) = delete;

    bool IsOk() const { return m_ok; }
    bool WasRepaired() const { return m_repaired; }
    void FetchObject(CHULObjectHandle* out, int32_t number, int32_t generation);
    CHULObjectHandle Fetch(int32_t number, int32_t generation) {
        CHULObjectHandle out;
        FetchObject(&out, number, generation);
        return out;
    }

    // Lets go of cached objects read from the file that nothing else holds,
    // nor any part of, and that were not asked for since the last trim; they
    // are parsed again when asked for. Runs once at least `newObjects` were
    // cached since the last trim; answers how many went. For readers that
    // change no object: a change kept only by the cache would be lost.
    static constexpr int32_t kTrimAfter = 4096;
    int32_t TrimCache(int32_t newObjects = kTrimAfter);

    // While one is held, objects parsed from the file are cached only until
    // the outermost one ends (objects cached before stay): for values read
    // once, such as a page's annotations, which would otherwise stay cached
    // until a trim. Each is parsed once in the scope however often it is
    // asked for; members of a stream read whole stay cached.
    class TransientScope {
    public:
        explicit TransientScope(CILXRefTable* table) : m_table(table) { if (m_table) ++m_table->m_transientScopes; }
        ~TransientScope() { if (m_table) m_table->EndTransientScope(); }
        TransientScope(const TransientScope&) = delete;
        TransientScope& operator=(const TransientScope&) = delete;

    private:
        CILXRefTable* m_table;
    };

    // Fetches every object in use, in number order, and hands it to visit
    // with its number and generation.
    void ForEachObject(const std::function<void(int32_t, int32_t, const CHULObjectHandle&)>& visit);

    const CHULObjectHandle& GetTrailer() const { return m_trailer; }
    int32_t GetSize() const { return m_size; }
    int32_t GetRootNum() const { return m_rootNum; }
    int32_t GetRootGen() const { return m_rootGen; }
    int32_t GetStartXRef() const { return m_startXRef; }
    bool HasXRefStreams() const { return m_hasXRefStreams; }
    bool IsEncrypted() const { return m_encrypted; }
    int64_t GetHeaderOffset() const { return m_headerOffset; }
    CPdfNameTable* GetNameTable() const { return m_nameTable; }
    CPDFFileDataStream* GetStream() const { return m_stream; }
    // The entry of number, or null when it was never set.
    const XRefEntry* GetEntry(int32_t number) const;
    // Entries held (dense and apart), whatever their numbers.
    size_t GetHeldEntryCount() const { return m_entries.size() + m_sparse.size(); }
    int32_t GetFilterKind(int32_t kind) const;
    void SetFilterKind(int32_t kind, int32_t value);

    // A parser over the file from offset (from the header); the caller
    // deletes it.
    CPDFParser* MakeParserAt(int64_t offset, int64_t length = -1);

    // The Standard security handler (Security.cpp). ReadEncryption runs while
    // the table is built; the document runs Authenticate before any other
    // fetch. Strings and streams of indirect objects are decrypted afterwards.
    bool ReadEncryption();
    // Tries the empty password, then asks callback (attempts 0 and 1, and 2 to
    // report the second failure). False marks the table not usable.
    bool Authenticate(const char16_t* path, HULPasswordCallback callback);
    // True when password is the user or the owner password; keeps the key.
    bool CheckPassword(std::string_view password);
    // A new copy of the crypt filter of that name, or null.
    std::unique_ptr<PdfCryptFilter> FindCryptFilter(const std::string& name) const;
    const std::string& GetStrFName() const { return m_strF; }
    const std::string& GetStmFName() const { return m_stmF; }
    bool CopyOwnerEntry(uint8_t* buffer, int32_t n) const;
    bool CopyUserEntry(uint8_t* buffer, int32_t n) const;
    // The document key while the document is encrypted and authenticated, else null.
    const uint8_t* GetDocumentKey() const { return m_encrypted && m_authenticated ? m_key : nullptr; }
    int32_t GetKeyLengthBits() const { return m_keyLengthBits; }
    int32_t GetKeyBytes() const;
    double GetEncryptionV() const { return m_V; }
    int32_t GetEncryptionR() const { return m_security.R; }
    bool IsStandardSecurity() const { return m_standard; }
    bool IsAuthenticated() const { return m_authenticated; }
    bool GetEncryptMetadata() const { return m_encryptMetadata; }
    int32_t GetPermissionBits() const { return m_security.P; }
    bool CanModify() const { return m_canModify; }
    bool CanAssemble() const { return m_canAssemble; }
    bool CanPrint() const { return m_canPrint; }
    bool CanCopy() const { return m_canCopy; }
    // Linearization (Linearization.cpp): the first object's parameters, and the
    // page table of the page offset hint table, read after the password.
    void DetectLinearized();
    bool ReadHintTables();
    bool IsLinearized() const { return m_linearized; }
    const CHULObjectHandle& GetLinearizationDict() const { return m_linearizationDict; }
    int32_t GetLinearizedPageCount() const { return static_cast<int32_t>(m_pageObjects.size()); }
    // The object number of page index's page object, or -1.
    int32_t GetLinearizedPageObject(int32_t index) const;
    int32_t GetHintOffset() const { return m_hintOffset; }
    void GetSharedHints(int32_t out[4]) const { std::copy(m_sharedHints, m_sharedHints + 4, out); }

    // Document information and the file identifier (DocInfo.cpp).
    struct PdfDocInfo* GetDocInfo() const;
    // 32 upper-case hexadecimal characters and a zero into out (33 bytes);
    // the same for the life of the table.
    void GetFileID(char out[33]);

    // The image colour maps of this document.
    CPdfImageColorMapCache* GetImageColorMaps();

    // "n g obj" at the parser; on success the parser stands on the object.
    static bool ReadObjectHeaderAt(CPDFParser* parser, int32_t* number, int32_t* generation);

    // Decrypts the bytes of a string of object (number, generation) in place.
    void DecryptString(std::string* bytes, int32_t number, int32_t generation) const;
    // The raw data of a stream object, decrypted when the document asks it
    // (source gains a reference; the result has one for the caller).
    CPDFStream* WrapDecryption(CPDFStream* source, const CHULObjectHandle& dict, int32_t number,
                               int32_t generation) const;

private:
    int64_t ReadTrailer();
    int64_t TrailerReading(int64_t offset);
    bool TakeTrailer(const CHULObjectHandle& dict);
    bool ReadXRef(int64_t* offset);
    int32_t ParseXRef(int64_t offset, int64_t* firstByte);
    int32_t ReadXRefStm(int64_t* offset);
    bool ReadXRefStmEntries();
    bool ReadXRefStmIndex(std::vector<std::pair<int64_t, int64_t>>* pairs);
    bool ConstructXRef();
    bool RootIsReadable();
    void RecoverFromScannedObjects(const std::vector<std::pair<int64_t, int32_t>>& lines, bool* found,
                                   bool cutInsideObject);
    void ParseObjectAt(CHULObjectHandle* out, int64_t offset, int32_t number, int32_t generation);
    // The member number of its object stream into out, parsed unless cached
    // (ObjectStreams.cpp).
    bool LoadObjectStream(int32_t number, CHULObjectHandle* out);
    // An object just parsed into entry number's cache: counted for the trim,
    // or kept for the end of the transient scope (CacheTrim.cpp).
    void NoteCached(int32_t number);
    void EndTransientScope();
    PdfObjectStreamMembers* ObjectStreamMembers(int32_t streamNum);
    bool ReadObjectStreamBytes(int32_t streamNum, PdfObjectStreamMembers* stream, CHULObjectHandle* dict);
    bool LoadWholeObjectStream(int32_t streamNum, const CHULObjectHandle& stream, int32_t count);
    void DropObjectStreamBytes(PdfObjectStreamMembers* stream);
    // True when entry's cached value can be parsed again from the file (CacheTrim.cpp).
    bool Refetchable(const XRefEntry& entry) const;
    XRefEntry* SetEntry(int32_t number);
    // The entry of number whether set or not, or null when none was made.
    XRefEntry* EntryAt(int32_t number);
    void ClearEntries();
    bool EnterSection(int64_t offset);
    void BuildRepairIndex();
    void ReadCryptFilters(const CHULObjectHandle& encrypt);
    bool ReadSecurityEntries(const CHULObjectHandle& encrypt);

    CHULObjectHandle m_trailer;
    CHULObjectHandle m_xrefStmDict;
    CPdfNameTable* m_nameTable;
    bool m_cacheStreams;
    CPDFFileDataStream* m_stream;
    int64_t m_headerOffset;
    int64_t m_startXRef = 0;
    // Entries are dense from 0; one far beyond them (a forged number) is kept
    // apart, so that it costs one entry, not a table up to it.
    std::vector<XRefEntry> m_entries;
    std::map<int32_t, XRefEntry> m_sparse;
    int32_t m_size = 0;
    int32_t m_rootNum = -1;
    int32_t m_rootGen = 0;
    bool m_ok = true;
    bool m_repaired = false;
    bool m_hasXRefStreams = false;
    int32_t m_widths[3] = {};
    CHULObjectHandle m_currentXRefStm;
    bool m_encrypted = false;
    std::set<int32_t> m_xrefStreamNums;
    std::set<int64_t> m_sectionsRead;
    int32_t m_filterKinds[13];
    int32_t m_fetchDepth = 0;
    bool m_repairIndexBuilt = false;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_repairIndex;  // number -> (offset, generation)
    std::map<int32_t, PdfObjectStreamMembers> m_objectStreams;
    int64_t m_objectStreamBytes = 0;  // decoded bytes the object streams keep
    int32_t m_cachedSinceTrim = 0;
    int32_t m_transientScopes = 0;
    std::vector<int32_t> m_transientNumbers;  // cached while a transient scope is held

    // Standard security handler.
    bool m_standard = false;
    bool m_authenticated = false;
    double m_V = 0;
    int32_t m_encryptNum = -1;  // the encryption dictionary's own object, never decrypted
    uint8_t m_key[32] = {};
    int32_t m_keyLengthBits = 0;
    bool m_canModify = true;
    bool m_canAssemble = true;
    bool m_canPrint = true;
    bool m_canCopy = true;
    bool m_hasOwnerEntry = false;
    bool m_hasUserEntry = false;
    bool m_encryptMetadata = true;
    std::string m_strF = "Identity";
    std::string m_stmF = "Identity";
    PdfSecurityEntries m_security;
    bool m_securityUsable = false;  // O, U strings and P an integer
    PdfCryptFilterTable m_cryptFilters;

    // Linearization and the file identifier.
    bool m_linearized = false;
    CHULObjectHandle m_linearizationDict;
    int32_t m_hintOffset = 0;
    int32_t m_firstPageObject = 0;
    std::vector<int32_t> m_pageObjects;
    int32_t m_sharedHints[4] = {};
    char m_fileIdCache[33] = {};
    std::unique_ptr<CPdfImageColorMapCache> m_imageColorMaps;
};

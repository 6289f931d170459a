#pragma once
// The cross-reference table of one open document and the owner of all its
// objects. Built over the document's file stream: it follows "startxref" and
// the chain of older sections (classic tables, cross-reference streams,
// hybrid files), reads the trailer, and rebuilds the table by scanning the
// file when the sections are damaged. Every indirect object is fetched
// through FetchObject, parsed on first use and cached. Not locked: the
// document serialises its use.
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "hul/PdfStream.h"

class CPDFFileDataStream;
class CPDFParser;

struct XRefEntry {
    int32_t offset = -1;      // in-use object: offset of "n g obj" from the header
    int32_t number = 0;       // own number; free: next free; compressed: the object stream
    int32_t generation = 0;
    int32_t type = -1;        // -1 unset, 0 free, 1 in use, 2 compressed
    int32_t index = 0;        // compressed: index within the object stream
    bool loading = false;     // being parsed (a reference back to it gives null)
    CHULObjectHandle cached;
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
    void ParseObjectAt(CHULObjectHandle* out, int64_t offset, int32_t number, int32_t generation);
    bool LoadObjectStream(int32_t number);
    XRefEntry* SetEntry(int32_t number);
    // The entry of number whether set or not, or null when none was made.
    XRefEntry* EntryAt(int32_t number);
    void ClearEntries();
    bool EnterSection(int64_t offset);
    void BuildRepairIndex();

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
    bool m_encrypted = false;
    int32_t m_widths[3] = {};
    CHULObjectHandle m_currentXRefStm;
    std::set<int64_t> m_sectionsRead;
    int32_t m_filterKinds[13];
    int32_t m_fetchDepth = 0;
    bool m_repairIndexBuilt = false;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_repairIndex;  // number -> (offset, generation)
};

#pragma once
// What the kernel's PDF writers share: the entries of written objects, the
// allocation of object numbers, the output positions of written objects, the
// header, one classic cross-reference table and the trailer. Every write goes
// through a checked output: once a write comes back short the writer has
// failed and writes nothing more.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hul/FileOP.h"
#include "hul/PdfValue.h"

// One entry: of a written object (cross-reference table) or of a collected one.
struct PdfObjectEntry {
    int64_t offset = -1;
    int32_t objNum = 0;
    int32_t genNum = 0;
    int32_t state = -1;  // 1: written
    CHULObjectHandle value;
};

// The output of a writer: collects small writes into larger ones, forwards
// to the caller's callbacks and remembers a short write (after which nothing
// more is written). Writes of 16384 bytes or more go out as they are.
class CPdfCheckedOutput : public IHULCBFileOP {
public:
    static constexpr size_t kBufferSize = 16384;

    explicit CPdfCheckedOutput(IHULCBFileOP* target) : m_target(target) {}
    ~CPdfCheckedOutput() override { Flush(); }
    CPdfCheckedOutput(const CPdfCheckedOutput&) = delete;
    CPdfCheckedOutput& operator=(const CPdfCheckedOutput&) = delete;

    bool Failed() const { return m_failed || m_target == nullptr; }
    // Hands the collected bytes on; false when the output failed.
    bool Flush();
    IHULCBFileOP* Target() const { return m_target; }
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int64_t GetSize() override;
    int64_t Seek(int64_t offset, int32_t origin) override;
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* bytes, int64_t count) override;
    void Close() override {}
    bool SetMode(int32_t) override { return true; }
    int64_t Tell() override;
    void GetFilePath(char16_t* out) override;
    void SetFilePath(const char16_t*) override {}

private:
    bool Pass(const void* bytes, int64_t count);
    void Locate();

    IHULCBFileOP* m_target;
    bool m_failed = false;
    std::string m_buffer;
    int64_t m_position = 0;  // where the next byte goes, collected ones counted
    bool m_located = false;
    bool m_atEnd = false;    // the position is the target's end
};

// Numbers, entries and output of one written file.
class CPdfObjectWriter {
public:
    // seekEnd: positions are taken after moving the output to its end (the
    // save's registry); else they are the output's current position.
    explicit CPdfObjectWriter(IHULCBFileOP* output, bool seekEnd = false);
    virtual ~CPdfObjectWriter() = default;
    CPdfObjectWriter(const CPdfObjectWriter&) = delete;
    CPdfObjectWriter& operator=(const CPdfObjectWriter&) = delete;

    bool AllocateNumber(int32_t* number, int32_t* generation);
    int32_t Allocate();
    int32_t GetNextNumber() const { return m_nextNumber; }
    void SetNextNumber(int32_t next) { m_nextNumber = next; }
    // An entry at the current output position, just before the object's text.
    bool RecordOffset(int32_t number, int32_t generation);
    bool InsertEntry(const PdfObjectEntry& entry);
    bool IsWritten(int32_t number) const;
    const std::vector<PdfObjectEntry>& GetEntries() const { return m_entries; }

    bool WriteHeader();
    // The table; answers where it starts (-1 when the output failed).
    int64_t WriteXRef();
    // The table and the trailer: Size, Root when not 0, Info when not 0 and
    // the two identifiers when id (32 hexadecimal characters) is given.
    bool WriteTrailer(int32_t root, int32_t info = 0, const char* id = nullptr);

    bool Put(std::string_view text);
    bool Failed() const { return m_output.Failed(); }
    IHULCBFileOP* Output() { return &m_output; }

private:
    CPdfCheckedOutput m_output;
    bool m_seekEnd;
    int32_t m_nextNumber = 1;
    std::vector<PdfObjectEntry> m_entries;
};

// The registry of the document save: the same numbers and entries, positions
// taken at the end of the output.
class CPdfXRefRegistry : public CPdfObjectWriter {
public:
    explicit CPdfXRefRegistry(IHULCBFileOP* output) : CPdfObjectWriter(output, true) {}
};

// "%d" text of a number.
std::string PdfNumberText(int64_t value);

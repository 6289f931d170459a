#pragma once
// CVRBFileEngine: the reader and writer of one ZID file, made for one call
// of an export and destroyed before it returns.
//
// Reading never changes the file. An index out of order is put in order in
// memory only (items at offset 0 then dropped); a later write stores the
// repaired index. Before any read or write the items must lie inside the
// file, after the index, ascending and without overlap (items at offset 0
// hold no data): otherwise the file is not sound and every item operation
// is refused.
//
// Writing collects the edits of one call as a plan (each item's bytes are a
// list of pieces: ranges of the file as it is and new bytes) and commits it
// in one pass: a copy is composed beside the file (copy_file_range for the
// ranges) while an exclusive flock on the file keeps other writers out, then
// renamed over it. An interrupted write leaves the file as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZidFormat.h"

namespace zid {

struct Item {
    uint8_t type = 0;
    uint8_t identifier[8] = {};
    uint32_t offset = 0;
    uint32_t length = 0;
};

// A piece of an item's new bytes: a range of the file, or bytes of its own.
struct Piece {
    bool fromFile = false;
    uint64_t offset = 0;  // fromFile
    uint64_t length = 0;  // fromFile
    std::vector<uint8_t> bytes;

    uint64_t Size() const { return fromFile ? length : bytes.size(); }
    static Piece File(uint64_t offset, uint64_t length) { return Piece{true, offset, length, {}}; }
    static Piece Bytes(std::vector<uint8_t> bytes) { return Piece{false, 0, 0, std::move(bytes)}; }
};


class CVRBFileEngine {
public:
    explicit CVRBFileEngine(const char16_t* path);
    explicit CVRBFileEngine(const std::string& utf8Path);
    virtual ~CVRBFileEngine();
    CVRBFileEngine(const CVRBFileEngine&) = delete;
    CVRBFileEngine& operator=(const CVRBFileEngine&) = delete;

    // The signature matched and the header was read.
    bool IsValid() const { return m_valid; }
    // Valid, the index read whole, and its items sound.
    bool IsSound() const { return m_valid && m_indexRead && m_sound; }
    bool Repaired() const { return m_repaired; }
    const std::u16string& SignatureText() const { return m_signatureText; }
    uint8_t Major() const { return m_major; }
    uint8_t Minor() const { return m_minor; }
    uint64_t FileLength() const { return m_fileLength; }
    const std::vector<Item>& Items() const { return m_items; }

    // The first item of that type (for 255: with that identifier; none: -1).
    int FindItem(uint8_t type, const uint8_t* identifier) const;
    bool IsIndexInOrder() const;
    uint64_t EndOfData() const;
    uint64_t StartOfData() const;

    // Reads length bytes at offset within item index (bounded by the item).
    bool ReadItemBytes(int index, uint64_t offset, void* out, size_t length) const;
    // The whole item; false when it is larger than limit.
    bool ReadItem(int index, std::vector<uint8_t>& out, uint64_t limit = UINT32_MAX) const;

    // --- writing: edits of the plan, then Commit ---
    // Writes of this file are possible at all (sound, index not empty).
    bool CanWrite() const { return IsSound() && !m_items.empty(); }
    // The checks of an item write of the 4.0 layout: index in order and item 0 at 1722 or later.
    bool AllowsItemWrites() const;
    // Replaces item index's bytes.
    void SetItemPieces(int index, std::vector<Piece> pieces);
    // Appends a new item; false when the index has no room for it.
    bool AppendItem(uint8_t type, const uint8_t* identifier, std::vector<Piece> pieces);
    // Replaces (first of that type and identifier) or appends.
    bool WriteItemData(uint8_t type, const uint8_t* identifier, std::vector<Piece> pieces);
    // The item's current bytes as pieces (the file range when unchanged).
    const std::vector<Piece>& ItemPieces(int index) const { return m_plan[index].pieces; }
    // The 2.x to 4.0 layout: the header becomes version 3.0 with a 1700-byte
    // index area; data start at 1722. False when the items do not fit.
    bool ConvertLayout();
    // Writes the plan; true when the file was replaced.
    bool Commit();

    const std::string& Utf8Path() const { return m_path; }

private:
    struct PlanItem {
        Item entry;
        bool placed = true;    // false: an untouched item at offset 0 without data
        uint64_t gapOffset = 0;  // bytes of the file kept before the item's data
        uint64_t gapLength = 0;
        std::vector<Piece> pieces;
    };

    void Open();
    bool Validate() const;
    uint64_t IndexEnd(size_t count) const { return kHeaderBytes + kIndexItemBytes * static_cast<uint64_t>(count); }
    bool CopyFromFile(int out, uint64_t from, uint64_t length, uint64_t& at) const;

    std::string m_path;
    int m_fd = -1;
    bool m_valid = false;
    bool m_indexRead = false;
    bool m_sound = false;
    bool m_repaired = false;
    bool m_layoutChanged = false;
    uint8_t m_header[kHeaderBytes] = {};
    std::vector<uint8_t> m_rawIndex;  // the header and index as read, to see a change under a writer
    std::u16string m_signatureText;
    uint8_t m_major = 0;
    uint8_t m_minor = 0;
    uint64_t m_fileLength = 0;
    size_t m_fileCount = 0;  // index items in the file
    std::vector<Item> m_items;
    std::vector<PlanItem> m_plan;
};

}  // namespace zid

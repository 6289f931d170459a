#pragma once
// The record tree and value tables of one SXC encoding.
//
// A record stands for one schema node met in the document: an element, a
// group that was entered, or an attribute that was present. An element of up
// to 64 attributes marks those present in its own attribute bits; the
// children of a record are, in document order, the attribute records of a
// wider element and then its content records.
// Closing a record codes it (EncodeRecord) and frees its children. Values of
// attributes and text go, per schema node, into the value tables.
//
// A closed record's coded form is a list of pieces of its pool's byte store:
// its own bytes are appended there as they are coded, and a closed child's
// pieces are linked in, not copied, so each coded byte is written once.
//
// A compacting pool (for long parts whose elements hold many children) keeps
// less: each record closed is copied into one piece of the run store and the
// bytes, pieces and records below it go; a closed record that follows a
// closed sibling of the same node joins it, one record standing for the run
// (runCount). The memory of a part then grows with its coded bytes alone.
#include <base/BinarySchema.h>
#include <base/ByteCoder.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SxcRecord {
  const SchemaNode* node = nullptr;  // null for the tree's root
  int32_t position = -1;             // index among the parent node's attributes or children (-1: look it up)
  SxcRecord* firstChild = nullptr;
  SxcRecord* nextSibling = nullptr;
  SxcRecord* lastChild = nullptr;
  SxcRecord* previousSibling = nullptr;  // set by AppendChild
  bool coded = false;                // set when the record was closed
  size_t codedSize = 0;              // bytes of the coded form once closed
  size_t firstPiece = SIZE_MAX;      // the coded form's pieces in the pool (SIZE_MAX: none)
  size_t lastPiece = SIZE_MAX;
  size_t runCount = 1;               // consecutive records of its node it stands for (compacting pools)
  uint64_t attributeBits = 0;        // an element's attributes present, bit i for attribute i (up to 64)
  // The pool's stores when it was taken: what its subtree added lies past them.
  size_t bytesMark = 0, piecesMark = 0, runsMark = 0;
};

// A store that grows by chunks of 2^Shift entries: what it holds never moves
// (no copy as it grows), and a part touches only the chunks it fills.
template <class T, unsigned Shift>
class SxcChunkedStore {
public:
  static constexpr size_t kChunk = size_t(1) << Shift;

  size_t Size() const { return m_size; }
  T& operator[](size_t i) { return m_chunks[i >> Shift][i & (kChunk - 1)]; }
  const T& operator[](size_t i) const { return m_chunks[i >> Shift][i & (kChunk - 1)]; }
  // Room for `count` entries (1 to kChunk) in one chunk; returns the first's
  // index. Entries left at the end of a chunk too short for them stay unused.
  size_t Extend(size_t count) {
    size_t at = m_size;
    const size_t inChunk = at & (kChunk - 1);
    if (inChunk != 0 && inChunk + count <= kChunk) {
      // The usual case: room in the chunk begun.
      m_size = at + count;
      return at;
    }
    if (inChunk + count > kChunk)
      at = (at | (kChunk - 1)) + 1;
    const size_t lastChunk = (at + count - 1) >> Shift;
    while (m_chunks.size() <= lastChunk)
      m_chunks.push_back(std::make_unique_for_overwrite<T[]>(kChunk));
    m_size = at + count;
    return at;
  }
  // Forgets the entries from `size` on (their chunks are kept for reuse).
  void Truncate(size_t size) {
    if (size < m_size)
      m_size = size;
  }

private:
  std::vector<std::unique_ptr<T[]>> m_chunks;
  size_t m_size = 0;
};

// Records come from blocks that grow from 32 to 1024 records, so a short part
// touches little fresh memory; the record freed last is reused first.
class SxcRecordPool {
public:
  SxcRecordPool() = default;
  SxcRecordPool(const SxcRecordPool&) = delete;
  SxcRecordPool& operator=(const SxcRecordPool&) = delete;

  SxcRecord* Take(const SchemaNode* node);
  // Frees the record and everything below it.
  void Free(SxcRecord* record);
  // Frees the children of a record.
  void FreeChildren(SxcRecord* record);
  // Appends a new record as the last child of `parent`.
  SxcRecord* AppendChild(SxcRecord* parent, const SchemaNode* node);
  // Removes and frees the last child of `parent`.
  void RemoveLastChild(SxcRecord* parent);

  // Appends bytes to the coded form of `record`.
  void AppendBytes(SxcRecord* record, const uint8_t* data, size_t count);
  // The bytes a record's coding gathers between two children, at most kGathered.
  static constexpr size_t kGathered = 32;
  // Appends the first `count` (1 to kGathered) of them: where the byte store's
  // chunk has room for all kGathered, they are copied whole (the bytes past
  // `count` lie past the store's end and are written over by the next append).
  void AppendGathered(SxcRecord* record, const uint8_t (&gathered)[kGathered], size_t count);
  // Appends the coded form of the closed record `child` to that of `record`.
  void AppendForm(SxcRecord* record, const SxcRecord* child);
  // Calls fn(data, size) for each piece of a closed record's coded form, in order.
  template <class Fn> void ForEachPiece(const SxcRecord* record, Fn&& fn) const {
    for (size_t i = record->firstPiece; i != SIZE_MAX; i = m_pieces[i].next) {
      const size_t offset = m_pieces[i].offset;
      const uint8_t* data = (offset & kRunStore) ? m_runs.data() + (offset & ~kRunStore) : &m_bytes[offset];
      fn(data, m_pieces[i].length);
    }
  }

  void SetCompacting(bool on) { m_compacting = on; }
  bool Compacting() const { return m_compacting; }
  // In a compacting pool: `closed`, the last child of `parent` and closed
  // just now, becomes one piece of the run store, joining the sibling before
  // it when that is a run of the same node. False without memory.
  bool Compact(SxcRecord* parent, SxcRecord* closed);

private:
  // The byte store's chunks: 16 KB.
  static constexpr unsigned kByteShift = 14;
  // Pieces of the run store have this bit set in their offset.
  static constexpr size_t kRunStore = size_t(1) << (sizeof(size_t) * 8 - 1);
  struct Piece {
    size_t offset;
    size_t length;
    size_t next;  // SIZE_MAX: the last
  };
  // True when bytes at `offset` continue the piece in its store: the byte
  // store's chunks do not follow each other in memory.
  static bool Adjoins(const Piece& piece, size_t offset) {
    return piece.offset + piece.length == offset &&
           ((offset & kRunStore) != 0 || (offset & ((size_t(1) << kByteShift) - 1)) != 0);
  }
  void Release(SxcRecord* record);
  void AppendPiece(SxcRecord* record, size_t offset, size_t length) {
    // The store's pieces never move: the last one is found once.
    if (record->lastPiece != SIZE_MAX) {
      Piece& last = m_pieces[record->lastPiece];
      if (Adjoins(last, offset)) {
        // Bytes that follow each other in the store stay one piece.
        last.length += length;
        return;
      }
    }
    AppendNewPiece(record, offset, length);
  }
  void AppendNewPiece(SxcRecord* record, size_t offset, size_t length);

  static constexpr size_t kFirstBlock = 32;
  static constexpr size_t kLargestBlock = 1024;
  std::vector<std::unique_ptr<SxcRecord[]>> m_blocks;
  size_t m_lastBlock = 0;  // records in the last block
  size_t m_usedInLast = 0;
  std::vector<SxcRecord*> m_free;
  std::vector<SxcRecord*> m_stack;  // FreeChildren's walk, kept for reuse
  SxcChunkedStore<uint8_t, kByteShift> m_bytes;  // coded bytes of every record, in the order coded
  SxcChunkedStore<Piece, 10> m_pieces;
  bool m_compacting = false;
  std::vector<uint8_t> m_runs;      // compacted records' coded forms
  std::vector<uint8_t> m_scratch;
};

// Appends `record`'s coded form to `out`. False when the record cannot be
// coded so that it decodes the same: a required attribute or child missing, a
// child occurring other than its fixed number of times, a choice holding more
// than one alternative, or a count of ByteCoder::kLimit or more. `out` may then
// hold part of the form.
bool EncodeRecord(SxcRecordPool& pool, SxcRecord* record, ByteList& out);
// Codes the record into its own bytes and frees its children; a `lead`
// other than zero is coded first (the alternative of a choice that keeps no
// record, see SchemaFrame::folded).
bool CloseRecord(SxcRecordPool& pool, SxcRecord* record, uint32_t lead = 0);

// Value tables: per schema node, its values one after another, in node index order.
//
// A spilling set (for long parts) keeps little of them in memory: a table
// past kSpillSize bytes moves what it holds to an unnamed file (made at the
// first spill in the private temporary folder, gone with the tables), and the
// writer reads it back in order. Without the file, or once writing it failed,
// the values stay in memory.
class SxcValueTables {
public:
  static constexpr size_t kSpillSize = 16 * 1024;

  SxcValueTables() = default;
  ~SxcValueTables();
  SxcValueTables(const SxcValueTables&) = delete;  // m_byIndex points into m_tables
  SxcValueTables& operator=(const SxcValueTables&) = delete;

  struct Extent {
    uint64_t offset;
    size_t length;
  };
  struct Table {
    const SchemaNode* node = nullptr;
    ByteList values;              // the values not spilled, after the spilled ones
    std::vector<Extent> spilled;  // the spilled values' places in the file, in order
    size_t spilledSize = 0;
    size_t Size() const { return spilledSize + values.Size(); }
  };
  // The table of `node`, made when first asked for; values are appended to
  // its `values`.
  Table& Get(const SchemaNode* node) {
    // The usual case, inline: a table met before, in a set that does not spill.
    const int32_t index = node->index;
    if (!m_spilling && index >= 0 && static_cast<size_t>(index) < m_byIndex.size())
      if (Table* table = m_byIndex[static_cast<size_t>(index)])
        return *table;
    return Find(node);
  }
  bool Empty() const { return m_tables.empty(); }
  const std::map<int32_t, Table>& Tables() const { return m_tables; }
  void SetSpilling(bool on) { m_spilling = on; }
  // Calls fn(data, size) for the table's values in order (false from fn
  // stops); false when the spilled ones cannot be read back or fn stopped.
  template <class Fn> bool ForEachValueChunk(const Table& table, Fn&& fn) const {
    uint8_t buffer[kSpillSize];
    for (const Extent& extent : table.spilled)
      for (size_t done = 0; done < extent.length;) {
        const size_t take = extent.length - done < sizeof buffer ? extent.length - done : sizeof buffer;
        if (!ReadSpilled(extent.offset + done, buffer, take) || !fn(static_cast<const uint8_t*>(buffer), take))
          return false;
        done += take;
      }
    bool ok = true;
    table.values.ForEachChunk([&](const uint8_t* data, size_t size) { ok = ok && fn(data, size); });
    return ok;
  }

private:
  // Get's whole way: the table made when first asked for, spilled when due.
  Table& Find(const SchemaNode* node);
  // Moves the table's values to the file; they stay when that fails.
  void Spill(Table& table);
  bool ReadSpilled(uint64_t offset, uint8_t* buffer, size_t size) const;

  static constexpr int32_t kIndexedNodes = 1 << 16;
  std::map<int32_t, Table> m_tables;
  std::vector<Table*> m_byIndex;  // the map's tables by node index (null: none yet)
  bool m_spilling = false;
  int m_fd = -1;
  uint64_t m_fileSize = 0;
};

// The value of one typed write (an integer, a real, a boolean), kept as it
// was given until its schema node, and so the form of its table, is known.
struct SxcTypedValue {
  enum Kind : uint8_t { kNone, kInteger, kReal, kBool };
  Kind kind = kNone;
  bool flag = false;
  int32_t integer = 0;
  double real = 0;

  static SxcTypedValue OfInteger(int32_t value) {
    SxcTypedValue typed;
    typed.kind = kInteger;
    typed.integer = value;
    return typed;
  }
  static SxcTypedValue OfReal(double value) {
    SxcTypedValue typed;
    typed.kind = kReal;
    typed.real = value;
    return typed;
  }
  static SxcTypedValue OfBool(bool value) {
    SxcTypedValue typed;
    typed.kind = kBool;
    typed.flag = value;
    return typed;
  }
};

// The text a writer gives the value: an integer's digits, a real with
// `decimals` fraction digits as the XML writers write it, "true" or "false".
std::string SxcTypedValueText(const SxcTypedValue& value, int32_t decimals);
// Appends the bytes AppendSxcValue appends for the value's text: coded
// straight where the table's type reads the text back exactly (an integer
// into an int32 or double table, a real into a double table, a boolean into
// a boolean one), else through the text. False, with nothing appended, when
// the text is empty and the type is not a text type.
bool AppendTypedSxcValue(ByteList& out, int32_t valueType, const SxcTypedValue& value, int32_t decimals,
                         bool terminate);

// Appends a value given as UTF-8 text in the form of `valueType`: a boolean
// byte, an int32 or a double (little-endian), or the text itself followed by a
// zero byte when `terminate` is set. Other types append nothing.
void AppendSxcValue(ByteList& out, int32_t valueType, std::string_view text, bool terminate);

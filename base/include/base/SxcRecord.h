#pragma once
// The record tree and value tables of one SXC encoding.
//
// A record stands for one schema node met in the document: an attribute that
// was present, an element, or a group that was entered. A record's children
// are, in document order, its attribute records and then its content records.
// Closing a record codes it (EncodeRecord) and frees its children. Values of
// attributes and text go, per schema node, into the value tables.
#include <base/BinarySchema.h>
#include <base/ByteCoder.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

struct SxcRecord {
  const SchemaNode* node = nullptr;  // null for the tree's root
  SxcRecord* firstChild = nullptr;
  SxcRecord* nextSibling = nullptr;
  SxcRecord* lastChild = nullptr;
  bool coded = false;                // set when the record was closed
  std::vector<uint8_t> bytes;        // the coded form once closed
};

// Records come from blocks of 1024; the record freed last is reused first.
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

private:
  // Bytes a freed record keeps for its next use; larger ones are given back.
  static constexpr size_t kKeptBytes = 256;
  void Release(SxcRecord* record);

  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<SxcRecord[]>> m_blocks;
  size_t m_usedInLast = kBlock;
  std::vector<SxcRecord*> m_free;
  std::vector<SxcRecord*> m_stack;  // FreeChildren's walk, kept for reuse
};

// Appends `record`'s coded form to `out`. False when the record cannot be
// coded so that it decodes the same: a required attribute or child missing, a
// child occurring other than its fixed number of times, a choice holding more
// than one alternative, or a count of ByteCoder::kLimit or more. `out` may then
// hold part of the form.
bool EncodeRecord(SxcRecordPool& pool, SxcRecord* record, ByteList& out);
// Codes the record into its own bytes and frees its children.
bool CloseRecord(SxcRecordPool& pool, SxcRecord* record);

// Value tables: per schema node, its values one after another, in node index order.
class SxcValueTables {
public:
  SxcValueTables() = default;
  SxcValueTables(const SxcValueTables&) = delete;  // m_byIndex points into m_tables
  SxcValueTables& operator=(const SxcValueTables&) = delete;

  struct Table {
    const SchemaNode* node;
    ByteList values;
  };
  Table& Get(const SchemaNode* node);
  bool Empty() const { return m_tables.empty(); }
  const std::map<int32_t, Table>& Tables() const { return m_tables; }

private:
  static constexpr int32_t kIndexedNodes = 1 << 16;
  std::map<int32_t, Table> m_tables;
  std::vector<Table*> m_byIndex;  // the map's tables by node index (null: none yet)
};

// Appends a value given as UTF-8 text in the form of `valueType`: a boolean
// byte, an int32 or a double (little-endian), or the text itself followed by a
// zero byte when `terminate` is set. Other types append nothing.
void AppendSxcValue(ByteList& out, int32_t valueType, std::string_view text, bool terminate);

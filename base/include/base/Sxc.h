#pragma once
// SXC binary XML: an XML document coded against a binary schema. Names are
// never stored: the body holds the structure (presence bits, repeat counts,
// choices taken) and the values of attributes and text are gathered per
// schema node into typed tables compressed with zlib.
//
// File layout (little-endian unless ByteCoder-coded): "??SXC", int32 version 1,
// the 16-byte schema identifier, a reserved 0 byte, section flags (1 tables,
// 2 body), then per flag set the directory entries (body: int32 start and
// length; tables: int32 data start and length, directory start and length),
// then the body (one zlib block), the table data (zlib blocks) and the table
// directory (bytes 00 01, then one zlib block). Starts are absolute offsets.
//
// Decoding is bounded: hostile files fail (false) instead of recursing or
// producing output without end.
#include <base/BinarySchema.h>
#include <base/SxcRecord.h>
#include <base/XmlReader.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CChunkList;
class CFileStream;
class CXmlPlainWriter;

namespace sxc {
inline constexpr char kMagic[5] = {'?', '?', 'S', 'X', 'C'};
inline constexpr int32_t kVersion = 1;
inline constexpr uint8_t kFlagTables = 1;
inline constexpr uint8_t kFlagBody = 2;
inline constexpr uint8_t kFlagReserved4 = 4;
inline constexpr uint8_t kFlagReserved8 = 8;
inline constexpr int32_t kHeaderSize = 27;         // through the flags byte
inline constexpr size_t kLargeTable = 0x3FFF;      // larger tables get a block of their own
inline constexpr int kMaxDepth = 512;              // decoding: element and group nesting
}  // namespace sxc

// Writes the body block: the root position (two or more roots), then the
// document element's coded bytes. Writes nothing when the schema has one root
// and the record has no bytes. False when the document element is not a root
// or a write fails.
bool WriteSxcBody(const SchemaRef& schema, const SxcRecordPool& pool, const SxcRecord* documentRecord,
                  CChunkList& out);
// True when WriteSxcBody would write a body.
bool SxcNeedsBody(const SchemaRef& schema, const SxcRecord* documentRecord);
// Writes the table data and the table directory; returns the offset at which
// the directory starts, or -1 when a write fails.
int32_t WriteSxcTables(const SxcValueTables& tables, CChunkList& out);
// Writes a whole SXC file to `path` (emptied first). False when a write fails.
bool WriteSxcFile(const char16_t* path, const SchemaRef& schema, const SxcRecordPool& pool,
                  const SxcRecord* documentRecord, const SxcValueTables& tables);
// The same into `stream` (emptied first; a file or memory). The bytes are those of WriteSxcFile.
bool WriteSxcStream(CFileStream& stream, const SchemaRef& schema, const SxcRecordPool& pool,
                    const SxcRecord* documentRecord, const SxcValueTables& tables);

// Decodes the SXC file at `path` into `writer`. False for a file that cannot
// be opened, a version above 1, another schema identifier, or damaged data;
// what the writer produced until then stays in its file.
bool SxcDecodeFile(CXmlPlainWriter* writer, const char16_t* path, const SchemaRef& schema);
bool SxcDecodeStream(const SchemaRef& schema, CFileStream* input, CXmlPlainWriter* writer);

// A schema loaded by path (read once per process, see LoadBinarySchema) with
// the two directions of coding, between files or in memory.
class SxcCodec {
public:
  explicit SxcCodec(const char16_t* schemaPath);
  bool HasSchema() const { return m_schema.schema != nullptr; }
  const SchemaRef& Schema() const { return m_schema; }
  // XML text file to SXC file; the destination is replaced only on success.
  bool EncodeFile(const char16_t* source, const char16_t* destination) const;
  // SXC file to XML text file.
  bool DecodeFile(const char16_t* source, const char16_t* destination) const;
  // The same between bytes in memory: `destination` receives the same bytes as
  // the file would, or OverLimit when they would pass `limit` bytes (then its
  // content is unspecified and the caller codes through files instead).
  SxcMemoryResult EncodeMemory(const std::vector<SxcPiece>& source, std::vector<uint8_t>& destination,
                               size_t limit) const;
  SxcMemoryResult DecodeMemory(const uint8_t* source, size_t size, std::vector<uint8_t>& destination,
                               size_t limit) const;

private:
  SchemaRef m_schema;
};

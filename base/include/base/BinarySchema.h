#pragma once
// Binary schema files (.bsg): for one subset and version of the e-book
// format, which elements and attributes may appear, in which groups, how often,
// and the type of value each carries. The SXC coder and the checking reader
// work against a loaded schema.
//
// File layout (little-endian, unaligned): 22 header bytes (not read), a 16-byte
// identifier, int32 node count N, N node records, int32 root count R, R int32
// node indexes. A node record is: kind byte (1 attribute, 2 element,
// 3 sequence, 4 choice, 5 all); for kinds 1 and 2 an int32 name length and the
// UTF-16LE name, then a value-type byte; for kind 1 a required byte; for the
// other kinds int32 minimum and maximum occurrences (-1 unbounded); for kind 2
// a text-content byte, an int32 attribute count and the attribute indexes; for
// kinds 2-5 an int32 child count and the child indexes.
//
// Loaded schemas are cached for the life of the process by identifier and are
// read-only once published, so any thread may use them. Loading is locked.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFileStream;

enum SchemaNodeKind : int32_t {
  SCHEMA_ATTRIBUTE = 1,
  SCHEMA_ELEMENT = 2,
  SCHEMA_SEQUENCE = 3,
  SCHEMA_CHOICE = 4,
  SCHEMA_ALL = 5,
};

// Value types; any other value means the node carries no value.
enum SchemaValueType : int32_t {
  SCHEMA_VALUE_BOOL = 0,
  SCHEMA_VALUE_INT = 1,
  SCHEMA_VALUE_REAL = 2,
  SCHEMA_VALUE_REAL2 = 3,
  SCHEMA_VALUE_TEXT = 4,
  SCHEMA_VALUE_TEXT2 = 5,
  SCHEMA_VALUE_TEXT3 = 6,
};

inline bool IsTextValueType(int32_t type) { return type >= SCHEMA_VALUE_TEXT && type <= SCHEMA_VALUE_TEXT3; }

struct SchemaNode {
  bool hasName = false;            // false for groups
  std::u16string name;
  std::string nameUtf8;
  int32_t kind = 0;
  int32_t valueType = SCHEMA_VALUE_TEXT;
  std::vector<SchemaNode*> attributes;
  std::vector<SchemaNode*> children;
  int32_t optionalAttributes = -1; // computed when the schema is loaded
  int32_t optionalChildren = -1;
  // Of up to 64 attributes, bit i for attribute i (computed with the counts).
  uint64_t optionalAttributeBits = 0;
  uint64_t requiredAttributeBits = 0;
  int32_t maxOccurs = 1;
  int32_t minOccurs = 1;           // for an attribute: 1 required, 0 optional
  bool textContent = false;
  int32_t index = 0;
  int32_t nameId = -1;             // the name's place in the schema's names (-1: none there)

  // Optional in its parent: minimum below 1 (an attribute: not required).
  bool IsOptional() const { return minOccurs < 1; }
  // Repeats with a coded count: unbounded, or above 1 and not fixed.
  bool HasCodedCount() const { return maxOccurs == -1 || (maxOccurs > 1 && maxOccurs != minOccurs); }
  int32_t AttributePosition(const SchemaNode* node) const;
  int32_t ChildPosition(const SchemaNode* node) const;
};

// A distinct name of the schema's nodes, for writers that resolve a name
// once instead of comparing its text at every node.
struct SchemaName {
  std::u16string name;
  std::string nameUtf8;
  int32_t id = 0;  // its place in BinarySchema::names
};

struct BinarySchema {
  std::vector<std::unique_ptr<SchemaNode>> nodes; // file order
  std::vector<SchemaNode*> roots;                 // sorted by name (UTF-16 units)
  // The distinct names of the nodes, sorted (UTF-16 units), but those with
  // a zero unit or without a UTF-8 form, which no zero-terminated name of a
  // document can match; each such node's nameId is -1. Two nodes have the
  // same nameId exactly when their names are the same.
  std::vector<SchemaName> names;

  // The entry of a zero-terminated name; null when no node has it.
  const SchemaName* FindName(std::u16string_view name) const;

  const SchemaNode* FindRoot(const std::u16string& name) const;
  const SchemaNode* FindRootUtf8(const char* name) const;
  int32_t RootPosition(const SchemaNode* node) const;
};

struct SchemaRef {
  uint8_t id[16] = {};
  const BinarySchema* schema = nullptr; // owned by the cache
};

// Opens `path` read-only and reads it with ReadBinarySchema. False for a null
// path, a file that cannot be opened or a file that is refused. A path read
// before is not opened again while its size and modification time stay the
// same; once its last change lies more than ten seconds back (an installed
// file), it is not looked at again in this process.
bool LoadBinarySchema(const char16_t* path, SchemaRef& ref);
// Reads the identifier; when a schema with it is cached, points `ref` at it
// without reading on. Otherwise reads and checks the whole file and caches it.
// A damaged, short or inconsistent file is refused (false) and nothing is cached.
bool ReadBinarySchema(CFileStream* stream, SchemaRef& ref);
// Parses a whole file image (the same rules, no cache). Null when refused.
std::unique_ptr<BinarySchema> ParseBinarySchema(const uint8_t* data, size_t size);

const BinarySchema* FindCachedSchema(const uint8_t id[16]);
// Adds `schema` under `id` unless one is there; returns the cached schema.
const BinarySchema* CacheSchema(const uint8_t id[16], std::unique_ptr<BinarySchema> schema);
void ReleaseSchemaCache();

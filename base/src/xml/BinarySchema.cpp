/*
 * Loads binary schema files into graphs of linked nodes and shares the parsed results through one
 * process-wide cache. LoadBinarySchema looks up the path first without touching the file, then
 * with its current stamp, and opens the file only if both fail. ReadBinarySchema then reads the
 * 16-byte id and parses the whole image only when that id is not cached. Parsing creates the
 * nodes, fills and checks them, and derives sorted roots, counts and name ids. The pointer in a
 * SchemaRef belongs to the cache and dangles after ReleaseSchemaCache.
 */
#include <base/BinarySchema.h>

#include <base/FileStream.h>
#include <platform/CodePage.h>
#include <platform/FileStamp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

constexpr size_t kIdOffset = 22;
constexpr size_t kNodesOffset = 42;
// The sum is one byte of kind, four of name length, one of value type and one of the required
// flag.
constexpr size_t kMinNodeRecord = 7;              // an attribute with an empty name
constexpr int32_t kMaxSchemaFile = 64 * 1024 * 1024;

// Bounds-checked little-endian reader over a file image.
class Reader {
public:
  Reader(const uint8_t* data, size_t size, size_t pos) : m_data(data), m_size(size), m_pos(pos) {}
  // The subtraction cannot wrap as long as m_pos stays within m_size. Byte and Int check before
  // they advance, and Name relies on an earlier Count.
  size_t Left() const { return m_size - m_pos; }
  bool Byte(uint8_t& out) {
    if (Left() < 1)
      return false;
    out = m_data[m_pos++];
    return true;
  }
  bool Int(int32_t& out) {
    if (Left() < 4)
      return false;
    // The bytes are widened to unsigned first, so shifting a high byte by 24 cannot overflow a
    // signed int.
    uint32_t v = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 |
                 uint32_t(m_data[m_pos + 2]) << 16 | uint32_t(m_data[m_pos + 3]) << 24;
    m_pos += 4;
    out = static_cast<int32_t>(v);
    return true;
  }
  // A count of items of `itemSize` bytes each that must still fit in the file.
  bool Count(int32_t& out, size_t itemSize) { return Int(out) && out >= 0 && static_cast<size_t>(out) <= Left() / itemSize; }
  // This does no bounds check of its own: units must come from a successful Count with an item
  // size of 2.
  bool Name(std::u16string& out, int32_t units) {
    out.resize(static_cast<size_t>(units));
    for (auto& c : out) {
      c = static_cast<char16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
      m_pos += 2;
    }
    return true;
  }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos;
};

// Reads an index list; indexes outside 0..N-1 add nothing.
bool ReadList(Reader& in, BinarySchema& schema, std::vector<SchemaNode*>& list) {
  int32_t count;
  if (!in.Count(count, 4))
    return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = -1;
    // The result can be ignored because Count has already made sure that four bytes per item
    // remain.
    in.Int(index);
    if (index < 0 || static_cast<size_t>(index) >= schema.nodes.size())
      continue;
    SchemaNode* node = schema.nodes[static_cast<size_t>(index)].get();
    list.push_back(node);
  }
  return true;
}

// The list is taken by value because sorting would otherwise destroy the caller's order, which
// AttributePosition and ChildPosition report.
bool HasDuplicates(std::vector<SchemaNode*> list) {
  std::sort(list.begin(), list.end());
  return std::adjacent_find(list.begin(), list.end()) != list.end();
}

// Attribute lists hold attributes, content lists hold elements and groups,
// no list names a node twice, and an all group does not repeat: anything else
// could not be coded so that it decodes the same.
bool CheckStructure(const BinarySchema& schema) {
  // This needs fully read nodes: a list may name a node that comes later in the file, whose kind
  // is unknown until its own record is read.
  for (const auto& node : schema.nodes) {
    for (const SchemaNode* a : node->attributes)
      if (a->kind != SCHEMA_ATTRIBUTE)
        return false;
    for (const SchemaNode* c : node->children)
      if (c->kind == SCHEMA_ATTRIBUTE)
        return false;
    if (HasDuplicates(node->attributes) || HasDuplicates(node->children))
      return false;
    if (node->kind == SCHEMA_ALL && node->maxOccurs != 1)
      return false;
  }
  return true;
}

// The kind byte decides the layout of the rest. Attributes and elements have a name and value
// type; an attribute then ends with its required flag. Elements and groups carry an occurrence
// range and a child list, and elements also a text flag and an attribute list before it.
bool ReadNode(Reader& in, BinarySchema& schema, SchemaNode& node) {
  uint8_t kind;
  if (!in.Byte(kind) || kind < SCHEMA_ATTRIBUTE || kind > SCHEMA_ALL)
    return false;
  node.kind = kind;
  if (kind == SCHEMA_ATTRIBUTE || kind == SCHEMA_ELEMENT) {
    int32_t units;
    if (!in.Count(units, 2))
      return false;
    in.Name(node.name, units);
    node.hasName = true;
    node.nameUtf8 = platform::Utf16ToUtf8(node.name).value_or(std::string());
    uint8_t type;
    if (!in.Byte(type))
      return false;
    node.valueType = type;
  }
  if (kind == SCHEMA_ATTRIBUTE) {
    uint8_t required;
    if (!in.Byte(required))
      return false;
    node.minOccurs = required ? 1 : 0;
    return true;
  }
  if (!in.Int(node.minOccurs) || !in.Int(node.maxOccurs))
    return false;
  // A maxOccurs of -1 sets no upper bound, so minOccurs is compared only with a maximum of zero or
  // more: 2 to -1 passes, 2 to 1 is refused.
  if (node.minOccurs < 0 || node.maxOccurs < -1 || (node.maxOccurs >= 0 && node.minOccurs > node.maxOccurs))
    return false;
  if (kind == SCHEMA_ELEMENT) {
    uint8_t text;
    if (!in.Byte(text))
      return false;
    node.textContent = text != 0;
    if (!ReadList(in, schema, node.attributes))
      return false;
  }
  return ReadList(in, schema, node.children);
}

void CountOptionals(SchemaNode& node) {
  node.optionalAttributes = 0;
  node.optionalAttributeBits = node.requiredAttributeBits = 0;
  for (size_t i = 0; i < node.attributes.size(); ++i) {
    const bool optional = node.attributes[i]->IsOptional();
    node.optionalAttributes += optional ? 1 : 0;
    // Bit i stands for the attribute at position i. Optional, required, optional gives optional
    // bits 101 and required bits 010 in binary. Attributes from position 64 on appear in neither
    // mask but are still included in optionalAttributes.
    if (i < 64)
      (optional ? node.optionalAttributeBits : node.requiredAttributeBits) |= uint64_t(1) << i;
  }
  node.optionalChildren = 0;
  for (const SchemaNode* c : node.children)
    node.optionalChildren += c->IsOptional() ? 1 : 0;
}

using SchemaId = std::array<uint8_t, 16>;

// A schema file as it looked when it was read: a file changed since is read again.
// A file last written a while before it was looked at is settled (an installed
// file): later loads take it without looking at the file again.
struct LoadedFile {
  platform::FileStamp stamp;
  SchemaId id{};
  bool settled = false;
};

// Writes within this many seconds before a look may still be going on.
constexpr int64_t kSettleSeconds = 10;

bool IsSettled(const platform::FileStamp& stamp) {
  using namespace std::chrono;
  const int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  // An age of exactly 10 seconds is not yet settled, and a modification time in the future gives a
  // negative age, which isn't either.
  return now - stamp.modifiedSeconds > kSettleSeconds;
}

struct SchemaCache {
  // One lock guards both maps. Code that holds it must not call FindCachedSchema or CacheSchema,
  // which take it again.
  std::mutex lock;
  std::map<SchemaId, std::unique_ptr<BinarySchema>> schemas;
  std::map<std::u16string, LoadedFile> files;  // by path
};

SchemaCache& Cache() {
  // The cache is built on first use, and the language makes that initialization safe between
  // threads.
  static SchemaCache cache;
  return cache;
}

SchemaId ToId(const uint8_t id[16]) {
  SchemaId key;
  std::memcpy(key.data(), id, key.size());
  return key;
}

}  // namespace

int32_t SchemaNode::AttributePosition(const SchemaNode* node) const {
  auto it = std::find(attributes.begin(), attributes.end(), node);
  return it == attributes.end() ? -1 : static_cast<int32_t>(it - attributes.begin());
}

int32_t SchemaNode::ChildPosition(const SchemaNode* node) const {
  auto it = std::find(children.begin(), children.end(), node);
  return it == children.end() ? -1 : static_cast<int32_t>(it - children.begin());
}

const SchemaNode* BinarySchema::FindRoot(const std::u16string& name) const {
  for (const SchemaNode* root : roots)
    if (root->name == name)
      return root;
  return nullptr;
}

const SchemaNode* BinarySchema::FindRootUtf8(const char* name) const {
  for (const SchemaNode* root : roots)
    if (root->nameUtf8 == name)
      return root;
  return nullptr;
}

const SchemaName* BinarySchema::FindName(std::u16string_view name) const {
  // The binary search depends on names being in ascending order, which NameNodes establishes.
  auto it = std::lower_bound(names.begin(), names.end(), name,
                             [](const SchemaName& entry, std::u16string_view key) { return entry.name < key; });
  return it != names.end() && it->name == name ? &*it : nullptr;
}

namespace {

// Gives each node with a name the place of that name among the schema's distinct names.
void NameNodes(BinarySchema& schema) {
  std::vector<SchemaNode*> named;
  // A name that is empty, contains a null unit or failed its UTF-8 conversion (which leaves
  // nameUtf8 empty) gets no entry, and its node's nameId is not set here.
  for (auto& node : schema.nodes)
    if (node->hasName && !node->nameUtf8.empty() && node->name.find(u'\0') == std::u16string::npos)
      named.push_back(node.get());
  std::stable_sort(named.begin(), named.end(), [](const SchemaNode* a, const SchemaNode* b) { return a->name < b->name; });
  for (SchemaNode* node : named) {
    // Sorting has put equal names side by side, so comparing with the last entry is enough. Nodes
    // named b, a, b yield entries a with id 0 and b with id 1, and both b nodes share id 1.
    if (schema.names.empty() || schema.names.back().name != node->name)
      schema.names.push_back({node->name, node->nameUtf8, static_cast<int32_t>(schema.names.size())});
    node->nameId = schema.names.back().id;
  }
}

}  // namespace

int32_t BinarySchema::RootPosition(const SchemaNode* node) const {
  auto it = std::find(roots.begin(), roots.end(), node);
  return it == roots.end() ? -1 : static_cast<int32_t>(it - roots.begin());
}

std::unique_ptr<BinarySchema> ParseBinarySchema(const uint8_t* data, size_t size) {
  if (!data || size < kNodesOffset)
    return nullptr;
  // The node count occupies the four bytes just before the first record, at offset 38; the size
  // check above guarantees they exist.
  Reader in(data, size, kNodesOffset - 4);
  int32_t count;
  // Dividing the remaining bytes by the smallest record limits the count, and so the allocations
  // below, to what the file could hold: 70 bytes left allow at most 10 nodes.
  if (!in.Count(count, kMinNodeRecord))
    return nullptr;
  auto schema = std::make_unique<BinarySchema>();
  schema->nodes.reserve(static_cast<size_t>(count));
  // The nodes are created before any record is read, so a list can point to a node further on in
  // the file.
  for (int32_t i = 0; i < count; ++i) {
    schema->nodes.push_back(std::make_unique<SchemaNode>());
    schema->nodes.back()->index = i;
  }
  for (auto& node : schema->nodes)
    if (!ReadNode(in, *schema, *node))
      return nullptr;
  int32_t roots;
  if (!in.Count(roots, 4))
    return nullptr;
  for (int32_t i = 0; i < roots; ++i) {
    int32_t index = -1;
    in.Int(index);
    // A bad root index fails the whole parse, whereas ReadList skips bad indexes in its lists.
    if (index < 0 || index >= count)
      return nullptr;
    SchemaNode* root = schema->nodes[static_cast<size_t>(index)].get();
    if (root->kind != SCHEMA_ELEMENT)
      return nullptr;
    schema->roots.push_back(root);
  }
  if (!CheckStructure(*schema))
    return nullptr;
  // RootPosition returns places in this sorted order, not in the file's order. Roots with equal
  // names keep their file order, so FindRoot returns the one listed first.
  std::stable_sort(schema->roots.begin(), schema->roots.end(),
                   [](const SchemaNode* a, const SchemaNode* b) { return a->name < b->name; });
  for (auto& node : schema->nodes)
    CountOptionals(*node);
  NameNodes(*schema);
  return schema;
}

bool ReadBinarySchema(CFileStream* stream, SchemaRef& ref) {
  if (!stream)
    return false;
  uint8_t id[16];
  int32_t got = 0;
  if (stream->Seek(static_cast<int32_t>(kIdOffset), 0) != 0 || stream->Read(id, 16, &got) != 0)
    return false;
  // The id alone decides a match: when it is known, the rest of the stream is neither read nor
  // compared.
  if (const BinarySchema* cached = FindCachedSchema(id)) {
    std::memcpy(ref.id, id, 16);
    ref.schema = cached;
    return true;
  }
  int32_t size = stream->GetSize();
  if (size < static_cast<int32_t>(kNodesOffset) || size > kMaxSchemaFile)
    return false;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (stream->Seek(0, 0) != 0 || stream->Read(image.data(), size, &got) != 0)
    return false;
  auto schema = ParseBinarySchema(image.data(), image.size());
  if (!schema)
    return false;
  std::memcpy(ref.id, id, 16);
  // The cached pointer must be used here, since the parsed schema has been moved away and another
  // thread may have stored one under the same id first.
  ref.schema = CacheSchema(id, std::move(schema));
  return true;
}

namespace {

std::optional<platform::FileStamp> StampOf(const char16_t* path) {
  auto native = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
  return native ? platform::StampOfFile(*native) : std::nullopt;
}

// The schema read from `path` before: without looking at the file when it was
// settled, else when `stamp` (the file now) shows no change since.
bool FindLoadedFile(const char16_t* path, const std::optional<platform::FileStamp>* stamp, SchemaRef& ref) {
  // A null stamp means the file was not looked at; a pointer to an empty optional means the look
  // failed, and then nothing cached is used.
  if (stamp && !*stamp)
    return false;
  SchemaCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto file = cache.files.find(path);
  if (file == cache.files.end())
    return false;
  if (!stamp && !file->second.settled)
    return false;
  if (stamp) {
    if (!(file->second.stamp == **stamp))
      return false;
    // Settling is judged again at each successful look. A file read 3 seconds after it was written
    // is not settled, but a load 20 seconds after the write with the same stamp marks it so.
    file->second.settled = IsSettled(**stamp);
  }
  auto schema = cache.schemas.find(file->second.id);
  if (schema == cache.schemas.end())
    return false;
  std::memcpy(ref.id, file->second.id.data(), 16);
  ref.schema = schema->second.get();
  return true;
}

void RememberLoadedFile(const char16_t* path, const std::optional<platform::FileStamp>& stamp, const SchemaRef& ref) {
  if (!stamp)
    return;
  SchemaCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.files[path] = LoadedFile{*stamp, ToId(ref.id), IsSettled(*stamp)};
}

}  // namespace

bool LoadBinarySchema(const char16_t* path, SchemaRef& ref) {
  if (!path)
    return false;
  if (FindLoadedFile(path, nullptr, ref))
    return true;
  // The stamp is taken before the file is read. If the file changes during the read, the
  // remembered stamp is the older one, and a later comparison with the new stamp fails and forces
  // another read.
  std::optional<platform::FileStamp> stamp = StampOf(path);
  if (FindLoadedFile(path, &stamp, ref))
    return true;
  try {
    CFileStream stream(true, path);
    if (!ReadBinarySchema(&stream, ref))
      return false;
  } catch (const std::exception&) {
    return false;
  }
  RememberLoadedFile(path, stamp, ref);
  return true;
}

const BinarySchema* FindCachedSchema(const uint8_t id[16]) {
  SchemaCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto it = cache.schemas.find(ToId(id));
  return it == cache.schemas.end() ? nullptr : it->second.get();
}

const BinarySchema* CacheSchema(const uint8_t id[16], std::unique_ptr<BinarySchema> schema) {
  SchemaCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto& slot = cache.schemas[ToId(id)];
  // An existing schema is kept and the new one is destroyed, so pointers already handed out for
  // this id stay valid.
  if (!slot)
    slot = std::move(schema);
  return slot.get();
}

void ReleaseSchemaCache() {
  SchemaCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.files.clear();
  cache.schemas.clear();
}

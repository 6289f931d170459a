/*
 * Rebuilds XML text from an SXC stream by walking the schema tree, because the body holds just
 * what the schema leaves open: presence bits, counts and the numbers of chosen alternatives.
 * SxcDecodeStream checks the header, reads the section entries and has an SxcDecoder load the body
 * and the value tables before DecodeBody starts the recursion. Values lie outside the body, in one
 * table per schema node, and are taken in document order through a cursor. The order of the
 * WriteValue calls is therefore part of the format.
 */
#include <base/Sxc.h>

#include <base/ChunkList.h>
#include <base/FileStream.h>
#include <base/XmlPlainWriter.h>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace {

int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Elements and groups one file may produce: generous for real documents,
// small enough that a few hostile bytes cannot make output without end.
uint64_t DecodeBudget(int32_t fileSize) {
  // A file of 1,000 bytes may produce 4,000,000 + 256,000 = 4,256,000 elements and groups. A
  // negative size counts as zero, since the cast would turn it into a huge number.
  return 4000000 + 256 * static_cast<uint64_t>(fileSize > 0 ? fileSize : 0);
}

// Serves one stream: the body position, the value cursors and the budget are used up as decoding
// goes on and are not reset.
class SxcDecoder {
public:
  SxcDecoder(const BinarySchema& schema, CXmlPlainWriter& writer, uint64_t budget)
      : m_schema(schema), m_writer(writer), m_budget(budget) {}

  bool ReadSections(CFileStream& in, uint8_t flags, const int32_t* body, const int32_t* tables);
  bool DecodeBody();

private:
  // The values of one schema node, back to back in document order; `cursor` is the offset of the
  // next one to write.
  struct Item {
    std::vector<uint8_t> bytes;
    size_t cursor = 0;
  };
  // Reads presence bits, highest bit first: the byte 0xA0 answers true, false, true, then false.
  // It checks no bounds, so TakeBits has to have reserved enough bytes of the body before Take is
  // called.
  struct Bits {
    const uint8_t* bytes = nullptr;
    size_t next = 0;
    bool Take() {
      bool bit = bytes[next / 8] & (0x80 >> (next % 8));
      ++next;
      return bit;
    }
  };

  bool ReadSection(CFileStream& in, int32_t start, int32_t length, std::vector<uint8_t>& out);
  bool Inflate(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);
  bool ParseDirectory(const std::vector<uint8_t>& data, const std::vector<uint8_t>& directory);
  bool ReadCount(uint64_t& value);
  bool Occurrences(const SchemaNode* node, uint64_t& count);
  // The depth is tested first, so a call that is too deep costs no budget. At zero the decrement
  // wraps round, so a false answer has to end the whole decoding, as the callers see to.
  bool Spend(int depth) { return depth <= sxc::kMaxDepth && m_budget-- > 0; }
  bool DecodeElement(const SchemaNode* node, const SchemaNode* enclosing, int depth);
  bool DecodeGroup(const SchemaNode* node, const SchemaNode* enclosing, int depth);
  bool DecodeChildren(const SchemaNode* node, const SchemaNode* enclosing, Bits& bits, int depth);
  bool TakeBits(int32_t optional, Bits& bits, bool& cut);
  void WriteValue(const SchemaNode* node);

  const BinarySchema& m_schema;
  CXmlPlainWriter& m_writer;
  uint64_t m_budget;
  int32_t m_fileSize = 0;
  std::vector<uint8_t> m_body;
  size_t m_pos = 0;
  // Keyed by the schema node's `index`.
  std::unordered_map<int32_t, Item> m_items;
};

bool SxcDecoder::ReadSection(CFileStream& in, int32_t start, int32_t length, std::vector<uint8_t>& out) {
  // `start` is held to the file size before the subtraction, and start + length is not formed
  // because it could overflow. With a file size of 100 and a start of 90, a length of 20 is
  // refused because 20 > 10.
  if (start < 0 || length < 0 || start > m_fileSize || length > m_fileSize - start)
    return false;
  out.resize(static_cast<size_t>(length));
  int32_t got = 0;
  return in.Seek(start, 0) == 0 && in.Read(out.data(), length, &got) == 0 && got == length;
}

bool SxcDecoder::Inflate(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
  CChunkList chunks;
  if (!chunks.BeginInflate(bytes, count))
    return false;
  out.resize(chunks.TotalSize());
  chunks.ReadOut(out.size(), out.data());
  return true;
}

// `body` holds a start and a length; `tables` holds such a pair for the packed values and another
// for their directory. A section whose flag is not set leaves its member empty.
bool SxcDecoder::ReadSections(CFileStream& in, uint8_t flags, const int32_t* body, const int32_t* tables) {
  m_fileSize = in.GetSize();
  if (flags & sxc::kFlagBody) {
    std::vector<uint8_t> packed;
    if (!ReadSection(in, body[0], body[1], packed) || !Inflate(packed.data(), packed.size(), m_body))
      return false;
  }
  if (flags & sxc::kFlagTables) {
    std::vector<uint8_t> data, directory;
    if (!ReadSection(in, tables[0], tables[1], data) || !ReadSection(in, tables[2], tables[3], directory))
      return false;
    if (directory.size() < 2)
      return false;
    std::vector<uint8_t> plain;
    // The second byte tells whether the rest of the directory is deflated; the first is not looked
    // at.
    if (directory[1] != 0) {
      if (!Inflate(directory.data() + 2, directory.size() - 2, plain))
        return false;
    } else {
      plain.assign(directory.begin() + 2, directory.end());
    }
    if (!ParseDirectory(data, plain))
      return false;
  }
  return true;
}

// Lists the large tables first, each with a block of its own, then groups of tables that share one
// block. The blocks lie back to back in `data` in the same order, so `dataAt` runs on through both
// loops.
bool SxcDecoder::ParseDirectory(const std::vector<uint8_t>& data, const std::vector<uint8_t>& directory) {
  size_t at = 0, dataAt = 0;
  auto next = [&](int32_t& value) {
    if (directory.size() - at < 4)
      return false;
    value = GetInt(&directory[at]);
    at += 4;
    return true;
  };
  auto block = [&](int32_t length, std::vector<uint8_t>& out) {
    if (length < 0 || static_cast<size_t>(length) > data.size() - dataAt)
      return false;
    bool ok = Inflate(data.data() + dataAt, static_cast<size_t>(length), out);
    dataAt += static_cast<size_t>(length);
    return ok;
  };
  int32_t large = 0, groups = 0;
  if (!next(large) || !next(groups) || large < 0 || groups < 0)
    return false;
  // Each entry takes 8 bytes. Dividing what is left avoids an overflow and bounds the allocation
  // below: 20 bytes left allow 2 entries.
  if (static_cast<size_t>(large) > (directory.size() - at) / 8)
    return false;
  std::vector<std::pair<int32_t, int32_t>> largeEntries(static_cast<size_t>(large), {0, -1});
  // The check above has made sure of the bytes, so these reads cannot fail.
  for (auto& [index, length] : largeEntries)
    next(index), next(length);
  for (auto& [index, length] : largeEntries) {
    std::vector<uint8_t> bytes;
    if (!block(length, bytes))
      return false;
    // If an index comes twice, the first table stays.
    m_items.try_emplace(index, Item{std::move(bytes), 0});
  }
  for (int32_t g = 0; g < groups; ++g) {
    int32_t count = 0, length = -1;
    if (!next(count) || !next(length) || count < 0 || static_cast<size_t>(count) > (directory.size() - at) / 8)
      return false;
    std::vector<uint8_t> bytes;
    if (!block(length, bytes))
      return false;
    // `cut` is where the next table starts in the shared block: sizes 3 and 5 take bytes 0 to 2
    // and 3 to 7.
    size_t cut = 0;
    for (int32_t t = 0; t < count; ++t) {
      int32_t index = 0, size = -1;
      next(index), next(size);
      if (size < 0 || static_cast<size_t>(size) > bytes.size() - cut)
        return false;
      auto first = bytes.begin() + static_cast<std::ptrdiff_t>(cut);
      m_items.try_emplace(index, Item{std::vector<uint8_t>(first, first + size), 0});
      cut += static_cast<size_t>(size);
    }
  }
  return true;
}

bool SxcDecoder::ReadCount(uint64_t& value) {
  if (m_pos >= m_body.size())
    return false;
  uint8_t first = m_body[m_pos];
  // The first byte gives the length of the code: 0x05 stands alone, 0x80 starts two bytes, 0xC0
  // three and 0xE0 four. From 0xF0 on the code is refused, as is one that runs past the body.
  size_t need = first < 0x80 ? 1 : first < 0xC0 ? 2 : first < 0xE0 ? 3 : first < 0xF0 ? 4 : 0;
  if (need == 0 || m_body.size() - m_pos < need)
    return false;
  int used = 0;
  value = ByteCoder::DecodeInt(m_body.data() + m_pos, m_body.data() + m_body.size(), &used);
  m_pos += need;
  return true;
}

bool SxcDecoder::Occurrences(const SchemaNode* node, uint64_t& count) {
  // An "all" group is entered once for each child present. Its required children are known from
  // the schema, so the body tells just how many optional ones follow: 5 children, 2 of them
  // optional, and a coded 1 make 3 + 1 = 4.
  if (node->kind == SCHEMA_ALL) {
    uint64_t optional = 0;
    if (node->optionalChildren > 0 && !ReadCount(optional))
      return false;
    count = node->children.size() - static_cast<size_t>(node->optionalChildren) + optional;
    return true;
  }
  // No count is coded where the schema fixes it. With a maximum of 1, the presence bit has already
  // told whether the node is there.
  if ((node->maxOccurs == node->minOccurs && node->maxOccurs != -1) || node->maxOccurs == 1) {
    count = static_cast<uint64_t>(node->maxOccurs);
    return true;
  }
  return ReadCount(count);
}

// Takes the presence bits of `optional` items; `cut` is set when the body
// holds fewer bytes than they need.
bool SxcDecoder::TakeBits(int32_t optional, Bits& bits, bool& cut) {
  cut = false;
  if (optional <= 0)
    return true;
  size_t bytes = (static_cast<size_t>(optional) + 7) / 8;
  if (m_body.size() - m_pos < bytes) {
    // m_pos stays where it is and `bits` stays unset, so the caller must not take bits after a
    // cut.
    cut = true;
    return true;
  }
  bits.bytes = m_body.data() + m_pos;
  m_pos += bytes;
  return true;
}

// Writes the next value of the node's table and moves its cursor past it. If there is no table or
// too few bytes are left, nothing is written and the cursor stays, so the element or attribute
// comes out empty.
void SxcDecoder::WriteValue(const SchemaNode* node) {
  auto it = m_items.find(node->index);
  if (it == m_items.end())
    return;
  Item& item = it->second;
  size_t left = item.bytes.size() - item.cursor;
  const uint8_t* p = item.bytes.data() + item.cursor;
  switch (node->valueType) {
  case SCHEMA_VALUE_BOOL:
    if (left >= 1) {
      m_writer.WriteBool(*p != 0);
      item.cursor += 1;
    }
    break;
  case SCHEMA_VALUE_INT:
    if (left >= 4) {
      m_writer.WriteInt(GetInt(p));
      item.cursor += 4;
    }
    break;
  case SCHEMA_VALUE_REAL:
  case SCHEMA_VALUE_REAL2:
    if (left >= 8) {
      double d;
      // Texts and booleans leave values at odd addresses, so the bytes are copied rather than read
      // through a double pointer.
      std::memcpy(&d, p, 8);
      m_writer.WriteDouble(d);
      item.cursor += 8;
    }
    break;
  case SCHEMA_VALUE_TEXT:
  case SCHEMA_VALUE_TEXT2:
  case SCHEMA_VALUE_TEXT3: {
    if (left == 0)
      break;
    // A text ends at its zero byte or at the end of the table: "ab", zero, "c" gives "ab" and
    // moves the cursor to 3, then gives "c" and moves it to 4.
    const void* zero = std::memchr(p, 0, left);
    size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : left;
    m_writer.WriteUtf8Text(std::string_view(reinterpret_cast<const char*>(p), length));
    item.cursor += zero ? length + 1 : length;
    break;
  }
  default:
    break;
  }
}

// `enclosing` is the nearest element above, handed down through groups so that its mixed text can
// be continued. `bits` comes in already past the attributes' bits, and an absent optional child
// uses up its bit and nothing else.
bool SxcDecoder::DecodeChildren(const SchemaNode* node, const SchemaNode* enclosing, Bits& bits, int depth) {
  for (const SchemaNode* child : node->children) {
    if (child->IsOptional() && !bits.Take())
      continue;
    uint64_t count;
    if (!Occurrences(child, count))
      return false;
    for (uint64_t i = 0; i < count; ++i) {
      bool ok = child->kind == SCHEMA_ELEMENT ? DecodeElement(child, enclosing, depth + 1)
                                              : DecodeGroup(child, enclosing, depth + 1);
      if (!ok)
        return false;
    }
  }
  return true;
}

bool SxcDecoder::DecodeElement(const SchemaNode* node, const SchemaNode* enclosing, int depth) {
  if (!Spend(depth))
    return false;
  Bits bits;
  bool cut;
  // One run of bits covers the optional attributes and then the optional children, the order in
  // which EncodeContent writes them.
  TakeBits(node->optionalAttributes + node->optionalChildren, bits, cut);
  // A body that ends here drops this element without failing the document; its start tag is not
  // written yet.
  if (cut)
    return true;
  m_writer.StartElementUtf8(node->nameUtf8);
  for (const SchemaNode* attribute : node->attributes) {
    if (attribute->IsOptional() && !bits.Take())
      continue;
    m_writer.BeginAttributeUtf8(attribute->nameUtf8);
    WriteValue(attribute);
    m_writer.EndAttribute();
  }
  if (node->textContent || node->children.empty())
    WriteValue(node);
  if (!DecodeChildren(node, node, bits, depth))
    return false;
  m_writer.EndElementUtf8(node->nameUtf8);
  // In mixed content a text value follows each child element. An element with two children thus
  // takes three values from its table: one before the first child and one after each.
  if (enclosing && enclosing->textContent)
    WriteValue(enclosing);
  return true;
}

bool SxcDecoder::DecodeGroup(const SchemaNode* node, const SchemaNode* enclosing, int depth) {
  if (!Spend(depth))
    return false;
  switch (node->kind) {
  case SCHEMA_SEQUENCE: {
    Bits bits;
    bool cut;
    TakeBits(node->optionalChildren, bits, cut);
    // The group's own bits are read here, but its elements still belong to `enclosing`.
    return cut || DecodeChildren(node, enclosing, bits, depth);
  }
  case SCHEMA_CHOICE:
  case SCHEMA_ALL: {
    uint64_t position;
    if (!ReadCount(position))
      return false;
    // Alternatives are numbered from 1, so 2 picks children[1]. Zero stands for a choice met
    // empty; it and numbers past the last child write nothing.
    if (position < 1 || position > node->children.size())
      return true;
    const SchemaNode* child = node->children[position - 1];
    uint64_t count;
    if (!Occurrences(child, count))
      return false;
    for (uint64_t i = 0; i < count; ++i) {
      bool ok = child->kind == SCHEMA_ELEMENT ? DecodeElement(child, enclosing, depth + 1)
                                              : DecodeGroup(child, enclosing, depth + 1);
      if (!ok)
        return false;
    }
    return true;
  }
  default:
    return true;
  }
}

bool SxcDecoder::DecodeBody() {
  const auto& roots = m_schema.roots;
  if (roots.empty())
    return false;
  const SchemaNode* root = roots[0];
  if (roots.size() >= 2) {
    // The root's number is coded just where the schema has several roots, and it counts from 0,
    // unlike that of a choice.
    uint64_t position;
    if (!ReadCount(position) || position >= roots.size())
      return false;
    root = roots[position];
  }
  m_writer.StartDocument();
  bool ok = DecodeElement(root, nullptr, 0);
  m_writer.Flush();
  return ok;
}

}  // namespace

bool SxcDecodeStream(const SchemaRef& schema, CFileStream* input, CXmlPlainWriter* writer) {
  if (!schema.schema || !input || !writer)
    return false;
  uint8_t head[sxc::kHeaderSize];
  int32_t got = 0;
  if (input->Seek(0, 0) != 0 || input->Read(head, sxc::kHeaderSize, &got) != 0)
    return false;
  // The body makes sense under its own schema alone, so the 16-byte identifier in the header has
  // to match; a later format version is refused as well.
  if (GetInt(head + 5) > sxc::kVersion || std::memcmp(head + 9, schema.id, 16) != 0)
    return false;
  uint8_t flags = head[26];
  // Directory entries in file order: reserved 8, reserved 4, body, tables.
  int32_t body[2] = {}, tables[4] = {}, reserved[2];
  const std::pair<uint8_t, int32_t*> sections[] = {
      {sxc::kFlagReserved8, reserved}, {sxc::kFlagReserved4, reserved}, {sxc::kFlagBody, body}, {sxc::kFlagTables, tables}};
  // The entries follow each other with no gaps for absent sections. Reserved ones are read just to
  // get past them, and the 4 integers of the tables entry fill `raw` exactly.
  for (const auto& [flag, slot] : sections) {
    if (!(flags & flag))
      continue;
    int32_t count = flag == sxc::kFlagTables ? 4 : 2;
    uint8_t raw[16];
    if (input->Read(raw, 4 * count, &got) != 0)
      return false;
    for (int32_t i = 0; i < count; ++i)
      slot[i] = GetInt(raw + 4 * i);
  }
  SxcDecoder decoder(*schema.schema, *writer, DecodeBudget(input->GetSize()));
  if (!decoder.ReadSections(*input, flags, body, tables))
    return false;
  return decoder.DecodeBody();
}

bool SxcDecodeFile(CXmlPlainWriter* writer, const char16_t* path, const SchemaRef& schema) {
  if (!writer || !path)
    return false;
  // Exceptions derived from std::exception, whether from opening or from decoding, become a false
  // answer.
  try {
    CFileStream input(true, path);
    return SxcDecodeStream(schema, &input, writer);
  } catch (const std::exception&) {
    return false;
  }
}

#include <base/Sxc.h>

#include <base/ChunkList.h>
#include <base/FileStream.h>
#include <platform/PictureCoders.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

namespace {

void PutInt(uint8_t* out, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

bool WriteValues(CChunkList& out, const SxcValueTables& tables, const SxcValueTables::Table& table) {
  return tables.ForEachValueChunk(
      table, [&](const uint8_t* data, size_t n) { return out.Write(static_cast<int32_t>(n), data); });
}

// A table this large (a long page's text or coordinates) is deflated in
// blocks, side by side: one stream took a single thread some 125 ms on a
// long slide. Each block is a raw deflate of its own, ended with a full
// flush (the last one finished), so the blocks joined behind one zlib
// header are one stream that inflates to the table's bytes.
constexpr size_t kBlockDeflateTable = size_t(512) << 10;
constexpr size_t kDeflateBlock = size_t(256) << 10;
constexpr size_t kMaxDeflateBlocks = 8;

struct DeflatedBlock {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool last = false;
  std::vector<uint8_t> out;
  uLong adler = 1;
  bool ok = false;
};

// One block as raw deflate, at the level and window of a whole stream.
void DeflateBlock(DeflatedBlock& block) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return;
  try {
    // Room for the whole block and the flush's empty stored block.
    block.out.resize(deflateBound(&zs, static_cast<uLong>(block.size)) + 64);
    zs.next_in = const_cast<Bytef*>(block.data);
    zs.avail_in = static_cast<uInt>(block.size);
    zs.next_out = block.out.data();
    zs.avail_out = static_cast<uInt>(block.out.size());
    const int flush = block.last ? Z_FINISH : Z_FULL_FLUSH;
    int rc = deflate(&zs, flush);
    while (rc == Z_OK && zs.avail_out == 0) {
      // Never with deflateBound's room; grown all the same rather than cut.
      const size_t used = block.out.size();
      block.out.resize(used * 2);
      zs.next_out = block.out.data() + used;
      zs.avail_out = static_cast<uInt>(block.out.size() - used);
      rc = deflate(&zs, flush);
    }
    block.ok = block.last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0);
    block.out.resize(block.out.size() - zs.avail_out);
    block.adler = adler32_z(1, block.data, block.size);
  } catch (const std::bad_alloc&) {
    block.ok = false;
  }
  deflateEnd(&zs);
}

// A table as one zlib stream deflated in blocks on a few threads, read in
// rounds of kMaxDeflateBlocks blocks so that a long (spilled) table is not
// held whole; false when it could not be read or written.
class CBlockDeflater {
public:
  explicit CBlockDeflater(CChunkList& out)
      : m_out(out), m_coders(std::min(kMaxDeflateBlocks, platform::CPictureCoders::DefaultThreads())) {}

  bool Write(const SxcValueTables& tables, const SxcValueTables::Table& table) {
    m_values.reserve(std::min(table.Size(), kRoundBytes));
    // The header deflateInit writes at the default level.
    static const uint8_t kHeader[2] = {0x78, 0x9C};
    if (!m_out.Write(2, kHeader))
      return false;
    const bool read = tables.ForEachValueChunk(table, [&](const uint8_t* data, size_t n) {
      while (n > 0) {
        const size_t take = std::min(n, kRoundBytes - m_values.size());
        m_values.insert(m_values.end(), data, data + take);
        data += take;
        n -= take;
        if (m_values.size() == kRoundBytes && !Round(false))
          return false;
      }
      return true;
    });
    if (!read || !Round(true))
      return false;
    // The Adler-32 of the whole, most significant byte first.
    const uint8_t trailer[4] = {static_cast<uint8_t>(m_adler >> 24), static_cast<uint8_t>(m_adler >> 16),
                                static_cast<uint8_t>(m_adler >> 8), static_cast<uint8_t>(m_adler)};
    return m_out.Write(4, trailer);
  }

private:
  static constexpr size_t kRoundBytes = kMaxDeflateBlocks * kDeflateBlock;

  // Deflates the gathered bytes as blocks side by side and writes them out.
  bool Round(bool last) {
    const size_t count = std::clamp<size_t>(m_values.size() / kDeflateBlock, 1, kMaxDeflateBlocks);
    const size_t step = m_values.size() / count;
    m_blocks.resize(count);
    for (size_t i = 0; i < count; ++i) {
      DeflatedBlock& block = m_blocks[i];
      block.data = m_values.data() + i * step;
      block.size = i + 1 == count ? m_values.size() - i * step : step;
      block.last = last && i + 1 == count;
      block.ok = false;
    }
    // Jobs are waited for one by one: each has run once its wait returns.
    size_t first = 0;
    for (DeflatedBlock& block : m_blocks) {
      const size_t ticket = m_coders.Submit([&block] { DeflateBlock(block); });
      if (&block == &m_blocks.front())
        first = ticket;
    }
    for (size_t ticket = first; ticket < first + count; ++ticket)
      m_coders.Wait(ticket, first + count - 1);
    for (const DeflatedBlock& block : m_blocks) {
      if (!block.ok || block.out.size() > INT32_MAX ||
          !m_out.Write(static_cast<int32_t>(block.out.size()), block.out.data()))
        return false;
      m_adler = adler32_combine(m_adler, block.adler, static_cast<z_off_t>(block.size));
    }
    m_values.clear();
    return true;
  }

  CChunkList& m_out;
  platform::CPictureCoders m_coders;
  std::vector<uint8_t> m_values;  // the round's bytes
  std::vector<DeflatedBlock> m_blocks;
  uLong m_adler = 1;
};

bool WriteValuesInBlocks(CChunkList& out, const SxcValueTables& tables, const SxcValueTables::Table& table) {
  try {
    CBlockDeflater deflater(out);
    return deflater.Write(tables, table);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::system_error&) {
    return false;
  }
}

// Group of a small table by its node's value type: 0 text (and any other
// type), 1 real, 2 boolean and integer.
int GroupOf(int32_t valueType) {
  switch (valueType) {
  case SCHEMA_VALUE_REAL:
  case SCHEMA_VALUE_REAL2: return 1;
  case SCHEMA_VALUE_BOOL:
  case SCHEMA_VALUE_INT: return 2;
  default: return 0;
  }
}

}  // namespace

bool SxcNeedsBody(const SchemaRef& schema, const SxcRecord* documentRecord) {
  if (!schema.schema || !documentRecord)
    return false;
  return schema.schema->roots.size() != 1 || documentRecord->codedSize != 0;
}

bool WriteSxcBody(const SchemaRef& schema, const SxcRecordPool& pool, const SxcRecord* documentRecord,
                  CChunkList& out) {
  if (!schema.schema || !documentRecord)
    return false;
  int32_t position = schema.schema->RootPosition(documentRecord->node);
  if (position < 0)
    return false;
  if (!SxcNeedsBody(schema, documentRecord))
    return true;
  if (!out.BeginDeflate())
    return false;
  bool ok = true;
  if (schema.schema->roots.size() >= 2) {
    uint8_t code[ByteCoder::kMaxBytes];
    int n = ByteCoder::EncodeInt(static_cast<uint32_t>(position), code);
    ok = n > 0 && out.Write(n, code);
  }
  // The pieces feed the deflate stream as they lie: a long part is not copied
  // again. Short pieces (most are a byte or two) go in runs of a few KB, not
  // one write each.
  uint8_t run[4096];
  size_t used = 0;
  auto writeRun = [&] {
    if (used > 0)
      ok = ok && out.Write(static_cast<int32_t>(used), run);
    used = 0;
  };
  pool.ForEachPiece(documentRecord, [&](const uint8_t* data, size_t count) {
    if (count <= sizeof run - used) {
      if (count == 1)
        run[used] = *data;
      else
        std::memcpy(run + used, data, count);
      used += count;
      return;
    }
    writeRun();
    for (size_t done = 0; ok && done < count;) {
      const size_t take = std::min<size_t>(count - done, INT32_MAX);
      ok = out.Write(static_cast<int32_t>(take), data + done);
      done += take;
    }
  });
  writeRun();
  return out.EndDeflate() && ok;
}

int32_t WriteSxcTables(const SxcValueTables& tables, CChunkList& out) {
  struct Entry {
    int32_t index;
    int32_t length;
  };
  std::vector<Entry> large;
  std::vector<const SxcValueTables::Table*> groups[3];
  for (const auto& [index, table] : tables.Tables()) {
    if (table.Size() > INT32_MAX)
      return -1;
    if (table.Size() <= sxc::kLargeTable) {
      groups[GroupOf(table.node->valueType)].push_back(&table);
      continue;
    }
    int32_t start = out.Tell();
    if (start < 0)
      return -1;
    if (table.Size() >= kBlockDeflateTable) {
      if (!WriteValuesInBlocks(out, tables, table))
        return -1;
    } else {
      if (!out.BeginDeflate())
        return -1;
      bool ok = WriteValues(out, tables, table);
      if (!out.EndDeflate() || !ok)
        return -1;
    }
    large.push_back({index, out.Tell() - start});
  }
  std::vector<uint8_t> directory(8);
  int32_t groupCount = 0;
  for (const auto& group : groups) {
    if (group.empty())
      continue;
    int32_t start = out.Tell();
    if (start < 0 || !out.BeginDeflate())
      return -1;
    bool ok = true;
    for (const auto* table : group)
      ok = ok && WriteValues(out, tables, *table);
    if (!out.EndDeflate() || !ok)
      return -1;
    ++groupCount;
    size_t at = directory.size();
    directory.resize(at + 8 + 8 * group.size());
    PutInt(&directory[at], static_cast<int32_t>(group.size()));
    PutInt(&directory[at + 4], out.Tell() - start);
    at += 8;
    for (const auto* table : group) {
      PutInt(&directory[at], table->node->index);
      PutInt(&directory[at + 4], static_cast<int32_t>(table->Size()));
      at += 8;
    }
  }
  std::vector<uint8_t> head(8 + 8 * large.size());
  PutInt(&head[0], static_cast<int32_t>(large.size()));
  PutInt(&head[4], groupCount);
  for (size_t i = 0; i < large.size(); ++i) {
    PutInt(&head[8 + 8 * i], large[i].index);
    PutInt(&head[12 + 8 * i], large[i].length);
  }
  int32_t directoryStart = out.Tell();
  static const uint8_t kCompressed[2] = {0, 1};
  if (directoryStart < 0 || !out.Write(2, kCompressed) || !out.BeginDeflate())
    return -1;
  bool ok = out.Write(static_cast<int32_t>(head.size()), head.data()) &&
            out.Write(static_cast<int32_t>(directory.size() - 8), directory.data() + 8);
  if (!out.EndDeflate() || !ok)
    return -1;
  return directoryStart;
}

namespace {

// The whole file into `out`, opened for writing.
bool WriteSxc(CChunkList& out, const SchemaRef& schema, const SxcRecordPool& pool, const SxcRecord* documentRecord,
              const SxcValueTables& tables) {
  bool body = SxcNeedsBody(schema, documentRecord);
  bool hasTables = !tables.Empty();
  uint8_t head[sxc::kHeaderSize];
  std::copy(sxc::kMagic, sxc::kMagic + 5, head);
  PutInt(head + 5, sxc::kVersion);
  std::copy(schema.id, schema.id + 16, head + 9);
  head[25] = 0;
  head[26] = static_cast<uint8_t>((hasTables ? sxc::kFlagTables : 0) | (body ? sxc::kFlagBody : 0));
  uint8_t entries[24] = {};
  int32_t entriesSize = (body ? 8 : 0) + (hasTables ? 16 : 0);
  if (!out.Write(sxc::kHeaderSize, head) || !out.Write(entriesSize, entries))
    return false;
  int32_t bodyStart = out.Tell();
  if (!WriteSxcBody(schema, pool, documentRecord, out))
    return false;
  int32_t tableStart = out.Tell();
  int32_t directoryStart = hasTables ? WriteSxcTables(tables, out) : tableStart;
  int32_t end = out.Tell();
  if (bodyStart < 0 || tableStart < 0 || directoryStart < 0 || end < 0)
    return false;
  uint8_t* e = entries;
  if (body) {
    PutInt(e, bodyStart);
    PutInt(e + 4, tableStart - bodyStart);
    e += 8;
  }
  if (hasTables) {
    PutInt(e, tableStart);
    PutInt(e + 4, directoryStart - tableStart);
    PutInt(e + 8, directoryStart);
    PutInt(e + 12, end - directoryStart);
  }
  if (!out.Seek(sxc::kHeaderSize) || !out.Write(entriesSize, entries))
    return false;
  return out.Close();
}

}  // namespace

bool WriteSxcFile(const char16_t* path, const SchemaRef& schema, const SxcRecordPool& pool,
                  const SxcRecord* documentRecord, const SxcValueTables& tables) {
  CChunkList out;
  return schema.schema && documentRecord && out.OpenFile(path) &&
         WriteSxc(out, schema, pool, documentRecord, tables);
}

bool WriteSxcStream(CFileStream& stream, const SchemaRef& schema, const SxcRecordPool& pool,
                    const SxcRecord* documentRecord, const SxcValueTables& tables) {
  CChunkList out;
  return schema.schema && documentRecord && out.OpenStream(stream) &&
         WriteSxc(out, schema, pool, documentRecord, tables);
}

/*
 * Turns a tree of records into the coded SXC body and gathers the values that go beside it. The
 * pool hands out records and owns the coded bytes; a record names its bytes as a chain of pieces,
 * so a closed child is linked into its parent and not copied. CloseRecord codes a record from its
 * children and then frees them, Compact may afterwards draw the pieces together, and EncodeRecord
 * copies the finished form into a byte list. Values go into a table per schema node, which moves
 * to a file when it grows large. The layouts here have to agree with what SxcDecoder reads.
 */
#include <base/SxcRecord.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>

#include "platform/TempNames.h"

#include "XmlValueText.h"

SxcRecord* SxcRecordPool::Take(const SchemaNode* node) {
  SxcRecord* record;
  if (!m_free.empty()) {
    record = m_free.back();
    m_free.pop_back();
  } else {
    // A full block stays where it is and a new one, twice as large up to kLargestBlock, is added.
    // Pointers to records thus stay valid while the pool grows.
    if (m_usedInLast == m_lastBlock) {
      const size_t size = m_lastBlock == 0 ? kFirstBlock : std::min(2 * m_lastBlock, kLargestBlock);
      m_blocks.push_back(std::make_unique<SxcRecord[]>(size));
      m_lastBlock = size;
      m_usedInLast = 0;
    }
    record = &m_blocks.back()[m_usedInLast++];
  }
  *record = SxcRecord();
  record->node = node;
  // The marks tell how full the stores were when the record was opened. Compact cuts back to them,
  // which holds only while records are opened and closed in nesting order.
  record->bytesMark = m_bytes.Size();
  record->piecesMark = m_pieces.Size();
  record->runsMark = m_runs.size();
  return record;
}

// Moves the scattered bytes of a record just closed into one run at the end of m_runs and gives
// back the space its subtree took. If the sibling before it is of the same node and its run ends
// there, the two become one record. False means that memory ran out.
bool SxcRecordPool::Compact(SxcRecord* parent, SxcRecord* closed) {
  // The document element is not copied again: nothing follows it to join.
  if (!m_compacting || !parent || !parent->node || !closed || !closed->coded || parent->lastChild != closed)
    return true;
  try {
    // The bytes go through a scratch copy because they may lie in the very parts of the stores
    // that are cut off below.
    m_scratch.clear();
    m_scratch.reserve(closed->codedSize);
    ForEachPiece(closed, [&](const uint8_t* data, size_t size) { m_scratch.insert(m_scratch.end(), data, data + size); });
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Everything the subtree added lies past its marks: it is this record's alone.
  m_bytes.Truncate(closed->bytesMark);
  m_pieces.Truncate(closed->piecesMark);
  m_runs.resize(closed->runsMark);
  // The old pieces are gone, so the chain has to be emptied before a new piece is added.
  closed->firstPiece = closed->lastPiece = SIZE_MAX;
  const size_t size = m_scratch.size();
  SxcRecord* before = closed->previousSibling;
  const size_t offset = m_runs.size();
  try {
    m_runs.insert(m_runs.end(), m_scratch.begin(), m_scratch.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A run of the same node whose bytes end where these begin takes them.
  if (before && before->coded && before->node == closed->node && before->position == closed->position &&
      before->node->kind != SCHEMA_ATTRIBUTE) {
    // A sibling without bytes can take a run at any offset. Otherwise its single piece has to lie
    // in m_runs, which the kRunStore bit marks, and end at `offset`: a piece at 100 of length 20
    // adjoins a run at 120.
    const bool emptyBefore = before->firstPiece == SIZE_MAX;
    bool adjoins = false;
    if (!emptyBefore && before->firstPiece == before->lastPiece) {
      const Piece& piece = m_pieces[before->lastPiece];
      adjoins = (piece.offset & kRunStore) != 0 && (piece.offset & ~kRunStore) + piece.length == offset;
    }
    if (emptyBefore || adjoins) {
      if (size > 0)
        AppendPiece(before, kRunStore | offset, size);
      before->codedSize += size;
      // The joined record now stands for several occurrences, and WriteRuns steps by this count.
      before->runCount += closed->runCount;
      // `closed` has to be out of the list before it is freed, since Take may hand it out again.
      before->nextSibling = nullptr;
      parent->lastChild = before;
      Free(closed);
      return true;
    }
  }
  if (size > 0)
    AppendPiece(closed, kRunStore | offset, size);
  return true;
}

void SxcRecordPool::Release(SxcRecord* record) {
  // The record can be reused at once, but bytes and pieces it added to the stores stay there, as a
  // parent may have linked them.
  m_free.push_back(record);
}

// Adds a piece to the end of the record's chain. Pieces refer to each other by index; SIZE_MAX
// ends a chain and, as firstPiece, marks a record without bytes.
void SxcRecordPool::AppendNewPiece(SxcRecord* record, size_t offset, size_t length) {
  const size_t index = m_pieces.Extend(1);
  m_pieces[index] = {offset, length, SIZE_MAX};
  if (record->lastPiece != SIZE_MAX)
    m_pieces[record->lastPiece].next = index;
  else
    record->firstPiece = index;
  record->lastPiece = index;
}

void SxcRecordPool::AppendGathered(SxcRecord* record, const uint8_t (&gathered)[kGathered], size_t count) {
  const size_t offset = m_bytes.Extend(count);
  uint8_t* to = &m_bytes[offset];
  // The fixed copy writes beyond `count`, so it is used only where the whole array fits in the
  // chunk. The surplus bytes belong to no piece.
  if ((offset & (m_bytes.kChunk - 1)) + kGathered <= m_bytes.kChunk)
    std::memcpy(to, gathered, kGathered);  // one fixed copy, no call
  else
    std::memcpy(to, gathered, count);
  record->codedSize += count;
  AppendPiece(record, offset, count);
}

void SxcRecordPool::AppendBytes(SxcRecord* record, const uint8_t* data, size_t count) {
  if (count == 1) {
    // Presence bits and counts: mostly one byte.
    const size_t offset = m_bytes.Extend(1);
    m_bytes[offset] = *data;
    ++record->codedSize;
    AppendPiece(record, offset, 1);
    return;
  }
  // Longer runs are split only where a chunk ends.
  while (count > 0) {
    // A stretch is copied with one memcpy, so no more than a chunk is asked for at a time.
    const size_t take = count < m_bytes.kChunk ? count : m_bytes.kChunk;
    const size_t offset = m_bytes.Extend(take);
    std::memcpy(&m_bytes[offset], data, take);
    record->codedSize += take;
    AppendPiece(record, offset, take);
    data += take;
    count -= take;
  }
}

// Adds the child's bytes to the record by joining the two chains. The pieces belong to the pool,
// so the child record may be released afterwards, but it must not be given more bytes, as its last
// piece is now the parent's.
void SxcRecordPool::AppendForm(SxcRecord* record, const SxcRecord* child) {
  if (child->firstPiece == SIZE_MAX)
    return;
  record->codedSize += child->codedSize;
  if (record->lastPiece == SIZE_MAX) {
    record->firstPiece = child->firstPiece;
    record->lastPiece = child->lastPiece;
    return;
  }
  Piece& last = m_pieces[record->lastPiece];
  const Piece& first = m_pieces[child->firstPiece];
  if (Adjoins(last, first.offset)) {
    // The child's first bytes follow the record's last ones in the store.
    last.length += first.length;
    // The child's one piece has been taken up whole: 3 bytes at 40 and 5 at 43 are now 8 at 40.
    // The record's last piece stays the same.
    if (first.next == SIZE_MAX)
      return;
    last.next = first.next;
  } else {
    last.next = child->firstPiece;
  }
  record->lastPiece = child->lastPiece;
}

void SxcRecordPool::FreeChildren(SxcRecord* record) {
  // An explicit stack takes the place of recursion, so a deep tree does not use up the call stack;
  // as a member it keeps its memory between calls.
  std::vector<SxcRecord*>& stack = m_stack;
  stack.clear();
  // Children without children of their own (closed or attribute records) go at once.
  for (SxcRecord* c = record->firstChild; c;) {
    SxcRecord* next = c->nextSibling;
    if (c->firstChild)
      stack.push_back(c);
    else
      Release(c);
    c = next;
  }
  record->firstChild = record->lastChild = nullptr;
  while (!stack.empty()) {
    SxcRecord* r = stack.back();
    stack.pop_back();
    for (SxcRecord* c = r->firstChild; c; c = c->nextSibling)
      stack.push_back(c);
    Release(r);
  }
}

void SxcRecordPool::Free(SxcRecord* record) {
  if (!record)
    return;
  FreeChildren(record);
  Release(record);
}

SxcRecord* SxcRecordPool::AppendChild(SxcRecord* parent, const SchemaNode* node) {
  SxcRecord* record = Take(node);
  record->previousSibling = parent->lastChild;
  if (parent->lastChild)
    parent->lastChild->nextSibling = record;
  else
    parent->firstChild = record;
  parent->lastChild = record;
  return record;
}

// Unlinks and frees the last child, with whatever is below it; without children it does nothing.
// Coded bytes the child has put into the stores are not taken back.
void SxcRecordPool::RemoveLastChild(SxcRecord* parent) {
  SxcRecord* last = parent->lastChild;
  if (!last)
    return;
  if (parent->firstChild == last) {
    parent->firstChild = parent->lastChild = nullptr;
  } else {
    SxcRecord* prev = parent->firstChild;
    while (prev->nextSibling != last)
      prev = prev->nextSibling;
    prev->nextSibling = nullptr;
    parent->lastChild = prev;
  }
  Free(last);
}

namespace {

// Packs presence bits most significant bit first.
template <class Out>
class BitWriter {
public:
  explicit BitWriter(Out& out) : m_out(out) {}
  void Put(bool bit) {
    m_byte = static_cast<uint8_t>(m_byte | (bit ? 0x80 >> m_count : 0));
    if (++m_count == 8)
      Drain();
  }
  // Fills the last byte with zero bits: true, false, true gives 0xA0. It has to run before
  // anything else goes to the same output, or the bits would come out late.
  void Finish() {
    if (m_count > 0)
      Drain();
  }

private:
  void Drain() {
    m_out.AppendByte(m_byte);
    m_byte = 0;
    m_count = 0;
  }
  Out& m_out;
  uint8_t m_byte = 0;
  int m_count = 0;
};

template <class Out>
bool EncodeAny(SxcRecordPool& pool, SxcRecord* record, Out& out);

template <class Out>
bool AppendRecordBytes(SxcRecordPool& pool, SxcRecord* record, Out& out) {
  // A closed record already has its bytes. An open one is coded on the spot, which makes this and
  // the Encode functions recursive.
  if (!record->coded)
    return EncodeAny(pool, record, out);
  out.AppendForm(record);
  return true;
}

// A list that lives on the stack up to N entries: a record is coded with
// no allocation for the usual few attributes and runs.
template <class T, size_t N>
class SmallList {
public:
  void push_back(const T& value) {
    if (m_size < N) {
      m_inline[m_size] = value;
    } else {
      // The first entry past N moves the inline ones into the vector, so the list stays in one
      // stretch. Pointers from begin() do not survive this step.
      if (m_size == N)
        m_more.assign(m_inline, m_inline + N);
      m_more.push_back(value);
    }
    ++m_size;
  }
  T* begin() { return m_size <= N ? m_inline : m_more.data(); }
  T* end() { return begin() + m_size; }
  const T* begin() const { return m_size <= N ? m_inline : m_more.data(); }
  const T* end() const { return begin() + m_size; }
  T& back() { return begin()[m_size - 1]; }
  bool empty() const { return m_size == 0; }
  size_t size() const { return m_size; }
  T& operator[](size_t i) { return begin()[i]; }

private:
  T m_inline[N];  // written before read: no zeroing per record
  std::vector<T> m_more;
  size_t m_size = 0;
};

// The number of records of a child the decoder reads without a coded count.
bool CountFits(const SchemaNode* node, size_t count) {
  // A coded count can tell any number, so just the minimum is tested here. Without one the decoder
  // repeats the node maxOccurs times, so the count has to be exactly that: with a maximum of 3,
  // two records are refused.
  if (node->HasCodedCount())
    return count >= static_cast<size_t>(node->minOccurs);
  return count == static_cast<size_t>(node->maxOccurs);
}

// Neighbouring records of one child node. `count` is in occurrences, not records, since a joined
// record stands for several.
struct Run {
  int32_t position;
  SxcRecord* first;
  size_t count;
};

using RunList = SmallList<Run, 8>;

template <class Out>
bool WriteRuns(SxcRecordPool& pool, const RunList& runs, const SchemaNode* owner, Out& out) {
  for (const Run& run : runs) {
    const SchemaNode* node = owner->children[static_cast<size_t>(run.position)];
    if (node->HasCodedCount() && (run.count >= ByteCoder::kLimit || !out.AppendCoded(static_cast<uint32_t>(run.count))))
      return false;
    SxcRecord* r = run.first;
    // `i` grows by the current record's count before `r` moves on: a run of 5 made of records of 3
    // and 2 takes two passes.
    for (size_t i = 0; i < run.count; i += r->runCount, r = r->nextSibling)
      if (!AppendRecordBytes(pool, r, out))
        return false;
  }
  return true;
}

// The place of a child record among its parent node's children.
int32_t ChildPositionOf(const SchemaNode* parent, const SxcRecord* child) {
  // The position kept in the record saves a search; a negative one means that it was not set.
  return child->position >= 0 ? child->position : parent->ChildPosition(child->node);
}

// Groups the content records into runs of one node each, in child-list order.
bool CollectRuns(const SchemaNode* node, SxcRecord* first, RunList& runs) {
  // Positions 0, 0, 2 give two runs, with counts 2 and 1, while 0, 2, 0 is refused. The callers
  // may therefore rely on rising positions without repeats.
  for (SxcRecord* c = first; c; c = c->nextSibling) {
    int32_t position = ChildPositionOf(node, c);
    if (position < 0)
      return false;
    if (!runs.empty() && runs.back().position == position) {
      runs.back().count += c->runCount;
      continue;
    }
    if (!runs.empty() && position < runs.back().position)
      return false;
    runs.push_back({position, c, c->runCount});
  }
  return true;
}

// Codes an element or a sequence: the bits of the optional attributes, those of the optional
// children, then the children's runs. Attribute values are not written here. A missing required
// attribute or child, or a count the schema does not allow, gives false, possibly after some bytes
// have gone out.
template <class Out>
bool EncodeContent(SxcRecordPool& pool, SxcRecord* record, Out& out) {
  const SchemaNode* node = record->node;
  // An element of text alone (a glyph list, a name) codes nothing but its value.
  if (node->attributes.empty() && node->children.empty() && !record->firstChild)
    return true;
  // Attributes present: bits for the usual few, a list past 64.
  const size_t attributeCount = node->attributes.size();
  const bool wide = attributeCount > 64;
  uint64_t present = record->attributeBits;
  if (!record->firstChild && !wide && node->optionalAttributes >= 0) {
    // The usual record (a glyph's code, a sequence met empty): no runs to
    // collect, every child absent.
    if ((node->requiredAttributeBits & ~present) != 0)
      return false;
    BitWriter<Out> bits(out);
    // Each pass handles the lowest optional attribute left and then clears its bit. With optional
    // bits 1010 and present bits 1000 it puts false for attribute 1 and true for attribute 3.
    for (uint64_t optional = node->optionalAttributeBits; optional != 0; optional &= optional - 1)
      bits.Put(((present >> std::countr_zero(optional)) & 1) != 0);
    for (const SchemaNode* c : node->children) {
      if (!c->IsOptional())
        return false;
      bits.Put(false);
    }
    bits.Finish();
    return true;
  }
  std::vector<uint8_t> presentList;
  if (wide)
    presentList.assign(attributeCount, 0);
  // Attribute records stand first: those of a wide element, or of trees built without the bits.
  SxcRecord* child = record->firstChild;
  // The loop stops at the first record that is no attribute, and `child` then starts the content
  // that CollectRuns goes through.
  for (; child && child->node->kind == SCHEMA_ATTRIBUTE; child = child->nextSibling) {
    int32_t position = child->position >= 0 ? child->position : node->AttributePosition(child->node);
    if (position < 0)
      return false;
    // A position past 63 has no bit in `present`, which is why wide elements use the list.
    if (wide)
      presentList[static_cast<size_t>(position)] = 1;
    else
      present |= uint64_t(1) << position;
  }
  RunList runs;
  if (!CollectRuns(node, child, runs))
    return false;

  BitWriter<Out> bits(out);
  if (!wide && node->optionalAttributes >= 0) {
    // The schema's own marks of its optional and required attributes.
    if ((node->requiredAttributeBits & ~present) != 0)
      return false;
    for (uint64_t optional = node->optionalAttributeBits; optional != 0; optional &= optional - 1)
      bits.Put(((present >> std::countr_zero(optional)) & 1) != 0);
  } else {
    for (size_t i = 0; i < attributeCount; ++i) {
      const bool here = wide ? presentList[i] != 0 : ((present >> i) & 1) != 0;
      if (node->attributes[i]->IsOptional())
        bits.Put(here);
      else if (!here)
        return false;
    }
  }
  // The runs rise by position, so one pass over the children meets them in step; a child that does
  // not match the next run is absent.
  auto run = runs.begin();
  for (size_t i = 0; i < node->children.size(); ++i) {
    const SchemaNode* c = node->children[i];
    size_t count = 0;
    if (run != runs.end() && run->position == static_cast<int32_t>(i))
      count = (run++)->count;
    if (c->IsOptional())
      bits.Put(count > 0);
    else if (count == 0)
      return false;
    if (count > 0 && !CountFits(c, count))
      return false;
  }
  // The runs start on a fresh byte, because the decoder takes the bits as whole bytes.
  bits.Finish();
  return WriteRuns(pool, runs, node, out);
}

// Codes a choice as the number of its alternative, counted from 1, then a count if the node needs
// one, then the records. The third alternative met once gives 3, or 3 and 1 with a coded count.
// Zero stands for an empty choice.
template <class Out>
bool EncodeChoice(SxcRecordPool& pool, SxcRecord* record, Out& out) {
  const SchemaNode* node = record->node;
  if (!record->firstChild) {
    out.AppendByte(0);
    return true;
  }
  if (record->firstChild == record->lastChild && record->firstChild->runCount == 1) {
    // The usual choice: one record of one alternative.
    SxcRecord* only = record->firstChild;
    const int32_t position = ChildPositionOf(node, only);
    if (position < 0)
      return false;
    const SchemaNode* chosen = node->children[static_cast<size_t>(position)];
    if (!CountFits(chosen, 1))
      return false;
    if (!out.AppendCoded(static_cast<uint32_t>(position) + 1) || (chosen->HasCodedCount() && !out.AppendCoded(1)))
      return false;
    return AppendRecordBytes(pool, only, out);
  }
  RunList runs;
  // Two runs would mean two different alternatives, which one number cannot tell.
  if (!CollectRuns(node, record->firstChild, runs) || runs.size() != 1)
    return false;
  const SchemaNode* chosen = node->children[static_cast<size_t>(runs[0].position)];
  if (!CountFits(chosen, runs[0].count))
    return false;
  return out.AppendCoded(static_cast<uint32_t>(runs[0].position) + 1) && WriteRuns(pool, runs, node, out);
}

// Codes an "all" group, whose children may come in any order, so each is preceded by its number
// from 1. The first pass checks that no child repeats and that no required one is missing; nothing
// is written before that is settled.
template <class Out>
bool EncodeAll(SxcRecordPool& pool, SxcRecord* record, Out& out) {
  const SchemaNode* node = record->node;
  std::vector<bool> seen(node->children.size());
  uint32_t optionalPresent = 0;
  for (SxcRecord* c = record->firstChild; c; c = c->nextSibling) {
    int32_t position = ChildPositionOf(node, c);
    if (position < 0 || seen[static_cast<size_t>(position)] || c->node->HasCodedCount() || c->node->maxOccurs != 1 ||
        c->runCount != 1)
      return false;
    seen[static_cast<size_t>(position)] = true;
    optionalPresent += c->node->IsOptional() ? 1 : 0;
  }
  for (size_t i = 0; i < node->children.size(); ++i)
    if (!node->children[i]->IsOptional() && !seen[i])
      return false;
  // Just the optional children are counted; the decoder adds the required ones itself.
  if (node->optionalChildren > 0 && !out.AppendCoded(optionalPresent))
    return false;
  for (SxcRecord* c = record->firstChild; c; c = c->nextSibling) {
    if (!out.AppendCoded(static_cast<uint32_t>(ChildPositionOf(node, c)) + 1) || !AppendRecordBytes(pool, c, out))
      return false;
  }
  return true;
}

template <class Out>
bool EncodeAny(SxcRecordPool& pool, SxcRecord* record, Out& out) {
  if (!record || !record->node)
    return false;
  switch (record->node->kind) {
  case SCHEMA_ELEMENT:
  case SCHEMA_SEQUENCE:
    return EncodeContent(pool, record, out);
  case SCHEMA_CHOICE:
    return EncodeChoice(pool, record, out);
  case SCHEMA_ALL:
    return EncodeAll(pool, record, out);
  // Other kinds, attributes among them, put nothing into the body.
  default:
    return true;
  }
}

// A record's coded form in the pool: closed children are linked in, not copied.
// The record's own bytes between two children (a choice's number, presence
// bits, counts: mostly a byte or two each) are gathered and appended at once.
class FormOut {
public:
  FormOut(SxcRecordPool& pool, SxcRecord* record) : m_pool(pool), m_record(record) {}
  void Append(const void* data, size_t count) {
    if (count <= sizeof m_gathered - m_used) {
      std::memcpy(m_gathered + m_used, data, count);
      m_used += count;
      return;
    }
    // What was gathered goes first so that the bytes keep their order; data that did not fit then
    // goes straight to the pool.
    Flush();
    m_pool.AppendBytes(m_record, static_cast<const uint8_t*>(data), count);
  }
  void AppendByte(uint8_t byte) {
    if (m_used == sizeof m_gathered)
      Flush();
    m_gathered[m_used++] = byte;
  }
  bool AppendCoded(uint32_t value) {
    // Positions and counts mostly take the one-byte code: the value itself.
    if (value < 0x80) {
      AppendByte(static_cast<uint8_t>(value));
      return true;
    }
    return AppendByteCoded(*this, value);
  }
  void AppendForm(const SxcRecord* child) {
    // A child that codes nothing (an element of text alone) ends no gathering.
    if (child->firstPiece == SIZE_MAX)
      return;
    // Linking the child puts its pieces at the end of the chain, so the bytes gathered before it
    // have to be there already.
    Flush();
    m_pool.AppendForm(m_record, child);
  }
  // Appends the bytes gathered; the form is whole once this is called.
  void Flush() {
    if (m_used > 0)
      m_pool.AppendGathered(m_record, m_gathered, m_used);
    m_used = 0;
  }

private:
  SxcRecordPool& m_pool;
  SxcRecord* m_record;
  uint8_t m_gathered[SxcRecordPool::kGathered];
  size_t m_used = 0;
};

// A coded form copied into a byte list.
class ListOut {
public:
  // Offers the same calls as FormOut, so the Encode templates work with either; here a closed
  // child's pieces are copied and the pool stays unchanged.
  ListOut(const SxcRecordPool& pool, ByteList& out) : m_pool(pool), m_out(out) {}
  void Append(const void* data, size_t count) { m_out.Append(data, count); }
  void AppendByte(uint8_t byte) { m_out.AppendByte(byte); }
  bool AppendCoded(uint32_t value) { return m_out.AppendCoded(value); }
  void AppendForm(const SxcRecord* child) {
    m_pool.ForEachPiece(child, [&](const uint8_t* data, size_t count) { m_out.Append(data, count); });
  }

private:
  const SxcRecordPool& m_pool;
  ByteList& m_out;
};

}  // namespace

// Works on open and closed records below `record` alike, and codes `record` itself anew from its
// children. On false, `out` may already hold part of the form.
bool EncodeRecord(SxcRecordPool& pool, SxcRecord* record, ByteList& out) {
  ListOut list(pool, out);
  return EncodeAny(pool, record, list);
}

// Codes the record into the pool, with `lead` in front unless it is zero, and frees its children.
// The record counts as coded even when the answer is false, so the caller has to heed the answer.
bool CloseRecord(SxcRecordPool& pool, SxcRecord* record, uint32_t lead) {
  // An open record holds no bytes: its coded form goes straight into the pool.
  record->codedSize = 0;
  record->firstPiece = record->lastPiece = SIZE_MAX;
  const SchemaNode* node = record->node;
  if (lead == 0 && !record->firstChild && node && node->kind == SCHEMA_ELEMENT && node->attributes.empty() &&
      node->children.empty()) {
    // An element of text alone (a glyph list, a name) codes nothing but its value.
    record->coded = true;
    return true;
  }
  FormOut out(pool, record);
  bool ok = (lead == 0 || out.AppendCoded(lead)) && EncodeAny(pool, record, out);
  // The last bytes may still be in the gathering buffer; without this they would be missing from
  // the form.
  out.Flush();
  record->coded = true;
  // Most records closed (a glyph's code, an element of text alone) have none.
  if (record->firstChild)
    pool.FreeChildren(record);
  return ok;
}

SxcValueTables::~SxcValueTables() {
  if (m_fd >= 0)
    ::close(m_fd);
}

// Moves the table's values to the end of the spill file and notes where they lie. The memory is
// cleared only after every byte is written and the place is noted; on a failure the values stay in
// memory and spilling is switched off for good.
void SxcValueTables::Spill(Table& table) {
  if (m_fd < 0) {
    m_fd = platform::CreateUnnamedFile("");
    if (m_fd < 0) {
      m_spilling = false;
      return;
    }
  }
  uint64_t at = m_fileSize;
  bool ok = true;
  table.values.ForEachChunk([&](const uint8_t* data, size_t size) {
    while (ok && size > 0) {
      // A write may take just part of the data, so the loop goes on from there. An interrupted
      // call is repeated, and a write of zero bytes counts as a failure, or the loop might not
      // end.
      const ssize_t written = ::pwrite(m_fd, data, size, static_cast<off_t>(at));
      if (written < 0 && errno == EINTR)
        continue;
      ok = written > 0;
      if (ok) {
        data += written;
        size -= static_cast<size_t>(written);
        at += static_cast<uint64_t>(written);
      }
    }
  });
  if (!ok) {
    m_spilling = false;  // the values stay where they are
    return;
  }
  try {
    table.spilled.push_back({m_fileSize, table.values.Size()});
  } catch (const std::bad_alloc&) {
    m_spilling = false;
    return;
  }
  // Moved only now, so a failed spill leaves no gap in the file's accounting.
  m_fileSize = at;
  table.spilledSize += table.values.Size();
  table.values.Clear();
}

bool SxcValueTables::ReadSpilled(uint64_t offset, uint8_t* buffer, size_t size) const {
  while (size > 0) {
    const ssize_t got = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means that the file ended before `size` bytes were read, which is a failure too.
    if (got <= 0)
      return false;
    buffer += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Gives the node's table, making it on first use. Spilling is decided here, on lookup, so a table
// that has reached kSpillSize is written out before the caller gets it.
SxcValueTables::Table& SxcValueTables::Find(const SchemaNode* node) {
  // Node indexes are small (the schema's node count): a table is found by
  // index; the map keeps them in the order they are written.
  const int32_t index = node->index;
  if (index >= 0 && static_cast<size_t>(index) < m_byIndex.size() && m_byIndex[static_cast<size_t>(index)]) {
    Table& table = *m_byIndex[static_cast<size_t>(index)];
    if (m_spilling && table.values.Size() >= kSpillSize)
      Spill(table);
    return table;
  }
  auto it = m_tables.find(index);
  if (it == m_tables.end()) {
    it = m_tables.try_emplace(index).first;
    it->second.node = node;
  }
  // The bound keeps one large index from blowing up the vector; indexes outside it go through the
  // map each time. The vector points into the map, so its entries must not move.
  if (index >= 0 && index < kIndexedNodes) {
    if (static_cast<size_t>(index) >= m_byIndex.size())
      m_byIndex.resize(static_cast<size_t>(index) + 1, nullptr);
    m_byIndex[static_cast<size_t>(index)] = &it->second;
  }
  if (m_spilling && it->second.values.Size() >= kSpillSize)
    Spill(it->second);
  return it->second;
}

namespace {

std::string_view SkipLeadingBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\f' || text[i] == '\v'))
    ++i;
  return text.substr(i);
}

// Reads leading digits and ignores what follows: " -12abc" gives -12, and a text without digits
// gives 0. Values out of range are held to the nearest limit.
int32_t ParseInt(std::string_view text) {
  text = SkipLeadingBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    // Capping after each digit keeps the 64-bit value from overflowing however long the text is.
    // The cap is 2147483648, one above the largest int32, so that -2147483648 can still be
    // reached.
    if (value > int64_t(INT32_MAX) + 1)
      value = int64_t(INT32_MAX) + 1;
  }
  if (negative)
    value = -value;
  if (value > INT32_MAX)
    value = INT32_MAX;
  return static_cast<int32_t>(value);
}

double ParseReal(std::string_view text) {
  text = SkipLeadingBlanks(text);
  // std::from_chars takes no leading plus sign. It stops at the first character that does not fit,
  // so "+1.5x" gives 1.5; an error or a value out of range gives 0.
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

bool IsTrue(std::string_view text) {
  if (text == "1")
    return true;
  if (text.size() != 4)
    return false;
  static const char kTrue[] = "true";
  for (size_t i = 0; i < 4; ++i)
    if ((text[i] | 0x20) != kTrue[i])
      return false;
  return true;
}

}  // namespace

namespace {

void AppendInt32Value(ByteList& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  // Lowest byte first whatever the machine, as GetInt in the decoder reads it: 258 becomes 02 01
  // 00 00.
  const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out.Append(le, 4);
}

void AppendRealValue(ByteList& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint8_t le[8];
  for (int i = 0; i < 8; ++i)
    le[i] = static_cast<uint8_t>(bits >> (8 * i));
  out.Append(le, 8);
}

}  // namespace

// Appends one value in the layout that WriteValue in the decoder expects. Text that does not parse
// still gives a value, zero or false, so the table keeps its place; an unknown type appends
// nothing.
void AppendSxcValue(ByteList& out, int32_t valueType, std::string_view text, bool terminate) {
  switch (valueType) {
  case SCHEMA_VALUE_BOOL:
    out.AppendByte(IsTrue(text) ? 1 : 0);
    break;
  case SCHEMA_VALUE_INT:
    AppendInt32Value(out, ParseInt(text));
    break;
  case SCHEMA_VALUE_REAL:
  case SCHEMA_VALUE_REAL2:
    AppendRealValue(out, ParseReal(text));
    break;
  case SCHEMA_VALUE_TEXT:
  case SCHEMA_VALUE_TEXT2:
  case SCHEMA_VALUE_TEXT3:
    out.Append(text.data(), text.size());
    // The zero byte parts this text from the next. Without it, bytes appended later would continue
    // the same text.
    if (terminate)
      out.AppendByte(0);
    break;
  default:
    break;
  }
}

std::string SxcTypedValueText(const SxcTypedValue& value, int32_t decimals) {
  switch (value.kind) {
  case SxcTypedValue::kInteger:
    return xmltext::Integer(value.integer);
  case SxcTypedValue::kReal:
    return xmltext::Real(value.real, decimals);
  case SxcTypedValue::kBool:
    return value.flag ? "true" : "false";
  default:
    return {};
  }
}

// Appends what the value's XML text would have given, and skips the text where value and type
// agree. False means that nothing was appended.
bool AppendTypedSxcValue(ByteList& out, int32_t valueType, const SxcTypedValue& value, int32_t decimals,
                         bool terminate) {
  switch (valueType) {
  case SCHEMA_VALUE_BOOL:
    if (value.kind == SxcTypedValue::kBool) {
      out.AppendByte(value.flag ? 1 : 0);
      return true;
    }
    break;
  case SCHEMA_VALUE_INT:
    if (value.kind == SxcTypedValue::kInteger) {
      AppendInt32Value(out, value.integer);
      return true;
    }
    break;
  case SCHEMA_VALUE_REAL:
  case SCHEMA_VALUE_REAL2: {
    // An integer's digits read back as the integer; a real's text as RealReadBack tells.
    double readBack = 0;
    if (value.kind == SxcTypedValue::kInteger) {
      AppendRealValue(out, static_cast<double>(value.integer));
      return true;
    }
    // Coded from the value read back rather than from value.real, since writing with `decimals`
    // may round it.
    if (value.kind == SxcTypedValue::kReal && xmltext::RealReadBack(value.real, decimals, readBack)) {
      AppendRealValue(out, readBack);
      return true;
    }
    break;
  }
  default:
    break;
  }
  // Other pairs go through the text, with the parsing rules above: a true flag in an integer table
  // becomes "true" and so 0.
  const std::string text = SxcTypedValueText(value, decimals);
  // An empty text is a value for text types alone; for the others there is nothing to parse.
  if (text.empty() && !IsTextValueType(valueType))
    return false;
  AppendSxcValue(out, valueType, text, terminate);
  return true;
}

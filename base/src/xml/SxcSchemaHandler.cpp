/*
 * Matches a stream of XML start, text and end callbacks against a schema while building a tree of
 * records and appending values to the tables of the schema nodes. A stack of frames holds the open
 * elements and the schema groups around them, above a document frame that has no node. A start
 * callback searches the schema and pushes frames; an end callback pops them and counts the
 * occurrence in the enclosing groups. Text waits until the next start or end callback flushes it.
 * StartDocument must run first, because the other callbacks read the top frame. m_stop marks both
 * failure and a closed root, so a later callback withdraws m_success.
 */
#include <base/XmlReader.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace {

// Groups and the document frame count too, so elements can nest less deeply than this.
constexpr size_t kMaxFrames = 4096;
// Frames one element lookup may try before the schema is taken as hostile.
constexpr int kMaxSearchSteps = 100000;

constexpr const char* kStartMessage = "invalidate node found in startElement: ";
constexpr const char* kEndMessage = "invalidate node found in endElement: ";
constexpr const char* kCharactersMessage = "invalidate characters found: ";
constexpr const char* kAllMessage = "error syntax of ALL: ";

// False for the document frame, whose node is null, so loops that close groups stop there as well
// as at an element.
bool IsGroup(const SchemaNode* node) {
  return node && node->kind != SCHEMA_ELEMENT;
}

}  // namespace

CSxcSchemaHandler::CSxcSchemaHandler(const SchemaRef& schema, SxcRecordPool& pool, SxcRecord* tree,
                                     SxcValueTables& tables)
    : m_schema(schema), m_pool(pool), m_tree(tree), m_tables(tables) {}

// Prints only the first message of a document; later ones usually just follow from the same
// failure.
void CSxcSchemaHandler::Message(const char* what, const char* name) {
  if (m_messagePrinted)
    return;
  m_messagePrinted = true;
  std::printf("\n%s%s", what, name ? name : "");
  std::fflush(stdout);
}

void CSxcSchemaHandler::Reject(const char* what, const char* name) {
  m_stop = true;
  m_success = false;
  Message(what, name);
}

void CSxcSchemaHandler::StartDocument() {
  m_frames.clear();
  m_pending.clear();
  m_pendingTyped = SxcTypedValue();
  m_hasPending = false;
  m_messagePrinted = false;
  m_success = false;
  // With no schema or tree the handler starts out stopped, so each callback fails before it
  // touches the frame list, which is empty here.
  if (!m_schema.schema || !m_tree) {
    m_stop = true;
    return;
  }
  m_stop = false;
  SchemaFrame document;
  // The bottom frame keeps a null node and the caller's tree as its record, so the root element's
  // record is appended like any other child.
  document.record = m_tree;
  m_frames.push_back(document);
}

// Opens a node under the top frame and appends its record to that frame's record. At the frame
// limit it returns false with nothing changed, so the caller has nothing to undo.
bool CSxcSchemaHandler::PushFrame(const SchemaNode* node, int32_t position) {
  if (m_frames.size() >= kMaxFrames)
    return false;
  const SchemaNode* enclosing = Top().owner;
  // A group inside an element with text content keeps that element as owner, so text met while the
  // group is open still goes to the element's values.
  const SchemaNode* owner = (node->kind == SCHEMA_ELEMENT || !enclosing || !enclosing->textContent) ? node : enclosing;
  size_t seenEnd = Top().seenEnd;
  if (node->kind == SCHEMA_ALL) {
    // Marks of its own, none set, past those of the groups open below.
    const size_t count = node->children.size();
    // The mark list only grows and is reused. If the groups below end at 2 and this one has 3
    // children, its marks are 2 to 4 and seenEnd becomes 5; closing the frame needs no cleanup.
    if (m_seen.size() < seenEnd + count)
      m_seen.resize(seenEnd + count);
    std::fill_n(m_seen.begin() + static_cast<std::ptrdiff_t>(seenEnd), count, uint8_t(0));
    seenEnd += count;
  }
  SxcRecord* record = m_pool.AppendChild(Top().record, node);
  record->position = position;
  // Built in place: Top() is not used once the list may have grown.
  SchemaFrame& frame = m_frames.emplace_back();
  frame.node = node;
  frame.owner = owner;
  frame.record = record;
  frame.seenEnd = seenEnd;
  return true;
}

// Undoes the latest PushFrame after a failed search. The frame goes first, so that Top() is the
// parent whose last child is the record to remove.
void CSxcSchemaHandler::DropFrame() {
  m_frames.pop_back();
  m_pool.RemoveLastChild(Top().record);
}

bool CSxcSchemaHandler::CloseGroup() {
  if (Top().folded) {
    // Its element's record, closed already, stands in its place.
    m_frames.pop_back();
    return true;
  }
  // The record is fetched before the pop, since afterwards Top() is the parent, which Compact
  // needs.
  SxcRecord* record = Top().record;
  m_frames.pop_back();
  return CloseRecord(m_pool, record) && m_pool.Compact(Top().record, record);
}

// Returns the index of the matching alternative if the choice can be folded. For a choice of a and
// b, each met once, "b" gives 1 and "c" gives kFoldNone. A nested group reached before a match, or
// a match that may repeat, gives kFoldNot and the ordinary walk follows.
int32_t CSxcSchemaHandler::FoldedAlternative(const SchemaNode* choice, std::string_view name, int32_t nameId) {
  for (size_t k = 0; k < choice->children.size(); ++k) {
    const SchemaNode* alternative = choice->children[k];
    if (alternative->kind != SCHEMA_ELEMENT)
      return kFoldNot;  // the walk tries the group's elements in their place
    if (nameId >= 0 ? alternative->nameId == nameId : alternative->nameUtf8 == name)
      return alternative->maxOccurs == 1 ? static_cast<int32_t>(k) : kFoldNot;
  }
  return kFoldNone;
}

// Searches depth first below one frame and leaves the path to the found element on the stack.
// Frames are addressed by index because pushing may move the list. Positions change only on
// success, so a failed search leaves the frame as it was.
bool CSxcSchemaHandler::SearchFrame(size_t frame, std::string_view name, int32_t nameId) {
  const SchemaNode* node = m_frames[frame].node;
  // Elements and sequences look from their current position on, so earlier children cannot come
  // back; choices and ALL groups look through all their children.
  size_t start = (node->kind == SCHEMA_ELEMENT || node->kind == SCHEMA_SEQUENCE)
                     ? static_cast<size_t>(m_frames[frame].position) : 0;
  auto takePosition = [&](size_t i) {
    SchemaFrame& f = m_frames[frame];
    // The counter belongs to one position: staying there keeps counting repeats, while moving to
    // another child starts again at zero.
    if (f.position != static_cast<int32_t>(i)) {
      f.position = static_cast<int32_t>(i);
      f.counter = 0;
    }
  };
  for (size_t i = start; i < node->children.size(); ++i) {
    const SchemaNode* child = node->children[i];
    if (child->kind == SCHEMA_ELEMENT) {
      if (nameId >= 0 ? child->nameId != nameId : child->nameUtf8 != name)
        continue;
      takePosition(i);
      return PushFrame(child, static_cast<int32_t>(i));
    }
    // Counts groups, not elements, and includes those found in nested calls, which bounds the work
    // on deeply nested or recursive groups.
    if (++m_searchSteps > kMaxSearchSteps)
      return false;
    // Most choices met (every element of any order stands in one) hold one
    // element met once: it takes the choice's place, with no record or walk
    // of the choice's own. The walk's outcome is the same: the choice's
    // frame and the element's, or nothing found in it.
    const int32_t alternative = child->kind == SCHEMA_CHOICE && m_frames.size() + 1 < kMaxFrames
                                    ? FoldedAlternative(child, name, nameId) : kFoldNot;
    if (alternative == kFoldNone)
      continue;
    if (alternative >= 0) {
      takePosition(i);
      const SchemaNode* enclosing = m_frames[frame].owner;
      // The folded choice borrows its parent's record, so the element's record is appended
      // straight to the parent.
      SxcRecord* parent = m_frames[frame].record;
      const size_t seenEnd = Top().seenEnd;
      SchemaFrame& group = m_frames.emplace_back();
      group.seenEnd = seenEnd;
      group.node = child;
      group.owner = (!enclosing || !enclosing->textContent) ? child : enclosing;
      group.record = parent;
      group.position = alternative;
      group.folded = true;
      // The result needs no check: the test above left room for two frames. With 4094 open, the
      // choice makes 4095 and the element 4096.
      PushFrame(child->children[static_cast<size_t>(alternative)], static_cast<int32_t>(i));
      // Stored one higher than the index, so that zero can mean an element that is not folded.
      Top().lead = static_cast<uint32_t>(alternative) + 1;
      return true;
    }
    if (!PushFrame(child, static_cast<int32_t>(i)))
      return false;
    if (SearchFrame(m_frames.size() - 1, name, nameId)) {
      takePosition(i);
      return true;
    }
    DropFrame();
  }
  return false;
}

// Finds where a new element fits, innermost frame first. When a group has no place for it, the
// group is closed and the frame below is tried; the nearest open element ends the search, as a
// child cannot fit outside its parent.
bool CSxcSchemaHandler::Locate(const char* name, int32_t nameId) {
  if (!Top().node) {
    const SchemaNode* root = m_schema.schema->FindRootUtf8(name);
    return root && PushFrame(root, -1);
  }
  // The budget covers the whole lookup, including the retries after groups are closed.
  m_searchSteps = 0;
  // A name known to the schema is compared by its place: its text is not needed.
  const std::string_view text = nameId >= 0 ? std::string_view() : std::string_view(name);
  for (;;) {
    if (SearchFrame(m_frames.size() - 1, text, nameId))
      return true;
    if (!IsGroup(Top().node))
      return false;
    if (!CloseGroup()) {
      Reject(kStartMessage, name);
      return false;
    }
  }
}

// Stores the values of known attributes and skips unknown ones. It fails on a value that cannot be
// stored, on empty text for a type other than text, or when a required attribute is absent.
bool CSxcSchemaHandler::TakeAttributes(const SchemaNode* node, const SxcAttribute* attributes, size_t given,
                                       int32_t decimals) {
  if (node->attributes.empty())
    return true;
  // Marks of the attributes met: bits on the stack for the usual few.
  const size_t count = node->attributes.size();
  // Up to 64 attributes fit the 64-bit mask; the shift below would be undefined for position 64
  // and above.
  const bool wide = count > 64;
  uint64_t marks = 0;
  if (wide)
    m_present.assign(count, false);
  size_t next = 0;
  for (size_t i = 0; i < given; ++i) {
    const std::string_view name = attributes[i].name;
    const int32_t nameId = attributes[i].nameId;
    // Writers mostly follow the schema's order: look from the previous match on.
    size_t position = next, tried = 0;
    while (tried < count && (nameId >= 0 ? node->attributes[position]->nameId != nameId
                                         : std::string_view(node->attributes[position]->nameUtf8) != name)) {
      position = position + 1 == count ? 0 : position + 1;
      ++tried;
    }
    if (tried == count)
      continue;
    // Wraps at the end: with 3 attributes, a match at 2 makes the next search start at 0.
    next = position + 1 == count ? 0 : position + 1;
    const SchemaNode* attribute = node->attributes[position];
    // The usual element marks its attributes in its own record; a wide one keeps a record each.
    if (wide) {
      m_present[position] = true;
      m_pool.AppendChild(Top().record, attribute)->position = static_cast<int32_t>(position);
    } else {
      marks |= uint64_t(1) << position;
    }
    ByteList& values = m_tables.Get(attribute).values;
    if (attributes[i].typed.kind != SxcTypedValue::kNone) {
      if (!AppendTypedSxcValue(values, attribute->valueType, attributes[i].typed, decimals, true))
        return false;
      continue;
    }
    if (attributes[i].text.empty() && !IsTextValueType(attribute->valueType))
      return false;
    AppendSxcValue(values, attribute->valueType, attributes[i].text, true);
  }
  // Every required attribute must be there: its value is read back unconditionally.
  if (!wide) {
    Top().record->attributeBits |= marks;
    if (node->optionalAttributes >= 0)
      return (node->requiredAttributeBits & ~marks) == 0;
  }
  for (size_t i = 0; i < count; ++i) {
    const bool present = wide ? static_cast<bool>(m_present[i]) : ((marks >> i) & 1) != 0;
    if (!present && !node->attributes[i]->IsOptional())
      return false;
  }
  return true;
}

bool CSxcSchemaHandler::EnterLeadingGroups(const SchemaNode* node) {
  for (size_t i = 0; i < node->children.size(); ++i) {
    const SchemaNode* child = node->children[i];
    if (child->kind == SCHEMA_ELEMENT)
      break;
    if (child->minOccurs >= 1 && (!PushFrame(child, static_cast<int32_t>(i)) || !EnterLeadingGroups(child)))
      return false;
  }
  return true;
}

// Writes the waiting text to the owner's values and ends the segment where one is due. A mixed
// element with two children has three segments: before, between and after them.
void CSxcSchemaHandler::FlushPending(bool endOfElement) {
  const SchemaNode* owner = Top().owner;
  if (!owner) {
    m_pending.clear();
    m_pendingTyped = SxcTypedValue();
    m_hasPending = false;
    return;
  }
  // A text segment ends here: before a child of a mixed element, or at the end
  // of an element that holds text.
  const bool segmentEnds = owner->textContent || (endOfElement && owner->children.empty());
  if (m_hasPending) {
    // The text's terminator goes with it: the bytes of the value and then a zero.
    const bool terminate = segmentEnds && IsTextValueType(owner->valueType);
    ByteList& values = m_tables.Get(owner).values;
    if (m_pendingTyped.kind != SxcTypedValue::kNone) {
      AppendTypedSxcValue(values, owner->valueType, m_pendingTyped, m_pendingDecimals, terminate);
      m_pendingTyped = SxcTypedValue();
    } else {
      AppendSxcValue(values, owner->valueType, m_pending, terminate);
    }
    m_pending.clear();
    m_hasPending = false;
    if (terminate)
      return;
  }
  // Reached with the segment still open if nothing was pending or the type is not text. An empty
  // text segment is stored as its terminator alone, which keeps the number of segments right.
  if (!segmentEnds)
    return;
  if (IsTextValueType(owner->valueType))
    m_tables.Get(owner).values.AppendByte(0);
  else if (owner->textContent)
    m_tables.Get(owner);
}

void CSxcSchemaHandler::Characters(const char* text, int length) {
  if (m_stop || !Top().node) {
    Message(kCharactersMessage, std::string(text, static_cast<size_t>(length)).c_str());
    m_success = false;
    return;
  }
  // Text inside an element that holds only child elements is dropped without an error.
  const SchemaNode* owner = Top().owner;
  if (!owner || (!owner->textContent && !owner->children.empty()))
    return;
  PendingTypedAsText();
  m_pending.append(text, static_cast<size_t>(length));
  m_hasPending = true;
}

// Turns a waiting typed value into text so that further characters can be appended. Overwriting
// m_pending loses nothing, as a typed value is only kept when no text was waiting.
void CSxcSchemaHandler::PendingTypedAsText() {
  if (m_pendingTyped.kind == SxcTypedValue::kNone)
    return;
  m_pending = SxcTypedValueText(m_pendingTyped, m_pendingDecimals);
  m_pendingTyped = SxcTypedValue();
}

void CSxcSchemaHandler::TypedCharacters(const SxcTypedValue& value, int32_t decimals) {
  if (m_stop || !Top().node || m_hasPending) {
    // A message names the text; text before it takes the value as text.
    const std::string text = SxcTypedValueText(value, decimals);
    Characters(text.data(), static_cast<int>(text.size()));
    return;
  }
  const SchemaNode* owner = Top().owner;
  if (!owner || (!owner->textContent && !owner->children.empty()))
    return;
  m_pendingTyped = value;
  m_pendingDecimals = decimals;
  m_hasPending = true;
}

void CSxcSchemaHandler::StartElement(const char* localName, const char*, const char** attributes) {
  m_attributeViews.clear();
  // The array alternates names and values and ends with a null name; a null value is taken as
  // empty text.
  for (size_t i = 0; attributes && attributes[i]; i += 2)
    m_attributeViews.push_back({attributes[i], attributes[i + 1] ? attributes[i + 1] : "", {}});
  StartElementWith(localName, -1, m_attributeViews.data(), m_attributeViews.size(), 3);
}

void CSxcSchemaHandler::StartElementWith(const char* name, int32_t nameId, const SxcAttribute* attributes,
                                         size_t count, int32_t decimals) {
  if (m_stop) {
    Message(kStartMessage, name);
    m_success = false;
    return;
  }
  // Must come before Locate, which may close groups and push frames: the text before this element
  // belongs to the owner at the top now.
  FlushPending(false);
  if (!Locate(name, nameId)) {
    // Often no message has been printed yet; the next callback then finds m_stop set and prints
    // one.
    m_stop = true;
    return;
  }
  const SchemaNode* node = Top().node;
  if (!TakeAttributes(node, attributes, count, decimals) || !EnterLeadingGroups(node))
    m_stop = true;
}

// Counts one finished occurrence in the group on top. A group that is thereby complete is closed
// and counts as an occurrence in the group around it, and so on until an element or the document
// is on top.
void CSxcSchemaHandler::CountOccurrence(const SchemaNode* ended) {
  while (IsGroup(Top().node)) {
    SchemaFrame& group = Top();
    const SchemaNode* node = group.node;
    ++group.counter;
    if (node->kind == SCHEMA_SEQUENCE) {
      // With maxOccurs 2, the first end leaves the counter at 1 and the position in place; the
      // second moves to the next child. -1 means no limit.
      if (ended->maxOccurs == -1 || group.counter < ended->maxOccurs)
        return;
      ++group.position;
      group.counter = 0;
      if (static_cast<size_t>(group.position) < node->children.size())
        return;
    } else if (node->kind == SCHEMA_CHOICE) {
      if (ended->maxOccurs == -1 || group.counter < ended->maxOccurs)
        return;
    } else {
      size_t position = static_cast<size_t>(group.position);
      const size_t count = node->children.size();
      uint8_t* seen = m_seen.data() + (group.seenEnd - count);
      // A child of an ALL group may occur once, so a mark already set is an error.
      if (position >= count || seen[position]) {
        const char* owner = "";
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
          if (it->node && it->node->kind == SCHEMA_ELEMENT) {
            owner = it->node->nameUtf8.c_str();
            break;
          }
        Reject(kAllMessage, owner);
        return;
      }
      seen[position] = 1;
      // The group closes by itself only when every child has been seen; otherwise it stays open
      // until a lookup or the element's end closes it.
      for (size_t k = 0; k < count; ++k)
        if (!seen[k])
          return;
    }
    if (!CloseGroup()) {
      Reject(kEndMessage, ended->nameUtf8.c_str());
      return;
    }
    // The schema node outlives the popped frame, so it can serve as the ended item one level up.
    ended = node;
  }
}

void CSxcSchemaHandler::EndElement(const char* localName, const char*) {
  EndElementWith(localName, -1);
}

void CSxcSchemaHandler::EndElementWith(const char* localName, int32_t nameId) {
  if (m_stop || !Top().node) {
    Message(kEndMessage, localName);
    m_success = false;
    return;
  }
  // Read before the flush, which clears the flag; CloseElement needs to know whether there was a
  // value.
  const bool hadPending = m_hasPending;
  FlushPending(true);
  CloseElement(localName, nameId, hadPending);
}

// A shortcut for an element without children and with nothing pending: the value goes straight to
// the table without being copied to m_pending. Other cases take the ordinary text and end
// callbacks.
void CSxcSchemaHandler::EndElementWithText(const char* localName, int32_t nameId, const char* text, int length) {
  const SchemaNode* owner = m_stop || !Top().node ? nullptr : Top().owner;
  if (!owner || m_hasPending || !owner->children.empty()) {
    Characters(text, length);
    if (!Finished())
      EndElementWith(localName, nameId);
    return;
  }
  // A simple element's text alone: what FlushPending makes of it, a value and its terminator.
  AppendSxcValue(m_tables.Get(owner).values, owner->valueType, std::string_view(text, static_cast<size_t>(length)),
                 IsTextValueType(owner->valueType));
  CloseElement(localName, nameId, true);
}

// Closes the groups still open inside the element, checks its name, then closes its record and
// counts it in the enclosing groups.
void CSxcSchemaHandler::CloseElement(const char* localName, int32_t nameId, bool hadPending) {
  while (IsGroup(Top().node)) {
    if (!CloseGroup()) {
      Reject(kEndMessage, localName);
      return;
    }
  }
  if (!Top().node) {
    // Only the document frame is left, so there is no element to end.
    m_stop = true;
    return;
  }
  const SchemaNode* node = Top().node;
  if (nameId >= 0 ? node->nameId != nameId : node->nameUtf8 != localName) {
    m_stop = true;
    Message(kEndMessage, localName);
    return;
  }
  // A simple element of a number or boolean type needs its value: the decoder reads one.
  if (node->children.empty() && node->valueType >= SCHEMA_VALUE_BOOL && node->valueType <= SCHEMA_VALUE_REAL2 &&
      !hadPending) {
    Reject(kEndMessage, localName);
    return;
  }
  SxcRecord* record = Top().record;
  // Both are taken from the frame before it is popped.
  const uint32_t lead = Top().lead;
  m_frames.pop_back();
  bool closed = CloseRecord(m_pool, record, lead);
  // An element in a folded choice's place stands for the choice from now on.
  if (lead != 0)
    record->node = Top().node;
  if (!closed || !m_pool.Compact(Top().record, record)) {
    Reject(kEndMessage, localName);
    return;
  }
  CountOccurrence(node);
  if (m_stop)
    return;
  // Back at the document frame, the root has closed: the only place where success is set, together
  // with the stop that refuses further content.
  if (!Top().node) {
    m_stop = true;
    m_success = true;
  }
}

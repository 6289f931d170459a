#pragma once
// The schema-checked XML reader: parses an XML file with Expat, checks each
// element against a binary schema while it builds the SXC record tree and
// value tables, and writes the SXC file when the whole document was accepted.
//
// The check is a schema-driven walk (sequence order, choice alternatives,
// the once-each rule of all groups, required attributes and children, value
// types); it is not a full schema validator. A rejected document gets one
// diagnostic line on standard output and no output file.
#include <base/BinarySchema.h>
#include <base/SxcRecord.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A piece of a document held in memory.
struct SxcPiece {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// How coding in memory ended: done, refused or damaged, or stopped at the
// memory bound (the caller codes through files instead).
enum class SxcMemoryResult { Done, Failed, OverLimit };

struct SchemaFrame {
  const SchemaNode* node = nullptr;   // null: the document level
  const SchemaNode* owner = nullptr;  // receives the character data met at this level
  int32_t counter = 0;                // occurrences of the child at `position`
  int32_t position = 0;               // index into node->children
  // All groups: the child positions met lie in the handler's store of
  // marks, the group's own (one per child) just before seenEnd; the marks
  // of the groups open below end at or before their own seenEnd.
  size_t seenEnd = 0;
  SxcRecord* record = nullptr;
  // A choice that holds one element met once keeps no record of its own:
  // the element's record stands in the choice's place in the parent's record
  // (`record` is the parent's), its coded form led by the alternative's
  // coded number, as the choice's form would be.
  bool folded = false;
  uint32_t lead = 0;  // an element's frame: the folded choice's coded number (0: none)
};

// An attribute as the coding writer hands it over: its name and its text, or
// a typed value whose text was not written (typed.kind other than kNone).
struct SxcAttribute {
  std::string_view name;
  std::string_view text;
  SxcTypedValue typed;
  int32_t nameId = -1;  // the name's SchemaName::id, when the writer resolved it (-1: compare the text)
};

// Receives the parser's events (names and text in UTF-8, as Expat gives them).
// One handler and one parse per encoded document. Not owned: the pool, tree
// and tables.
class CSxcSchemaHandler {
public:
  CSxcSchemaHandler(const SchemaRef& schema, SxcRecordPool& pool, SxcRecord* tree, SxcValueTables& tables);
  virtual ~CSxcSchemaHandler() = default;

  virtual void Characters(const char* text, int length);
  virtual void IgnorableCharacters(const char*, int) {}
  // `attributes`: name/value pairs ending with a null name.
  virtual void StartElement(const char* localName, const char* qualifiedName, const char** attributes);
  virtual void EndElement(const char* localName, const char* qualifiedName);
  virtual void StartDocument();
  // StartElement with the attributes as the coding writer keeps them; a
  // typed value codes as its text with `decimals` fraction digits would.
  // `nameId`: the name's SchemaName::id, or -1 for its text to be compared.
  void StartElementWith(const char* name, int32_t nameId, const SxcAttribute* attributes, size_t count,
                        int32_t decimals);
  void EndElementWith(const char* name, int32_t nameId);
  // Characters(text, length) and then EndElementWith(name, nameId), as one
  // call: the text of a simple element goes straight into its table.
  void EndElementWithText(const char* name, int32_t nameId, const char* text, int length);
  // Characters of one typed value, coded as its text would be.
  void TypedCharacters(const SxcTypedValue& value, int32_t decimals);
  virtual void EndDocument() {}

  bool Stopped() const { return m_stop; }
  bool Succeeded() const { return m_stop && m_success; }
  // True once a rejection has been reported: nothing later can change the result.
  bool Finished() const { return m_messagePrinted; }

private:
  SchemaFrame& Top() { return m_frames.back(); }
  // `position`: the node's place among the children of the top frame's node.
  bool PushFrame(const SchemaNode* node, int32_t position);
  // Pops a frame tried in a search and removes its record uncoded.
  void DropFrame();
  // `name` is zero-terminated; its text is measured only where no nameId stands for it.
  bool Locate(const char* name, int32_t nameId);
  bool SearchFrame(size_t frame, std::string_view name, int32_t nameId);
  // The alternative of `choice` that a name starts when it is an element
  // met once, reached before any group (kFoldNone: no element alternative
  // has the name and there is no group; kFoldNot: the choice takes its own
  // record and walk).
  static constexpr int32_t kFoldNone = -1, kFoldNot = -2;
  static int32_t FoldedAlternative(const SchemaNode* choice, std::string_view name, int32_t nameId);
  bool EnterLeadingGroups(const SchemaNode* node);
  bool TakeAttributes(const SchemaNode* node, const SxcAttribute* attributes, size_t count, int32_t decimals);
  // A typed value held for the text of the level: now as its text.
  void PendingTypedAsText();
  void FlushPending(bool endOfElement);
  // EndElementWith once the element's text is in its table.
  void CloseElement(const char* localName, int32_t nameId, bool hadPending);
  bool CloseGroup();
  void CountOccurrence(const SchemaNode* ended);
  void Reject(const char* what, const char* name);
  void Message(const char* what, const char* name);

  const SchemaRef& m_schema;
  SxcRecordPool& m_pool;
  SxcRecord* m_tree;
  SxcValueTables& m_tables;
  std::vector<SchemaFrame> m_frames;
  std::vector<uint8_t> m_seen;  // the marks of the open all groups (SchemaFrame::seenEnd)
  std::string m_pending;
  SxcTypedValue m_pendingTyped;  // the pending text when it is one typed value (m_hasPending set)
  int32_t m_pendingDecimals = 3;
  std::vector<SxcAttribute> m_attributeViews;  // StartElement's attributes, kept for reuse
  std::vector<bool> m_present;  // TakeAttributes' marks past 64 attributes, kept for reuse
  bool m_hasPending = false;
  int m_searchSteps = 0;
  bool m_stop = false;
  bool m_success = false;
  bool m_messagePrinted = false;
};

// Owns an Expat parser (UTF-8 build) that feeds one handler.
class SaxFileParser {
public:
  explicit SaxFileParser(CSxcSchemaHandler& handler) : m_handler(handler) {}
  // Parses the file in 64 KiB blocks; false when it cannot be opened or is not well-formed.
  bool Parse(const char16_t* path);
  // Parses the document held in `pieces`, in order; false when it is not well-formed.
  bool ParsePieces(const std::vector<SxcPiece>& pieces);

private:
  CSxcSchemaHandler& m_handler;
};

// Checks the XML file `source` against `schema` and writes its SXC form to
// `destination` (written beside and renamed over it). False for a null
// argument, a rejected document or a failed write; the destination is then
// untouched.
bool SxcEncodeFile(const char16_t* source, const SchemaRef& schema, const char16_t* destination);
// The same from XML in memory to SXC bytes in `destination`, holding at most
// `limit` bytes (OverLimit beyond; Failed for a rejected document).
SxcMemoryResult SxcEncodeMemory(const std::vector<SxcPiece>& source, const SchemaRef& schema,
                                std::vector<uint8_t>& destination, size_t limit);

#include <base/XmlReader.h>

#include <base/MemoryFileStream.h>
#include <base/Sxc.h>
#include <platform/CodePage.h>

#include "BesideFile.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <expat.h>
#include <memory>

namespace {

constexpr int kBlockSize = 0x10000;

struct ParseContext {
  XML_Parser parser;
  CSxcSchemaHandler* handler;
};

// Once a rejection has been reported nothing can change the result: stop early.
void StopWhenFinished(ParseContext* context) {
  if (context->handler->Finished())
    XML_StopParser(context->parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* context = static_cast<ParseContext*>(data);
  context->handler->StartElement(name, name, attributes);
  StopWhenFinished(context);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto* context = static_cast<ParseContext*>(data);
  context->handler->EndElement(name, name);
  StopWhenFinished(context);
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
  auto* context = static_cast<ParseContext*>(data);
  context->handler->Characters(text, length);
  StopWhenFinished(context);
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

namespace {

// Expat draws the salt of its hash tables from the kernel for each parser;
// one salt drawn per process serves every document (0: expat draws its own).
unsigned long ProcessHashSalt() {
  static const unsigned long salt = [] {
    unsigned long value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
      value = 0;
    return value;
  }();
  return salt;
}

// The parser of this thread, reset for each document: creating one per part
// costs more than parsing a typical page part.
XML_Parser ThreadParser() {
  thread_local std::unique_ptr<XML_ParserStruct, ParserFree> parser;
  if (parser && XML_ParserReset(parser.get(), nullptr) != XML_TRUE)
    parser.reset();
  if (!parser)
    parser.reset(XML_ParserCreate(nullptr));
  if (parser)
    XML_SetHashSalt(parser.get(), ProcessHashSalt());
  return parser.get();
}

// Calls `feed(parser)` on this thread's parser set up for `handler`; `feed`
// answers false when the document is not well-formed.
template <typename Feed>
bool ParseWith(CSxcSchemaHandler& handler, Feed feed) {
  XML_Parser parser = ThreadParser();
  if (!parser)
    return false;
  ParseContext context{parser, &handler};
  XML_SetUserData(parser, &context);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  bool ok = feed(parser);
  XML_SetUserData(parser, nullptr);
  if (!ok)
    return false;
  handler.EndDocument();
  return true;
}

}  // namespace

bool SaxFileParser::Parse(const char16_t* path) {
  m_handler.StartDocument();
  if (!path)
    return false;
  auto native = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
  if (!native)
    return false;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(native->c_str(), "rb"));
  if (!file)
    return false;
  return ParseWith(m_handler, [&file](XML_Parser parser) {
    for (;;) {
      void* buffer = XML_GetBuffer(parser, kBlockSize);
      if (!buffer)
        return false;
      size_t got = std::fread(buffer, 1, kBlockSize, file.get());
      bool last = got < static_cast<size_t>(kBlockSize);
      if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK)
        return false;
      if (last)
        return true;
    }
  });
}

bool SaxFileParser::ParsePieces(const std::vector<SxcPiece>& pieces) {
  m_handler.StartDocument();
  return ParseWith(m_handler, [&pieces](XML_Parser parser) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Expat takes an int length: larger pieces go in slices.
      const char* data = reinterpret_cast<const char*>(pieces[i].data);
      size_t left = pieces[i].size;
      do {
        int take = static_cast<int>(std::min<size_t>(left, kBlockSize));
        bool last = i + 1 == pieces.size() && static_cast<size_t>(take) == left;
        if (XML_Parse(parser, data, take, last) != XML_STATUS_OK)
          return false;
        data += take;
        left -= static_cast<size_t>(take);
      } while (left > 0);
    }
    return pieces.empty() ? XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK : true;
  });
}

namespace {

// One document checked against its schema: the record tree and value tables.
struct ParsedDocument {
  explicit ParsedDocument(const SchemaRef& schema) : handler(schema, pool, tree, tables) {}
  SxcRecordPool pool;
  SxcRecord* tree = pool.Take(nullptr);
  SxcValueTables tables;
  CSxcSchemaHandler handler;

  // The document element once the whole document was accepted, else null.
  const SxcRecord* Accepted() const { return handler.Succeeded() ? tree->firstChild : nullptr; }
};

}  // namespace

bool SxcEncodeFile(const char16_t* source, const SchemaRef& schema, const char16_t* destination) {
  if (!source || !destination || !schema.schema)
    return false;
  ParsedDocument document(schema);
  SaxFileParser(document.handler).Parse(source);
  const SxcRecord* root = document.Accepted();
  if (!root)
    return false;
  xmlutf::BesideFile out(destination);
  if (!out.Ok() || !WriteSxcFile(out.TempPath(), schema, document.pool, root, document.tables))
    return false;
  return out.Commit();
}

SxcMemoryResult SxcEncodeMemory(const std::vector<SxcPiece>& source, const SchemaRef& schema,
                                std::vector<uint8_t>& destination, size_t limit) {
  if (!schema.schema)
    return SxcMemoryResult::Failed;
  ParsedDocument document(schema);
  SaxFileParser(document.handler).ParsePieces(source);
  const SxcRecord* root = document.Accepted();
  if (!root)
    return SxcMemoryResult::Failed;
  CMemoryFileStream stream(destination, limit);
  if (WriteSxcStream(stream, schema, document.pool, root, document.tables))
    return SxcMemoryResult::Done;
  return stream.Overflowed() ? SxcMemoryResult::OverLimit : SxcMemoryResult::Failed;
}

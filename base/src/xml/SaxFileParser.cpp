#include <base/XmlReader.h>

#include <base/Sxc.h>
#include <platform/CodePage.h>

#include "BesideFile.h"

#include <cstdio>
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
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser)
    return false;
  ParseContext context{parser.get(), &m_handler};
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnCharacters);
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), kBlockSize);
    if (!buffer)
      return false;
    size_t got = std::fread(buffer, 1, kBlockSize, file.get());
    bool last = got < static_cast<size_t>(kBlockSize);
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK)
      return false;
    if (last)
      break;
  }
  m_handler.EndDocument();
  return true;
}

bool SxcEncodeFile(const char16_t* source, const SchemaRef& schema, const char16_t* destination) {
  if (!source || !destination || !schema.schema)
    return false;
  SxcRecordPool pool;
  SxcRecord* tree = pool.Take(nullptr);
  SxcValueTables tables;
  CSxcSchemaHandler handler(schema, pool, tree, tables);
  SaxFileParser parser(handler);
  parser.Parse(source);
  if (!handler.Succeeded() || !tree->firstChild)
    return false;
  xmlutf::BesideFile out(destination);
  if (!out.Ok() || !WriteSxcFile(out.TempPath(), schema, tree->firstChild, tables))
    return false;
  return out.Commit();
}

#pragma once
// An XML writer that codes its document straight into SXC binary XML. The
// schema check (CSxcSchemaHandler) receives the events an XML parser reports
// for the text writer's output of the same calls - names, attribute values
// and text after entity decoding and white-space normalisation - so Finish
// gives the bytes SxcEncodeMemory makes of that text, without writing or
// parsing it. Calls whose text would not be well-formed XML (a mismatched or
// missing end tag, a duplicate attribute, text outside the document element,
// characters XML cannot carry) refuse the document. WriteStream, WriteRaw
// and the options rawText and sortAttributes are not taken (code 1).
#include <base/BinarySchema.h>
#include <base/XmlReader.h>
#include <base/XmlWriter.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Whether a document coded beside its caller was accepted, known once the
// coding thread is through with it.
class ISxcVerdict {
public:
  virtual ~ISxcVerdict() = default;
  // Waits for the coding to end; true when the document was accepted.
  virtual bool Wait() const = 0;
};

class IXmlSxcWriter : public IXmlWriter {
public:
  // After EndDocument: the coded document in `destination`, Failed when it
  // was refused, OverLimit past `limit` bytes.
  virtual SxcMemoryResult Finish(std::vector<uint8_t>& destination, size_t limit) = 0;
  // After EndDocument: false when Finish would refuse the document. Finish
  // may then run on another thread (one at a time).
  virtual bool Accepted() const = 0;
  // A writer coding beside its caller: the verdict of the document begun
  // last, which outlives the writer; null for a writer that codes at once
  // (Accepted answers without waiting).
  virtual std::shared_ptr<const ISxcVerdict> Verdict() const { return nullptr; }
};

// A writer coding against `schema` (a copy of the reference is kept),
// or null without memory. beside: the coding runs on a kept thread beside
// the caller, for large parts (xml/QueuedSxcWriter.h): calls answer at once,
// EndDocument hands the rest over without waiting, and Verdict, Accepted and
// Finish tell what the coder made of the document. compact: closed records
// are compacted as they close (SxcRecordPool), for long parts whose elements
// hold many children; the bytes are the same.
IXmlSxcWriter* CreateXmlSxcWriter(const SchemaRef& schema, bool beside = false, bool compact = false);

/*
 * Converts XML to SXC and back, in files or in memory, against one binary schema that the
 * constructor loads. The conversions are const and first check that a schema is held, so a codec
 * whose load failed refuses each of them. To decode, a plain XML writer is set on the output
 * stream and the SXC reader drives it.
 */
#include <base/Sxc.h>

#include <base/FileStream.h>
#include <base/MemoryFileStream.h>
#include <base/XmlPlainWriter.h>
#include <base/XmlReader.h>

#include <stdexcept>

SxcCodec::SxcCodec(const char16_t* schemaPath) {
  if (!LoadBinarySchema(schemaPath, m_schema))
    m_schema = SchemaRef();
}

bool SxcCodec::EncodeFile(const char16_t* source, const char16_t* destination) const {
  return HasSchema() && SxcEncodeFile(source, m_schema, destination);
}

bool SxcCodec::DecodeFile(const char16_t* source, const char16_t* destination) const {
  if (!HasSchema() || !source || !destination)
    return false;
  try {
    CFileStream output(false, destination);
    CXmlPlainWriter writer(&output);
    bool ok = SxcDecodeFile(&writer, source, m_schema);
    // The flush comes first, so it runs after a failed decode too.
    return output.Flush() == 0 && ok;
  } catch (const std::exception&) {
    return false;
  }
}

SxcMemoryResult SxcCodec::EncodeMemory(const std::vector<SxcPiece>& source, std::vector<uint8_t>& destination,
                                       size_t limit) const {
  if (!HasSchema())
    return SxcMemoryResult::Failed;
  return SxcEncodeMemory(source, m_schema, destination, limit);
}

SxcMemoryResult SxcCodec::DecodeMemory(const uint8_t* source, size_t size, std::vector<uint8_t>& destination,
                                       size_t limit) const {
  if (!HasSchema() || (!source && size > 0))
    return SxcMemoryResult::Failed;
  CMemoryFileStream input(source, size);
  CMemoryFileStream output(destination, limit);
  CXmlPlainWriter writer(&output);
  bool ok = SxcDecodeStream(m_schema, &input, &writer);
  // Text still buffered in the writer may be what crosses the limit, so it goes out before
  // Overflowed is asked.
  writer.Flush();
  if (output.Overflowed())
    return SxcMemoryResult::OverLimit;
  return ok ? SxcMemoryResult::Done : SxcMemoryResult::Failed;
}

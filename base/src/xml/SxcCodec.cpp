#include <base/Sxc.h>

#include <base/FileStream.h>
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
    return output.Flush() == 0 && ok;
  } catch (const std::exception&) {
    return false;
  }
}

#pragma once
// CXmlPlainWriter: the small XML writer of the SXC decoder. Always UTF-8
// without a byte-order mark, every element closed with an end tag, text
// escaped with the five XML entities only, and no error reporting: a failed
// conversion or write is ignored and the output goes on.
//
// The writer does not own its file stream. Call Flush to end the document.
// The operations are virtual so that a derived sink (the document kernel's
// SAX adapter) can take the decoder's events instead of writing them.
#include <cstdint>
#include <string_view>

class CFileStream;

class CXmlPlainWriter {
public:
  explicit CXmlPlainWriter(CFileStream* stream) : m_stream(stream) {}
  virtual ~CXmlPlainWriter() = default;

  // Empties the file and writes the declaration (version 1.0, UTF-8).
  virtual void StartDocument();
  virtual void Flush();
  virtual void StartElement(const char16_t* name);
  virtual void EndElement(const char16_t* name);
  virtual void BeginAttribute(const char16_t* name);
  virtual void EndAttribute();
  // "%f" with trailing zeros and a bare point removed.
  virtual void WriteDouble(double value);
  virtual void WriteInt(int32_t value);
  virtual void WriteBool(bool value);
  // Narrow text in the ANSI code page; a negative length runs to the terminating zero.
  virtual void WriteAnsiText(const char* text, int32_t length);
  // Wide text; a negative length runs to the terminating zero.
  virtual void WriteText(const char16_t* text, int32_t length);
  // The same for names and text already in UTF-8 (the decoder's tables).
  virtual void StartElementUtf8(std::string_view name);
  virtual void EndElementUtf8(std::string_view name);
  virtual void BeginAttributeUtf8(std::string_view name);
  virtual void WriteUtf8Text(std::string_view text);

private:
  void Put(std::string_view bytes);
  void CloseStartTag();
  void WriteEscaped(std::string_view utf8);

  CFileStream* m_stream;
  bool m_inAttribute = false;
  bool m_startTagOpen = false;
};

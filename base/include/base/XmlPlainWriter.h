#pragma once
// CXmlPlainWriter: the small XML writer of the SXC decoder. Always UTF-8
// without a byte-order mark, every element closed with an end tag, text
// escaped with the five XML entities only, and no error reporting: a failed
// conversion or write is ignored and the output goes on.
//
// The writer does not own its file stream. Call Flush to end the document.
#include <cstdint>
#include <string_view>

class CFileStream;

class CXmlPlainWriter {
public:
  explicit CXmlPlainWriter(CFileStream* stream) : m_stream(stream) {}
  virtual ~CXmlPlainWriter() = default;

  // Empties the file and writes the declaration (version 1.0, UTF-8).
  void StartDocument();
  void Flush();
  void StartElement(const char16_t* name);
  void EndElement(const char16_t* name);
  void BeginAttribute(const char16_t* name);
  void EndAttribute();
  // "%f" with trailing zeros and a bare point removed.
  void WriteDouble(double value);
  void WriteInt(int32_t value);
  void WriteBool(bool value);
  // Narrow text in the ANSI code page; a negative length runs to the terminating zero.
  void WriteAnsiText(const char* text, int32_t length);
  // Wide text; a negative length runs to the terminating zero.
  void WriteText(const char16_t* text, int32_t length);
  // The same for names and text already in UTF-8 (the decoder's tables).
  void StartElementUtf8(std::string_view name);
  void EndElementUtf8(std::string_view name);
  void BeginAttributeUtf8(std::string_view name);
  void WriteUtf8Text(std::string_view text);

private:
  void Put(std::string_view bytes);
  void CloseStartTag();
  void WriteEscaped(std::string_view utf8);

  CFileStream* m_stream;
  bool m_inAttribute = false;
  bool m_startTagOpen = false;
};

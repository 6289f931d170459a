/*
 * Writes XML as UTF-8 directly to m_stream and keeps no record of open elements, so callers must
 * nest and name the end tags themselves. A start tag stays open after its name so that attributes
 * can follow; the next text, child or end tag supplies the ">". Text, numbers and booleans pass
 * through WriteEscaped, and Put sends the bytes on. Without a stream, the calls write nothing.
 */
#include <base/XmlPlainWriter.h>

#include "Utf8.h"

#include <base/FileStream.h>
#include <platform/CodePage.h>

#include <charconv>
#include <string>

void CXmlPlainWriter::Put(std::string_view bytes) {
  if (m_stream && !bytes.empty())
    m_stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void CXmlPlainWriter::CloseStartTag() {
  // Inside an attribute the text belongs to the value, so the start tag must stay open until the
  // attribute ends.
  if (!m_inAttribute && m_startTagOpen) {
    Put(">");
    m_startTagOpen = false;
  }
}

void CXmlPlainWriter::StartDocument() {
  if (!m_stream)
    return;
  m_stream->Truncate();
  m_inAttribute = m_startTagOpen = false;
  Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void CXmlPlainWriter::Flush() {
  if (m_stream)
    m_stream->Flush();
}

void CXmlPlainWriter::StartElementUtf8(std::string_view name) {
  if (!m_stream)
    return;
  if (m_startTagOpen)
    Put(">");
  Put("<");
  Put(name);
  m_startTagOpen = true;
}

// An element without content still gets a full end tag; there is no short "/>" form here.
void CXmlPlainWriter::EndElementUtf8(std::string_view name) {
  if (!m_stream)
    return;
  if (m_startTagOpen) {
    Put(">");
    m_startTagOpen = false;
  }
  Put("</");
  Put(name);
  Put(">");
}

void CXmlPlainWriter::BeginAttributeUtf8(std::string_view name) {
  if (!m_stream)
    return;
  Put(" ");
  Put(name);
  Put("=\"");
  m_inAttribute = true;
}

void CXmlPlainWriter::StartElement(const char16_t* name) {
  StartElementUtf8(xmlutf::ToUtf8(name, -1));
}

void CXmlPlainWriter::EndElement(const char16_t* name) {
  EndElementUtf8(xmlutf::ToUtf8(name, -1));
}

void CXmlPlainWriter::BeginAttribute(const char16_t* name) {
  BeginAttributeUtf8(xmlutf::ToUtf8(name, -1));
}

void CXmlPlainWriter::EndAttribute() {
  if (!m_stream)
    return;
  Put("\"");
  m_inAttribute = false;
}

// Copies unescaped stretches whole: for a<b the run "a" goes out first, then "&lt;", and run moves
// to 2 so that "b" follows after the loop. Empty text still closes the start tag.
void CXmlPlainWriter::WriteEscaped(std::string_view utf8) {
  CloseStartTag();
  size_t run = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char* entity;
    switch (utf8[i]) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '\'': entity = "&apos;"; break;
    case '"': entity = "&quot;"; break;
    // A zero byte ends the text; the run before it is still written.
    case '\0':
      Put(utf8.substr(run, i - run));
      return;
    default: continue;
    }
    Put(utf8.substr(run, i - run));
    Put(entity);
    run = i + 1;
  }
  Put(utf8.substr(run));
}

void CXmlPlainWriter::WriteUtf8Text(std::string_view text) {
  if (!m_stream)
    return;
  if (xmlutf::IsValidUtf8(text)) {
    WriteEscaped(text);
    return;
  }
  // Malformed bytes take a detour through UTF-16, and WriteText brings the result back as UTF-8.
  // If the conversion yields nothing, nothing is written.
  auto wide = platform::Utf8ToUtf16(text);
  if (wide)
    WriteText(wide->c_str(), static_cast<int32_t>(wide->size()));
}

void CXmlPlainWriter::WriteText(const char16_t* text, int32_t length) {
  if (!m_stream || !text)
    return;
  WriteEscaped(xmlutf::ToUtf8(text, length));
}

void CXmlPlainWriter::WriteAnsiText(const char* text, int32_t length) {
  if (!m_stream || !text)
    return;
  std::string_view narrow = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  narrow = narrow.substr(0, narrow.find('\0'));
  if (xmlutf::IsAscii(narrow)) {
    WriteEscaped(narrow);
    return;
  }
  auto wide = platform::AnsiToUtf16(narrow);
  if (wide)
    WriteText(wide->c_str(), static_cast<int32_t>(wide->size()));
}

void CXmlPlainWriter::WriteDouble(double value) {
  if (!m_stream)
    return;
  // In fixed notation the largest double takes 309 digits, plus sign, point and six decimals: 317
  // characters, so 400 suffice.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  std::string_view text(buffer, result.ec == std::errc() ? static_cast<size_t>(result.ptr - buffer) : 0);
  // 2.500000 becomes 2.5 and 3.000000 becomes 3. Without a point the zeros belong to the number
  // itself and must stay.
  if (text.find('.') != std::string_view::npos) {
    while (!text.empty() && text.back() == '0')
      text.remove_suffix(1);
    if (!text.empty() && text.back() == '.')
      text.remove_suffix(1);
  }
  WriteEscaped(text);
}

void CXmlPlainWriter::WriteInt(int32_t value) {
  if (!m_stream)
    return;
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  WriteEscaped(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void CXmlPlainWriter::WriteBool(bool value) {
  if (m_stream)
    WriteEscaped(value ? "true" : "false");
}

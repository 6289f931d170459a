/*
 * Writes XML text to a stream as UTF-8 or little-endian UTF-16, reporting 0 for success and other
 * codes for failure. StartDocument must succeed first, since it sets the options that the later
 * calls read. Names, markup and values pass through PutNarrow or PutWide, which encode them, and
 * then Emit, which sends the bytes to the stream or, when attributes are to be sorted, to the
 * buffer of the latest one. A start tag is left open until content, a child or its end tag
 * arrives; only then are sorted attributes written and the tag closed.
 */
#include <base/XmlWriter.h>

#include <base/GeoRect.h>
#include <base/WideString.h>
#include <platform/CodePage.h>

#include "Utf8.h"
#include "XmlValueText.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// One attribute held back for sorting. The name serves only as the sort key; bytes holds the whole
// attribute already encoded, with its leading blank, name and quotes.
struct BufferedAttribute {
  std::u16string name;
  std::string bytes;
};

class CXmlTextWriter final : public IXmlWriter {
public:
  // The stream is opened here and closed in the destructor but not deleted, so it must outlive the
  // writer. A failed open surfaces later, when StartDocument returns 1.
  explicit CXmlTextWriter(IEosStream* stream) : m_stream(stream) {
    m_streamOpened = stream->Open(EOS_MODE_WRITE) == EOS_OK;
  }
  ~CXmlTextWriter() override {
    if (m_streamOpened)
      m_stream->Close();
  }

  int32_t StartDocument(const XmlWriterOptions* options) override;
  int32_t EndDocument() override;
  int32_t StartElement(const char16_t* name) override;
  int32_t EndElement(const char16_t* name) override;
  int32_t WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
  int32_t WriteColorRGB(int32_t red, int32_t green, int32_t blue) override;
  int32_t WriteColorRGB(uint32_t packed) override;
  int32_t WriteRect(const CGeoRect& rect) override;
  int32_t WriteMatrix(const float matrix[6]) override;
  int32_t WritePoint(double x, double y) override;
  int32_t WriteLong(int32_t value) override { return WriteNarrowValue(xmltext::Integer(value)); }
  int32_t WriteDouble(double value) override { return WriteNarrowValue(xmltext::Real(value, m_options.decimals)); }
  int32_t WriteInt(int32_t value) override { return WriteNarrowValue(xmltext::Integer(value)); }
  int32_t WriteBool(bool value) override { return WriteNarrowValue(value ? "true" : "false"); }
  int32_t WriteString(const CWideString& text) override;
  int32_t WriteAnsiText(const char* text, int32_t length) override;
  int32_t WriteText(const char16_t* text, int32_t length, int32_t mode) override;
  int32_t WriteStream(IEosStream* source) override;
  int32_t WriteRaw(const char* bytes, int32_t length) override;
  int32_t BeginAttribute(const char16_t* name) override;
  int32_t EndAttribute() override;

private:
  bool Utf16() const { return m_options.encoding == 1; }
  int32_t Emit(const void* bytes, size_t count);
  int32_t PutNarrow(std::string_view text);
  int32_t PutWide(std::u16string_view text);
  int32_t CloseStartTag(const char* closing);
  int32_t WriteBufferedAttributes();
  // Closes an open start tag when outside an attribute.
  int32_t BeginContent() { return m_inAttribute ? 0 : CloseStartTag(">"); }
  // Marks content written outside an attribute.
  int32_t EndContent(int32_t code) {
    // Only successful writes outside an attribute count as content; an attribute value must not
    // keep EndElement from using the short "/>" form.
    if (code == 0 && !m_inAttribute)
      m_hasContent = true;
    return code;
  }
  int32_t WriteNarrowValue(const std::string& text);

  IEosStream* m_stream;
  bool m_inAttribute = false;
  // True from the element's name until CloseStartTag writes ">" or "/>".
  bool m_startTagOpen = false;
  bool m_streamOpened = false;
  bool m_started = false;
  // Set by the first attribute of a start tag and kept until the tag closes, so it also covers the
  // time between attributes. With sorting on, it steers Emit to the buffer.
  bool m_attributesPending = false;
  // Whether the innermost open element has content so far; EndElement chooses its form by it.
  bool m_hasContent = false;
  XmlWriterOptions m_options;
  std::vector<BufferedAttribute> m_buffered;
};

int32_t CXmlTextWriter::Emit(const void* bytes, size_t count) {
  if (count == 0)
    return 0;
  // While sorting, everything from BeginAttribute on, including the quotes, collects in the newest
  // entry. An empty buffer here means that BeginAttribute could not add its entry, so the bytes
  // have no place to go.
  if (m_options.sortAttributes && m_attributesPending) {
    if (m_buffered.empty())
      return 1;
    try {
      m_buffered.back().bytes.append(static_cast<const char*>(bytes), count);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    return 0;
  }
  return m_stream->Write(bytes, static_cast<int64_t>(count));
}

int32_t CXmlTextWriter::PutWide(std::u16string_view text) {
  if (text.empty())
    return 0;
  if (Utf16()) {
    // The low byte goes first whatever the machine's own byte order, matching the FF FE mark:
    // U+0416 becomes 16 04.
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return Emit(bytes.data(), bytes.size());
  }
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  if (ascii) {
    std::string bytes(text.begin(), text.end());
    return Emit(bytes.data(), bytes.size());
  }
  // Text without a valid UTF-8 form, such as a lone surrogate in a name, fails with 1 and emits
  // nothing.
  auto utf8 = platform::Utf16ToUtf8(text, platform::OnInvalid::Fail);
  if (!utf8)
    return 1;
  return Emit(utf8->data(), utf8->size());
}

// Takes text in the ANSI code page. ASCII bytes are the same in UTF-8 and go straight out;
// everything else, and all text of a UTF-16 document, is widened first.
int32_t CXmlTextWriter::PutNarrow(std::string_view text) {
  if (!Utf16() && xmlutf::IsAscii(text))
    return Emit(text.data(), text.size());
  std::optional<std::u16string> wide;
  try {
    wide = platform::AnsiToUtf16(text, platform::OnInvalid::Fail);
  } catch (const std::bad_alloc&) {
    return 8;
  }
  if (!wide)
    return 1;
  return PutWide(*wide);
}

int32_t CXmlTextWriter::StartDocument(const XmlWriterOptions* options) {
  m_inAttribute = m_startTagOpen = m_started = m_attributesPending = m_hasContent = false;
  if (!m_streamOpened)
    return 1;
  int32_t code = m_stream->Truncate();
  if (code != 0)
    return code;
  // The options must be in place before the first Emit or PutNarrow below, as both consult them.
  m_options = options ? *options : XmlWriterOptions();
  m_buffered.clear();
  m_started = true;
  const char* encodingName;
  switch (m_options.encoding) {
  case 0: {
    static const uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
    // The mark goes through Emit as raw bytes, since PutNarrow would convert it as ANSI text.
    code = m_options.omitByteOrderMark ? 0 : Emit(kBom, 3);
    encodingName = "UTF-8";
    break;
  }
  case 1: {
    static const uint8_t kBom[] = {0xFF, 0xFE};
    code = m_options.omitByteOrderMark ? 0 : Emit(kBom, 2);
    encodingName = "UTF-16";
    break;
  }
  default:
    m_started = false;
    return 3;
  }
  if (code == 0 && !m_options.omitDeclaration) {
    std::string declaration = std::string("<?xml version=\"1.0\" encoding=\"") + encodingName + "\"";
    // The option against the empty element form also drops the standalone part of the declaration.
    declaration += m_options.noEmptyElementForm ? "?>" : " standalone=\"no\"?>";
    code = PutNarrow(declaration);
  }
  if (code != 0)
    m_started = false;
  return code;
}

// Only flushes and resets the state; the caller ends its elements beforehand. Further writing
// needs a new StartDocument, which truncates the stream again.
int32_t CXmlTextWriter::EndDocument() {
  if (!m_started)
    return 1;
  int32_t code = m_stream->Flush();
  m_options = XmlWriterOptions();
  m_buffered.clear();
  m_inAttribute = m_startTagOpen = m_started = m_attributesPending = m_hasContent = false;
  return code;
}

int32_t CXmlTextWriter::WriteBufferedAttributes() {
  // Names compare by UTF-16 unit, so "B" (0x42) comes before "a" (0x61). The stable sort keeps
  // equal names in the order they were written.
  std::stable_sort(m_buffered.begin(), m_buffered.end(),
                   [](const BufferedAttribute& a, const BufferedAttribute& b) { return a.name < b.name; });
  m_attributesPending = false;
  for (const auto& attribute : m_buffered) {
    if (attribute.bytes.empty())
      continue;
    int32_t code = m_stream->Write(attribute.bytes.data(), static_cast<int64_t>(attribute.bytes.size()));
    if (code != 0)
      return code;
  }
  return 0;
}

int32_t CXmlTextWriter::CloseStartTag(const char* closing) {
  if (!m_startTagOpen)
    return 0;
  int32_t code = 0;
  if (m_options.sortAttributes && m_attributesPending)
    code = WriteBufferedAttributes();
  // Must be cleared before the closing text is written, or Emit would append the ">" to the last
  // attribute's buffer instead of the stream.
  m_attributesPending = false;
  if (code == 0)
    code = PutNarrow(closing);
  m_buffered.clear();
  m_startTagOpen = false;
  return code;
}

int32_t CXmlTextWriter::StartElement(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  int32_t code = CloseStartTag(">");
  if (code == 0)
    code = PutNarrow("<");
  if (code == 0)
    code = PutWide(name);
  if (code != 0)
    return code;
  m_startTagOpen = true;
  // The new element starts out empty. The parent's state need not be saved, because EndElement
  // sets the flag again for the parent.
  m_hasContent = false;
  return 0;
}

int32_t CXmlTextWriter::EndElement(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  int32_t code;
  if (!m_hasContent && !m_options.noEmptyElementForm) {
    // If nothing followed the attributes, the open start tag itself ends the element and the name
    // is not repeated.
    code = CloseStartTag("/>");
  } else {
    code = CloseStartTag(">");
    if (code == 0)
      code = PutNarrow("</");
    if (code == 0)
      code = PutWide(name);
    if (code == 0)
      code = PutNarrow(">");
  }
  m_attributesPending = false;
  // The element just ended is content of its parent: after a child b closes with "/>", its parent
  // a gets a full end tag.
  m_hasContent = true;
  return code;
}

int32_t CXmlTextWriter::BeginAttribute(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  m_inAttribute = true;
  m_attributesPending = true;
  // The entry must exist before the name is put out, because Emit appends to the last one.
  if (m_options.sortAttributes) {
    try {
      m_buffered.push_back({name, {}});
    } catch (const std::bad_alloc&) {
      return 1;
    }
  }
  int32_t code = m_options.noBlankBeforeAttributes ? 0 : PutNarrow(" ");
  if (code == 0)
    code = PutWide(name);
  if (code == 0)
    code = PutNarrow("=\"");
  return code;
}

int32_t CXmlTextWriter::EndAttribute() {
  if (!m_started)
    return 1;
  // The quote is written while the attribute is still pending, so with sorting on it lands in the
  // same entry as the value.
  int32_t code = PutNarrow("\"");
  m_inAttribute = false;
  return code;
}

// Shared path of numbers, colors and geometry. Their text is not escaped, so it must contain no
// markup characters.
int32_t CXmlTextWriter::WriteNarrowValue(const std::string& text) {
  if (!m_started)
    return 1;
  int32_t code = BeginContent();
  if (code == 0)
    code = PutNarrow(text);
  return EndContent(code);
}

int32_t CXmlTextWriter::WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  return WriteNarrowValue(xmltext::ColorARGB(alpha, red, green, blue));
}

int32_t CXmlTextWriter::WriteColorRGB(int32_t red, int32_t green, int32_t blue) {
  return WriteNarrowValue(xmltext::ColorRGB(red, green, blue));
}

int32_t CXmlTextWriter::WriteColorRGB(uint32_t packed) {
  return WriteNarrowValue(xmltext::ColorRGB(packed));
}

int32_t CXmlTextWriter::WriteRect(const CGeoRect& rect) {
  return WriteNarrowValue(xmltext::Rect(rect, m_options.decimals));
}

int32_t CXmlTextWriter::WriteMatrix(const float matrix[6]) {
  return WriteNarrowValue(xmltext::Matrix(matrix, m_options.decimals));
}

int32_t CXmlTextWriter::WritePoint(double x, double y) {
  return WriteNarrowValue(xmltext::Point(x, y, m_options.decimals));
}

int32_t CXmlTextWriter::WriteString(const CWideString& text) {
  return WriteText(text.GetText(), text.GetLength(), 0);
}

int32_t CXmlTextWriter::WriteText(const char16_t* text, int32_t length, int32_t mode) {
  if (!m_started)
    return 1;
  int32_t code = BeginContent();
  // A null text still closes the start tag and counts as content, so the element gets a full end
  // tag.
  if (code != 0 || !text)
    return EndContent(code);
  std::u16string_view all = length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(length));
  // Raw text is encoded but not escaped, and with a given length it is not cut at a zero unit as
  // the escaped text below is.
  if (m_options.rawText)
    return EndContent(PutWide(all));
  const bool escaped = mode == 1;
  size_t run = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    char16_t c = all[i];
    const char* replacement = nullptr;
    // A replacement may point into this buffer, so it has to be written before the iteration ends.
    char hex[8];
    switch (c) {
    case u'&': replacement = "&amp;"; break;
    case u'<': replacement = "&lt;"; break;
    case u'>': replacement = "&gt;"; break;
    case u'\'': replacement = "&apos;"; break;
    case u'"': replacement = "&quot;"; break;
    case 0: return EndContent(PutWide(all.substr(run, i - run)));
    default: replacement = xmltext::TextReplacement(c, escaped, hex); break;
    }
    if (!replacement)
      continue;
    // Flushes the unchanged run, then the replacement: for a&b that is "a", then "&amp;", and run
    // becomes 2 so that "b" goes out after the loop.
    code = PutWide(all.substr(run, i - run));
    if (code == 0)
      code = PutNarrow(replacement);
    if (code != 0)
      return code;
    run = i + 1;
  }
  return EndContent(PutWide(all.substr(run)));
}

int32_t CXmlTextWriter::WriteAnsiText(const char* text, int32_t length) {
  if (!m_started)
    return 1;
  int32_t code = BeginContent();
  if (code != 0 || !text)
    return EndContent(code);
  std::string_view all = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  // The cut at the first zero byte comes before the raw check, so it holds in both modes, even
  // with an explicit length.
  all = all.substr(0, all.find('\0'));
  if (m_options.rawText)
    return EndContent(PutNarrow(all));
  // The escaped text is gathered whole and converted once, so a multibyte character is never split
  // between two conversions.
  std::string escaped;
  escaped.reserve(all.size());
  for (char c : all) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '\'': escaped += "&apos;"; break;
    case '"': escaped += "&quot;"; break;
    default: escaped += c; break;
    }
  }
  return EndContent(PutNarrow(escaped));
}

// Copies the source's bytes as they are, without escaping or conversion, so they must already be
// in the document's encoding. The source is closed again even when the copy fails, and the copy's
// code is returned.
int32_t CXmlTextWriter::WriteStream(IEosStream* source) {
  if (!source)
    return 5;
  if (!m_started)
    return 1;
  int32_t code = BeginContent();
  if (code != 0)
    return code;
  code = source->Open(EOS_MODE_READ);
  if (code == 0)
    code = CopyEosStream(m_stream, source, nullptr, EOS_SEEK_CURRENT, 0);
  if (source->IsOpen())
    source->Close();
  return EndContent(code);
}

int32_t CXmlTextWriter::WriteRaw(const char* bytes, int32_t length) {
  if (!m_started)
    return 1;
  int32_t code = BeginContent();
  if (code != 0)
    return code;
  if (!bytes || length == 0 || (length < 0 && !*bytes))
    return 0;
  size_t count = length < 0 ? std::char_traits<char>::length(bytes) : static_cast<size_t>(length);
  // These bytes bypass the encoding step and go straight to the stream; the caller supplies them
  // in the document's encoding and well-formed.
  return EndContent(m_stream->Write(bytes, static_cast<int64_t>(count)));
}

}  // namespace

// Returns null for a null stream or when memory runs out; otherwise the caller owns the writer. A
// stream that did not open still yields a writer.
IXmlWriter* CreateXmlTextWriter(IEosStream* stream) {
  if (!stream)
    return nullptr;
  return new (std::nothrow) CXmlTextWriter(stream);
}

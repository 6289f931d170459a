#include <base/XmlSxcWriter.h>

#include <base/MemoryFileStream.h>
#include <base/Sxc.h>
#include <base/WideString.h>
#include <platform/CodePage.h>

#include "QueuedSxcWriter.h"
#include "Utf8.h"
#include "XmlValueText.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A name as the writer keeps it: the schema's entry when a node has that
// name, else its own UTF-8 text.
struct CodedName {
  const SchemaName* known = nullptr;
  std::string own;

  const std::string& Text() const { return known ? known->nameUtf8 : own; }
  int32_t Id() const { return known ? known->id : -1; }
  // Takes the other's name; the other is resolved again before its next use.
  // Known names move no text (the strings keep their room for the names that need it).
  void Take(CodedName& other) {
    known = other.known;
    if (!known)
      own.swap(other.own);
  }
  // Names known to the schema are its entries, one per text; the others are not its.
  bool operator==(const CodedName& other) const {
    return (known || other.known) ? known == other.known : own == other.own;
  }
};

// True when the zero-terminated name has the units of `units`, which hold no zero.
// Four units a step: each is read only once those before it matched, so
// none past the name's end.
bool HasUnits(const char16_t* name, const std::u16string& units) {
  const char16_t* want = units.data();
  size_t count = units.size();
  for (; count >= 4; count -= 4, name += 4, want += 4)
    if (name[0] != want[0] || name[1] != want[1] || name[2] != want[2] || name[3] != want[3])
      return false;
  // The last units and the terminator, in order: && reads none past a mismatch.
  switch (count) {
  case 3:
    return name[0] == want[0] && name[1] == want[1] && name[2] == want[2] && name[3] == 0;
  case 2:
    return name[0] == want[0] && name[1] == want[1] && name[2] == 0;
  case 1:
    return name[0] == want[0] && name[1] == 0;
  default:
    return name[0] == 0;
  }
}

struct CodedAttribute {
  CodedName name;
  std::string value;
  SxcTypedValue typed;  // the value while it is one typed write, not yet as text
};

// True when the zero-terminated name is `ascii`, whose bytes are all below 0x80.
bool IsAsciiName(const char16_t* name, const std::string& ascii) {
  size_t i = 0;
  for (; i < ascii.size(); ++i)
    if (name[i] != static_cast<unsigned char>(ascii[i]) || name[i] >= 0x80)
      return false;
  return name[i] == 0;
}

// XML white space: what may stand outside the document element.
bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class CXmlSxcWriter final : public IXmlSxcWriter {
public:
  CXmlSxcWriter(const SchemaRef& schema, bool compact) : m_schema(schema), m_compact(compact) {}

  int32_t StartDocument(const XmlWriterOptions* options) override;
  int32_t EndDocument() override;
  int32_t StartElement(const char16_t* name) override;
  int32_t EndElement(const char16_t* name) override;
  int32_t WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) override {
    return WriteNarrowValue(xmltext::ColorARGB(alpha, red, green, blue));
  }
  int32_t WriteColorRGB(int32_t red, int32_t green, int32_t blue) override {
    return WriteNarrowValue(xmltext::ColorRGB(red, green, blue));
  }
  int32_t WriteColorRGB(uint32_t packed) override { return WriteNarrowValue(xmltext::ColorRGB(packed)); }
  int32_t WriteRect(const CGeoRect& rect) override { return WriteNarrowValue(xmltext::Rect(rect, m_decimals)); }
  int32_t WriteMatrix(const float matrix[6]) override {
    return WriteNarrowValue(xmltext::Matrix(matrix, m_decimals));
  }
  int32_t WritePoint(double x, double y) override { return WriteNarrowValue(xmltext::Point(x, y, m_decimals)); }
  int32_t WriteLong(int32_t value) override { return WriteInteger(value); }
  int32_t WriteDouble(double value) override { return WriteTyped(SxcTypedValue::OfReal(value)); }
  int32_t WriteInt(int32_t value) override { return WriteInteger(value); }
  int32_t WriteBool(bool value) override { return WriteTyped(SxcTypedValue::OfBool(value)); }
  int32_t WriteString(const CWideString& text) override { return WriteText(text.GetText(), text.GetLength(), 0); }
  int32_t WriteAnsiText(const char* text, int32_t length) override;
  int32_t WriteText(const char16_t* text, int32_t length, int32_t mode) override;
  int32_t WriteStream(IEosStream* source) override { return source ? 1 : 5; }
  int32_t WriteRaw(const char*, int32_t) override { return 1; }
  int32_t BeginAttribute(const char16_t* name) override;
  int32_t EndAttribute() override;

  SxcMemoryResult Finish(std::vector<uint8_t>& destination, size_t limit) override;
  bool Accepted() const override {
    return m_handler && !m_started && !m_broken && !m_halted && m_depth == 0 && m_rootEnded &&
           m_handler->Succeeded() && m_tree->firstChild;
  }

private:
  // The schema's entry of a zero-terminated name, or null. Callers name
  // elements mostly by the same few constant texts: the entry found last
  // for a name's address is checked against the name and taken.
  const SchemaName* Known(const char16_t* name);
  // The name as the writer keeps it; false for a name without a UTF-8 form.
  bool Resolve(const char16_t* name, CodedName& out) {
    out.known = Known(name);
    return out.known || NameToUtf8(name, out.own);
  }
  // The UTF-8 form of a name or a run of text; false for text that has none.
  static bool ToUtf8(std::u16string_view text, std::string& out);
  // The same for a zero-terminated name.
  static bool NameToUtf8(const char16_t* name, std::string& out);
  // Appends the characters of UTF-8 text as the parser reads them: line ends
  // folded, and in attribute values white space as blanks. Characters XML
  // cannot carry break the document.
  void Put(std::string_view text);
  void PutChar(char c) { Put(std::string_view(&c, 1)); }
  bool InTagAttribute() const { return m_inAttribute && m_attributeInTag; }
  // Where characters go: the open attribute's value, or the content (a
  // typed value held there first becomes its text).
  std::string& Target() {
    if (InTagAttribute()) {
      CodedAttribute& attribute = m_attributes[m_attributeCount - 1];
      if (attribute.typed.kind != SxcTypedValue::kNone)
        TypedAsText(attribute.typed, attribute.value);
      return attribute.value;
    }
    if (m_contentTyped.kind != SxcTypedValue::kNone)
      TypedAsText(m_contentTyped, m_text);
    return m_text;
  }
  void TypedAsText(SxcTypedValue& typed, std::string& text) {
    text = SxcTypedValueText(typed, m_decimals);
    typed = SxcTypedValue();
  }
  // Content ahead of markup: closes an open start tag outside an attribute.
  void BeginContent() {
    if (!m_inAttribute)
      CloseStartTag();
  }
  void CloseStartTag();
  // Hands the content written to the check; most calls have none.
  void FlushText() {
    m_afterCarriageReturn = false;
    if (m_contentTyped.kind != SxcTypedValue::kNone || !m_text.empty())
      FlushContent();
  }
  void FlushContent();
  // A typed value's characters (plain: no line ends, nothing XML refuses).
  int32_t WriteNarrowValue(std::string_view text);
  int32_t WriteInteger(int32_t value) { return WriteTyped(SxcTypedValue::OfInteger(value)); }
  // A typed value alone in an attribute value or a run of content is kept
  // as it is, for the schema check to code straight; else it is its text.
  int32_t WriteTyped(const SxcTypedValue& value);
  void Deliver() {
    if (m_handler->Finished())
      m_halted = true;
  }
  bool Live() const { return !m_broken && !m_halted; }
  // What would not be well-formed refuses the document until its element
  // ends; the parser's complaints about anything after it change nothing.
  void Break() {
    if (!m_rootEnded)
      m_broken = true;
  }

  const SchemaRef m_schema;
  std::unique_ptr<SxcRecordPool> m_pool;
  bool m_compact = false;
  std::unique_ptr<SxcValueTables> m_tables;
  std::unique_ptr<CSxcSchemaHandler> m_handler;
  SxcRecord* m_tree = nullptr;
  int32_t m_decimals = 3;
  bool m_started = false;
  bool m_broken = false;     // the text would not be well-formed
  bool m_halted = false;     // the schema check has reported a rejection
  bool m_rootEnded = false;
  bool m_startTagOpen = false;
  bool m_inAttribute = false;
  bool m_attributeInTag = false;  // the open attribute belongs to the open start tag
  bool m_afterCarriageReturn = false;
  struct RecentName {
    const char16_t* address = nullptr;
    const SchemaName* name = nullptr;
  };
  static constexpr int kRecentBits = 8;
  RecentName m_recent[size_t(1) << kRecentBits];
  CodedName m_tagName;
  CodedName m_attributeName;
  std::vector<CodedAttribute> m_attributes;
  size_t m_attributeCount = 0;  // m_attributes in use (their strings are reused)
  std::vector<SxcAttribute> m_attributeList;
  SxcTypedValue m_contentTyped;  // the content not yet handed over, while it is one typed write
  std::vector<CodedName> m_open;  // names of the open elements
  size_t m_depth = 0;
  std::string m_text;  // content not yet handed to the check
  std::string m_utf8;
};

const SchemaName* CXmlSxcWriter::Known(const char16_t* name) {
  // The address's bits mixed (a multiplicative hash), so that neighbouring constants part.
  const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name));
  RecentName& recent = m_recent[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
  if (recent.address == name && recent.name && HasUnits(name, recent.name->name))
    return recent.name;
  const SchemaName* found = m_schema.schema->FindName(name);
  recent = {name, found};
  return found;
}

bool CXmlSxcWriter::NameToUtf8(const char16_t* name, std::string& out) {
  // Names are short and ASCII: narrowed in place, into the string's own room.
  size_t n = 0;
  while (name[n] != 0 && name[n] < 0x80)
    ++n;
  if (name[n] != 0)
    return ToUtf8(name, out);
  out.resize(n);
  char* narrow = out.data();
  for (size_t i = 0; i < n; ++i)
    narrow[i] = static_cast<char>(name[i]);
  return true;
}

bool CXmlSxcWriter::ToUtf8(std::u16string_view text, std::string& out) {
  out.resize(text.size());
  size_t i = 0;
  for (; i < text.size() && text[i] < 0x80; ++i)
    out[i] = static_cast<char>(text[i]);
  if (i == text.size())
    return true;
  auto utf8 = platform::Utf16ToUtf8(text, platform::OnInvalid::Fail);
  if (!utf8)
    return false;
  out = std::move(*utf8);
  return true;
}

void CXmlSxcWriter::Put(std::string_view text) {
  const bool attribute = InTagAttribute();
  std::string& target = Target();
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain characters go in runs.
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
           static_cast<unsigned char>(text[end]) != 0xEF)
      ++end;
    if (end > i) {
      target.append(text.data() + i, end - i);
      m_afterCarriageReturn = false;
      i = end - 1;
      continue;
    }
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool returned = m_afterCarriageReturn;
    m_afterCarriageReturn = false;
    if (c == '\r') {
      m_afterCarriageReturn = true;
      target += attribute ? ' ' : '\n';
    } else if (c == '\n') {
      if (!returned)
        target += attribute ? ' ' : '\n';
    } else if (c == '\t') {
      target += attribute ? ' ' : '\t';
    } else if (byte < 0x20) {
      Break();
    } else if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
      Break();  // U+FFFE and U+FFFF
    } else {
      target += c;
    }
  }
}

int32_t CXmlSxcWriter::StartDocument(const XmlWriterOptions* options) {
  const XmlWriterOptions chosen = options ? *options : XmlWriterOptions();
  m_started = false;
  if (chosen.encoding != 0 && chosen.encoding != 1)
    return 3;
  if (chosen.rawText || chosen.sortAttributes || !m_schema.schema)
    return 1;
  try {
    m_pool = std::make_unique<SxcRecordPool>();
    m_pool->SetCompacting(m_compact);
    m_tables = std::make_unique<SxcValueTables>();
    m_tables->SetSpilling(m_compact);
    m_tree = m_pool->Take(nullptr);
    m_handler = std::make_unique<CSxcSchemaHandler>(m_schema, *m_pool, m_tree, *m_tables);
  } catch (const std::bad_alloc&) {
    return 8;
  }
  m_decimals = chosen.decimals;
  m_broken = m_halted = m_rootEnded = m_startTagOpen = m_inAttribute = m_attributeInTag = false;
  m_afterCarriageReturn = false;
  m_attributeCount = 0;
  m_depth = 0;
  m_text.clear();
  m_contentTyped = SxcTypedValue();
  m_handler->StartDocument();
  Deliver();
  m_started = true;
  return 0;
}

int32_t CXmlSxcWriter::EndDocument() {
  if (!m_started)
    return 1;
  CloseStartTag();
  FlushText();
  m_started = false;
  return 0;
}

void CXmlSxcWriter::FlushContent() {
  if (m_contentTyped.kind != SxcTypedValue::kNone) {
    if (m_depth > 0 && !m_rootEnded) {
      if (Live()) {
        m_handler->TypedCharacters(m_contentTyped, m_decimals);
        Deliver();
      }
      m_contentTyped = SxcTypedValue();
      return;
    }
    TypedAsText(m_contentTyped, m_text);
  }
  if (m_text.empty())
    return;
  if (m_rootEnded) {
    m_text.clear();
    return;
  }
  if (m_depth == 0) {
    // Outside the document element only white space is allowed.
    for (char c : m_text)
      if (!IsXmlBlank(c))
        Break();
  } else if (Live()) {
    m_handler->Characters(m_text.data(), static_cast<int>(m_text.size()));
    Deliver();
  }
  m_text.clear();
}

void CXmlSxcWriter::CloseStartTag() {
  if (!m_startTagOpen)
    return;
  m_startTagOpen = false;
  m_afterCarriageReturn = false;
  if (m_rootEnded)
    return;
  if (m_open.size() <= m_depth)
    m_open.emplace_back();
  m_open[m_depth].Take(m_tagName);
  ++m_depth;
  if (!Live())
    return;
  m_attributeList.clear();
  for (size_t i = 0; i < m_attributeCount; ++i)
    m_attributeList.push_back(
        {m_attributes[i].name.Text(), m_attributes[i].value, m_attributes[i].typed, m_attributes[i].name.Id()});
  const CodedName& name = m_open[m_depth - 1];
  m_handler->StartElementWith(name.Text().c_str(), name.Id(), m_attributeList.data(), m_attributeList.size(),
                              m_decimals);
  Deliver();
}

int32_t CXmlSxcWriter::StartElement(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  if (m_inAttribute && m_attributeInTag)
    Break();  // markup inside an attribute value
  CloseStartTag();
  FlushText();
  if (!Resolve(name, m_tagName)) {
    Break();  // the text writer leaves a bare "<"
    return 1;
  }
  m_startTagOpen = true;
  m_inAttribute = false;
  m_attributeCount = 0;
  return 0;
}

int32_t CXmlSxcWriter::EndElement(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  if (m_inAttribute && m_attributeInTag)
    Break();
  CloseStartTag();
  if (!m_rootEnded && m_depth > 0 && !m_text.empty() && Live()) {
    const CodedName& open = m_open[m_depth - 1];
    if (open.known ? HasUnits(name, open.known->name) : IsAsciiName(name, open.own)) {
      // The usual text element: its text (typed content written after it is text too) goes with its end tag.
      m_afterCarriageReturn = false;
      if (--m_depth == 0)
        m_rootEnded = true;
      m_handler->EndElementWithText(open.Text().c_str(), open.Id(), m_text.data(), static_cast<int>(m_text.size()));
      m_text.clear();
      Deliver();
      return 0;
    }
  }
  FlushText();
  if (!m_rootEnded && m_depth > 0) {
    const CodedName& open = m_open[m_depth - 1];
    // A known name is its entry's text exactly when the entry is the name's.
    if (open.known ? HasUnits(name, open.known->name) : IsAsciiName(name, open.own)) {
      // The usual end tag, of the element open: no conversion.
      if (--m_depth == 0)
        m_rootEnded = true;
      if (Live()) {
        m_handler->EndElementWith(open.Text().c_str(), open.Id());
        Deliver();
      }
      return 0;
    }
  }
  if (!NameToUtf8(name, m_utf8)) {
    Break();
    return 1;
  }
  if (m_rootEnded)
    return 0;
  if (m_depth == 0 || m_open[m_depth - 1].Text() != m_utf8) {
    Break();  // an end tag that closes nothing open
    return 0;
  }
  --m_depth;
  if (m_depth == 0)
    m_rootEnded = true;
  if (Live()) {
    m_handler->EndElementWith(m_utf8.c_str(), -1);
    Deliver();
  }
  return 0;
}

int32_t CXmlSxcWriter::BeginAttribute(const char16_t* name) {
  if (!m_started || !name || !*name)
    return 1;
  if (m_inAttribute && m_attributeInTag)
    Break();  // the new name would stand inside the open value
  if (!Resolve(name, m_attributeName)) {
    Break();
    return 1;
  }
  m_inAttribute = true;
  m_afterCarriageReturn = false;
  m_attributeInTag = m_startTagOpen;
  if (!m_attributeInTag) {
    // Outside a start tag the writer's text is content.
    PutChar(' ');
    Put(m_attributeName.Text());
    Put("=\"");
    return 0;
  }
  for (size_t i = 0; i < m_attributeCount; ++i)
    if (m_attributes[i].name == m_attributeName)
      Break();  // a duplicate attribute
  if (m_attributes.size() <= m_attributeCount)
    m_attributes.emplace_back();
  m_attributes[m_attributeCount].name.Take(m_attributeName);
  m_attributes[m_attributeCount].value.clear();
  m_attributes[m_attributeCount].typed = SxcTypedValue();
  ++m_attributeCount;
  return 0;
}

int32_t CXmlSxcWriter::EndAttribute() {
  if (!m_started)
    return 1;
  if (m_inAttribute && m_attributeInTag) {
    m_inAttribute = false;
    m_afterCarriageReturn = false;
    return 0;
  }
  if (m_startTagOpen)
    Break();  // a quote inside a start tag
  m_inAttribute = false;
  PutChar('"');
  return 0;
}

int32_t CXmlSxcWriter::WriteTyped(const SxcTypedValue& value) {
  if (!m_started)
    return 1;
  BeginContent();
  if (InTagAttribute()) {
    CodedAttribute& attribute = m_attributes[m_attributeCount - 1];
    if (attribute.typed.kind == SxcTypedValue::kNone && attribute.value.empty()) {
      attribute.typed = value;
      m_afterCarriageReturn = false;
      return 0;
    }
  } else if (m_contentTyped.kind == SxcTypedValue::kNone && m_text.empty()) {
    m_contentTyped = value;
    m_afterCarriageReturn = false;
    return 0;
  }
  return WriteNarrowValue(SxcTypedValueText(value, m_decimals));
}

int32_t CXmlSxcWriter::WriteNarrowValue(std::string_view text) {
  if (!m_started)
    return 1;
  BeginContent();
  // Typed values are plain characters: what Put would append as one run.
  if (!text.empty()) {
    Target().append(text);
    m_afterCarriageReturn = false;
  }
  return 0;
}

int32_t CXmlSxcWriter::WriteText(const char16_t* text, int32_t length, int32_t mode) {
  if (!m_started)
    return 1;
  BeginContent();
  if (!text)
    return 0;
  std::u16string_view all =
      length < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(length));
  const bool escaped = mode == 1;
  std::string& target = Target();
  char hex[8];
  const char16_t* p = all.data();
  const char16_t* const end = p + all.size();
  while (p < end) {
    // Plain characters go in runs, narrowed in place.
    const char16_t* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && !(escaped && *p == u'\\'))
      ++p;
    if (p > run) {
      const size_t at = target.size();
      target.resize(at + static_cast<size_t>(p - run));
      char* out = target.data() + at;
      for (; run < p; ++run)
        *out++ = static_cast<char>(*run);
      m_afterCarriageReturn = false;
      if (p == end)
        break;
    }
    // The text writer's replacements, as the parser reads them back.
    const char16_t c = *p++;
    if (c == 0) {
      return 0;
    } else if (const char* replacement = xmltext::TextReplacement(c, escaped, hex)) {
      Put(replacement);
    } else if (c < 0x80) {
      PutChar(static_cast<char>(c));  // a tab or a line end
    } else {
      // A character of the Basic Multilingual Plane in UTF-8 (surrogates are replaced above).
      if (c < 0x800) {
        target += static_cast<char>(0xC0 | (c >> 6));
      } else {
        target += static_cast<char>(0xE0 | (c >> 12));
        target += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      target += static_cast<char>(0x80 | (c & 0x3F));
      m_afterCarriageReturn = false;
    }
  }
  return 0;
}

int32_t CXmlSxcWriter::WriteAnsiText(const char* text, int32_t length) {
  if (!m_started)
    return 1;
  BeginContent();
  if (!text)
    return 0;
  std::string_view all = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  all = all.substr(0, all.find('\0'));
  if (xmlutf::IsAscii(all)) {
    Put(all);
    return 0;
  }
  std::optional<std::u16string> wide;
  try {
    wide = platform::AnsiToUtf16(all, platform::OnInvalid::Fail);
  } catch (const std::bad_alloc&) {
    return 8;
  }
  if (!wide || !ToUtf8(*wide, m_utf8))
    return 1;
  Put(m_utf8);
  return 0;
}

SxcMemoryResult CXmlSxcWriter::Finish(std::vector<uint8_t>& destination, size_t limit) {
  if (m_started)
    EndDocument();
  if (!Accepted())
    return SxcMemoryResult::Failed;
  const SxcRecord* root = m_tree->firstChild;
  CMemoryFileStream stream(destination, limit);
  if (WriteSxcStream(stream, m_schema, *m_pool, root, *m_tables))
    return SxcMemoryResult::Done;
  return stream.Overflowed() ? SxcMemoryResult::OverLimit : SxcMemoryResult::Failed;
}

}  // namespace

IXmlSxcWriter* CreateXmlSxcWriter(const SchemaRef& schema, bool beside, bool compact) {
  std::unique_ptr<IXmlSxcWriter> coder(new (std::nothrow) CXmlSxcWriter(schema, compact));
  if (!beside || !coder)
    return coder.release();
  return xmlutf::CreateQueuedSxcWriter(std::move(coder));
}

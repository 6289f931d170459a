#pragma once
// IXmlWriter: the typed, streaming XML text writer of every part. It keeps no
// tree and no stack of open elements: the caller names an element again when
// it ends it, and EndDocument does not close elements left open. Besides
// elements, attributes and escaped text it writes the value types of the
// e-book model (integers, reals with a fixed number of decimals, booleans,
// colours, rectangles, matrices, points) in their exact text forms.
//
// The writer does not own its stream; it opens it for writing at creation and
// closes it when deleted. Every operation returns 0 or a code: 1 not started,
// a null or empty name, an unusable writer or a failed conversion; 3 an
// unknown encoding; 5 WriteStream without a source; 8 no memory; other codes
// are the stream's, passed through. Nothing is undone after a failure. One
// thread at a time.
#include <base/EosStream.h>

#include <cstdint>

class CGeoRect;
class CWideString;

struct XmlWriterOptions {
  int32_t encoding = 0;                 // 0 UTF-8, 1 UTF-16 little-endian
  bool omitByteOrderMark = false;
  bool omitDeclaration = false;
  bool noBlankBeforeAttributes = false;
  bool rawText = false;                 // WriteText and WriteAnsiText write their text unchanged
  bool sortAttributes = false;          // each start tag's attributes sorted by name (stable)
  bool noEmptyElementForm = false;      // no standalone in the declaration, never "/>"
  int32_t decimals = 3;                 // fraction digits of reals, modulo 11 as unsigned
};

// A fragment without declaration or byte-order mark; canonical adds the form
// that digests and signatures are computed over (UTF-16, sorted attributes,
// raw text, no blanks before attributes, no "/>").
inline XmlWriterOptions FragmentWriterOptions(bool canonical)
{
  XmlWriterOptions options;
  options.omitByteOrderMark = true;
  options.omitDeclaration = true;
  if (canonical) {
    options.encoding = 1;
    options.noBlankBeforeAttributes = true;
    options.rawText = true;
    options.sortAttributes = true;
    options.noEmptyElementForm = true;
  }
  return options;
}

class IXmlWriter {
public:
  virtual ~IXmlWriter() = default;

  // Starts over with an emptied stream; null options are the defaults.
  virtual int32_t StartDocument(const XmlWriterOptions* options) = 0;
  // Flushes the stream; the content stays until the next start.
  virtual int32_t EndDocument() = 0;
  virtual int32_t StartElement(const char16_t* name) = 0;
  // "/>" when the element got no content (unless the options forbid it), else an end tag.
  virtual int32_t EndElement(const char16_t* name) = 0;

  // Content operations: outside an attribute they close an open start tag and
  // count as the element's content; inside one they write the attribute's value.
  virtual int32_t WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;  // "[AR a r g b]"
  virtual int32_t WriteColorRGB(int32_t red, int32_t green, int32_t blue) = 0;                  // "[R r g b]"
  // Packed colour, bytes in memory order blue, green, red, alpha.
  virtual int32_t WriteColorRGB(uint32_t packed) = 0;
  // left, top, width, height.
  virtual int32_t WriteRect(const CGeoRect& rect) = 0;
  // "[a b c d e f]".
  virtual int32_t WriteMatrix(const float matrix[6]) = 0;
  virtual int32_t WritePoint(double x, double y) = 0;
  virtual int32_t WriteLong(int32_t value) = 0;
  virtual int32_t WriteDouble(double value) = 0;
  virtual int32_t WriteInt(int32_t value) = 0;
  virtual int32_t WriteBool(bool value) = 0;
  // The whole string through WriteText in plain mode.
  virtual int32_t WriteString(const CWideString& text) = 0;
  // Narrow text in the ANSI code page; the five XML specials become entities.
  // A negative length runs to the terminating zero.
  virtual int32_t WriteAnsiText(const char* text, int32_t length) = 0;
  // Escaped wide text; mode 0 plain, 1 escaped (line breaks, backslashes and
  // controls as backslash escapes). A negative length runs to the terminating zero.
  virtual int32_t WriteText(const char16_t* text, int32_t length, int32_t mode) = 0;
  // Copies the whole source (opened for reading, closed afterwards) into the output.
  virtual int32_t WriteStream(IEosStream* source) = 0;
  // The bytes unchanged; a negative length runs to the terminating zero.
  virtual int32_t WriteRaw(const char* bytes, int32_t length) = 0;
  virtual int32_t BeginAttribute(const char16_t* name) = 0;
  virtual int32_t EndAttribute() = 0;
};

// A new writer over `stream` (not owned), or null for a null stream or no
// memory. A writer whose stream cannot be opened for writing exists but
// answers 1 to everything.
IXmlWriter* CreateXmlTextWriter(IEosStream* stream);

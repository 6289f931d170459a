#pragma once
// The SAX events every part of a document is read through, from XML text or
// from binary XML alike: the typed value of an attribute or a text run, the
// handler interface and the reader interface.
#include <cstdint>

class CFileStream;
class IEosStream;

enum SaxValueKind : int32_t {
    SAX_VALUE_TEXT = 1,
    SAX_VALUE_BOOL = 2,
    SAX_VALUE_INT = 3,
    SAX_VALUE_DOUBLE = 4,
};

// Lives only for the duration of the call it is passed to, with its text.
struct SaxValue {
    int32_t kind;
    union {
        const char16_t* text;  // zero-terminated
        int32_t integer;       // kinds 2 (0 or 1) and 3
        double real;
    };
};

// Events in order: StartDocument; per element StartElement, one Attribute per
// attribute in document order, Characters and the children's events,
// EndElement; EndDocument last. All text between two tags comes in one
// Characters call. A nonzero StartElement result skips the element with its
// attributes, text and descendants; the readers look at no other result.
class IXmlSaxHandler {
public:
    virtual ~IXmlSaxHandler() = default;
    virtual int32_t StartDocument() { return 0; }
    virtual int32_t Attribute(const char16_t* name, const SaxValue* value) { return 0; }
    virtual int32_t StartElement(const char16_t* name) { return 0; }
    virtual int32_t Characters(const SaxValue* value) { return 0; }
    virtual int32_t EndElement(const char16_t* name) { return 0; }
    virtual int32_t EndDocument() { return 0; }
};

// Result codes of the readers.
enum SaxReadResult : int32_t {
    SAX_OK = 0,
    SAX_E_PARSE = 1,          // parse error or a failure inside
    SAX_E_NOT_SUPPORTED = 3,
    SAX_E_INVALID_ARG = 5,    // null argument or zero length
    SAX_E_NO_MEMORY = 8,
    // stream codes 6000-6009 pass through unchanged
};

// A reader is given a handler (not owned) and user data, used for one parse
// and deleted. One thread at a time.
class IXmlSaxReader {
public:
    virtual ~IXmlSaxReader() = default;
    virtual void SetHandler(IXmlSaxHandler* handler) = 0;
    virtual void SetUserData(int32_t data) = 0;
    virtual IXmlSaxHandler* GetHandler() = 0;
    virtual int32_t GetUserData() = 0;
    virtual int32_t ParseMemory(const void* bytes, int64_t length) = 0;
    // The binary XML decoder's byte source (binary readers only).
    virtual int32_t ParseByteSource(CFileStream* source) = 0;
    // A stream already open for reading.
    virtual int32_t ParseStream(IEosStream* stream) = 0;
    // XML text for the text reader; a file path for the binary reader.
    virtual int32_t ParseText(const char16_t* text) = 0;
};

// The reader of XML text; null without memory.
IXmlSaxReader* CreateSaxReader();

// ParseMemory of every reader: the bytes as a read-only memory stream, opened
// and handed to the reader's ParseStream. 5 for null bytes or length 0.
int32_t ParseMemoryAsStream(IXmlSaxReader& reader, const void* bytes, int64_t length);

#pragma once
// CEKXMLParser: the base of the kernel's XML readers. It drives Expat's UTF-16
// build over a kernel stream without namespace processing (names keep their
// prefixes), hands elements, attributes and text to the virtual handlers, lets
// a handler end the parse early (RequestStop), and reads documents declared in
// GB2312, GBK, GB18030 or Big5 (or in a code page a subclass records) in a
// second pass, converted to UTF-8.
//
// Expat is never told the input is over: a document cut short is accepted as
// far as it goes. Control characters other than tab, line feed and carriage
// return become spaces (in code units, so UTF-16 documents keep their text).
// One object serves any number of parses, one after the other, on one thread.
#include "base/EosStream.h"

#include <cstdint>
#include <memory>

struct XML_ParserStruct;

class CEKXMLParser {
public:
    CEKXMLParser();
    virtual ~CEKXMLParser();
    CEKXMLParser(const CEKXMLParser&) = delete;
    CEKXMLParser& operator=(const CEKXMLParser&) = delete;

    // attributes: zero-terminated array of name/value pairs.
    virtual int StartElement(const char16_t* name, const char16_t** attributes) { return 0; }
    virtual int EndElement(const char16_t* name) { return 0; }
    // text is not terminated.
    virtual int CharacterData(const char16_t* text, int length) { return 0; }
    // Whether names compare ignoring the case of A-Z.
    virtual bool IgnoreCase() { return false; }

    // 0 success; 5 no stream; 7222 the stream does not open; 8 no memory;
    // 7223 a read fails; 7224 Expat reports an error; in the second pass also
    // the stream's own codes, and 1 for an empty stream.
    int32_t ParseStream(IEosStream* stream);
    // Ends the parse at Expat's next callback (result 0). With a code page
    // recorded in the first pass, the second pass follows instead.
    void RequestStop() { m_stop = true; }

    const char16_t* FindAttribute(const char16_t** attributes, const char16_t* name);
    bool NameIs(const char16_t* name, const char16_t* literal);
    // `local` itself, or any name ending in ":" + local.
    bool NameEndsWith(const char16_t* name, const char16_t* local);
    // True, with *rest behind the colon, when name is prefix + ":" + rest.
    bool StripPrefix(const char16_t* prefix, const char16_t* name, const char16_t** rest);

protected:
    // 0, or the document's code page once known (936, 950, 54936, or a subclass's).
    int m_codePage = 0;

private:
    bool SetUpExpat();
    int32_t FirstPass(IEosStream* stream);
    int32_t SecondPass(IEosStream* stream);
    void ReplaceControls(uint8_t* bytes, int64_t count, int64_t offset);
    int CompareNames(const char16_t* a, const char16_t* b, std::size_t count);

    friend struct EKXMLCallbacks;

    XML_ParserStruct* m_parser = nullptr;
    std::unique_ptr<uint8_t[]> m_buffer;
    bool m_stop = false;
    // How the raw input is laid out: 0 bytes (ASCII-compatible), 1 UTF-16LE, 2 UTF-16BE.
    int m_unitLayout = 0;
};

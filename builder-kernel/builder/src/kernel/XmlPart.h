#pragma once
// CXmlPart: one XML part or fragment built in memory - a growing memory
// stream and an XML text writer on it. Begin makes both and starts the
// document; End ends it and frees the writer, leaving the text in the
// stream for the package (WriteDocumentPart) or for copying into another
// part (IXmlWriter::WriteStream). The destructor frees whatever is left.
#include <cstdint>

class IEosStream;
class IXmlWriter;

class CXmlPart
{
public:
    CXmlPart() = default;
    ~CXmlPart();
    CXmlPart(const CXmlPart&) = delete;
    CXmlPart& operator=(const CXmlPart&) = delete;

    // fragment: UTF-8 without byte-order mark and declaration, for copying
    // into a part; else the defaults of a whole part. 4997 when the stream or
    // the writer cannot be made, else the writer's code.
    int32_t Begin(bool fragment);
    // Ends the document and frees the writer; the writer's code.
    int32_t End();

    IXmlWriter* Writer() const { return m_writer; }
    IEosStream* Stream() const { return m_stream; }

private:
    IEosStream* m_stream = nullptr;
    IXmlWriter* m_writer = nullptr;
};

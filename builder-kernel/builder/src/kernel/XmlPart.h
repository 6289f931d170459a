#pragma once
// CXmlPart: one XML part or fragment built in memory - a growing memory
// stream and an XML text writer on it. Begin makes both and starts the
// document; End ends it and frees the writer, leaving the text in the
// stream for the package (WriteDocumentPart) or for copying into another
// part (IXmlWriter::WriteStream). The destructor frees whatever is left.
#include <cstdint>
#include <memory>

#include "base/XmlSxcWriter.h"

class IEosStream;
class IXmlWriter;
struct SchemaRef;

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
    // A whole part coded straight into SXC binary XML against `schema` (not
    // owned), its text never made; null: Begin(false). beside: the coding
    // runs beside the writing (large parts such as pages). compact: records
    // compacted as they close (long parts of many similar elements).
    int32_t BeginCoded(const SchemaRef* schema, bool beside = false, bool compact = false);
    // Ends the document and frees the writer; the writer's code. A coded
    // part keeps its coder, whose Finish gives the SXC bytes (TakeCoder);
    // its stream stays empty.
    int32_t End();
    // After End, a coded part's coder, unless the schema refused the part.
    std::unique_ptr<IXmlSxcWriter> TakeCoder();

    IXmlWriter* Writer() const { return m_writer; }
    IEosStream* Stream() const { return m_stream; }
    bool IsCoded() const { return m_coded; }
    bool Refused() const { return m_refused; }

private:
    // Frees the writer and the stream and makes an empty stream; false when it cannot be made.
    bool Reset();
    void FreeWriter();

    IEosStream* m_stream = nullptr;
    IXmlWriter* m_writer = nullptr;
    IXmlSxcWriter* m_coder = nullptr;  // m_writer while a coded part is open; kept after End
    bool m_coded = false;
    bool m_refused = false;
};

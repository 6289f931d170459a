#pragma once
// Turns PDF bytes into tokens, each a PDF value. The lexer is itself a stream
// that reads its source's own buffer in place (no copy), so callers mix
// tokens with raw bytes (stream data after "stream"). Over an array of content streams it reads them one
// after another as one text. Never fails: bad input gives a lexer-error
// token or a shortened token; the end gives end of input on every call.
#include "hul/PdfStream.h"

class CPDFLexer : public CPDFStream {
public:
    CPDFLexer(CPDFStream* source, CPdfNameTable* names);
    // Over the streams of an array value (a page's Contents).
    CPDFLexer(const CHULObjectHandle& streams, CPdfNameTable* names);

    void GetToken(CHULObjectHandle* out);
    // Consumes up to and including the next LF, CR or CR LF.
    void SkipLine();
    void SkipByte() { Skip(); }
    // Stands the source right behind the last consumed byte and answers the
    // source's own raw stream.
    CPDFStream* DetachSource();

    bool Rewind() override;
    void Close() override { EmptyBuffer(); }
    int64_t GetPos() const override;
    bool Seek(int64_t position) override;
    bool AtEnd() override;
    int64_t GetLength() const override { return m_source ? m_source->GetLength() : 0; }
    CPDFStream* GetBase() override { return m_source ? m_source->GetBase() : this; }
    int32_t GetKind() const override { return m_source ? m_source->GetKind() : PDFSTREAM_EMPTY; }
    bool Fill() override;
    CPDFStream* GetSource() const { return m_source; }

protected:
    ~CPDFLexer() override;

private:
    bool NextSource();
    void ReadNumber(int c, CHULObjectHandle* out);
    // A number whose bytes all lie in the buffer, read by pointer: false
    // (nothing read) when it may run past the buffer's end.
    bool ReadBufferedNumber(int c, CHULObjectHandle* out);
    void ReadLiteralString(CHULObjectHandle* out);
    void ReadHexString(CHULObjectHandle* out);
    // The string's first count bytes of m_token make it, later ones are appended.
    void StoreStringBytes(CHULObjectHandle* out, bool* made, int32_t count);
    int32_t ReadWord(int c, bool name);

    CPDFStream* m_source = nullptr;
    CHULObjectHandle m_streams;
    int32_t m_index = 0;
    CPdfNameTable* m_names;
    char m_token[129];
};

#pragma once
// Every byte the kernel reads goes through a CPDFStream: the document's file
// stream, the raw data of a stream object, the decoders that undo its filters
// and the lexer. Streams are reference-counted (0 when made; the last Release
// deletes). Rewind must precede reads. One stream is used by one thread at a
// time; the file streams of one document share the file object, and every
// seek-and-read on it holds the kernel lock (PdfKernelLock).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hul/PdfValue.h"

struct IFilterCodec;

// Stream kinds (GetKind).
enum PdfStreamKind : int32_t {
    PDFSTREAM_FILE = 0,
    PDFSTREAM_FILE_ENCRYPTED = 1,
    PDFSTREAM_READER = 2,
    PDFSTREAM_ASCII = 5,
    PDFSTREAM_LZW = 7,
    PDFSTREAM_RUNLENGTH = 8,
    PDFSTREAM_CCITTFAX = 9,
    PDFSTREAM_DCT = 10,
    PDFSTREAM_FLATE = 11,
    PDFSTREAM_JBIG2 = 20,
    PDFSTREAM_WAVELET = 21,
    PDFSTREAM_JPX = 22,
    PDFSTREAM_DJVU = 23,
    PDFSTREAM_CRYPT = 24,
    PDFSTREAM_EMPTY = 25,
};

// Filter kinds by name (PdfGetFilterKind).
enum PdfFilterKind : int32_t {
    PDFFILTER_UNKNOWN = -1,
    PDFFILTER_ASCIIHEX = 1,
    PDFFILTER_ASCII85 = 2,
    PDFFILTER_LZW = 3,
    PDFFILTER_FLATE = 4,
    PDFFILTER_RUNLENGTH = 5,
    PDFFILTER_CCITTFAX = 6,
    PDFFILTER_JBIG2 = 7,
    PDFFILTER_DCT = 8,
    PDFFILTER_JPX = 9,
    PDFFILTER_CRYPT = 10,
    PDFFILTER_DJVU = 11,
    PDFFILTER_WAVELET = 12,
};

class CPDFStream {
public:
    CPDFStream() = default;
    CPDFStream(const CPDFStream&) = delete;
    CPDFStream& operator=(const CPDFStream&) = delete;

    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();

    virtual bool Rewind() = 0;
    virtual bool RewindStep() { return Rewind(); }
    virtual void Close() {}
    int GetChar() {
        if (m_cursor < m_end)
            return *m_cursor++;
        return Fill() && m_cursor < m_end ? *m_cursor++ : -1;
    }
    int GetCharStep() {
        if (m_cursor < m_end)
            return *m_cursor++;
        return FillStep() && m_cursor < m_end ? *m_cursor++ : -1;
    }
    int PeekChar() {
        if (m_cursor < m_end)
            return *m_cursor;
        return Fill() && m_cursor < m_end ? *m_cursor : -1;
    }
    void Skip() {
        if (m_cursor < m_end || Fill())
            if (m_cursor < m_end)
                ++m_cursor;
    }
    // Bytes up to LF, CR or CR LF (consumed, not stored), at most size - 1 and
    // a zero; null at the end before the first byte.
    char* ReadLine(char* buffer, int32_t size);
    // The next n bits (1..32), most significant first; -1 on a short read.
    int64_t ReadBits(int32_t n);
    virtual int64_t GetPos() const { return 0; }
    virtual bool Seek(int64_t position) { return false; }
    virtual bool AtEnd();
    virtual int64_t GetLength() const { return 0; }
    // Copies up to count bytes; false when nothing could be read.
    bool Read(void* buffer, int64_t count, int64_t* got);
    bool ReadStep(void* buffer, int64_t count, int64_t* got);
    virtual void GetDict(CHULObjectHandle* out) const { out->InitNull(); }
    virtual CPDFStream* GetBase() { return this; }
    virtual int32_t GetKind() const = 0;
    virtual bool Fill() = 0;
    virtual bool FillStep() { return Fill(); }
    // Moves the read position to the start of the buffer and consumes n bytes.
    virtual void SetPos(int64_t n);
    int64_t Buffered() const { return m_end - m_cursor; }
    // The bytes buffered next (the buffer filled when empty), consumed as
    // they are handed out: they stay valid until the stream's next fill,
    // seek, rewind or close. False at the end.
    bool TakeBuffered(const uint8_t** begin, const uint8_t** end) {
        if (m_cursor >= m_end && !(Fill() && m_cursor < m_end))
            return false;
        *begin = m_cursor;
        *end = m_end;
        m_cursor = m_end;
        return true;
    }

    // The names the decode filters' callers use for the same operations.
    bool Reset() { return Rewind(); }
    int LookChar() { return PeekChar(); }
    char* GetLine(char* buffer, int32_t size) { return ReadLine(buffer, size); }
    bool GetData(void* buffer, int64_t count, int64_t* got) { return Read(buffer, count, got); }
    bool IsEOF() { return AtEnd(); }

protected:
    virtual ~CPDFStream() = default;
    void SetBuffer(const uint8_t* begin, const uint8_t* end) {
        m_begin = m_cursor = begin;
        m_end = end;
    }
    void EmptyBuffer() { m_begin = m_cursor = m_end = nullptr; }
    bool ReadWith(void* buffer, int64_t count, int64_t* got, bool step);

    const uint8_t* m_begin = nullptr;
    const uint8_t* m_cursor = nullptr;
    const uint8_t* m_end = nullptr;
    uint32_t m_bitCache = 0;
    int32_t m_bitCount = 0;

private:
    int32_t m_refCount = 0;
};

// Holds one reference to a stream for a scope.
class CPdfStreamRef {
public:
    CPdfStreamRef() = default;
    explicit CPdfStreamRef(CPDFStream* stream, bool addRef = true) : m_stream(stream) {
        if (m_stream && addRef)
            m_stream->AddRef();
    }
    CPdfStreamRef(const CPdfStreamRef&) = delete;
    CPdfStreamRef& operator=(const CPdfStreamRef&) = delete;
    ~CPdfStreamRef() { Reset(); }
    void Reset(CPDFStream* stream = nullptr, bool addRef = true);
    CPDFStream* Get() const { return m_stream; }
    CPDFStream* operator->() const { return m_stream; }
    explicit operator bool() const { return m_stream != nullptr; }

private:
    CPDFStream* m_stream = nullptr;
};

// Base of the raw data streams (file data and inline-image reader).
class COLStream : public CPDFStream {
public:
    CILXRefTable* GetDocument() const { return m_document; }
    void SetDocument(CILXRefTable* document) { m_document = document; }
    void GetDict(CHULObjectHandle* out) const override { *out = m_dict; }
    // A new file-data stream over the same file (start is a file offset).
    virtual COLStream* CreateDataStream(int64_t start, int64_t length, const CHULObjectHandle& dict) = 0;
    virtual int64_t GetStart() const { return 0; }
    virtual int64_t GetDataOffset() const { return GetStart(); }
    // The decoded data of this stream's filters (dict: the stream dictionary),
    // with one reference for the caller.
    CPDFStream* BuildDecodeChain(const CHULObjectHandle& dict, int32_t number, int32_t generation,
                                 int32_t dctOption);

protected:
    CILXRefTable* m_document = nullptr;
    CHULObjectHandle m_dict;
};

// The raw bytes of the file or of one stream object over the document's file
// callbacks. Positions are file offsets.
class CPDFFileDataStream : public COLStream {
public:
    // length -1: to the end of the file.
    CPDFFileDataStream(IHULCBFileOP* file, int64_t start, int64_t length, int64_t fileLimit,
                       const CHULObjectHandle& dict, int32_t bufferSize);

    bool Rewind() override;
    void Close() override;
    int64_t GetPos() const override { return m_bufferPos + (m_cursor - m_begin); }
    bool Seek(int64_t position) override;
    bool AtEnd() override;
    int64_t GetLength() const override;
    int32_t GetKind() const override { return PDFSTREAM_FILE; }
    bool Fill() override;
    bool FillStep() override;
    COLStream* CreateDataStream(int64_t start, int64_t length, const CHULObjectHandle& dict) override;
    int64_t GetStart() const override { return m_start; }
    // Moves the start forward by delta bytes (the header offset).
    void MoveStart(int64_t delta);
    int64_t GetFileLimit() const { return m_fileLimit; }
    IHULCBFileOP* GetFile() const { return m_file; }

private:
    bool FillUpTo(int64_t count);

    IHULCBFileOP* m_file;
    int64_t m_start;
    int64_t m_length;
    int64_t m_fileLimit;
    int64_t m_bufferPos;
    // Not cleared first: only the bytes read are ever looked at (so a large
    // buffer over a small file touches no more memory than the file fills).
    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_bufferSize;
};

// Data of new or modified stream objects.
class CPDFMemoryStream {
public:
    CPDFMemoryStream() = default;
    virtual ~CPDFMemoryStream() = default;
    void Init(CILXRefTable* document, const void* data, int64_t length, const CHULObjectHandle& dict);
    void SetData(const void* data, int64_t length);
    // Deflates the data once; a failure leaves them as they are.
    bool Compress();
    const std::vector<uint8_t>& GetData() const { return m_data; }
    const CHULObjectHandle& GetDict() const { return m_dict; }
    bool IsCompressed() const { return m_compressed; }

private:
    CILXRefTable* m_document = nullptr;
    CHULObjectHandle m_dict;
    std::vector<uint8_t> m_data;
    bool m_compressed = false;
};

// A stream over bytes in memory (decoded data held whole, tests).
class CPDFBufferStream : public CPDFStream {
public:
    CPDFBufferStream(const void* data, int64_t length);
    bool Rewind() override;
    int64_t GetPos() const override { return m_cursor - m_data.data(); }
    bool Seek(int64_t position) override;
    int64_t GetLength() const override { return static_cast<int64_t>(m_data.size()); }
    int32_t GetKind() const override { return PDFSTREAM_READER; }
    bool Fill() override { return false; }

private:
    std::vector<uint8_t> m_data;
};

// The row engine of the PNG and TIFF predictors.
class CPdfPredictor {
public:
    // Null when the parameters are not usable (a row that overflows, pixels
    // wider than 32 bytes, bits other than 1, 2, 4, 8, 16).
    static std::unique_ptr<CPdfPredictor> Create(int32_t predictor, int32_t columns, int32_t colors,
                                                 int32_t bits);
    // Decodes the next row from raw (a source of raw bytes, -1 at the end);
    // false when the data ended before a row began.
    template <class RawSource>
    bool DecodeRow(RawSource&& raw);
    const uint8_t* RowData() const { return m_row.data() + m_pixelBytes; }
    int32_t RowBytes() const { return m_rowBytes; }
    void Reset();

private:
    CPdfPredictor(int32_t predictor, int32_t colors, int32_t bits, int32_t pixelBytes, int32_t rowBytes);
    void Undo(int32_t type, int32_t i, int32_t raw);
    void UndoTiff();
    void BeginRow() { std::fill(std::begin(m_upLeft), std::end(m_upLeft), uint8_t(0)); }

    // The previous row's bytes of the last 32 positions (Paeth's upper left).
    static constexpr int32_t kMaxUpLeft = 32;
    uint8_t m_upLeft[kMaxUpLeft] = {};

    int32_t m_predictor;
    int32_t m_colors;
    int32_t m_bits;
    int32_t m_pixelBytes;
    int32_t m_rowBytes;
    std::vector<uint8_t> m_row;
};

// Base of the decoders: drives a Filter library codec over the source.
class CPDFFilterStream : public CPDFStream {
public:
    CPDFFilterStream(CPDFStream* source, int32_t codecKind, int32_t streamKind);
    bool Rewind() override { return Start(false); }
    bool RewindStep() override { return Start(true); }
    void Close() override { m_source->Close(); }
    bool AtEnd() override;
    void GetDict(CHULObjectHandle* out) const override { m_source->GetDict(out); }
    CPDFStream* GetBase() override { return m_source->GetBase(); }
    int32_t GetKind() const override { return m_streamKind; }
    bool Fill() override;
    // The next decoded byte before prediction; 0 for decoders without one.
    int GetRawChar();
    void SetParams(std::vector<uint8_t> params) { m_params = std::move(params); }
    const std::vector<uint8_t>& GetParams() const { return m_params; }
    void SetPredictor(std::unique_ptr<CPdfPredictor> predictor) { m_predictor = std::move(predictor); }
    CPDFStream* GetSource() const { return m_source; }

protected:
    ~CPDFFilterStream() override;
    bool Start(bool step);
    bool FillRaw();
    void ReleaseCodec();

    CPDFStream* m_source;
    int32_t m_codecKind;
    int32_t m_streamKind;
    bool m_step = false;
    bool m_finished = false;
    IFilterCodec* m_codec = nullptr;
    std::vector<uint8_t> m_params;
    std::vector<uint8_t> m_raw;  // codec output
    const uint8_t* m_rawCursor = nullptr;
    const uint8_t* m_rawEnd = nullptr;
    std::unique_ptr<CPdfPredictor> m_predictor;
    std::vector<uint8_t> m_rows;  // predicted output
};

// The stream of an unknown filter: keeps its source, delivers nothing.
class CPDFEmptyStream : public CPDFStream {
public:
    explicit CPDFEmptyStream(CPDFStream* source);
    bool Rewind() override { return true; }
    bool AtEnd() override { return true; }
    void GetDict(CHULObjectHandle* out) const override;
    CPDFStream* GetBase() override;
    int32_t GetKind() const override { return PDFSTREAM_EMPTY; }
    bool Fill() override { return false; }

protected:
    ~CPDFEmptyStream() override;

private:
    CPDFStream* m_source;
};

// The Crypt decoder. Without a crypt filter of the document (the Identity
// filter) the data pass unchanged; the source is read in blocks, never
// allocated at a length the file claims.
class CPDFCryptStream : public CPDFStream {
public:
    CPDFCryptStream(CPDFStream* source, bool identity);
    bool Rewind() override;
    void GetDict(CHULObjectHandle* out) const override { m_source->GetDict(out); }
    CPDFStream* GetBase() override { return m_source->GetBase(); }
    int32_t GetKind() const override { return PDFSTREAM_CRYPT; }
    bool Fill() override;

protected:
    ~CPDFCryptStream() override;

private:
    CPDFStream* m_source;
    bool m_identity;
    std::vector<uint8_t> m_block;
};

// Inline-image data of a content stream, up to its "EI". With scanning on
// the data end before white space, "E", "I" and a delimiter; a filter's own
// end of data (EOI, "~>", ">") or a known length is preferred.
class CPDFSubStream : public CPDFStream {
public:
    // lengthHint: /L of the image, or -1; filterEnd: the text that ends the
    // filter's data ("~>", ">", the EOI bytes FF D9), or null.
    CPDFSubStream(CPDFStream* content, bool scan, int64_t lengthHint, const char* filterEnd);
    bool Rewind() override;
    int32_t GetKind() const override { return PDFSTREAM_READER; }
    bool Fill() override;
    void SetPos(int64_t n) override {}

protected:
    ~CPDFSubStream() override;

private:
    bool FindEnd();

    CPDFStream* m_content;
    bool m_scan;
    int64_t m_lengthHint;
    std::string m_filterEnd;
    std::vector<uint8_t> m_data;
    bool m_done = false;
};

using CPDFPredictor = CPdfPredictor;
using CPDFReaderStream = CPDFSubStream;

// A stream dictionary's filters and their parameters, under their full names
// or the inline image's short ones (F, DP); null where the dictionary has none.
void PdfStreamFilters(const CHULObjectHandle& dict, CHULObjectHandle& filters, CHULObjectHandle& params);

int32_t PdfGetFilterKind(CILXRefTable* document, PdfNameAtom name);
// One decoder over source (the source gains a reference); picture: the data
// of an image (its Flate decoder streams, never reading the input whole).
CPDFStream* PdfCreateDecodeStream(PdfNameAtom name, CILXRefTable* document, CPDFStream* source,
                                  const CHULObjectHandle& params, int32_t number, int32_t generation,
                                  int32_t dctOption, bool picture = false);
// The decoded data of raw through the filters of dict, with one reference for
// the caller. Null when /Filter is neither a name, an array nor null.
CPDFStream* PdfBuildDecodeChain(CPDFStream* raw, CILXRefTable* document, const CHULObjectHandle& dict,
                                int32_t number, int32_t generation, int32_t dctOption);

template <class RawSource>
bool CPdfPredictor::DecodeRow(RawSource&& raw)
{
    int32_t type = m_predictor;
    if (m_predictor >= 10) {
        const int t = raw();
        if (t < 0)
            return false;
        type = 10 + t;
    }
    const int32_t size = m_pixelBytes + m_rowBytes;
    BeginRow();
    for (int32_t i = m_pixelBytes; i < size; ++i) {
        const int c = raw();
        if (c < 0) {
            if (i == m_pixelBytes && m_predictor < 10)
                return false;
            break;
        }
        Undo(type, i, c);
    }
    if (m_predictor == 2)
        UndoTiff();
    return true;
}

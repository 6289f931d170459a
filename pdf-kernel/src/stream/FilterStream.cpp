// Decoder streams over the filter layer, the empty stream and the Crypt
// decoder.
#include <algorithm>

#include "filters/FilterLibrary.h"
#include "hul/PdfStream.h"

namespace {

// Serves decoded bytes by running a filter codec over a source stream. Start rewinds the source
// and sets up the codec, which then pulls its input through ReadCallback or ReadStepCallback.
// FillRaw decodes one block, and Fill hands it out as it is or first turns it into rows through
// the predictor. A codec that failed or finished is released, and a null m_codec makes later fills
// report the end. The empty and Crypt streams fill places in a chain that have no codec.
constexpr int32_t kDecodeBuffer = 16384;
// Predicted rows gathered per fill.
constexpr size_t kRowsPerFill = 16384;

// Returns 1 while more input follows and 0 with the last block or when nothing was read. Bytes
// reported in count are valid even when the result is 0.
int ReadFromSource(void* context, uint8_t* buffer, int32_t size, int32_t* count, bool step)
{
    auto* source = static_cast<CPDFStream*>(context);
    *count = 0;
    if (source == nullptr || buffer == nullptr || size <= 0)
        return 0;
    int64_t got = 0;
    if (step)
        source->ReadStep(buffer, size, &got);
    else
        source->Read(buffer, size, &got);
    *count = static_cast<int32_t>(got);
    return got > 0 && !source->AtEnd() ? 1 : 0;
}

int ReadCallback(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    return ReadFromSource(context, buffer, size, count, false);
}

int ReadStepCallback(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    return ReadFromSource(context, buffer, size, count, true);
}

}  // namespace

CPDFFilterStream::CPDFFilterStream(CPDFStream* source, int32_t codecKind, int32_t streamKind)
    : m_source(source), m_codecKind(codecKind), m_streamKind(streamKind)
{
    m_source->AddRef();
}

CPDFFilterStream::~CPDFFilterStream()
{
    ReleaseCodec();
    m_source->Release();
}

void CPDFFilterStream::ReleaseCodec()
{
    DestroyDecoder(&m_codec);
}

// Returns true even when no codec could be set up; the stream then has no data. State from an
// earlier run is dropped first, the predictor's previous row included, so decoding can restart
// from the first byte.
bool CPDFFilterStream::Start(bool step)
{
    m_step = step;
    if (step)
        m_source->RewindStep();
    else
        m_source->Rewind();
    EmptyBuffer();
    m_bitCount = 0;
    m_rawCursor = m_rawEnd = nullptr;
    m_finished = false;
    ReleaseCodec();
    if (m_predictor)
        m_predictor->Reset();
    if (m_source->GetKind() == PDFSTREAM_FILE && m_source->GetLength() < 1)
        return true;
    m_codec = CreateDecoder(m_codecKind);
    if (m_codec == nullptr)
        return true;
    if (!m_codec->InitDecoder(m_source, step ? ReadStepCallback : ReadCallback)) {
        ReleaseCodec();
        return true;
    }
    if (m_codec->Decode_Header(m_params.empty() ? nullptr : m_params.data()) == -1)
        ReleaseCodec();
    return true;
}

bool CPDFFilterStream::FillRaw()
{
    if (m_codec == nullptr)
        return false;
    if (m_raw.empty())
        m_raw.resize(kDecodeBuffer);
    int32_t length = kDecodeBuffer;
    const int rc = m_codec->Decode(m_raw.data(), &length);
    if (rc == -1) {
        ReleaseCodec();
        return false;
    }
    // The final call may deliver bytes together with 0, so the block is still handed out below.
    // The codec can go now because the decoded data lie in m_raw.
    if (rc == 0) {
        ReleaseCodec();
        m_finished = true;
    }
    if (length <= 0)
        return false;
    m_rawCursor = m_raw.data();
    m_rawEnd = m_raw.data() + length;
    return true;
}

// With a predictor the public buffer holds finished rows, so the predictor's input is taken from
// the raw buffer instead.
int CPDFFilterStream::GetRawChar()
{
    if (!m_predictor)
        return GetChar();
    if (m_rawCursor >= m_rawEnd && !FillRaw())
        return -1;
    return *m_rawCursor++;
}

bool CPDFFilterStream::Fill()
{
    if (!m_predictor) {
        if (!FillRaw())
            return false;
        SetBuffer(m_rawCursor, m_rawEnd);
        m_rawCursor = m_rawEnd;
        return true;
    }
    m_rows.clear();
    // The limit counts bytes: 100-byte rows stop after 164 rows, at 16400 bytes. SetBuffer waits
    // until the loop ends because insert may move the storage of m_rows.
    while (m_rows.size() < kRowsPerFill) {
        if (!m_predictor->DecodeRow([this] { return GetRawChar(); }))
            break;
        const uint8_t* row = m_predictor->RowData();
        m_rows.insert(m_rows.end(), row, row + m_predictor->RowBytes());
    }
    if (m_rows.empty())
        return false;
    SetBuffer(m_rows.data(), m_rows.data() + m_rows.size());
    return true;
}

bool CPDFFilterStream::AtEnd()
{
    return m_cursor >= m_end && !(Fill() && m_cursor < m_end);
}

CPDFEmptyStream::CPDFEmptyStream(CPDFStream* source) : m_source(source)
{
    if (m_source)
        m_source->AddRef();
}

CPDFEmptyStream::~CPDFEmptyStream()
{
    if (m_source)
        m_source->Release();
}

// The source is kept so that its dictionary stays reachable through a stage that has no data.
void CPDFEmptyStream::GetDict(CHULObjectHandle* out) const
{
    if (m_source)
        m_source->GetDict(out);
    else
        out->InitNull();
}

CPDFStream* CPDFEmptyStream::GetBase()
{
    return m_source ? m_source->GetBase() : this;
}

CPDFCryptStream::CPDFCryptStream(CPDFStream* source, bool identity) : m_source(source), m_identity(identity)
{
    m_source->AddRef();
}

CPDFCryptStream::~CPDFCryptStream()
{
    m_source->Release();
}

bool CPDFCryptStream::Rewind()
{
    m_source->Rewind();
    EmptyBuffer();
    return true;
}

bool CPDFCryptStream::Fill()
{
    // Only the Identity filter is known without a security handler; any other
    // named filter gives no data.
    if (!m_identity)
        return false;
    m_block.resize(kDecodeBuffer);
    int64_t got = 0;
    if (!m_source->Read(m_block.data(), static_cast<int64_t>(m_block.size()), &got) || got <= 0)
        return false;
    SetBuffer(m_block.data(), m_block.data() + got);
    return true;
}

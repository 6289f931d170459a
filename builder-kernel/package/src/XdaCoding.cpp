// Deflate, inflate and MD5 over memory buffers.
#include "XdaCoding.h"


#include "BorrowedStream.h"
#include "base/FileUtils.h"
#include "base/EosStream.h"
#include "package/XdaResult.h"

namespace xda {

namespace {

// Runs small buffers through the stream classes: a memory stream at the bottom and a deflate
// stream above it. InflateBytes reads such a pair chunk by chunk under a size limit. DeflateWriter
// keeps its pair across calls in the order Begin, Add, Finish, and DeflateBytes is that sequence
// for one buffer. The check value is computed directly, without streams.
constexpr size_t kMaxPlainBytes = size_t{1} << 30;
constexpr size_t kDeflateRatio = 1032;

}  // namespace

// On failure plain may hold the part inflated so far, so callers must go by the returned code.
int32_t InflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& plain)
{
    plain.clear();
    if (!data || size == 0)
        return XDA_E_FAIL;
    EosMemoryStreamParams memory{const_cast<uint8_t*>(data), static_cast<int64_t>(size),
                                 static_cast<int64_t>(size)};
    IEosStream* inner = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_MEMORY, &memory, EOS_MODE_CLOSE, &inner);
    if (code != XDA_OK)
        return code;
    EosDeflateStreamParams deflate{inner, 0};
    IEosStream* stream = nullptr;
    code = CreateEosStream(EOS_KIND_DEFLATE, &deflate, EOS_MODE_READ, &stream);
    if (code != XDA_OK)
        return code;
    // 100 bytes may grow to 100 * 1032 + 65536 = 168736. From 1040447 bytes on the limit is the
    // flat 1 GiB, and comparing by division keeps the product from overflowing.
    size_t limit = size < kMaxPlainBytes / kDeflateRatio ? size * kDeflateRatio + 65536 : kMaxPlainBytes;
    uint8_t chunk[65536];
    for (;;) {
        int64_t got = 0;
        code = stream->Read(chunk, sizeof(chunk), got);
        if (code != XDA_OK || got <= 0)
            break;
        // Tested before the chunk is appended, so plain never grows past the limit.
        if (plain.size() + static_cast<size_t>(got) > limit) {
            code = XDA_E_FAIL;
            break;
        }
        plain.insert(plain.end(), chunk, chunk + got);
    }
    // The memory stream belongs to the deflate stream and needs no delete of its own.
    delete stream;
    return code;
}

int32_t DeflateBytes(const std::vector<uint8_t>& plain, std::vector<uint8_t>& stored)
{
    DeflateWriter writer;
    int32_t code = writer.Begin();
    if (code == XDA_OK)
        code = writer.Add(plain.data(), plain.size());
    if (code == XDA_OK)
        code = writer.Finish(stored);
    return code;
}

DeflateWriter::~DeflateWriter()
{
    // The deflate stream goes first, since it still refers to m_memory through the forwarder.
    delete m_stream;
    delete m_memory;
}

namespace {

constexpr uint8_t kEntryTableLevel = 6;

}  // namespace

int32_t DeflateWriter::Begin()
{
    if (m_memory)
        return XDA_E_FAIL;
    int32_t code = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &m_memory);
    if (code != XDA_OK)
        return code;
    if (!m_memory)
        return XDA_E_NO_MEMORY;
    // zlib's default level: on the repetitive name tables and item lists of
    // large entries level 9 takes several times as long for a few bytes.
    EosDeflateStreamParams deflate{new CBorrowedStream(m_memory), 0, kEntryTableLevel};
    // The deflate stream owns its inner stream, so it gets a forwarder; m_memory must outlive it
    // for Finish to read the result.
    return CreateEosStream(EOS_KIND_DEFLATE, &deflate, EOS_MODE_WRITE, &m_stream);
}

int32_t DeflateWriter::Add(const uint8_t* data, size_t size)
{
    if (!m_stream)
        return XDA_E_FAIL;
    if (size == 0)
        return XDA_OK;
    return m_stream->Write(data, static_cast<int64_t>(size));
}

int32_t DeflateWriter::Finish(std::vector<uint8_t>& stored)
{
    stored.clear();
    if (!m_stream)
        return XDA_E_FAIL;
    // Closing the layer writes the last compressed bytes, so it must happen before m_memory is
    // opened for reading.
    int32_t code = m_stream->Close();
    delete m_stream;
    m_stream = nullptr;
    if (code == XDA_OK)
        code = m_memory->Open(EOS_MODE_READ);
    if (code == XDA_OK) {
        int64_t size = m_memory->GetSize();
        stored.resize(static_cast<size_t>(size > 0 ? size : 0));
        int64_t got = 0;
        if (size > 0)
            code = m_memory->Read(stored.data(), size, got);
        if (code == XDA_OK && got != size)
            code = XDA_E_FAIL;
    }
    // Both streams are gone whatever the outcome, so Begin can start a new run on the same object.
    delete m_memory;
    m_memory = nullptr;
    return code;
}

bool ComputeCheckValue(const uint8_t* data, size_t size, uint8_t digest[16])
{
    static const uint8_t kEmpty = 0;
    // ComputeMd5 takes a 32-bit length, so larger buffers are refused. An empty buffer may come
    // with a null pointer and gets a valid address instead.
    return size <= static_cast<size_t>(INT32_MAX) &&
           ComputeMd5(size ? data : &kEmpty, digest, static_cast<int32_t>(size));
}

}  // namespace xda

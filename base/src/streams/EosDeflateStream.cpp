/*
 * Codes the bytes written to it as deflate data for an inner stream, and decodes that data again
 * on reading. The base class supplies the plain-byte window that FillBuffer loads and FlushBuffer
 * empties. Written pieces are gathered in CodeWindow so that libdeflate can code a small content
 * in one go; a content that grows too long, or has level 0, runs through zlib piece by piece
 * instead. ResetBuffers ends either direction and hands a used zlib coder to a per-thread spare,
 * where StartDeflate looks first.
 */
#include <base/EosDeflateStream.h>

#include <platform/DeflateLibrary.h>
#include <zlib.h>

#include <new>

#include "SpareDeflate.h"

namespace {

constexpr int kLevel = 9;
constexpr int kMemoryLevel = 8;
// The most plain bytes gathered to be coded whole by libdeflate (the largest
// item of the TeX documentation books is about 650 KB); a longer content
// streams through zlib from there on.
constexpr size_t kWholeBytes = size_t(4) << 20;

// Gives null instead of throwing when memory runs out, so callers can answer EOS_E_NO_MEMORY. The
// bytes are not initialised.
std::unique_ptr<uint8_t[]> AllocateBlock(int64_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

// One per thread, so passing a coder from one stream to the next needs no lock.
thread_local CSpareDeflate t_spareStreamDeflate;

} // namespace

// A level outside 0 to 9 becomes 9, so zlib's own "default" value of -1 also means 9 here. The
// zeroed zlib structures select zlib's standard allocator.
CEosDeflateStream::CEosDeflateStream(IEosStream*& inner, bool raw, int level)
    : CEosStreamDecorator(inner),
      m_raw(raw),
      m_level(level >= 0 && level <= 9 ? level : kLevel),
      m_deflate(new z_stream_s{}),
      m_inflate(new z_stream_s{}) {}

// Close is called here because virtual calls made from a base destructor no longer reach this
// class's overrides.
CEosDeflateStream::~CEosDeflateStream() {
  Close();
  ResetBuffers();
}

// Deflate data does not tell its plain size up front, so a reader learns it only after decoding to
// the end; until then the answer is -1.
int64_t CEosDeflateStream::GetSize() {
  if (IsWriting() || (IsReading() && m_endReached))
    return m_size;
  return -1;
}

// The copy gets its own clone of the inner stream and the same format and level, but no window,
// gathered bytes or coder state.
IEosStream* CEosDeflateStream::Clone() {
  IEosStream* inner = m_inner->Clone();
  if (!inner)
    return nullptr;
  try {
    return new CEosDeflateStream(inner, m_raw, m_level);
  } catch (...) {
    delete inner;  // still ours when the allocation itself failed
    return nullptr;
  }
}

void CEosDeflateStream::ResetBuffers() {
  if (m_deflateStarted) {
    // The replacement is allocated before the old coder is given away, because m_deflate is
    // dereferenced below and must not be null. Without a replacement the coder is ended in place
    // and its structure reused.
    std::unique_ptr<z_stream_s> fresh(new (std::nothrow) z_stream_s{});
    if (fresh) {
      t_spareStreamDeflate.Keep(std::move(m_deflate), m_level, m_raw ? -MAX_WBITS : MAX_WBITS);
      m_deflate = std::move(fresh);
    } else {
      deflateEnd(m_deflate.get());
    }
  }
  if (m_inflateStarted)
    inflateEnd(m_inflate.get());
  *m_deflate = z_stream_s{};
  *m_inflate = z_stream_s{};
  m_deflateStarted = m_inflateStarted = false;
  m_noMoreInput = false;
  m_inputRead = 0;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(m_gathered);
  m_input.reset();
  m_output.reset();
  CEosStreamDecorator::ResetBuffers();
}

int32_t CEosDeflateStream::StartInflate() {
  m_input = AllocateBlock(kBlockSize);
  if (!m_input)
    return EOS_E_NO_MEMORY;
  m_position = 0;
  m_size = 0;
  // Negative window bits mean raw deflate; positive ones expect the zlib header and checksum.
  // StartDeflate picks the sign the same way.
  if (inflateInit2(m_inflate.get(), m_raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) {
    m_endReached = true;
    return EOS_E_FAIL;
  }
  m_inflateStarted = true;
  m_noMoreInput = m_inner->IsEOF();
  return EOS_OK;
}

// Decodes until one output block is full or the coded data ends, reading more input whenever zlib
// has used up the last piece. m_complete becomes true only if the first fill already reached the
// end.
int32_t CEosDeflateStream::FillBuffer() {
  if (m_endReached)
    return EOS_OK;
  bool firstFill = !m_inflateStarted;
  if (firstFill) {
    int32_t code = StartInflate();
    if (code != EOS_OK)
      return code;
  }
  if (!m_output) {
    m_output = AllocateBlock(kBlockSize);
    if (!m_output)
      return EOS_E_NO_MEMORY;
  }
  z_stream_s& z = *m_inflate;
  z.next_out = m_output.get();
  z.avail_out = static_cast<uInt>(kBlockSize);
  int64_t produced = 0;
  for (;;) {
    produced = kBlockSize - z.avail_out;
    if (produced >= kBlockSize)
      break;
    // Input is replaced only once it is used up, since next_in points into m_input.
    if (z.avail_in == 0 && !m_noMoreInput) {
      int64_t got = 0;
      int32_t code = m_inner->Read(m_input.get(), kBlockSize, got);
      if (code != EOS_OK)
        return code;
      if (got == 0 || m_inner->IsEOF())
        m_noMoreInput = true;
      z.next_in = m_input.get();
      z.avail_in = static_cast<uInt>(got);
      m_inputRead += got;
    }
    // m_inputRead separates an empty content from one cut short: with no input at all the content
    // is empty, while data that stops midway goes on to inflate and fails below.
    if (z.avail_in == 0 && m_noMoreInput && m_inputRead == 0) {
      // Nothing was ever coded: an empty content.
      m_endReached = true;
      m_complete = firstFill;
      break;
    }
    int ret = inflate(&z, Z_SYNC_FLUSH);
    if (ret == Z_STREAM_END) {
      produced = kBlockSize - z.avail_out;
      m_endReached = true;
      m_complete = firstFill;
      break;
    }
    // Z_BUF_ERROR only means that no progress was possible. It is harmless while more input can
    // come, but after the last input it means the end mark is absent.
    if (ret == Z_OK || (ret == Z_BUF_ERROR && !(z.avail_in == 0 && m_noMoreInput)))
      continue;
    return EOS_E_DECODE;  // corrupt, or cut short
  }
  SetWindow(m_output.get(), m_output.get() + produced);
  m_size += produced;
  return EOS_OK;
}

int32_t CEosDeflateStream::StartDeflate() {
  // The spare is asked for by the same level and window bits that ResetBuffers filed it under.
  std::unique_ptr<z_stream_s> spare = t_spareStreamDeflate.Take(m_level, m_raw ? -MAX_WBITS : MAX_WBITS);
  if (spare) {
    m_deflate = std::move(spare);
  } else {
    int ret = deflateInit2(m_deflate.get(), m_level, Z_DEFLATED, m_raw ? -MAX_WBITS : MAX_WBITS, kMemoryLevel,
                           Z_DEFAULT_STRATEGY);
    if (ret != Z_OK)
      return EOS_E_ENCODE;
  }
  // Set before the output block is allocated, so ResetBuffers releases the zlib state even if that
  // allocation fails.
  m_deflateStarted = true;
  if (!m_output) {
    m_output = AllocateBlock(kBlockSize);
    if (!m_output)
      return EOS_E_NO_MEMORY;
  }
  return EOS_OK;
}

// Feeds one piece to zlib and writes each output block to the inner stream. A completely filled
// block may hide more output, so the loop runs until a block has room left. The size must fit
// zlib's uInt.
int32_t CEosDeflateStream::Deflate(const uint8_t* data, size_t size, int flush) {
  z_stream_s& z = *m_deflate;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  do {
    z.next_out = m_output.get();
    z.avail_out = static_cast<uInt>(kBlockSize);
    int ret = deflate(&z, flush);
    if (ret == Z_BUF_ERROR && z.avail_in == 0)
      break;  // nothing left to produce
    if (ret != Z_OK && ret != Z_STREAM_END)
      return EOS_E_ENCODE;
    int64_t produced = kBlockSize - z.avail_out;
    if (produced > 0) {
      int32_t code = m_inner->Write(m_output.get(), produced);
      if (code != EOS_OK)
        return code;
    }
  } while (z.avail_out == 0);
  return EOS_OK;
}

// Gathers a piece, codes the whole content, or streams it. With 4,194,000 bytes gathered, a piece
// of 1,000 passes the limit of 4,194,304, so zlib takes over; once started, it keeps the content
// to the end.
int32_t CEosDeflateStream::CodeWindow(size_t length, bool final) {
  // Stored blocks (level 0) stream: there is nothing to win by gathering.
  bool whole = !m_deflateStarted && m_level > 0 && m_gathered.size() + length <= kWholeBytes &&
               platform::DeflateLibrary();
  const uint8_t* data = m_windowStart;
  size_t size = length;
  // A final piece with nothing gathered before it is coded straight from the window, without a
  // copy.
  if (whole && (!final || !m_gathered.empty())) {
    try {
      m_gathered.insert(m_gathered.end(), m_windowStart, m_windowStart + length);
      data = m_gathered.data();
      size = m_gathered.size();
    } catch (const std::bad_alloc&) {
      whole = false;  // no memory to gather: zlib streams the content from here
    }
    if (whole && !final)
      return EOS_OK;
  }
  if (whole) {
    platform::WholeDeflate coder;
    int32_t code = EOS_OK;
    if (coder.Code(data, size, m_level, m_raw)) {
      code = m_inner->Write(coder.Data(), static_cast<int64_t>(coder.Size()));
    } else {
      // libdeflate ran out of memory: zlib codes the content all the same.
      code = StartDeflate();
      // Nothing has reached the inner stream yet, so zlib can start from the first byte.
      if (code == EOS_OK)
        code = Deflate(data, size, Z_FINISH);
    }
    std::vector<uint8_t>().swap(m_gathered);
    return code;
  }
  if (!m_deflateStarted) {
    int32_t code = StartDeflate();
    if (code != EOS_OK)
      return code;
  }
  // The gathered bytes come before the window in the content, so they must be coded first. They
  // need no flush, as the window follows at once.
  if (!m_gathered.empty()) {
    int32_t code = Deflate(m_gathered.data(), m_gathered.size(), Z_NO_FLUSH);
    std::vector<uint8_t>().swap(m_gathered);
    if (code != EOS_OK)
      return code;
  }
  return Deflate(m_windowStart, length, final ? Z_FINISH : Z_SYNC_FLUSH);
}

// An empty content writes nothing at all, which FillBuffer reads back as empty. Otherwise a window
// of 10 bytes flushed midway codes 9 and keeps the tenth. Without that byte a later final flush
// could find an empty window, return early and never send Z_FINISH.
int32_t CEosDeflateStream::FlushBuffer(bool final) {
  if (!m_dirty || m_size == 0 || m_windowEnd == m_windowStart)
    return EOS_OK;
  int64_t length = m_windowEnd - m_windowStart;
  if (!final)
    --length;  // the last byte waits, so the final piece is never empty
  int32_t code = CodeWindow(static_cast<size_t>(length), final);
  if (code != EOS_OK)
    return code;
  if (final) {
    m_dirty = false;
    ClearWindow();
  } else {
    // Moved only after coding, because it overwrites the window's first byte.
    m_windowStart[0] = m_windowEnd[-1];
    SetWindow(m_windowStart, m_windowStart + 1, 1);
  }
  return EOS_OK;
}

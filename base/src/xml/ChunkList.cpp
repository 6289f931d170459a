/*
 * Writes bytes to a file stream, either plain or, between BeginDeflate and EndDeflate, as one
 * deflated block, and inflates a coded block from memory into m_chunks. A block is gathered in
 * m_gathered for one libdeflate call in FinishBlock, or streams through the z_stream in m_zlib
 * when it grows too long or libdeflate cannot be used. A file or stream has to be opened before
 * writing. m_failed stays set after an error, so later writes are refused and Close reports it.
 */
#include <base/ChunkList.h>

#include <base/FileStream.h>
#include <platform/DeflateLibrary.h>

#include <new>
#include <stdexcept>

#include "../streams/SpareDeflate.h"

namespace {

// One per thread, so StartStreaming and ReleaseDeflate need no lock around it.
thread_local CSpareDeflate t_spareDeflate;

}  // namespace

CChunkList::CChunkList() = default;

CChunkList::~CChunkList() {
  Release();
}

bool CChunkList::OpenFile(const char16_t* path) {
  try {
    m_ownFile = std::make_unique<CFileStream>(false, path);
  } catch (const std::exception&) {
    m_failed = true;
    return false;
  }
  return OpenStream(*m_ownFile);
}

bool CChunkList::OpenStream(CFileStream& stream) {
  m_file = &stream;
  // CFileStream opens an existing file with its old bytes, so they are dropped here.
  if (m_file->Truncate() != 0)
    m_failed = true;
  return !m_failed;
}

bool CChunkList::DrainOutput(int flush) {
  for (;;) {
    m_zlib->next_out = m_out;
    m_zlib->avail_out = sizeof m_out;
    int rc = deflate(m_zlib.get(), flush);
    // Z_BUF_ERROR is no failure: it comes when the last pass filled m_out exactly and nothing is
    // left, and the test below then ends the loop.
    if (rc == Z_STREAM_ERROR) {
      m_failed = true;
      return false;
    }
    size_t produced = sizeof m_out - m_zlib->avail_out;
    if (produced > 0 && m_file->Write(m_out, static_cast<int32_t>(produced)) != 0) {
      m_failed = true;
      return false;
    }
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (m_zlib->avail_in == 0 && m_zlib->avail_out != 0))
      return true;
  }
}

bool CChunkList::Write(int32_t count, const void* bytes) {
  if (m_failed || !m_file || count < 0)
    return false;
  if (count == 0)
    return true;
  if (!m_deflating) {
    if (m_file->Write(bytes, count) != 0)
      m_failed = true;
    return !m_failed;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  const auto size = static_cast<size_t>(count);
  if (!m_zlib) {
    // Gathered whole for libdeflate; a longer block, or one without the
    // memory to gather it, streams through zlib from here.
    if (m_gathered.size() + size <= kWholeBytes) {
      try {
        // An insert that runs out of memory leaves m_gathered as it was, so the streaming below
        // still starts from the block's first byte.
        m_gathered.insert(m_gathered.end(), in, in + size);
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!StartStreaming())
      return false;
  }
  // A call of deflate per record cost more than the compression itself.
  if (m_gathered.size() + size > kGatheredBytes) {
    if (!DeflateGathered(Z_NO_FLUSH))
      return false;
    // Too big to gather, so it is read from the caller's memory; the older bytes went out just
    // above, which keeps the order.
    if (size >= kGatheredBytes) {
      m_zlib->next_in = const_cast<Bytef*>(in);
      m_zlib->avail_in = static_cast<uInt>(size);
      return DrainOutput(Z_NO_FLUSH);
    }
  }
  m_gathered.insert(m_gathered.end(), in, in + size);
  return true;
}

bool CChunkList::DeflateGathered(int flush) {
  m_zlib->next_in = m_gathered.data();
  m_zlib->avail_in = static_cast<uInt>(m_gathered.size());
  const bool ok = DrainOutput(flush);
  m_gathered.clear();
  return ok;
}

bool CChunkList::StartStreaming() {
  m_zlib = t_spareDeflate.Take(Z_DEFAULT_COMPRESSION, MAX_WBITS);
  if (m_zlib)
    return true;
  m_zlib = std::make_unique<z_stream>();
  if (deflateInit(m_zlib.get(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    // Dropped at once, so that ReleaseDeflate cannot keep a stream that was never set up.
    m_zlib.reset();
    m_failed = true;
    return false;
  }
  return true;
}

bool CChunkList::BeginDeflate() {
  if (m_failed || !m_file || m_deflating)
    return false;
  // Without libdeflate the block streams through zlib from its start.
  if (!platform::DeflateLibrary() && !StartStreaming())
    return false;
  m_gathered.clear();
  m_gathered.reserve(kGatheredBytes);
  m_deflating = true;
  return true;
}

bool CChunkList::FinishBlock() {
  if (!m_zlib) {
    platform::WholeDeflate whole;
    if (whole.Code(m_gathered.data(), m_gathered.size(), kLevel, false)) {
      // Cleared only after coding succeeded, because the zlib fallback below needs the same bytes.
      m_gathered.clear();
      if (m_file->Write(whole.Data(), static_cast<int32_t>(whole.Size())) != 0) {
        m_failed = true;
        return false;
      }
      return true;
    }
    // Out of memory for libdeflate: zlib codes the block all the same.
    if (!StartStreaming())
      return false;
  }
  return DeflateGathered(Z_FINISH);
}

void CChunkList::ReleaseDeflate() {
  m_deflating = false;
  m_gathered.clear();
  if (!m_zlib)
    return;
  // The spare may outlive this object, so it must not keep pointers into m_gathered or m_out.
  m_zlib->next_in = nullptr;
  m_zlib->avail_in = 0;
  m_zlib->next_out = nullptr;
  m_zlib->avail_out = 0;
  t_spareDeflate.Keep(std::move(m_zlib), Z_DEFAULT_COMPRESSION, MAX_WBITS);
}

bool CChunkList::EndDeflate() {
  if (!m_deflating)
    return false;
  bool ok = !m_failed && FinishBlock();
  ReleaseDeflate();
  return ok;
}

int32_t CChunkList::Tell() {
  // Inside a block some bytes are still in m_gathered or zlib, so the file position would mislead.
  if (m_deflating || !m_file)
    return -1;
  return m_file->Tell();
}

bool CChunkList::Seek(int32_t offset) {
  if (m_failed || !m_file || m_deflating || m_file->Seek(offset, 0) != 0) {
    m_failed = true;
    return false;
  }
  return true;
}

bool CChunkList::BeginInflate(const uint8_t* bytes, size_t count) {
  m_chunks.Clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK)
    return false;
  zs.next_in = const_cast<Bytef*>(bytes);
  zs.avail_in = static_cast<uInt>(count);
  uint8_t buffer[ByteList::kChunkSize];
  int rc;
  do {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t produced = sizeof buffer - zs.avail_out;
    // Checked before the append, so m_chunks never exceeds kMaxInflated; the code set here only
    // makes the result false.
    if (m_chunks.Size() + produced > kMaxInflated) {
      rc = Z_MEM_ERROR;
      break;
    }
    m_chunks.Append(buffer, produced);
    // No output and no progress means the input ended early; without this break the loop would
    // spin.
    if (rc == Z_BUF_ERROR && produced == 0)
      break;
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  inflateEnd(&zs);
  return rc == Z_STREAM_END;
}

bool CChunkList::Close() {
  m_chunks.Clear();
  if (m_deflating) {
    // The block lacks its end, so closing now counts as a failure.
    ReleaseDeflate();
    m_failed = true;
  }
  if (m_file) {
    if (m_file->Flush() != 0)
      m_failed = true;
    m_file = nullptr;
    m_ownFile.reset();
  }
  return !m_failed;
}

void CChunkList::Release() {
  m_chunks.Clear();
  if (m_deflating)
    ReleaseDeflate();
  m_file = nullptr;
  m_ownFile.reset();
}

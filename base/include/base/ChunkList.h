#pragma once
// CChunkList: how SXC files are written and their blocks decompressed. As a
// writer it owns an output CFileStream (a file, or memory) and passes bytes straight to it, or
// through deflate between BeginDeflate and EndDeflate. As a reader it inflates
// one zlib block into 1024-byte chunks. Every write is checked: a failed write
// (a full disk) makes the operation, and every later one, return false.
// Inside a deflate block the writes (records of a few bytes each) are gathered
// and deflated in pieces of kGatheredBytes, so a failure to write them out may
// show at a later write or at EndDeflate.
#include <base/ByteCoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

class CFileStream;

class CChunkList {
public:
  // Inflating stops with a failure beyond this many bytes.
  static constexpr size_t kMaxInflated = size_t(1) << 30;
  // Bytes of a deflate block gathered before deflate takes them.
  static constexpr size_t kGatheredBytes = 32768;

  CChunkList();
  ~CChunkList();
  CChunkList(const CChunkList&) = delete;
  CChunkList& operator=(const CChunkList&) = delete;

  // Opens `path` read-write and empties it.
  bool OpenFile(const char16_t* path);
  // Writes into `stream` (emptied first; not owned) instead of a file.
  bool OpenStream(CFileStream& stream);
  bool Write(int32_t count, const void* bytes);
  bool BeginDeflate();
  bool EndDeflate();
  // The file position; -1 inside a deflate block or without a file.
  int32_t Tell();
  bool Seek(int32_t offset);
  // Inflates one whole zlib block; false for damaged or incomplete data.
  bool BeginInflate(const uint8_t* bytes, size_t count);
  size_t TotalSize() const { return m_chunks.Size(); }
  size_t ReadOut(size_t count, void* buffer) { return m_chunks.ReadOut(buffer, count); }
  // Frees the chunks, flushes and closes the file; false when anything failed.
  bool Close();
  // Frees the chunks and closes the file without flushing.
  void Release();
  bool Failed() const { return m_failed; }

private:
  bool DrainOutput(int flush);
  // Deflates the gathered bytes with `flush`, and forgets them.
  bool DeflateGathered(int flush);
  // Ends the deflate block's state: kept as the thread's spare, or freed.
  void ReleaseDeflate();

  ByteList m_chunks;
  std::unique_ptr<z_stream> m_zlib;  // while deflating
  std::vector<uint8_t> m_gathered;  // written inside the deflate block, not deflated yet
  uint8_t m_out[16384];
  bool m_deflating = false;
  bool m_failed = false;
  std::unique_ptr<CFileStream> m_ownFile;
  CFileStream* m_file = nullptr;
};

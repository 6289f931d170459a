#pragma once
// CChunkList: how SXC files are written and their blocks decompressed. As a
// writer it owns an output CFileStream (a file, or memory) and passes bytes straight to it, or
// through deflate between BeginDeflate and EndDeflate. As a reader it inflates
// one zlib block into 1024-byte chunks. Every write is checked: a failed write
// (a full disk) makes the operation, and every later one, return false.
// Inside a deflate block the writes (records of a few bytes each) are gathered,
// and the block is coded whole at EndDeflate by libdeflate (where it can be
// mapped) up to kWholeBytes; a longer block, or any without libdeflate, is
// deflated by zlib in pieces of kGatheredBytes. Either way a block is one zlib
// stream at kLevel, and a failure to write it out may show at a later write
// or at EndDeflate.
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
  // Bytes of a streamed deflate block gathered before zlib takes them.
  static constexpr size_t kGatheredBytes = 32768;
  // The longest block coded whole (the largest of the TeX documentation set's
  // books is about 400 KB); a longer one streams, so a long page is never held twice.
  static constexpr size_t kWholeBytes = size_t(4) << 20;
  // zlib's default level.
  static constexpr int kLevel = 6;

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
  // Starts zlib's state for the block (a thread's spare, or a new one).
  bool StartStreaming();
  // Codes what is left of the block and ends its stream.
  bool FinishBlock();
  bool DrainOutput(int flush);
  // Deflates the gathered bytes with `flush`, and forgets them.
  bool DeflateGathered(int flush);
  // Ends the deflate block's state: kept as the thread's spare, or freed.
  void ReleaseDeflate();

  ByteList m_chunks;
  std::unique_ptr<z_stream> m_zlib;  // while a block streams through zlib
  std::vector<uint8_t> m_gathered;  // written inside the deflate block, not coded yet
  uint8_t m_out[16384];
  bool m_deflating = false;
  bool m_failed = false;
  std::unique_ptr<CFileStream> m_ownFile;
  CFileStream* m_file = nullptr;
};

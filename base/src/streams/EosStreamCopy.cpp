/*
 * Copies between streams block by block, appends one file's data to another, and reads a whole
 * stream into a new array. CopyEosStream checks both streams, rewinds the source, places the
 * destination and then lets CopyBlocks do the loop. ReadEosStreamAll uses that same copy to
 * collect a stream whose size is unknown in memory first.
 */
#include <base/EosFileStream.h>
#include <base/EosMemoryStream.h>
#include <base/EosStream.h>
#include <base/EosSubStream.h>
#include <base/FileUtils.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int64_t kCopyBlock = 65536;
// Data in memory goes to a file in pieces up to this size: one write each.
constexpr int64_t kLargestFileCopy = 4 * 1024 * 1024;

bool IsMemoryKind(int32_t kind) {
  return kind == EOS_KIND_MEMORY || kind == EOS_KIND_DYNAMIC_MEMORY;
}

// The piece of a copy: the whole of a source in memory bound for a file, as
// far as kLargestFileCopy goes; kCopyBlock otherwise.
int64_t CopyPiece(IEosStream* destination, IEosStream* source, int64_t count) {
  if (destination->GetKind() != EOS_KIND_FILE || !IsMemoryKind(source->GetKind()))
    return kCopyBlock;
  // A count of 0 stands for the whole source. A 10 MB source gives pieces of 4 MB, while one of
  // 1000 bytes, or of unknown negative size, gives 65536.
  int64_t size = count != 0 ? count : source->GetSize();
  return std::clamp(size, kCopyBlock, kLargestFileCopy);
}

int32_t CopyBlocks(IEosStream* destination, IEosStream* source, uint8_t* checksum, int64_t count,
                   uint8_t* buffer, int64_t piece) {
  int64_t remaining = count;
  // A source that ends before count bytes is no error: the copy stops and reports EOS_OK, so a
  // caller who needs the full length must check it.
  while (!source->IsEOF()) {
    int64_t want = count == 0 ? piece : std::min(piece, remaining);
    int64_t got = 0;
    if (source->Read(buffer, want, got) != EOS_OK)
      return EOS_E_COPY;
    if (got == 0)
      break;
    if (checksum)
      *checksum ^= XorChecksum(static_cast<int32_t>(got), buffer);
    if (destination->Write(buffer, got) != EOS_OK)
      return EOS_E_COPY;
    // With a count of 100000 the first pass takes 65536 bytes, the second 34464, and the loop ends
    // here without asking for more.
    if (count != 0 && (remaining -= got) == 0)
      break;
  }
  return EOS_OK;
}

} // namespace

int32_t CopyEosStream(IEosStream* destination, IEosStream* source, uint8_t* checksum,
                      int32_t destinationOrigin, int64_t count) {
  if (!destination || !source || count < 0)
    return EOS_E_INVALID_INPUT;
  if (!destination->IsOpen() || !source->IsOpen())
    return EOS_E_NOT_OPEN;
  if (destination->GetAccess() == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (source->GetAccess() == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  int32_t code = source->Seek(0, EOS_SEEK_BEGIN);
  if (code == EOS_OK)
    code = destination->Seek(0, destinationOrigin);
  if (code != EOS_OK)
    return code;
  const int64_t piece = CopyPiece(destination, source, count);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(piece)]);
  if (!buffer)
    return EOS_E_NO_MEMORY;
  if (checksum)
    *checksum = 0;
  // Exceptions from either stream end here as a code, and the buffer is freed on both ways out.
  try {
    return CopyBlocks(destination, source, checksum, count, buffer.get(), piece);
  } catch (...) {
    return EOS_E_COPY;
  }
}

int32_t AppendEosFileData(IEosStream* destination, IEosStream* source) {
  if (!destination || !source)
    return EOS_E_INVALID_INPUT;
  auto* target = dynamic_cast<CEosFileStream*>(destination);
  IEosStream* inner = source;
  int64_t from = 0;
  // A window over a file is unwrapped to the file itself, and its offset tells where the data
  // starts. Just one layer is unwrapped; other combinations give EOS_E_UNSUPPORTED before anything
  // is appended.
  if (auto* window = dynamic_cast<CEosReadOnlySubStream*>(source)) {
    inner = window->Inner();
    from = window->Offset();
  }
  auto* file = dynamic_cast<CEosFileStream*>(inner);
  if (!target || !file || !source->IsOpen())
    return EOS_E_UNSUPPORTED;
  return target->AppendFrom(*file, from, source->GetSize());
}

int32_t ReadEosStreamAll(IEosStream* stream, uint8_t** buffer, int64_t* size) {
  if (!stream || !buffer || !size)
    return EOS_E_INVALID_INPUT;
  *buffer = nullptr;
  *size = 0;
  int32_t code = stream->Rewind();
  if (code != EOS_OK)
    return code;
  IEosStream* source = stream;
  int64_t total = stream->GetSize();
  std::unique_ptr<CEosDynamicMemoryStream> temporary;
  if (total < 0) {
    // The stream cannot tell its size: collect it in memory first.
    temporary.reset(new (std::nothrow) CEosDynamicMemoryStream);
    if (!temporary)
      return EOS_E_NO_MEMORY;
    // The temporary stream is reopened for reading because the write mode does not allow the Read
    // below.
    if ((code = temporary->Open(EOS_MODE_WRITE)) != EOS_OK ||
        (code = CopyEosStream(temporary.get(), stream, nullptr, EOS_SEEK_BEGIN, 0)) != EOS_OK ||
        (code = temporary->Open(EOS_MODE_READ)) != EOS_OK)
      return code;
    source = temporary.get();
    total = temporary->GetSize();
  }
  if (total >= INT64_MAX)
    return EOS_E_NO_MEMORY;
  // One extra byte holds a closing zero that is not counted in size. On success the caller owns
  // the array and must free it with delete[].
  uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(total) + 1];
  if (!data)
    return EOS_E_NO_MEMORY;
  int64_t got = 0;
  if (source->Read(data, total, got) != EOS_OK) {
    delete[] data;
    return EOS_E_FAIL;
  }
  data[got] = 0;
  *buffer = data;
  *size = got;
  return EOS_OK;
}

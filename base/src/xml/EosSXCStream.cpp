/*
 * Presents the decoded content of an inner stream that holds it in coded form. Reading decodes the
 * whole inner stream in the first FillBuffer and points the window at m_content; written data
 * waits in m_blocks until FlushBuffer codes it together and replaces everything the inner stream
 * held. Each direction is tried in memory first, and goes through a pair of temporary files when a
 * size passes the shared memory limit. So a small change still means that the whole content is
 * coded again.
 */
#include <base/EosSXCStream.h>

#include <base/EosFileStream.h>
#include <base/Sxc.h>
#include <platform/CodePage.h>
#include <platform/Folders.h>
#include <platform/TempNames.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include <new>
#include <stdexcept>

namespace {

// Parts larger than this are coded through temporary files.
std::atomic<size_t> g_memoryLimit{size_t(16) << 20};

// The two temporary files of one coding step, removed when it ends.
class TempPair {
public:
  explicit TempPair(const std::string& folder) {
    std::error_code ec;
    source = platform::CreateTempFile(folder, "~~SXC", ec);
    if (!ec)
      destination = platform::CreateTempFile(folder, "~~SXC", ec);
    ok = !ec && !source.empty() && !destination.empty();
  }
  ~TempPair() {
    // FillBuffer and FlushBuffer declare their streams after the pair, so these are closed before
    // the files are removed.
    if (!source.empty())
      std::remove(source.c_str());
    if (!destination.empty())
      std::remove(destination.c_str());
  }
  static std::u16string Wide(const std::string& path) { return platform::Utf8ToUtf16(path).value_or(u""); }

  bool ok = false;
  std::string source;
  std::string destination;
};

// A file stream on `path` opened in `mode`, or null with the code.
std::unique_ptr<IEosStream> OpenFile(const std::string& path, int32_t mode, int32_t& code) {
  std::u16string wide = TempPair::Wide(path);
  std::unique_ptr<IEosStream> file;
  try {
    file = std::make_unique<CEosFileStream>(wide.c_str(), false);
  } catch (...) {
    code = EOS_E_FILE_OPEN;
    return nullptr;
  }
  code = file->Open(mode);
  if (code != EOS_OK)
    return nullptr;
  return file;
}

}  // namespace

CEosSXCStream::CEosSXCStream(IEosStream*& inner, const char16_t* schemaPath, const char16_t* tempFolder)
    : CEosStreamDecorator(inner) {
  if (!schemaPath || !tempFolder)
    throw std::runtime_error("CEosSXCStream -- Cannot Decorate Stream - Arguments Error!");
  m_schemaPath = schemaPath;
  m_tempFolder = tempFolder;
  // m_tempFolder stays as given, even empty, because Clone passes it on; m_folder is the UTF-8
  // path the files are made in.
  if (m_tempFolder.empty()) {
    std::error_code ec;
    m_folder = platform::PrivateTempFolder(ec);
  } else {
    m_folder = platform::Utf16ToUtf8(m_tempFolder).value_or(std::string());
  }
  if (m_folder.empty() || m_schemaPath.empty())
    throw std::runtime_error("CEosSXCStream -- Cannot Decorate Stream - Argument path is empty!");
  m_codec.reset(new (std::nothrow) SxcCodec(m_schemaPath.c_str()));
  if (!m_codec)
    throw std::runtime_error("CEosSXCStream -- Cannot Decorate Stream - Init filter error!");
}

CEosSXCStream::~CEosSXCStream() {
  // Closed here because virtual calls still reach this class; in the base destructor they no
  // longer would.
  Close();
  ResetBuffers();
}

int64_t CEosSXCStream::GetSize() {
  // While reading, the decoded size is known only once FillBuffer has run, so until then the
  // answer is -1.
  if (IsWriting() || (IsReading() && m_endReached))
    return m_size;
  return -1;
}

IEosStream* CEosSXCStream::Clone() {
  IEosStream* inner = m_inner->Clone();
  if (!inner)
    return nullptr;
  try {
    return new CEosSXCStream(inner, m_schemaPath.c_str(), m_tempFolder.c_str());
  } catch (...) {
    delete inner;  // still ours when the allocation itself failed
    return nullptr;
  }
}

void CEosSXCStream::ResetBuffers() {
  // The swap frees the memory; clear() would keep the capacity.
  std::vector<uint8_t>().swap(m_content);
  m_haveContent = false;
  CEosStreamDecorator::ResetBuffers();
}

size_t CEosSXCStream::MemoryLimit() {
  return g_memoryLimit.load();
}

void CEosSXCStream::SetMemoryLimit(size_t bytes) {
  // Applies to every stream in the process from its next coding step, as a step reads the limit
  // once.
  g_memoryLimit.store(bytes);
}

// Reads the whole inner stream and decodes it in memory. False when it does
// not fit the memory bound (`code` then untouched): the caller decodes through files.
bool CEosSXCStream::DecodeInMemory(int32_t& code) {
  int64_t size = m_inner->GetSize();
  size_t limit = MemoryLimit();
  // An unknown size (-1) goes through files too. With the default limit, 16777216 coded bytes are
  // still read into memory and 16777217 are not.
  if (size < 0 || static_cast<uint64_t>(size) > limit)
    return false;
  uint8_t* raw = nullptr;
  int64_t got = 0;
  code = ReadEosStreamAll(m_inner, &raw, &got);
  std::unique_ptr<uint8_t[]> coded(raw);
  if (code != EOS_OK)
    return true;
  if (got == 0) {
    SetWindow(nullptr, nullptr);
    return true;
  }
  std::vector<uint8_t> xml;
  switch (m_codec->DecodeMemory(coded.get(), static_cast<size_t>(got), xml, limit)) {
  // Small coded input can still decode past the limit; the caller then starts over with files.
  case SxcMemoryResult::OverLimit: return false;
  case SxcMemoryResult::Failed: code = EOS_E_DECODE; return true;
  case SxcMemoryResult::Done: break;
  }
  if (xml.empty()) {
    code = EOS_E_DECODE;
    return true;
  }
  code = KeepContent(std::move(xml));
  return true;
}

int32_t CEosSXCStream::KeepContent(std::vector<uint8_t> content) {
  m_content = std::move(content);
  m_haveContent = true;
  m_size = static_cast<int64_t>(m_content.size());
  m_position = 0;
  // The window points into m_content, so the vector must not change size while it is in use.
  SetWindow(m_content.data(), m_content.data() + m_content.size());
  return EOS_OK;
}

int32_t CEosSXCStream::FillBuffer() {
  // A second call decodes nothing and shows m_content again.
  if (m_endReached || m_haveContent) {
    SetWindow(m_content.data(), m_content.data() + m_content.size());
    return EOS_OK;
  }
  m_complete = m_endReached = true;
  int32_t code = EOS_OK;
  if (DecodeInMemory(code))
    return code;
  TempPair temp(m_folder);
  if (!temp.ok)
    return EOS_E_FILE_OPEN;
  auto source = OpenFile(temp.source, EOS_MODE_CREATE_RW, code);
  if (!source)
    return code;
  if ((code = CopyEosStream(source.get(), m_inner, nullptr, EOS_SEEK_BEGIN, 0)) != EOS_OK)
    return code;
  if (source->GetSize() == 0) {
    SetWindow(nullptr, nullptr);
    return EOS_OK;
  }
  // Closed first, so that DecodeFile finds all the bytes when it opens the path itself.
  source.reset();
  if (!m_codec->DecodeFile(TempPair::Wide(temp.source).c_str(), TempPair::Wide(temp.destination).c_str()))
    return EOS_E_DECODE;
  auto decoded = OpenFile(temp.destination, EOS_MODE_READ, code);
  if (!decoded)
    return code;
  uint8_t* bytes = nullptr;
  int64_t size = 0;
  code = ReadEosStreamAll(decoded.get(), &bytes, &size);
  std::unique_ptr<uint8_t[]> owned(bytes);
  if (code != EOS_OK)
    return code;
  if (size <= 0)
    return EOS_E_DECODE;
  return KeepContent(std::vector<uint8_t>(owned.get(), owned.get() + size));
}

int32_t CEosSXCStream::FlushBuffer(bool final) {
  if (!m_dirty)
    return EOS_OK;
  // Declared ahead of the temporary files, this drops the buffers on each way out below, failed
  // ones included.
  struct ResetAtEnd {
    CEosSXCStream* self;
    ~ResetAtEnd() { self->ResetBuffers(); }
  } reset{this};
  if (m_size == 0) {
    int32_t code = m_inner->Truncate();
    return code != EOS_OK ? code : m_inner->Flush();
  }
  // Rounds up: kBlockSize bytes need 1 block, one byte more needs 2. The loops compute lengths
  // from the block index, so a missing block would give wrong ones.
  if (static_cast<int64_t>(m_blocks.size()) != (m_size + kBlockSize - 1) / kBlockSize)
    return EOS_E_FAIL;
  int32_t code = EOS_OK;
  if (EncodeInMemory(code)) {
    if (code == EOS_OK)
      m_dirty = false;
    return code;
  }
  TempPair temp(m_folder);
  if (!temp.ok)
    return EOS_E_FILE_OPEN;
  auto source = OpenFile(temp.source, EOS_MODE_CREATE_RW, code);
  if (!source)
    return code;
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    // Full blocks but for the last: with m_size at 2 * kBlockSize + 10, block 2 gives 10 bytes.
    int64_t length = std::min<int64_t>(kBlockSize, m_size - static_cast<int64_t>(i) * kBlockSize);
    if ((code = source->Write(m_blocks[i], length)) != EOS_OK)
      return code;
  }
  // Closed explicitly, since a late write error would go unseen in the destructor.
  if ((code = source->Close()) != EOS_OK)
    return code;
  source.reset();
  if (!m_codec->EncodeFile(TempPair::Wide(temp.source).c_str(), TempPair::Wide(temp.destination).c_str()))
    return EOS_E_ENCODE;
  auto encoded = OpenFile(temp.destination, EOS_MODE_READ, code);
  if (!encoded)
    return code;
  // Emptied only now that the coded file is complete, so a failed encoding leaves the old inner
  // content alone.
  if ((code = m_inner->Truncate()) != EOS_OK)
    return code;
  if ((code = CopyEosStream(m_inner, encoded.get(), nullptr, EOS_SEEK_BEGIN, 0)) != EOS_OK)
    return code;
  m_dirty = false;
  return EOS_OK;
}

bool CEosSXCStream::EncodeInMemory(int32_t& code) {
  size_t limit = MemoryLimit();
  if (static_cast<uint64_t>(m_size) > limit)
    return false;
  std::vector<SxcPiece> pieces;
  pieces.reserve(m_blocks.size());
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    int64_t length = std::min<int64_t>(kBlockSize, m_size - static_cast<int64_t>(i) * kBlockSize);
    pieces.push_back({m_blocks[i], static_cast<size_t>(length)});
  }
  std::vector<uint8_t> encoded;
  switch (m_codec->EncodeMemory(pieces, encoded, limit)) {
  // The inner stream is still untouched here, so FlushBuffer can start again with files.
  case SxcMemoryResult::OverLimit: return false;
  case SxcMemoryResult::Failed: code = EOS_E_ENCODE; return true;
  case SxcMemoryResult::Done: break;
  }
  if ((code = m_inner->Truncate()) == EOS_OK && (code = m_inner->Seek(0, EOS_SEEK_BEGIN)) == EOS_OK)
    code = m_inner->Write(encoded.data(), static_cast<int64_t>(encoded.size())) == EOS_OK ? EOS_OK : EOS_E_COPY;
  return true;
}

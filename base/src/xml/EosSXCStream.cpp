#include <base/EosSXCStream.h>

#include <base/EosFileStream.h>
#include <base/Sxc.h>
#include <platform/CodePage.h>
#include <platform/Folders.h>
#include <platform/TempNames.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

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
  Close();
  ResetBuffers();
}

int64_t CEosSXCStream::GetSize() {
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
  m_content.reset();
  m_contentSize = 0;
  CEosStreamDecorator::ResetBuffers();
}

int32_t CEosSXCStream::FillBuffer() {
  if (m_endReached || m_content) {
    SetWindow(m_content.get(), m_content.get() + m_contentSize);
    return EOS_OK;
  }
  m_complete = m_endReached = true;
  TempPair temp(m_folder);
  if (!temp.ok)
    return EOS_E_FILE_OPEN;
  int32_t code;
  auto source = OpenFile(temp.source, EOS_MODE_CREATE_RW, code);
  if (!source)
    return code;
  if ((code = CopyEosStream(source.get(), m_inner, nullptr, EOS_SEEK_BEGIN, 0)) != EOS_OK)
    return code;
  if (source->GetSize() == 0) {
    SetWindow(nullptr, nullptr);
    return EOS_OK;
  }
  source.reset();
  if (!m_codec->DecodeFile(TempPair::Wide(temp.source).c_str(), TempPair::Wide(temp.destination).c_str()))
    return EOS_E_DECODE;
  auto decoded = OpenFile(temp.destination, EOS_MODE_READ, code);
  if (!decoded)
    return code;
  uint8_t* bytes = nullptr;
  int64_t size = 0;
  code = ReadEosStreamAll(decoded.get(), &bytes, &size);
  m_content.reset(bytes);
  if (code != EOS_OK)
    return code;
  if (size <= 0)
    return EOS_E_DECODE;
  m_contentSize = size;
  m_size = size;
  m_position = 0;
  SetWindow(m_content.get(), m_content.get() + size);
  return EOS_OK;
}

int32_t CEosSXCStream::FlushBuffer(bool final) {
  if (!m_dirty)
    return EOS_OK;
  struct ResetAtEnd {
    CEosSXCStream* self;
    ~ResetAtEnd() { self->ResetBuffers(); }
  } reset{this};
  if (m_size == 0) {
    int32_t code = m_inner->Truncate();
    return code != EOS_OK ? code : m_inner->Flush();
  }
  TempPair temp(m_folder);
  if (!temp.ok)
    return EOS_E_FILE_OPEN;
  int32_t code;
  auto source = OpenFile(temp.source, EOS_MODE_CREATE_RW, code);
  if (!source)
    return code;
  if (static_cast<int64_t>(m_blocks.size()) != (m_size + kBlockSize - 1) / kBlockSize)
    return EOS_E_FAIL;
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    int64_t length = std::min<int64_t>(kBlockSize, m_size - static_cast<int64_t>(i) * kBlockSize);
    if ((code = source->Write(m_blocks[i], length)) != EOS_OK)
      return code;
  }
  if ((code = source->Close()) != EOS_OK)
    return code;
  source.reset();
  if (!m_codec->EncodeFile(TempPair::Wide(temp.source).c_str(), TempPair::Wide(temp.destination).c_str()))
    return EOS_E_ENCODE;
  auto encoded = OpenFile(temp.destination, EOS_MODE_READ, code);
  if (!encoded)
    return code;
  if ((code = m_inner->Truncate()) != EOS_OK)
    return code;
  if ((code = CopyEosStream(m_inner, encoded.get(), nullptr, EOS_SEEK_BEGIN, 0)) != EOS_OK)
    return code;
  m_dirty = false;
  return EOS_OK;
}

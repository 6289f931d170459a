/*
 * Records XML writer calls as bytes and plays a stretch of them back into another writer, so that
 * long output need not stay in memory. The recorder appends each call to an open block; once that
 * has grown large enough it goes to a temporary file, behind its size. Callers open the spill with
 * a folder, write through the recorder and take marks, which count the bytes of calls recorded so
 * far. Playing turns a mark and a length into blocks of the file, reads them back and decodes them
 * call by call.
 */
#include <base/WideString.h>
#include <base/XmlCallSpill.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/TempNames.h"
#include "XmlCalls.h"

namespace {

// The calls recorded are written out once the open block holds this much.
constexpr size_t kSpillBlockBytes = 16 * 1024;

// pwrite may take fewer bytes than asked, so the rest goes out from where it stopped, and an
// interrupted call is repeated. A return of zero counts as a failure, or the loop might not end.
bool SpillWriteAll(int fd, const char* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

bool SpillReadAll(int fd, char* data, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    data += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

struct CXmlCallSpill::State {
  // The writer that records: each call is appended to the open block.
  class Recorder final : public IXmlWriter {
  public:
    explicit Recorder(State& state) : m_state(state) {}
    // Document start and end report success but leave nothing in the block, so playing never
    // starts or ends a document on the target writer.
    int32_t StartDocument(const XmlWriterOptions*) override { return 0; }
    int32_t EndDocument() override { return 0; }
    int32_t StartElement(const char16_t* name) override { return Named(xmlutf::kStartElement, name); }
    int32_t EndElement(const char16_t* name) override { return Named(xmlutf::kEndElement, name); }
    int32_t BeginAttribute(const char16_t* name) override { return Named(xmlutf::kBeginAttribute, name); }
    int32_t EndAttribute() override { return Values(xmlutf::kEndAttribute); }
    int32_t WriteColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) override {
      return Values(xmlutf::kColorARGB, alpha, red, green, blue);
    }
    int32_t WriteColorRGB(int32_t red, int32_t green, int32_t blue) override {
      return Values(xmlutf::kColorRGB, red, green, blue);
    }
    int32_t WriteColorRGB(uint32_t packed) override { return Values(xmlutf::kColorPacked, packed); }
    int32_t WriteRect(const CGeoRect& rect) override {
      return Values(xmlutf::kRect, rect.left, rect.top, rect.right, rect.bottom);
    }
    int32_t WriteMatrix(const float matrix[6]) override {
      std::array<float, 6> values;
      // Copied into an array so that the six floats themselves are stored; Values given the
      // pointer would store only the address.
      std::memcpy(values.data(), matrix, sizeof(float) * 6);
      return Values(xmlutf::kMatrix, values);
    }
    int32_t WritePoint(double x, double y) override { return Values(xmlutf::kPoint, x, y); }
    int32_t WriteLong(int32_t value) override { return Values(xmlutf::kLong, value); }
    int32_t WriteDouble(double value) override { return Values(xmlutf::kDouble, value); }
    int32_t WriteInt(int32_t value) override { return Values(xmlutf::kInt, value); }
    int32_t WriteBool(bool value) override { return Values(xmlutf::kBool, static_cast<uint16_t>(value ? 1 : 0)); }
    int32_t WriteString(const CWideString& text) override { return WriteText(text.GetText(), text.GetLength(), 0); }
    int32_t WriteAnsiText(const char* text, int32_t length) override {
      return Record([&](xmlutf::CallWriter out) {
        if (!text)
          out.Values(xmlutf::kNullAnsiText);
        else
          out.Narrow(xmlutf::kAnsiText, text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
      });
    }
    // A negative length means up to the terminating zero; a given length is kept as it is. Null
    // text has a tag of its own and plays back with length and mode 0.
    int32_t WriteText(const char16_t* text, int32_t length, int32_t mode) override {
      return Record([&](xmlutf::CallWriter out) {
        if (!text)
          out.Values(xmlutf::kNullText);
        else
          out.Wide(xmlutf::kText, text,
                   length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length), mode);
      });
    }
    // Streams and raw text are not recorded: the caller gets a nonzero code, and the block and the
    // `failed` flag stay as they were.
    int32_t WriteStream(IEosStream* source) override { return source ? 1 : 5; }
    int32_t WriteRaw(const char*, int32_t) override { return 1; }

  private:
    // Runs `put` on the open block and counts the bytes it added. The block is written out only
    // after a whole entry, so no call is split between two blocks. StartElement with a four-letter
    // name takes 2 bytes of tag, 4 of length and 10 of units with their zero: the mark moves on by
    // 16.
    template <typename Put>
    int32_t Record(Put put) {
      if (m_state.failed)
        return 1;
      const size_t before = m_state.open.size;
      try {
        put(xmlutf::CallWriter(m_state.open));
      } catch (const std::bad_alloc&) {
        // This call is dropped and the earlier ones stay; `failed` is not set, so later calls can
        // still be recorded.
        m_state.open.size = before;
        return 8;
      }
      m_state.recorded += static_cast<int64_t>(m_state.open.size - before);
      if (m_state.open.size >= kSpillBlockBytes && !m_state.WriteOpenBlock())
        return 1;
      return 0;
    }
    int32_t Named(xmlutf::Call call, const char16_t* name) {
      if (!name || !*name)
        return 1;
      return Record([&](xmlutf::CallWriter out) { out.Wide(call, name, std::char_traits<char16_t>::length(name)); });
    }
    template <typename... T>
    int32_t Values(xmlutf::Call call, const T&... values) {
      return Record([&](xmlutf::CallWriter out) { out.Values(call, values...); });
    }

    State& m_state;
  };

  State() : recorder(*this) {}
  ~State() {
    if (fd >= 0)
      ::close(fd);
  }

  // Writes the open block as [size][calls] at the end of the file.
  bool WriteOpenBlock() {
    if (open.size == 0)
      return true;
    const auto size = static_cast<uint32_t>(open.size);
    if (!SpillWriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size, fileSize) ||
        !SpillWriteAll(fd, open.bytes.get(), open.size, fileSize + static_cast<int64_t>(sizeof size))) {
      failed = true;
      return false;
    }
    try {
      blocks.push_back(BlockPlace{written, fileSize});
    } catch (const std::bad_alloc&) {
      failed = true;
      return false;
    }
    // The counters move only once the block is written and its place noted. fileSize includes the
    // four bytes of the size, which marks leave out: after a first block of 16,400 bytes of calls,
    // written is 16,400 and fileSize 16,404.
    fileSize += static_cast<int64_t>(sizeof size + open.size);
    written += static_cast<int64_t>(open.size);
    open.size = 0;
    return true;
  }

  // Block `index` of the file into `read`, unless it is there already.
  bool ReadBlock(size_t index) {
    if (index == readIndex)
      return true;
    // Forgotten before reading: a read that fails part way may have overwritten the buffer, and
    // the old index must not vouch for it.
    readIndex = SIZE_MAX;
    if (index >= blocks.size())
      return false;
    const int64_t offset = blocks[index].fileOffset;
    uint32_t size = 0;
    if (!SpillReadAll(fd, reinterpret_cast<char*>(&size), sizeof size, offset) || size == 0 || size > kMaxBlock)
      return false;
    try {
      if (read.size() < size)
        read.resize(size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!SpillReadAll(fd, read.data(), size, offset + static_cast<int64_t>(sizeof size)))
      return false;
    readSize = size;
    readIndex = index;
    return true;
  }

  // The block holding the calls at mark `at`.
  size_t BlockOf(int64_t at) const {
    // Finds the first block that starts above `at` and steps back one. With first marks 0, 16,400
    // and 32,900, mark 20,000 gives index 1, and so does mark 16,400 itself.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), at,
                                  [](int64_t mark, const BlockPlace& place) { return mark < place.firstCall; });
    return after == blocks.begin() ? SIZE_MAX : static_cast<size_t>(after - blocks.begin() - 1);
  }

  // A block grows past kSpillBlockBytes by one call at most.
  static constexpr uint32_t kMaxBlock = 0x7FFFFFFF;
  struct BlockPlace {
    int64_t firstCall;   // the mark of its first call
    int64_t fileOffset;  // where its size is
  };

  int fd = -1;
  int64_t fileSize = 0;
  int64_t recorded = 0;  // bytes of calls, the open block's included
  int64_t written = 0;   // bytes of calls in the file
  bool failed = false;
  xmlutf::Block open;
  Recorder recorder;
  std::vector<BlockPlace> blocks;
  // Playing: the block read last.
  std::vector<char> read;
  size_t readSize = 0;
  size_t readIndex = SIZE_MAX;
};

CXmlCallSpill::CXmlCallSpill() = default;
CXmlCallSpill::~CXmlCallSpill() = default;

bool CXmlCallSpill::Open(const std::string& folder) {
  if (m_state)
    return false;
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (!state)
    return false;
  state->fd = folder.empty() ? -1 : platform::CreateUnnamedFile(folder);
  if (state->fd < 0)
    return false;
  // Set only once the file exists, so a failed Open leaves the spill closed and can be tried
  // again.
  m_state = std::move(state);
  return true;
}

bool CXmlCallSpill::IsOpen() const {
  return m_state != nullptr;
}

IXmlWriter* CXmlCallSpill::Recorder() {
  return m_state ? &m_state->recorder : nullptr;
}

int64_t CXmlCallSpill::Mark() const {
  return m_state ? m_state->recorded : 0;
}

// `start` and `start + length` must be marks taken between calls, since decoding expects a tag at
// the first byte. A call that returns an error does not stop the playing; the first such code
// becomes the result.
int32_t CXmlCallSpill::Play(IXmlWriter& writer, int64_t start, int64_t length) {
  if (!m_state || start < 0 || length < 0 || start + length > m_state->recorded)
    return 1;
  State& state = *m_state;
  // Blocks are read from the file alone, so calls still in memory have to go there first, however
  // few they are. Calls recorded later start a new block.
  if (!state.WriteOpenBlock())
    return 1;
  int32_t first = 0;
  int64_t at = start;
  const int64_t end = start + length;
  while (at < end) {
    const size_t index = state.BlockOf(at);
    if (!state.ReadBlock(index))
      return first != 0 ? first : 1;
    const int64_t blockStart = state.blocks[index].firstCall;
    const char* base = state.read.data();
    const char* stop = base + state.readSize;
    const char* from = base + (at - blockStart);
    xmlutf::CallReader in(from, stop);
    while (in.More() && at < end) {
      const char* before = in.Position();
      const int32_t code = xmlutf::PlayCall(writer, in, in.Tag());
      if (code != 0 && first == 0)
        first = code;
      at += in.Position() - before;
    }
  }
  // `at` beyond `end` means that the length stopped inside a call; that gives 1 unless an earlier
  // call already failed.
  return at == end ? first : (first != 0 ? first : 1);
}

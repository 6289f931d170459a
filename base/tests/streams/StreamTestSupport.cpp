/*
 * Builds repeatable test data and temporary folders, moves whole streams in and out through the
 * public interface, and queries the shell and /proc. MemoryHolding opens a stream, fills it
 * through WriteAll and closes it; ContentOf opens one, drains it through ReadRest and closes it,
 * so a test can chain the two without tracking the open state. Unexpected stream codes are mostly
 * recorded as non-fatal expectations and the test goes on, while WriteAll returns false and leaves
 * the verdict to its caller.
 */
#include "StreamTestSupport.h"

#include <base/EosMemoryStream.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace streamtest {

Bytes MakeData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"stream ", "window ", "block ", "deflate ", "counter ",
                                       "package ", "item ", "page ", "\n"};
  Bytes data;
  data.reserve(size);
  // The added constant keeps seed 0 from giving state 0, which the xorshift steps below could
  // never leave.
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (data.size() < size) {
    uint32_t r = next();
    // The two low bits choose between a single byte and a word; the value itself comes from bit 8
    // upwards, apart from that choice.
    if (r % 4 == 0) {
      data.push_back(static_cast<uint8_t>(r >> 8));
    } else {
      // The word is cut at the requested size, so the result has exactly that many bytes: size 3
      // and "stream " give "str".
      for (const char* w = kWords[(r >> 8) % std::size(kWords)]; *w && data.size() < size; ++w)
        data.push_back(static_cast<uint8_t>(*w));
    }
  }
  return data;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "streams-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place and returns a pointer into the local string, hence
  // the copy into m_path.
  char* made = mkdtemp(pattern.data());
  if (!made)
    throw std::runtime_error("mkdtemp failed");
  m_path = made;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::u16string Wide(const std::filesystem::path& path) {
  return path.u16string();
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadRest(IEosStream& stream, int64_t piece) {
  Bytes out;
  std::vector<uint8_t> buffer(static_cast<size_t>(piece));
  for (;;) {
    int64_t got = -1;
    int32_t code = stream.Read(buffer.data(), piece, got);
    EXPECT_EQ(code, EOS_OK);
    // A short read does not end the loop, only one that yields nothing.
    if (code != EOS_OK || got <= 0)
      break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  return out;
}

bool WriteAll(IEosStream& stream, const Bytes& data, int64_t piece) {
  for (size_t at = 0; at < data.size(); at += static_cast<size_t>(piece)) {
    int64_t n = std::min<int64_t>(piece, static_cast<int64_t>(data.size() - at));
    if (stream.Write(data.data() + at, n) != EOS_OK)
      return false;
  }
  return true;
}

StreamPtr MemoryHolding(const Bytes& data) {
  auto stream = std::make_unique<CEosDynamicMemoryStream>();
  EXPECT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
  EXPECT_TRUE(WriteAll(*stream, data));
  stream->Close();
  return stream;
}

Bytes ContentOf(IEosStream& stream) {
  EXPECT_EQ(stream.Open(EOS_MODE_READ), EOS_OK);
  Bytes content = ReadRest(stream);
  stream.Close();
  return content;
}

StreamPtr Create(int32_t kind, void* params, int32_t mode) {
  IEosStream* stream = nullptr;
  int32_t code = CreateEosStream(kind, params, mode, &stream);
  EXPECT_EQ(code, EOS_OK) << "kind " << kind;
  return StreamPtr(stream);
}

int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  // A command ended by a signal has no exit status and also gives -1.
  if (status == -1 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

int OpenDescriptorsOn(const std::filesystem::path& path) {
  std::error_code error;
  // The links in /proc/self/fd hold resolved paths, so the wanted path is resolved too before
  // comparing.
  std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == wanted)
      ++count;
  }
  return count;
}

} // namespace streamtest

#pragma once
// Helpers shared by the stream tests: temporary folders, test data and
// whole-stream reads and writes through the public interface.
#include <base/EosStream.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace streamtest {

using Bytes = std::vector<uint8_t>;
using StreamPtr = std::unique_ptr<IEosStream>;

// Deterministic, semi-compressible data: words from a small vocabulary mixed
// with pseudo-random bytes.
Bytes MakeData(size_t size, uint32_t seed = 1);

// A private folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path File(const std::string& name) const { return m_path / name; }

private:
  std::filesystem::path m_path;
};

std::u16string Wide(const std::filesystem::path& path);
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& data);

// Reads from the current position to the end in pieces of `piece` bytes.
Bytes ReadRest(IEosStream& stream, int64_t piece = 7777);
// Writes `data` in pieces of `piece` bytes; false when a write fails.
bool WriteAll(IEosStream& stream, const Bytes& data, int64_t piece = 5000);

// A dynamic memory stream holding `data`, closed.
StreamPtr MemoryHolding(const Bytes& data);
// The content of a closed or open stream, read after Open(1).
Bytes ContentOf(IEosStream& stream);

StreamPtr Create(int32_t kind, void* params, int32_t mode = EOS_MODE_CLOSE);

// Runs a shell command; returns its exit status, or -1 when it could not run.
int RunCommand(const std::string& command);
bool HaveTool(const std::string& name);
std::string Hex(const uint8_t* data, size_t size);

// Counts this process's descriptors open on `path`.
int OpenDescriptorsOn(const std::filesystem::path& path);

} // namespace streamtest

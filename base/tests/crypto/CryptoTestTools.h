#pragma once
// Helpers shared by the crypto tests: hex text, files in a private temporary
// folder, and outside tools (the openssl command, python3) run through popen.

#include <cstdint>
#include <string>
#include <vector>

namespace cryptotest {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes);
Bytes FromHex(const std::string& hex);
Bytes BytesOf(const std::string& text);
// Bytes 0, 1, 2, ... (mod 251) so that neighbouring blocks differ.
Bytes Pattern(size_t size, uint8_t salt = 0);

// Copies a malloc block handed out by the facade and frees it.
Bytes Take(uint8_t* block, int length);
std::string TakeText(char* text, int length);

// Runs a shell command; returns its standard output, status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
bool HaveOpenssl();
bool HaveLegacyProvider();
// python3 with the cryptography package.
bool HavePythonCrypto();
// Runs the checker script beside the tests with the given arguments.
std::string RunChecker(const std::string& arguments, int* status = nullptr);
// Runs several checker commands in one go; the output has one line each.
std::string RunChecker(const std::vector<std::string>& commands);

// A private folder made with mkdtemp and removed with its contents.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace cryptotest

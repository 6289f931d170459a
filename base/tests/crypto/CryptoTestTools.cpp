/*
 * Lets the crypto tests compare results with those of outside programs. A test typically writes
 * its input into a TempDir, runs a command on that path through RunCommand, and compares the
 * output with the facade's block, taken over by Take or TakeText and often turned into hex. The
 * Have functions probe once for each tool, so that tests can skip where it is absent. Commands go
 * through the shell as they stand, so paths and arguments must not need quoting.
 */
#include "CryptoTestTools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace cryptotest {

// Lower case, high half first (0x2A gives "2a"), because tests compare the result directly with
// openssl's output.
std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Reads whole pairs only: "abc" gives the single byte 0xAB and the odd last digit is dropped.
// std::stoi throws on a pair that does not start with a number.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// As 251 does not divide the usual block sizes, a block never starts like the one before it: byte
// 1024 is 1024 - 4 x 251 = 20, not 0. `salt` shifts the start, so salt 11 begins at 11.
Bytes Pattern(size_t size, uint8_t salt) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>((i + salt) % 251);
  return bytes;
}

// Takes over ownership: the block must not be used afterwards. Null is allowed and gives an empty
// result, and `length` is then not read.
Bytes Take(uint8_t* block, int length) {
  Bytes bytes;
  if (block != nullptr)
    bytes.assign(block, block + length);
  std::free(block);
  return bytes;
}

std::string TakeText(char* text, int length) {
  std::string s;
  if (text != nullptr)
    s.assign(text, length);
  std::free(text);
  return s;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status)
      *status = -1;
    return output;
  }
  char buffer[4096];
  size_t got;
  // Appends by count, so zero bytes in the output are kept.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, got);
  // pclose waits for the command and returns a wait status, which has to be unpacked; a command
  // ended by a signal is reported as -1.
  int rc = pclose(pipe);
  if (status)
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

bool HaveOpenssl() {
  // A local static is initialised once, so the command runs once per process however many tests
  // ask.
  static const bool have = [] {
    int status = 0;
    RunCommand("openssl version >/dev/null 2>&1", &status);
    return status == 0;
  }();
  return have;
}

bool HaveLegacyProvider() {
  static const bool have = [] {
    int status = 0;
    // The pipeline's status is that of its last command, openssl.
    RunCommand("printf x | openssl dgst -md4 -provider legacy -provider default >/dev/null 2>&1", &status);
    return HaveOpenssl() && status == 0;
  }();
  return have;
}

bool HavePythonCrypto() {
  static const bool have = [] {
    int status = 0;
    RunCommand("python3 -c 'import cryptography' >/dev/null 2>&1", &status);
    return status == 0;
  }();
  return have;
}

std::string RunChecker(const std::string& arguments, int* status) {
  return RunCommand("python3 " DRAVO_TEST_DATA "/crypto_checker.py " + arguments, status);
}

// The commands become one argument list parted by " + ": {"a", "b"} gives "a + b".
std::string RunChecker(const std::vector<std::string>& commands) {
  std::string arguments;
  for (const std::string& command : commands)
    arguments += (arguments.empty() ? "" : " + ") + command;
  return RunChecker(arguments);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/crypto-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps remove_all from throwing on a file system error, which in a
  // destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  // The stream is closed on return, so a command started next finds the bytes written.
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened gives empty bytes, just like an empty file.
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace cryptotest

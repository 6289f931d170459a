#pragma once
// Test files made by the python3 writer, read back by the independent python3
// reader, and the library's own view of a file in the reader's line format.
#include <cstdint>
#include <string>
#include <vector>

namespace zidtest {

// A private folder per test, removed at the end.
class Folder {
public:
    Folder();
    ~Folder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::u16string Wide(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string Hex(const uint8_t* bytes, size_t size);

// Runs the writer over a JSON description; fails the test when it fails.
void WriteZid(const std::string& json, const std::string& path);
// The reader's lines.
std::vector<std::string> ReaderDump(const std::string& path);
// The reader's item lines only ("item TYPE ID OFFSET LENGTH").
std::vector<std::string> ReaderItems(const std::string& path);
// The library's view through its exports, in the reader's line format
// (without the index lines).
std::vector<std::string> LibraryDump(const std::string& path);
// The reader's lines that the library can show.
std::vector<std::string> Comparable(const std::vector<std::string>& lines);

// Runs a command and returns its standard output; status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace zidtest

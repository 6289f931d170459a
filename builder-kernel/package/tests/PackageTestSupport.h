#pragma once
// Test helpers of the package container: scratch folders, package objects,
// content generators, file bytes, SHA-256, and the independent reader
// (xda_reader.py) run as a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "package/XdaPackage.h"

namespace pkgtest {

using Bytes = std::vector<uint8_t>;

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::u16string U16(const std::string& utf8);
std::string U8(const CWideString& text);

struct PackageOptions {
    std::string workFolder;
    std::string resourceFolder = "/nonexistent-resources";
    uint8_t checkMode = 3;
    bool noTempFolder = false;
    bool flat = false;
};
std::unique_ptr<IXdaPackage> MakePackage(const PackageOptions& options = {});

// Deterministic content: text-like (compressible) or noise.
Bytes TextBytes(size_t size, uint32_t seed);
Bytes NoiseBytes(size_t size, uint32_t seed);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
std::string Sha256Hex(const Bytes& bytes);

// The content of an item through the package, or the failure code.
int32_t ReadItemBytes(IXdaPackage& package, const std::u16string& path, Bytes& content,
                      uint32_t entryLimit = 0, XdaKeyInfo* key = nullptr);

struct ReaderItem {
    uint64_t size = 0;
    std::string sha256;
};
struct ReaderResult {
    int exitCode = -1;
    std::string output;
    std::map<std::string, ReaderItem> items;
    int entries = -1;
    int width = -1;
};
// Whether a program is on the path (asked once per name).
bool HaveTool(const char* name);
// The python3 to run the independent reader with.
std::string Python();
// Runs the independent reader on a package file.
ReaderResult RunIndependentReader(const std::string& packagePath, const std::string& extra = "");

// The expected content of a package: item path -> bytes.
using Expected = std::map<std::string, Bytes>;
// Checks both readers against the expected content.
// With a document version, the package is told it before reading (enciphered
// items of version 1.2 carry their initial counter block).
// The independent reader's result goes to *reader when given.
void ExpectPackageContent(const std::string& packagePath, const Expected& expected, const std::string& extra = "",
                          const XdaKeyInfo* key = nullptr, int32_t version = 0, ReaderResult* reader = nullptr);

}  // namespace pkgtest

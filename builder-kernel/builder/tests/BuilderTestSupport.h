#pragma once
// Shared pieces of the builder tests: a started kernel with a private work
// folder, reading a saved book back through the package container, and
// capturing what a writer produced.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "qob/QOBKernel.h"

class IXdaPackage;
class IXmlWriter;

std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);
bool FileExists(const std::string& path);
std::string ReadFileBytes(const std::string& path);

// The kernel started with the build's resource folder, and a private
// temporary folder for work folders and output files.
class KernelTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's folder.
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    std::u16string WidePath(const std::string& name) const { return U16(Path(name)); }
    IQOBFile* NewFile();

    std::string m_folder;
    IQOBFile* m_file = nullptr;
};

// The decoded content of an item of a saved book; fails the test when the
// book or the item cannot be read.
std::string ReadBookItem(const std::string& book, const std::string& item);
// Whether the saved book holds the item.
bool BookHasItem(const std::string& book, const std::string& item);
// Every item path of the saved book below the folder.
std::vector<std::string> ListBookItems(const std::string& book);

// A live item of a package: its path and its bytes as stored.
struct StoredItem {
    std::string path;
    std::string bytes;
};
// The live items of the package in the order of their records.
std::vector<StoredItem> StoredItems(IXdaPackage& package);
// Those of a saved book.
std::vector<StoredItem> StoredBookItems(const std::string& book);

// What `write` produced on a fragment writer (UTF-8, no declaration); the
// code it returned goes to *code.
std::string CaptureXml(const std::function<int32_t(IXmlWriter*)>& write, int32_t* code);

// Counts how often `needle` occurs in `text`.
size_t CountOf(const std::string& text, const std::string& needle);

// Runs a shell command and returns its standard output; its wait status goes
// to *status (-1 when it could not be started).
std::string RunCommand(const std::string& command, int* status);

#pragma once
// Shared pieces of the conversion-core tests: a private folder per test, the
// user's settings and machine settings pointed into it, recorders of
// messages, page events and progress calls, and the independent reader of
// saved books.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quircore/QUIRCore.h"

std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);
// UTF-8 text in the GBK code page (how Chinese messages arrive).
std::string Gbk(const std::string& utf8);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Runs a shell command; its standard output, and its exit status in *status.
std::string RunCommand(const std::string& command, int* status);
// Reads a book with the independent reader scripts of the source tree (paths
// below it: the first runs, the others are its helpers), given the package
// reader, the builder's item reader (unless itemReader is false) and the
// binary-XML decoder, then the book and `extra`. Output and errors together.
std::string ReadBookWith(std::initializer_list<const char*> scripts, const std::string& book,
                         const std::string& extra, int* status, bool itemReader = true);
// Copies the fixtures that a python script of the source tree (a path below
// it, called with a folder) writes into `folder`. The script runs once per
// test program, into a folder of its own; every later call copies what it
// made. The script's output and errors, and its exit status in *status.
std::string CopyScriptFixtures(const char* script, const std::string& folder, int* status);

// A test with its own folder, and XDG_CONFIG_HOME and DRAVO_REGISTRY
// pointing into it, so that SysParam.ini and the machine settings are the
// test's own.
class CoreTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    std::u16string WidePath(const std::string& name) const { return U16(Path(name)); }
    // Writes the user's Sysdata/SysParam.ini (GBK, as installed) with these lines.
    void WriteSysParam(const std::string& lines);
    void WriteRegistry(const std::string& lines);

    std::string m_folder;
    std::string m_savedConfig;
    std::string m_savedRegistry;
    bool m_hadConfig = false;
    bool m_hadRegistry = false;
};

struct RecordedMessage {
    std::string text;
    int32_t kind;
    int32_t userValue1;
    int32_t userValue2;
};

// Collects what the callbacks of a conversion deliver.
struct CallbackRecorder {
    std::vector<RecordedMessage> messages;
    std::vector<int32_t> pageEvents;
    std::vector<std::string> rawEvents;  // the 548 bytes of each event

    // Sets the recorder as the receiver of the static callbacks.
    void Attach(ConvertParams& params);
    size_t CountText(const std::string& text) const;
    // "<kind> <text>" per message, one a line.
    std::string Listing() const;
    // Whether an error message with a text was delivered.
    bool HasError() const;
};

// Converts source into output through ConvertFileToQUIR (pages first..last,
// numbered from firstNumber) with a fresh recorder attached.
int ConvertRecorded(const std::string& source, const std::string& output, ConvertOptions* options, int32_t first,
                    int32_t last, int32_t firstNumber, CZulEstimateEngine* sink, CallbackRecorder& recorder);

// Records the progress calls that reach the caller's sink, one line each:
// "phases 2 50 10", "sub 1 1", "begin", "fraction 0.5", "end", "report 3 4",
// "notify 1".
class RecordingSink : public CZulEstimateEngine
{
public:
    void EndStep(int32_t) override { calls.push_back("end"); }
    void SetPhases(int32_t count, const float* weights) override { calls.push_back(Weights("phases", count, weights)); }
    void Start() override { calls.push_back("start"); }
    void AddSubPhases(int32_t count, const float* weights) override { calls.push_back(Weights("sub", count, weights)); }
    void BeginStep(int32_t) override { calls.push_back("begin"); }
    void SetFraction(float fraction) override;
    void Report(int32_t done, int32_t left) override;
    void Reserved7() override {}
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void*) override {}
    void Notify(bool flag) override { calls.push_back(flag ? "notify 1" : "notify 0"); }
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t) override {}

    std::vector<std::string> calls;
    std::vector<float> fractions;

private:
    static std::string Weights(const char* name, int32_t count, const float* weights);
};

// The items of a saved book through the independent package reader:
// "VIOLATION ..." or the reader's "ITEM <size> <sha256> <path>" lines.
std::string ReadBookListing(const std::string& book, int* status);
// The decoded content of one item, read by the package reader's functions.
std::string ReadBookItem(const std::string& book, const std::string& item, int* status);

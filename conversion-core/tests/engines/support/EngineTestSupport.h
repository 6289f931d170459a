#pragma once
// Shared pieces of the raster engine tests: a private folder per test with
// the user's settings pointed into it, conversions through the exported
// entry, outside tools, and the independent reader of the saved books
// (raster_book.py over the package tests' reader and the binary XML
// decoder).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quircore/EstimateSink.h"
#include "quircore/QUIRCore.h"

std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::string Sha256(const std::string& bytes);
// Runs a shell command; its standard output, and its exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Runs a command that must succeed (a failure fails the test).
void RunOk(const std::string& command);
bool HasTool(const std::string& name);
// The python3 interpreter's own path (quoted), for commands.
const std::string& Python();
std::string Quote(const std::string& text);

// One placed object of a page: the graphic reference and what it shows.
struct BookObject {
    std::string kind;  // "Image" or "Text"
    int32_t id = 0;
    std::vector<double> ctm;       // a b c d e f
    std::vector<double> boundary;  // empty when none
    // Image
    int32_t width = 0, height = 0;
    std::string format;  // file extension of the image data
    std::string item;    // the image file's item in the book
    std::string file;    // its data, saved beside the book by ReadBook
    std::string sha256;
    size_t size = 0;
    // Text
    bool invisible = false;
    double fontSize = 0.0;
    std::string fontName;
    std::vector<std::string> codes;  // "x y text" of each text code
};

struct BookPage {
    double width = 0.0, height = 0.0;  // physical box
    std::vector<BookObject> objects;   // in drawing order
};

struct Book {
    bool read = false;
    std::string error;
    std::string subset, version;
    std::vector<BookPage> pages;
    std::vector<std::string> fonts;   // "name embedded" lines of the public fonts
    std::string Text() const;         // every text code's text, in order
};

// Reads a saved book with the independent reader; the data of its placed
// images is saved into the folder "<path>.items".
Book ReadBook(const std::string& path);
// Writes one item of a saved book (decoded) to a file.
void ExtractItem(const std::string& book, const std::string& item, const std::string& file);
// Number of pixels that differ between two images by more than `fuzz`
// (ImageMagick; "0" compares exactly); -1 when the tool fails. Decoders of
// lossy files may differ by a level or two.
long DifferentPixels(const std::string& a, const std::string& b, const std::string& fuzz = "0");

// Makes a ZIP or RAR archive with make_archive.py (entries as it describes).
void MakeArchive(const std::string& path, const std::vector<std::string>& entries);

// Records the progress calls of a conversion: "sub <count> <weights>",
// "begin", "end", "fraction <f>", "phases <count> <weights>".
class RecordingEstimator : public CZulEstimateEngine
{
public:
    void EndStep(int32_t) override { calls.push_back("end"); }
    void SetPhases(int32_t count, const float* weights) override { calls.push_back(Weights("phases", count, weights)); }
    void Start() override {}
    void AddSubPhases(int32_t count, const float* weights) override { calls.push_back(Weights("sub", count, weights)); }
    void BeginStep(int32_t) override { calls.push_back("begin"); }
    void SetFraction(float fraction) override;
    void Report(int32_t, int32_t) override {}
    void Reserved7() override {}
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void*) override {}
    void Notify(bool) override {}
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t) override {}

    std::vector<std::string> calls;
    // The calls that begin with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const;

private:
    static std::string Weights(const char* name, int32_t count, const float* weights);
};

struct Message {
    std::string text;
    int32_t kind;
};

class EngineTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Converts through ConvertFileToQUIR; the messages and page events of
    // the call are kept in `messages` and `pageEvents`.
    int32_t Convert(const std::string& source, const std::string& output, ConvertOptions* options = nullptr,
                    int32_t firstPage = 1, int32_t lastPage = -1, int32_t firstPageNumber = 1);
    // Whether a message with the text (GBK, as delivered) arrived with the kind.
    bool HasMessage(const std::string& utf8Text, int32_t kind) const;

    std::string m_folder;

public:
    std::vector<Message> messages;
    std::vector<int32_t> pageEvents;
    // Handed to the conversion when set.
    CZulEstimateEngine* estimateSink = nullptr;

private:
    std::map<std::string, std::pair<bool, std::string>> m_savedEnvironment;
};

// Options for a subset (2 A, 3 M, else Full) and version index, with every
// image stored losslessly unless a test says otherwise.
ConvertOptions LosslessOptions(int32_t fileType, int32_t version);

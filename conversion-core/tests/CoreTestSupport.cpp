/*
 * Supplies the tests with text conversion, file access, child processes, isolated settings and
 * recorders for callbacks and progress calls. Checks of a saved book go through RunCommand: a
 * Python reader runs as a shell command, and what it prints comes back with its exit status.
 * CoreTest saves two environment variables, points them into a new temporary folder and puts them
 * back in TearDown. The conversion callbacks are plain functions that find their recorder through
 * one file-wide pointer, which ConvertRecorded sets before it converts.
 */
#include "CoreTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/CLocale.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

// Text that cannot be converted comes back empty, so a bad literal shows up as a failed
// comparison, not as an error here.
std::u16string U16(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("");
}

// Goes by way of UTF-16; if either step refuses the text, the result is empty.
std::string Gbk(const std::string& utf8)
{
    return platform::Utf16ToAnsi(U16(utf8)).value_or("");
}

// True for a folder as well as for a file, since only the success of stat counts.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, the same as a file without content.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Only standard output is captured, so a command that wants its errors too must end in 2>&1. The
// status is -1 when the shell cannot be started or does not exit normally.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    // Appends by count, not as a C string, so zero bytes in a picture or other binary item
    // survive. The pipe is read to its end before pclose waits for the child.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// The scripts find their helpers by position, so the order of the arguments matters. The text in
// extra is appended as it stands and must bring its own leading space and quotes.
std::string ReadBookWith(std::initializer_list<const char*> scripts, const std::string& book,
                         const std::string& extra, int* status, bool itemReader)
{
    const std::string source = DRAVO_SOURCE_DIR;
    std::string command = "/usr/bin/python3";
    for (const char* script : scripts)
        command += " '" + source + "/" + script + "'";
    command += " '" + source + "/builder-kernel/package/tests/xda_reader.py' ";
    if (itemReader)
        command += "'" + source + "/builder-kernel/builder/tests/family_book_items.py' ";
    command += "'" DRAVO_BIN_DIR "/qob_sxc_decode' '" + book + "'" + extra + " 2>&1";
    return RunCommand(command, status);
}

namespace {

// The folders that fixture scripts wrote, by script, removed when the program ends.
struct MadeFixtures {
    std::string folder;
    std::string output;
    int status = -1;
};

// Lives as a static inside CopyScriptFixtures, so its destructor removes the folders at normal
// program exit, after the tests have run.
struct FixtureCache {
    std::map<std::string, MadeFixtures> made;
    ~FixtureCache()
    {
        for (auto& [script, fixtures] : made) {
            std::error_code ec;
            platform::RemoveTree(fixtures.folder, ec);
        }
    }
};

}  // namespace

// A script that fails is remembered too: later calls return the same output and status without
// running it again. A folder that could not be created is not remembered, so the next call tries
// once more.
std::string CopyScriptFixtures(const char* script, const std::string& folder, int* status)
{
    static FixtureCache cache;
    auto found = cache.made.find(script);
    if (found == cache.made.end()) {
        MadeFixtures fixtures;
        std::error_code ec;
        fixtures.folder = platform::CreateTempFolder("", "fixtures", ec);
        if (fixtures.folder.empty()) {
            *status = -1;
            return "no folder for the fixtures: " + ec.message();
        }
        fixtures.output = RunCommand("/usr/bin/python3 '" DRAVO_SOURCE_DIR "/" + std::string(script) + "' '" +
                                         fixtures.folder + "' 2>&1",
                                     &fixtures.status);
        found = cache.made.emplace(script, std::move(fixtures)).first;
    }
    const MadeFixtures& fixtures = found->second;
    *status = fixtures.status;
    if (fixtures.status != 0)
        return fixtures.output;
    std::error_code ec;
    // Overwriting lets a test copy into a folder that already holds files of the same names.
    std::filesystem::copy(fixtures.folder, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) {
        *status = -1;
        return fixtures.output + "copying the fixtures: " + ec.message();
    }
    return fixtures.output;
}

namespace {

// The flag keeps an unset variable apart from one set to nothing, which the saved text alone
// cannot do.
void SaveVariable(const char* name, std::string& saved, bool& had)
{
    const char* value = std::getenv(name);
    had = value != nullptr;
    saved = had ? value : "";
}

void RestoreVariable(const char* name, const std::string& saved, bool had)
{
    if (had)
        ::setenv(name, saved.c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace

void CoreTest::SetUp()
{
    std::error_code ec;
    m_folder = platform::CreateTempFolder("", "coretest", ec);
    ASSERT_FALSE(m_folder.empty()) << ec.message();
    // Both variables are saved before either is changed, as TearDown restores from these copies.
    SaveVariable("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
    SaveVariable("DRAVO_REGISTRY", m_savedRegistry, m_hadRegistry);
    ::mkdir(Path("config").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    ::setenv("DRAVO_REGISTRY", Path("registry.ini").c_str(), 1);
}

void CoreTest::TearDown()
{
    RestoreVariable("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
    RestoreVariable("DRAVO_REGISTRY", m_savedRegistry, m_hadRegistry);
    std::error_code ec;
    platform::RemoveTree(m_folder, ec);
}

// The ASSERT leaves the function on failure, which googletest allows only in functions returning
// void.
void CoreTest::WriteSysParam(const std::string& lines)
{
    std::string folder = Path("config/Korrind/Vemra Dravo/5.0/Sysdata");
    std::string command = "mkdir -p '" + folder + "'";
    int status = 0;
    RunCommand(command, &status);
    ASSERT_EQ(status, 0);
    WriteFile(folder + "/SysParam.ini", Gbk(lines));
}

void CoreTest::WriteRegistry(const std::string& lines)
{
    WriteFile(Path("registry.ini"), lines);
}

namespace {

CallbackRecorder* g_recorder = nullptr;

void RecordMessage(const char* text, int32_t kind, int32_t userValue1, int32_t userValue2, const char16_t* extra)
{
    // The text is copied into a string, with null recorded as empty; the extra argument is not
    // kept.
    if (g_recorder != nullptr)
        g_recorder->messages.push_back({text != nullptr ? text : "", kind, userValue1, userValue2});
}

void RecordEvent(const void* record)
{
    if (g_recorder == nullptr)
        return;
    const auto* event = static_cast<const PageEvent*>(record);
    g_recorder->pageEvents.push_back(event->PageNumber);
    g_recorder->rawEvents.emplace_back(static_cast<const char*>(record), sizeof(PageEvent));
}

}  // namespace

// Only the recorder attached last receives anything, and it must outlive the conversion because
// the pointer is never cleared.
void CallbackRecorder::Attach(ConvertParams& params)
{
    g_recorder = this;
    params.MessageCallback = &RecordMessage;
    params.EventCallback = &RecordEvent;
}

size_t CallbackRecorder::CountText(const std::string& text) const
{
    size_t count = 0;
    for (const RecordedMessage& message : messages)
        if (message.text == text)
            ++count;
    return count;
}

std::string CallbackRecorder::Listing() const
{
    std::string all;
    for (const RecordedMessage& m : messages)
        all += std::to_string(m.kind) + " " + m.text + "\n";
    return all;
}

bool CallbackRecorder::HasError() const
{
    for (const RecordedMessage& m : messages)
        if (m.kind == QUIR_MESSAGE_ERROR && !m.text.empty())
            return true;
    return false;
}

int ConvertRecorded(const std::string& source, const std::string& output, ConvertOptions* options, int32_t first,
                    int32_t last, int32_t firstNumber, CZulEstimateEngine* sink, CallbackRecorder& recorder)
{
    // The parameters hold bare pointers to these strings, so they have to live until the
    // conversion returns.
    const std::u16string wideSource = U16(source), wideOutput = U16(output);
    ConvertParams params{};
    params.SourcePath = wideSource.c_str();
    params.FirstPage = first;
    params.LastPage = last;
    params.OutputPath = wideOutput.c_str();
    params.FirstPageNumber = firstNumber;
    params.LastPageNumber = -1;
    params.Options = options;
    params.EstimateSink = sink;
    // Assigning a fresh value drops earlier records but keeps the object's address, which Attach
    // then publishes.
    recorder = CallbackRecorder{};
    recorder.Attach(params);
    return ConvertFileToQUIR(&params);
}

void RecordingSink::SetFraction(float fraction)
{
    fractions.push_back(fraction);
    char text[64];
    // Fixes the decimal sign: 0.5 is recorded as "fraction 0.5" even under a locale that writes a
    // comma.
    platform::ScopedCLocale cLocale;
    std::snprintf(text, sizeof text, "fraction %g", fraction);
    calls.push_back(text);
}

void RecordingSink::Report(int32_t done, int32_t left)
{
    calls.push_back("report " + std::to_string(done) + " " + std::to_string(left));
}

// Two weights 50 and 10 under the name "phases" give "phases 2 50 10"; with null weights the line
// ends after the count.
std::string RecordingSink::Weights(const char* name, int32_t count, const float* weights)
{
    platform::ScopedCLocale cLocale;
    std::string line = std::string(name) + " " + std::to_string(count);
    for (int32_t i = 0; weights != nullptr && i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, " %g", weights[i]);
        line += text;
    }
    return line;
}

std::string ReadBookListing(const std::string& book, int* status)
{
    return RunCommand("python3 '" QUIRCORE_PACKAGE_READER "' '" + book + "' 2>&1", status);
}

// The package reader's folder, its path up to the last slash, is handed over so that the script
// can find the reader. Errors are not merged into the output, since they would mix with the item's
// bytes.
std::string ReadBookItem(const std::string& book, const std::string& item, int* status)
{
    std::string reader = QUIRCORE_PACKAGE_READER;
    std::string folder = reader.substr(0, reader.rfind('/'));
    return RunCommand("python3 '" DRAVO_TEST_DATA "/book_item.py' '" + folder + "' '" + book + "' '" + item + "'",
                      status);
}

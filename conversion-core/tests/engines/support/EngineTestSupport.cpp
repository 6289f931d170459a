/*
 * Runs conversions and outside programs for the raster engine tests and turns their results into
 * plain values a test can compare. Convert calls ConvertFileToQUIR inside a folder that SetUp
 * creates and TearDown removes, and ReadBook then parses the line output of a Python reader into
 * pages, objects and text codes. Shell work goes through RunCommand, with Quote protecting paths.
 * The conversion's callbacks reach the running test through one file-level pointer, so conversions
 * must not overlap within a process.
 */
#include "EngineTestSupport.h"

#include <openssl/sha.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "platform/TempNames.h"

std::u16string U16(const std::string& text)
{
    // A failed conversion gives an empty string, so a caller cannot tell it from empty input.
    return platform::Utf8ToUtf16(text).value_or(u"");
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("");
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // True for a folder as well as a file; a symbolic link counts only when its target exists.
    return ::stat(path.c_str(), &info) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, with no separate error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // High half first, so that the byte 0x3A becomes "3a" and a digest is 64 lower-case
        // digits.
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    // Appends by the count read, not up to a terminator, so output holding zero bytes arrives
    // whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int raw = ::pclose(pipe);
    // pclose gives a wait status, not an exit code: the code must be unpacked, and a shell ended
    // by a signal is reported as -1, like a pipe that could not be opened.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

void RunOk(const std::string& command)
{
    int status = 0;
    std::string output = RunCommand(command + " 2>&1", &status);
    // ASSERT_EQ returns from this function alone; the caller runs on after a failed command unless
    // it checks for the failure itself.
    ASSERT_EQ(status, 0) << command << "\n" << output;
}

bool HasTool(const std::string& name)
{
    int status = 0;
    // The name goes to the shell unquoted, so it must be a plain command word.
    RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Book::Text() const
{
    std::string text;
    for (const BookPage& page : pages)
        for (const BookObject& object : page.objects)
            for (const std::string& code : object.codes) {
                // Skips the two coordinates and keeps later spaces: in "10 20 a b" the second
                // space is at 5, leaving "a b". With fewer than two spaces the search gives npos,
                // npos + 1 wraps to 0, and the whole entry is taken.
                size_t second = code.find(' ', code.find(' ') + 1);
                text += code.substr(second + 1);
            }
    return text;
}

namespace {

std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    std::istringstream in(text);
    std::string item;
    // Empty items are dropped, so "1,,2" gives two values and an empty text gives none.
    while (std::getline(in, item, ','))
        if (!item.empty())
            values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

// key=value fields of one line after its first word.
std::map<std::string, std::string> Fields(std::istringstream& in)
{
    std::map<std::string, std::string> fields;
    std::string item;
    while (in >> item) {
        // Splits at the first equals sign, so a value may hold more of them but no white space.
        // Words without one are ignored, and a repeated key keeps its last value.
        size_t equals = item.find('=');
        if (equals != std::string::npos)
            fields[item.substr(0, equals)] = item.substr(equals + 1);
    }
    return fields;
}

}  // namespace

// Declared ahead because ReadBook needs it, while its definition follows Python further down.
std::string ReaderCommand(const std::string& book);

// Output of raster_book.py, one line each:
//   BOOK subset=<A|M|Full> version=<1.0|1.1|1.2>
//   PAGE width=<w> height=<h>
//   IMAGE id= width= height= format= sha256= size= ctm=a,b,.. boundary=l,t,r,b|none item= file=
//   TEXT id= invisible=0|1 size= font=<name> ctm=.. boundary=..
//   CODE <x> <y> <text>           (belongs to the TEXT above)
//   FONT <name> <embedded 0|1>
//   ERROR <message>
Book ReadBook(const std::string& path)
{
    Book book;
    std::string items = path + ".items";
    ::mkdir(items.c_str(), 0700);
    // Error output is merged in so that a Python traceback is seen by the loop below and ends up
    // in book.error.
    std::string command = ReaderCommand(path) + " --save " + Quote(items) + " 2>&1";
    int status = 0;
    std::string output = RunCommand(command, &status);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        // Stops at once with read still false; pages parsed before this line stay in the book.
        if (word == "ERROR" || word == "Traceback") {
            book.error = output;
            return book;
        }
        if (word == "BOOK") {
            auto fields = Fields(in);
            book.subset = fields["subset"];
            book.version = fields["version"];
        } else if (word == "PAGE") {
            auto fields = Fields(in);
            BookPage page;
            page.width = std::strtod(fields["width"].c_str(), nullptr);
            page.height = std::strtod(fields["height"].c_str(), nullptr);
            book.pages.push_back(page);
        } else if ((word == "IMAGE" || word == "TEXT") && !book.pages.empty()) {
            // Looking up a missing key yields an empty string, which parses as 0, so one block can
            // fill both kinds of object from their different fields.
            auto fields = Fields(in);
            BookObject object;
            object.kind = word == "IMAGE" ? "Image" : "Text";
            object.id = std::atoi(fields["id"].c_str());
            object.ctm = Numbers(fields["ctm"]);
            if (fields["boundary"] != "none")
                object.boundary = Numbers(fields["boundary"]);
            object.width = std::atoi(fields["width"].c_str());
            object.height = std::atoi(fields["height"].c_str());
            object.format = fields["format"];
            object.item = fields["item"];
            object.file = fields["file"];
            object.sha256 = fields["sha256"];
            // The same size field is parsed twice: it is a byte count for an image and a font size
            // for text. A text with size=10.5 gets size 10 and fontSize 10.5, so read the member
            // that suits the kind.
            object.size = size_t(std::atoll(fields["size"].c_str()));
            object.invisible = fields["invisible"] == "1";
            object.fontSize = std::strtod(fields["size"].c_str(), nullptr);
            object.fontName = fields["font"];
            book.pages.back().objects.push_back(object);
        } else if (word == "CODE" && !book.pages.empty() && !book.pages.back().objects.empty()) {
            // Cuts off "CODE " by length instead of reading words, which keeps the spaces in the
            // text. The code joins the latest object of the latest page, so line order matters.
            book.pages.back().objects.back().codes.push_back(line.substr(5));
        } else if (word == "FONT") {
            book.fonts.push_back(line.substr(5));
        }
    }
    // A clean parse is not enough: the reader must also exit with 0, otherwise its whole output
    // becomes the error.
    book.read = status == 0;
    if (!book.read)
        book.error = output;
    return book;
}

// The interpreter itself, asked once: a version-manager shim in front of
// python3 costs seconds per call.
const std::string& Python()
{
    static const std::string python = [] {
        std::string path = RunCommand("python3 -c 'import sys; print(sys.executable)' 2>/dev/null");
        // The printed path ends in a line break, which would otherwise become part of the quoted
        // command word.
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        return path.empty() ? std::string("python3") : Quote(path);
    }();
    return python;
}

std::string ReaderCommand(const std::string& book)
{
    return Python() + " " + Quote(QUIRCORE_RASTER_BOOK) + " " + Quote(QUIRCORE_PACKAGE_READER) + " " +
           Quote(QUIRCORE_SXC_DECODER) + " " + Quote(book);
}

void MakeArchive(const std::string& path, const std::vector<std::string>& entries)
{
    std::string command = Python() + " " + Quote(QUIRCORE_MAKE_ARCHIVE) + " " + Quote(path);
    for (const std::string& entry : entries) {
        command += ' ';
        command += Quote(entry);
    }
    RunOk(command);
}

void RecordingEstimator::SetFraction(float fraction)
{
    char text[32];
    // Six significant digits hide the widening from float: 0.1f is recorded as "fraction 0.1".
    std::snprintf(text, sizeof text, "fraction %g", double(fraction));
    calls.push_back(text);
}

std::string RecordingEstimator::Weights(const char* name, int32_t count, const float* weights)
{
    std::string text = std::string(name) + " " + std::to_string(count);
    // A null array records the name and count alone; weights 0.25 and 0.75 under "sub" give "sub 2
    // 0.25 0.75".
    for (int32_t i = 0; weights && i < count; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, " %g", double(weights[i]));
        text += value;
    }
    return text;
}

std::vector<std::string> RecordingEstimator::Calls(const std::string& prefix) const
{
    std::vector<std::string> matching;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(call);
    return matching;
}

void ExtractItem(const std::string& book, const std::string& item, const std::string& file)
{
    RunOk(ReaderCommand(book) + " --item " + Quote(item) + " > " + Quote(file));
}

long DifferentPixels(const std::string& a, const std::string& b, const std::string& fuzz)
{
    int status = 0;
    // compare prints the count on its error stream; exit 0 same, 1 different.
    std::string output = RunCommand("compare -metric AE -fuzz " + fuzz + " " + Quote(a) + " " + Quote(b) +
                                        " null: 2>&1",
                                    &status);
    if (status != 0 && status != 1)
        return -1;
    return std::atol(output.c_str());
}

namespace {

// Set only while Convert is inside ConvertFileToQUIR. The callbacks are plain functions without a
// captured test, so they find its lists here and drop what comes when it is null.
EngineTest* g_current = nullptr;

void RecordMessage(const char* text, int32_t kind, int32_t, int32_t, const char16_t*)
{
    if (g_current)
        g_current->messages.push_back({text ? text : "", kind});
}

}  // namespace

void EngineTest::SetUp()
{
    // The static runs the library's start-up once per process, at the first test's SetUp; the
    // comma expression only supplies a value to store.
    static bool started = (InitQUIRCoreDLL(), true);
    (void)started;
    std::error_code ec;
    m_folder = platform::CreateTempFolder("", "enginetest", ec);
    ASSERT_FALSE(m_folder.empty()) << ec.message();
    for (const char* name : {"XDG_CONFIG_HOME", "DRAVO_REGISTRY"}) {
        const char* value = std::getenv(name);
        // The flag keeps an unset variable apart from one set to empty, so TearDown can unset the
        // former and restore the latter.
        m_savedEnvironment[name] = {value != nullptr, value ? value : ""};
    }
    ::mkdir(Path("config").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    ::setenv("DRAVO_REGISTRY", Path("registry.ini").c_str(), 1);
}

void EngineTest::TearDown()
{
    for (const auto& [name, saved] : m_savedEnvironment) {
        if (saved.first)
            ::setenv(name.c_str(), saved.second.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ec;
    platform::RemoveTree(m_folder, ec);
}

int32_t EngineTest::Convert(const std::string& source, const std::string& output, ConvertOptions* options,
                            int32_t firstPage, int32_t lastPage, int32_t firstPageNumber)
{
    // Named locals, because params holds bare pointers into these strings and they must outlive
    // the call.
    std::u16string wideSource = U16(source), wideOutput = U16(output), work = U16(Path("work"));
    ::mkdir(Path("work").c_str(), 0700);
    ConvertParams params{};
    params.SourcePath = wideSource.c_str();
    params.FirstPage = firstPage;
    params.LastPage = lastPage;
    params.OutputPath = wideOutput.c_str();
    params.FirstPageNumber = firstPageNumber;
    params.WorkingFolder = work.c_str();
    params.Options = options;
    params.EstimateSink = estimateSink;
    params.MessageCallback = &RecordMessage;
    params.EventCallback = [](const void* record) {
        if (g_current)
            g_current->pageEvents.push_back(static_cast<const PageEvent*>(record)->PageNumber);
    };
    // Both lists describe the latest conversion only; a test that converts twice must check the
    // first results before the second call.
    messages.clear();
    pageEvents.clear();
    g_current = this;
    int32_t result = ConvertFileToQUIR(&params);
    g_current = nullptr;
    return result;
}

bool EngineTest::HasMessage(const std::string& utf8Text, int32_t kind) const
{
    // Messages keep the bytes they came with, so the expected text is converted to match; its
    // UTF-8 form is accepted too.
    std::string gbk = platform::Utf16ToAnsi(U16(utf8Text)).value_or("");
    for (const Message& message : messages)
        if ((message.text == gbk || message.text == utf8Text) && message.kind == kind)
            return true;
    return false;
}

ConvertOptions LosslessOptions(int32_t fileType, int32_t version)
{
    ConvertOptions options;
    options.QUIRFileType = fileType;
    options.QUIRVersion = version;
    options.ColorImageType = 3;  // PNG
    options.GrayImageType = 3;
    // The numbering differs by kind of image: PNG is 2 here but 3 for colour, so the values cannot
    // be copied across.
    options.MonoImageType = 2;   // PNG
    return options;
}

/*
 * Gives each test its own folder with config, runtime and output subfolders, and points the XDG
 * variables there before the builder starts. Tests then fill job settings, begin a document on the
 * shared builder, print made-up records and read the saved book back through a Python script. The
 * record makers start from zeroed structures and set only what a test needs. Teardown drops the
 * builder first, then puts the environment back and removes the folder.
 */
#include "PrintTestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "PrintEnv.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/TempNames.h"

namespace {

// The flag keeps an unset variable apart from one set to an empty string. The value is copied
// because a later setenv may invalidate the pointer from getenv.
void Save(const char* name, std::string& saved, bool& had)
{
    const char* value = std::getenv(name);
    had = value != nullptr;
    saved = had ? value : "";
}

void Restore(const char* name, const std::string& saved, bool had)
{
    if (had)
        ::setenv(name, saved.c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace

void PrintTest::SetUp()
{
    std::error_code ec;
    m_folder = platform::CreateTempFolder("", "printtest", ec);
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // for an empty folder name.
    ASSERT_FALSE(m_folder.empty()) << ec.message();
    Save("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
    Save("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
    ::mkdir(Path("config").c_str(), 0700);
    ::mkdir(Path("runtime").c_str(), 0700);
    ::mkdir(Path("out").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", Path("runtime").c_str(), 1);
    m_builder = std::make_unique<CQUIRBuilder>();
    ASSERT_EQ(m_builder->Init(), 0);
}

void PrintTest::TearDown()
{
    // The builder goes while its folders and variables are still in place.
    m_builder.reset();
    Restore("XDG_CONFIG_HOME", m_savedConfig, m_hadConfig);
    Restore("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
    // Setting PRINT_TEST_KEEP to any value, even an empty one, keeps the folder for inspection.
    if (!m_folder.empty() && !std::getenv("PRINT_TEST_KEEP"))
        std::system(("rm -rf '" + m_folder + "'").c_str());
}

std::unique_ptr<JobSettings> PrintTest::Settings(const std::string& output, const std::u16string& tpl)
{
    auto settings = std::make_unique<JobSettings>();
    std::memset(settings.get(), 0, sizeof(JobSettings));
    // An output path that is not valid UTF-8 becomes an empty destination instead of throwing.
    printcap::SetFieldText(settings->destFile, kPrintTextUnits, platform::Utf8ToUtf16(output).value_or(u""));
    printcap::SetFieldText(settings->tplName, kPrintTextUnits, tpl);
    settings->jobId = 12345;
    return settings;
}

CPrnQUIRDoc* PrintTest::Begin(const JobSettings& settings)
{
    JobRecord record {};
    auto* document = static_cast<CPrnQUIRDoc*>(m_builder->NewDocument(&record));
    EXPECT_EQ(document->Create(), 0);
    // The two calls report success differently: Create with 0, BeginJob with 1. The document is
    // returned even if a check fails, so the test goes on.
    EXPECT_EQ(document->BeginJob(&settings), 1);
    return document;
}

// The options go into the shell command unquoted, so one string can hold several or none. Paths
// stand in single quotes and may contain spaces, but not an apostrophe.
std::string PrintTest::ReadBook(const std::string& book, const std::string& options, int* status)
{
    const std::string source = DRAVO_SOURCE_DIR;
    const std::string command = "python3 '" DRAVO_TEST_DATA "/print_book.py' --reader '" + source +
                                "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR
                                "/qob_sxc_decode' " + options + " '" + book + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

void PrintTest::WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text can be read as soon
    // as this returns. An existing file is replaced; a missing folder is not created.
    std::ofstream(path, std::ios::binary) << text;
}

TextRecord MakeRun(const std::u16string& text, int32_t fontId, double size, double x, double y)
{
    TextRecord run {};
    printcap::SetFieldText(run.text, kPrintTextUnits, text);
    run.fontId = fontId;
    run.size = size;
    run.originFlag = 1;
    run.originX = x;
    run.originY = y;
    run.codeKind = 1;
    return run;
}

FontRecord MakeFont(const std::u16string& face)
{
    FontRecord font {};
    printcap::SetFieldText(font.faceName, 128, face);
    return font;
}

TestBitmap MakeBitmap(int32_t width, int32_t height, int32_t bitCount, uint32_t seed)
{
    TestBitmap b;
    // Only depths up to 8 bits have a palette: 1 bit gives 2 colours and a 48-byte header, 8 bits
    // give 256 and 1064 bytes, 24 bits give none and 40 bytes.
    const int32_t colours = bitCount <= 8 ? 1 << bitCount : 0;
    b.header.assign(40 + 4 * size_t(colours), 0);
    const uint32_t size = 40;
    std::memcpy(&b.header[0], &size, 4);
    std::memcpy(&b.header[4], &width, 4);
    std::memcpy(&b.header[8], &height, 4);
    const uint16_t planes = 1, bits = uint16_t(bitCount);
    std::memcpy(&b.header[12], &planes, 2);
    std::memcpy(&b.header[14], &bits, 2);
    for (int32_t k = 0; k < colours; ++k) {
        // An even grey ramp from 0 to 255: 16 colours step by 17, and with 256 each entry equals
        // its index.
        const uint8_t v = uint8_t(colours == 2 ? k * 255 : k * 255 / (colours - 1));
        b.header[40 + 4 * k] = b.header[41 + 4 * k] = b.header[42 + 4 * k] = v;
    }
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is 8, so
    // 32 bytes hold 30 bytes of pixels.
    const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    b.bits.assign(stride * size_t(height), 0);
    uint32_t state = seed;
    // In 1-bit images the pattern moves every four rows: the first byte is 0x0F in rows 0 to 3,
    // then 0xF0 until row 12 brings 0x0F back.
    for (int32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < stride; ++x) {
            state = state * 1103515245u + 12345u;
            // Smooth in colour images, patterned in 1-bit ones.
            b.bits[size_t(y) * stride + x] =
                bitCount == 1 ? uint8_t((x + size_t(y) / 4) % 3 ? 0xF0 : 0x0F) : uint8_t((x * 3 + size_t(y) * 5 + seed) & 0xFF);
        }
    return b;
}

// The record points into the bitmap's vectors and copies nothing, so the bitmap must outlive it
// and must not be resized meanwhile.
ImageRecord MakeImage(const TestBitmap& bitmap, double x0, double y0, double x1, double y1)
{
    ImageRecord r {};
    r.kind = kImageDataBitmap;
    r.header = bitmap.header.data();
    r.headerLength = int32_t(bitmap.header.size());
    r.bits = bitmap.bits.data();
    r.bitsLength = int32_t(bitmap.bits.size());
    r.rect[0] = x0;
    r.rect[1] = y0;
    r.rect[2] = x1;
    r.rect[3] = y1;
    r.opacity = 1;
    return r;
}

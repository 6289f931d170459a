// Test helpers of the package container.
#include "PackageTestSupport.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace pkgtest {

// A failure is not reported here: the error code is dropped, so a test notices it when it first
// uses the folder.
ScratchFolder::ScratchFolder()
{
    std::error_code ec;
    m_path = platform::CreateTempFolder(std::filesystem::temp_directory_path().string(), "pkgtest-", ec);
}

// The error_code overload keeps remove_all from throwing out of a destructor, and the check for an
// empty path skips the removal when no folder was made.
ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

// Text that is not valid UTF-8 becomes an empty string instead of an error, so a bad path shows up
// as a failing package call.
std::u16string U16(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(u"");
}

std::string U8(const CWideString& text)
{
    return platform::Utf16ToUtf8(std::u16string_view(text.GetText(), text.GetLength())).value_or("");
}

std::unique_ptr<IXdaPackage> MakePackage(const PackageOptions& options)
{
    // The parameters hold bare pointers into these two strings, so both have to be named variables
    // that outlive the call to CreateXdaPackage.
    std::u16string work = U16(options.workFolder);
    std::u16string resource = U16(options.resourceFolder);
    XdaPackageParams params{work.c_str(), resource.c_str(), options.checkMode,
                            static_cast<uint8_t>(options.noTempFolder), static_cast<uint8_t>(options.flat)};
    // Starts as null, so a failed creation returns an empty pointer along with the recorded
    // failure.
    IXdaPackage* package = nullptr;
    EXPECT_EQ(CreateXdaPackage(&params, &package), 0);
    return std::unique_ptr<IXdaPackage>(package);
}

// Strings together words picked by a seeded generator, so the same arguments give the same bytes
// and the repetition deflates well. The last word is cut to reach the exact size: with seed 0 the
// state becomes 1103527590, which selects word 3, so size 5 gives "0 0 1".
Bytes TextBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"<Text ", "ID=\"", "Boundary=", "0 0 120.5 14", "\"/>", "Font",
                                         "Size", " ", "\n", "TextCode", "X=\"12.250\"", "Page", "Content"};
    Bytes out;
    out.reserve(size);
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = kWords[(state >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
        for (const char* c = word; *c && out.size() < size; ++c)
            out.push_back(static_cast<uint8_t>(*c));
        if ((state >> 8) % 7 == 0 && out.size() < size)
            out.push_back(static_cast<uint8_t>('0' + (state >> 20) % 10));
    }
    return out;
}

Bytes NoiseBytes(size_t size, uint32_t seed)
{
    Bytes out(size);
    // The shifts and xors below would keep a zero state at zero for good; adding 7 avoids that for
    // seed 0.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

// A file that cannot be opened reads as empty, the same as one with no bytes.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Sha256Hex(const Bytes& bytes)
{
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, in lowercase: the byte 0x3f becomes "3f". The result is compared as
        // text with the reader's digest, so the case matters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

int32_t ReadItemBytes(IXdaPackage& package, const std::u16string& path, Bytes& content, uint32_t entryLimit,
                      XdaKeyInfo* key)
{
    content.clear();
    int64_t size = 0;
    // A null buffer asks for the size, and the second call fetches the data.
    int32_t code = package.ReadItem(path.c_str(), nullptr, &size, entryLimit, key);
    if (code != 0)
        return code;
    content.resize(static_cast<size_t>(size));
    // Returns before the second call because data() of an empty vector may be null, which would
    // ask for the size again.
    if (size == 0)
        return 0;
    int64_t capacity = size;
    code = package.ReadItem(path.c_str(), content.data(), &capacity, entryLimit, key);
    // The call sets capacity to the length it wrote; a length other than the one announced is
    // turned into -1 even though the code was 0.
    if (code == 0 && capacity != size)
        return -1;
    return code;
}

bool HaveTool(const char* name)
{
    // Remembers each answer for the life of the process, so the shell is started once per tool
    // name.
    static std::map<std::string, bool> known;
    auto found = known.find(name);
    if (found != known.end())
        return found->second;
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    bool have = std::system(command.c_str()) == 0;
    known[name] = have;
    return have;
}

std::string Python()
{
    // The system interpreter starts fastest; any python3 on the path will do.
    std::error_code ec;
    return std::filesystem::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
}

ReaderResult RunIndependentReader(const std::string& packagePath, const std::string& extra)
{
    ReaderResult result;
    // The path is quoted for the shell and so must not contain a single quote; extra is left bare
    // so it can carry several arguments. Error output is merged in, which puts a Python traceback
    // into the failure message.
    std::string command = Python() + " " + DRAVO_TEST_DATA + "/xda_reader.py '" + packagePath + "' " +
                          extra + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe))
        result.output += buffer.data();
    int status = pclose(pipe);
    // A reader ended by a signal has no exit status and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(result.output);
    std::string word;
    while (lines >> word) {
        if (word == "ITEM") {
            ReaderItem item;
            std::string path;
            lines >> item.size >> item.sha256;
            // The rest of the line is the path, so spaces in it survive. It still starts with the
            // separating space, which substr(1) drops: " /a b" becomes "/a b".
            std::getline(lines, path);
            result.items[path.substr(1)] = item;
        } else if (word == "ENTRIES") {
            lines >> result.entries;
        } else if (word == "WIDTH") {
            lines >> result.width;
        } else {
            // Skips the rest of a line that starts with another word, so messages mixed into the
            // output do not upset the parsing.
            std::getline(lines, word);
        }
    }
    return result;
}

void ExpectPackageContent(const std::string& packagePath, const Expected& expected, const std::string& extra,
                          const XdaKeyInfo* key, int32_t version, ReaderResult* readerOut)
{
    // The project's reader.
    auto package = MakePackage();
    ASSERT_EQ(package->OpenFile(U16(packagePath).c_str(), 1), 0) << packagePath;
    if (version != 0) {
        ASSERT_EQ(package->SetSubsetAndVersion(kXdaSubsetFull, version), 0);
    }
    std::vector<CWideString> listed;
    ASSERT_EQ(package->ListItems(u"/", listed), 0);
    // Equal counts, together with each expected path being readable, rule out extra items as well
    // as missing ones.
    ASSERT_EQ(listed.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
        Bytes content;
        // A fresh copy for each item, since ReadItemBytes takes a pointer to a key that is not
        // const and the caller's key is.
        XdaKeyInfo copy = key ? *key : XdaKeyInfo{kXdaRawAll, nullptr};
        ASSERT_EQ(ReadItemBytes(*package, U16(path), content, 0, key ? &copy : nullptr), 0) << path;
        EXPECT_TRUE(content == bytes) << path << ": " << content.size() << " bytes, expected " << bytes.size();
    }
    EXPECT_EQ(package->CheckItems(1), 0);

    // The independent reader.
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    ReaderResult reader = RunIndependentReader(packagePath, extra);
    // Handed out before the assertions, so the caller has the output even when one of them ends
    // this function.
    if (readerOut)
        *readerOut = reader;
    ASSERT_EQ(reader.exitCode, 0) << reader.output;
    ASSERT_EQ(reader.items.size(), expected.size()) << reader.output;
    for (const auto& [path, bytes] : expected) {
        auto found = reader.items.find(path);
        ASSERT_NE(found, reader.items.end()) << path << "\n" << reader.output;
        EXPECT_EQ(found->second.size, bytes.size()) << path;
        EXPECT_EQ(found->second.sha256, Sha256Hex(bytes)) << path;
    }
}

}  // namespace pkgtest

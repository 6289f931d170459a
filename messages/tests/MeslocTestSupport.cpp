/*
 * Gives the tests the tables as bytes and a way to reach outside tools: it copies a language's
 * table through the exported lookup, decodes GBK with iconv, picks out printf fields, runs shell
 * commands and keeps files in a scratch folder. TableOf changes the process-wide language and
 * leaves it changed, so a caller that needs another one sets it afterwards. Trouble in the set-up,
 * such as a lacking converter or an unwritable file, throws, while a bad text or a failed command
 * comes back as a value for the test to judge.
 */
#include "MeslocTestSupport.h"

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "mesloc/Mesloc.h"

namespace mesloc::test {

std::vector<std::string> TableOf(int language)
{
    SetLanguage(language);
    std::vector<std::string> texts;
    for (int index = 0; index < kEntries; ++index)
        texts.emplace_back(LoadMultiLanguageString(index));
    return texts;
}

std::optional<std::string> GbkToUtf8(const std::string& gbk)
{
    iconv_t converter = ::iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no GBK converter");
    // Three output bytes per input byte are more than enough: a two-byte GBK character takes at
    // most three in UTF-8. A failed conversion therefore means bad input and not a full buffer.
    std::string out(gbk.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = ::iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(converter);
    // iconv returns -1 both for an invalid sequence and for a text that ends in the middle of a
    // character.
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // Drops the unused tail. "ab" gets a buffer of 10 bytes, leaves 8 of them over and is cut to
    // 2.
    out.resize(out.size() - outLeft);
    return out;
}

// Scans bytes, which works on GBK because neither byte of a two-byte character can be '%'. For
// "%.1f" the end passes the '.', the '1' and the 'f', and the four characters become one field.
std::vector<std::string> PrintfFields(const std::string& text)
{
    std::vector<std::string> fields;
    for (size_t pos = text.find('%'); pos != std::string::npos; pos = text.find('%', pos)) {
        size_t end = pos + 1;
        if (end < text.size() && text[end] == '%') {
            // Steps over both signs; otherwise the second '%' of "%%" would be taken as the start
            // of a field.
            pos = end + 1;
            continue;
        }
        while (end < text.size() && std::string_view("-+ #0").find(text[end]) != std::string_view::npos)
            ++end;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '*'))
            ++end;
        if (end < text.size() && text[end] == '.') {
            ++end;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '*'))
                ++end;
        }
        while (end < text.size() && std::string_view("hlLzjt").find(text[end]) != std::string_view::npos)
            ++end;
        if (end < text.size() && std::string_view("diouxXeEfgGaAcsp").find(text[end]) != std::string_view::npos) {
            fields.push_back(text.substr(pos, end + 1 - pos));
            pos = end + 1;
        } else {
            fields.push_back("<bad %>");
            // The search goes on at the character that broke the field, not after it, so a '%'
            // standing there still starts a field of its own.
            pos = end;
        }
    }
    return fields;
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        // The pipe is read to its end even when no output is wanted, so that a talkative command
        // can't block on a full pipe.
        if (output)
            output->append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasTool(const std::string& name)
{
    return RunCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/mesloc-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that can't be opened reads as an empty string and doesn't throw.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void WriteWhole(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    // The flush brings out errors on data still held in the buffer, and a failed open is caught
    // here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace mesloc::test

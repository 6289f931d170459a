#include "DocInfoTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docinfo/DocInfoProbe.h"
#include "platform/CodePage.h"

namespace docinfotest {

Folder::Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/docinfo-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    EXPECT_NE(nullptr, made);
    m_path = made ? made : "/nonexistent";
}

Folder::~Folder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::u16string Wide(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), n);
    const int result = pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

std::string InfoXml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo>" + body + "</WordInfo>";
}

IdlePages::IdlePages(std::vector<int32_t> pages)
{
    GetIdlePageArray(pages.data(), static_cast<int32_t>(pages.size()));
}

IdlePages::~IdlePages()
{
    ClearIdlePageArray();
}

}  // namespace docinfotest

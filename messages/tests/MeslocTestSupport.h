#pragma once
// Helpers of the message-table tests: the tables as byte strings, strict GBK
// decoding through iconv, printf fields, outside commands and scratch folders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mesloc::test {

inline constexpr int kEntries = 639;
inline constexpr int kEnglish = 1;
inline constexpr int kChinese = 0;

// A u8 literal as a plain narrow string.
inline std::string Utf8(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

// Every entry of one language's table (switches the language).
std::vector<std::string> TableOf(int language);

// The UTF-8 form of GBK text, or nothing when the bytes are not valid GBK.
std::optional<std::string> GbkToUtf8(const std::string& gbk);

// The printf conversions of a text in order ("%d", "%.1f", ...); "%%" is
// skipped and a '%' that starts no valid conversion yields "<bad %>".
std::vector<std::string> PrintfFields(const std::string& text);

// The exit status of a shell command (-1 when it did not end normally);
// its standard output into *output when given.
int RunCommand(const std::string& command, std::string* output = nullptr);
bool HasTool(const std::string& name);

// A private folder removed with its files at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const std::string& data);

}  // namespace mesloc::test

/*
 * Turns a message identifier into finished text for the user. Message picks the Chinese or English
 * pattern from a constant table, fills in the path and the number while still in UTF-8, and
 * converts the result to the ANSI code page through UTF-16 as the last step. It reads the
 * interface language anew on each call, so a change of language shows in the next message.
 */
#include "WorkflowText.h"

#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

namespace workflow {

namespace {

// Both patterns of an entry need the same placeholders, since the caller passes the same arguments
// whichever language is chosen. Their order is free: they are recognised by letter, not by
// position, so Failed can put its number before the path.
struct Entry
{
    Text text;
    const char* chinese;  // UTF-8 here, ANSI when sent
    const char* english;
};

// The path stands where "%s" is, the number where "%x" (hexadecimal) or "%d" is.
constexpr Entry kTexts[] = {
    {Text::Converting, "开始转换：%s", "Converting: %s"},
    {Text::SourceMissing, "源文件不存在：%s", "The source file does not exist: %s"},
    {Text::Failed, "转换失败，错误码0x%x：%s", "Conversion failed with code 0x%x: %s"},
    {Text::Merge, "开始合并：%s", "Merging into: %s"},
    {Text::NotQuirTarget, "暂不支持非QUIR格式的目标文件", "Targets other than QUIR files are not supported yet"},
    {Text::RedHead, "加入红头：%s", "Laying the red head under page 1: %s"},
    {Text::SeveralSources, "多个源文件只能合并成一个目标文件", "Several sources go into one target only"},
    {Text::NoSource, "任务中没有源文件", "The job names no source file"},
    {Text::NoTarget, "任务中没有目标文件", "The job names no target file"},
    {Text::TooManyTargets, "目标文件多于源文件", "The job names more targets than sources"},
    {Text::UnbindSources, "拆分任务只能有一个源文件", "An Unbind job takes exactly one source"},
    {Text::Cutting, "开始拆分：%s", "Splitting into: %s"},
    {Text::UnknownKind, "未知的任务类型", "Unknown kind of job"},
    {Text::JobDone, "任务完成，共转换%d页", "Job done: %d pages converted"},
    {Text::JobFailed, "任务失败，错误码0x%x", "Job failed with code 0x%x"},
    {Text::UnsupportedSource, "暂不支持QUIR文件作为转换的源文件（not supported yet）：%s",
     "QUIR books as sources of a conversion are not supported yet: %s"},
    {Text::SourceNotRegular, "源文件不是普通文件：%s", "The source is not a regular file: %s"},
    {Text::SourceUnreadable, "无法读取源文件：%s", "The source cannot be read: %s"},
    {Text::TargetNotRegular, "目标文件已存在且不是普通文件：%s", "The target exists and is not a regular file: %s"},
    {Text::TargetUnwritable, "目标文件不可写：%s", "The target cannot be written: %s"},
    {Text::TargetIsInput, "目标文件是任务的源文件、工作单、模板或封面：%s",
     "The target is a source, the job script, a template or the cover of the job: %s"},
    {Text::TemplateUnusable, "模板无法使用：%s", "The template cannot be used: %s"},
    {Text::TemplateField, "模板参数超出范围：%s", "A template value is out of range: %s"},
    {Text::CoverDropped, "无法读取封面文件，不使用封面：%s", "The cover cannot be read and is left out: %s"},
    {Text::NoBook, "转换没有生成目标文件：%s", "The conversion wrote no book: %s"},
    {Text::Printing, "开始打印转换（LibreOffice）：%s", "Printing through LibreOffice: %s"},
    {Text::NoPrinter, "Office文档经打印服务器的QUIR打印机转换，但打印服务器或打印机不存在：请先运行 scripts/print-server.sh start",
     "Office documents convert through the print server's QUIR printer, which is not there: start it with "
     "scripts/print-server.sh start"},
    {Text::PrintFailed, "打印转换失败，错误码%d：%s", "Printing failed with code %d: %s"},
};

}  // namespace

// For JobFailed with result 10 in English, the pattern "Job failed with code 0x%x" becomes "Job
// failed with code 0xa". An argument the pattern has no placeholder for is ignored.
std::string Message(Text text, std::u16string_view path, int result)
{
    // Any language value other than 1 selects Chinese.
    const bool english = GetUILanguage() == 1;
    std::string pattern;
    // An identifier without an entry leaves the pattern empty and so yields an empty message; a
    // new Text value needs its line in the table.
    for (const Entry& entry : kTexts) {
        if (entry.text == text)
            pattern = english ? entry.english : entry.chinese;
    }
    std::string utf8;
    // Scanning byte by byte works because UTF-8 never uses the byte of '%' inside a multi-byte
    // character. Inserted text goes straight to the output and is not scanned again, so a path
    // containing "%d" stays as it is.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // A path that cannot be converted is left out, and the rest of the message remains.
            utf8 += platform::Utf16ToUtf8(path).value_or(std::string());
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'x' || pattern[i + 1] == 'd')) {
            // Room for the longest 32-bit values: eight hexadecimal digits, or ten decimal digits
            // with a sign, plus the terminator. A negative result under %x appears as its unsigned
            // pattern, -1 as ffffffff.
            char number[16];
            if (pattern[i + 1] == 'x')
                std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(result));
            else
                std::snprintf(number, sizeof number, "%d", result);
            utf8 += number;
            ++i;
        } else {
            // A '%' before any other letter, or at the end, is copied literally.
            utf8 += pattern[i];
        }
    }
    // If either conversion gives no value, the whole message comes back empty.
    const std::u16string wide = platform::Utf8ToUtf16(utf8).value_or(std::u16string());
    return platform::Utf16ToAnsi(wide).value_or(std::string());
}

}  // namespace workflow

#pragma once
// The runner's options and the values a command line gives them. The runner
// reads the plain forms itself (ReadPlainOptions); every other command line
// (help, refusals with their usage, values joined to their option, repeated
// options) goes to the toolkit's parser, which JobRunner loads for it alone
// (job-runner/toolkit), so that a job never maps the toolkit's library.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jobrunner {

struct OptionEntry
{
    const char* shortName;
    const char* longName;
    const char* help;  // UTF-8
    bool takesValue;
};

// The help switch ("h", "help") comes first, then the modes and the options
// with values, in the order of the usage text.
inline constexpr OptionEntry kRunnerOptions[] = {
    {"h", "help", "help", false},
    {"c", "convert", "单个文件转换成QUIR", false},
    {"m", "merge", "多个文档合并成一个QUIR文档", false},
    {"s", "split", "一个文档拆分成多个QUIR文档", false},
    {"i", "input", "输入单个源文件的路径", true},
    {"o", "output", "输出QUIR文档的路径", true},
    {"il", "inputlist", "合并文件列表,文件名中?代替空格,文件名间加空格", true},
    {"tl", "tpllist", "合并文档时,转换各源文件所用的模板", true},
    {"sl", "startpagelist", "合并/拆分起始页列表,如：1,1,2,...", true},
    {"el", "endpagelist", "合并/拆分结束页列表,如：-1,5,4,...", true},
    {"ol", "outputlist", "拆分文件列表,文件名中?代替空格,文件名间加空格", true},
    {"j", "jobfile", "Job工作单路径", true},
    {"t", "tplname", "模板名称,如QUIR,QUIR/A等", true},
    {"tp", "tplpath", "传入模板文件的全路径", true},
    {"td", "tmpdir", "工作目录,必须有读写权限", true},
    {"ad", "appdir", "应用程序所在目录", true},
    {"cvf", "coverfile", "封面图像路径,支持BMP,JPG,PNG,TIFF", true},
    {"mgf", "mergefile", "作为红头的文件路径", true},
    {"jid", "jobid", "转换任务标识号,范围［20000,30000)", true},
    {"k", "key", "加密ZID所用的Key", true},
    {"kt", "keytype", "加密ZID所用的Key的类型", true},
    {"kl", "keylen", "加密ZID所用的Key的长度", true},
    {"w", "watermark", "水印设置文件路径", true},
    {"sc", "security", "安全性设置文件路径", true},
    {"f", "fontmap", "字体名称映射,字体名中?代替空格,字体名间加空格", true},
    {"wnd", "wndname", "为二次开发提供的窗口名称，以便接受COPYDATA消息", true},
    {"port", "port", "为二次开发提供的端口，以便通过端口传递消息", true},
    {"contextmenu", "contextmenu", "右键菜单转换传递参数", true},
};

// The options found, by their short names, each with its value (UTF-8) when
// it takes one.
class COptionValues
{
public:
    void Add(const std::string& shortName, std::optional<std::string> value) { m_found[shortName] = std::move(value); }
    bool Found(const char* shortName) const { return m_found.count(shortName) != 0; }
    // Null when the option is missing or takes no value.
    const std::string* Value(const char* shortName) const
    {
        auto it = m_found.find(shortName);
        return it == m_found.end() || !it->second ? nullptr : &*it->second;
    }
    const std::map<std::string, std::optional<std::string>>& All() const { return m_found; }
    bool operator==(const COptionValues& other) const { return m_found == other.m_found; }

private:
    std::map<std::string, std::optional<std::string>> m_found;
};

// The options of words[1...] (UTF-8) when every word is of a plain form: a
// switch other than help as "-name" or "--long-name", an option with a value
// as the same followed by its value (a word neither empty nor beginning with
// '-'), each option at most once. Anything else gives nothing: the toolkit's
// parser decides it (and words it reads the same way give the same values).
std::optional<COptionValues> ReadPlainOptions(const std::vector<std::string>& words);

}  // namespace jobrunner

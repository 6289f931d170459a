/*
 * Registers the command line's options with a wxWidgets parser. Two tables hold the names and help
 * texts, and DescribeOptions walks them after adding the help switch, so the order of the entries
 * is also the order of the usage text.
 */
#include <wx/cmdline.h>

#include "cmdline/CmdProcess.h"

namespace jobrunner {

namespace {

struct OptionEntry
{
    const char* shortName;
    const char* longName;
    const char* help;  // UTF-8
};

// Switches stand alone: an entry here is either present or absent and never takes the next word.
constexpr OptionEntry kModeSwitches[] = {
    {"c", "convert", "单个文件转换成QUIR"},
    {"m", "merge", "多个文档合并成一个QUIR文档"},
    {"s", "split", "一个文档拆分成多个QUIR文档"},
};

constexpr OptionEntry kValueOptions[] = {
    {"i", "input", "输入单个源文件的路径"},
    {"o", "output", "输出QUIR文档的路径"},
    {"il", "inputlist", "合并文件列表,文件名中?代替空格,文件名间加空格"},
    {"tl", "tpllist", "合并文档时,转换各源文件所用的模板"},
    {"sl", "startpagelist", "合并/拆分起始页列表,如：1,1,2,..."},
    {"el", "endpagelist", "合并/拆分结束页列表,如：-1,5,4,..."},
    {"ol", "outputlist", "拆分文件列表,文件名中?代替空格,文件名间加空格"},
    {"j", "jobfile", "Job工作单路径"},
    {"t", "tplname", "模板名称,如QUIR,QUIR/A等"},
    {"tp", "tplpath", "传入模板文件的全路径"},
    {"td", "tmpdir", "工作目录,必须有读写权限"},
    {"ad", "appdir", "应用程序所在目录"},
    {"cvf", "coverfile", "封面图像路径,支持BMP,JPG,PNG,TIFF"},
    {"mgf", "mergefile", "作为红头的文件路径"},
    {"jid", "jobid", "转换任务标识号,范围［20000,30000)"},
    {"k", "key", "加密ZID所用的Key"},
    {"kt", "keytype", "加密ZID所用的Key的类型"},
    {"kl", "keylen", "加密ZID所用的Key的长度"},
    {"w", "watermark", "水印设置文件路径"},
    {"sc", "security", "安全性设置文件路径"},
    {"f", "fontmap", "字体名称映射,字体名中?代替空格,字体名间加空格"},
    {"wnd", "wndname", "为二次开发提供的窗口名称，以便接受COPYDATA消息"},
    {"port", "port", "为二次开发提供的端口，以便通过端口传递消息"},
    {"contextmenu", "contextmenu", "右键菜单转换传递参数"},
};

}  // namespace

void DescribeOptions(wxCmdLineParser& parser)
{
    // wxCMD_LINE_OPTION_HELP makes the parser answer this switch with the usage text.
    parser.AddSwitch("h", "help", "help", wxCMD_LINE_OPTION_HELP);
    // The help texts are UTF-8 bytes; a plain char conversion would go by the current locale and
    // could spoil the Chinese.
    for (const OptionEntry& entry : kModeSwitches)
        parser.AddSwitch(entry.shortName, entry.longName, wxString::FromUTF8(entry.help));
    // Every value is registered as a string, jid, port and keylen included, so the parser itself
    // refuses no value for not being a number.
    for (const OptionEntry& entry : kValueOptions)
        parser.AddOption(entry.shortName, entry.longName, wxString::FromUTF8(entry.help), wxCMD_LINE_VAL_STRING);
}

}  // namespace jobrunner

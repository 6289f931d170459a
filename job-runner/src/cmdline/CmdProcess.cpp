/*
 * Turns the command-line options into one filled job record. Process settles the application
 * folder first, then has a mode parser or the job-script library create the source and target
 * items, and last lets ApplyOverrides lay the remaining options over them. An option text bound
 * for a fixed field is refused, not cut, when it is too long. m_fromJobDeck remembers who filled
 * the record, so FreeJobRecord must be called on the same object that ran Process, also after a
 * refusal, because items made before it stay in the record.
 */
#include "cmdline/CmdProcess.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/JobRecord.h"
#include "cmdline/KeySource.h"
#include "cmdline/OptionLists.h"
#include "cmdline/OptionValues.h"
#include "console/Console.h"
#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"
#include "template/RunnerTemplate.h"
#include "template/TemplateFolders.h"

namespace jobrunner {

namespace {

// Stores an option's text in a fixed field; a text that does not fit refuses
// the command line.
bool StoreOption(char16_t (&field)[kJobTextChars], const std::u16string& text, const char* option)
{
    if (StoreText(field, text))
        return true;
    Echo("参数过长，最多%d个字符：-%s\r\n", kJobTextChars - 1, option);
    return false;
}

// Applies StoreText's limit in advance: one place is kept for the terminator, so 259 characters
// pass and 260 do not. The item makers ignore StoreText's result, and an overlong path would leave
// them with an empty one.
bool FitsField(const std::u16string& text, const char* option)
{
    if (text.size() < static_cast<size_t>(kJobTextChars))
        return true;
    Echo("参数过长，最多%d个字符：-%s\r\n", kJobTextChars - 1, option);
    return false;
}

// The path with the extension of its file name replaced by "quir" (added
// when the name has none), so the book lands beside its source.
std::u16string DefaultTargetPath(const std::u16string& source)
{
    const size_t nameStart = source.find_last_of(u"/\\") == std::u16string::npos ? 0 : source.find_last_of(u"/\\") + 1;
    const size_t dot = source.rfind(u'.');
    // A dot counts only after the first character of the file name. In "docs.v1/report" the dot
    // (4) lies before the name (8), and in "a/.env" it starts the name (2), so both get ".quir"
    // appended; "a.b.doc" becomes "a.b.quir".
    if (dot != std::u16string::npos && dot > nameStart)
        return source.substr(0, dot + 1) + u"quir";
    return source + u".quir";
}

// An existing template object is reused, so -t, -tp and -f act on the same one; a new one belongs
// to the item.
jobdeck::CParaTPLX* EnsureTemplate(JobSourceItem& item, const std::u16string& appFolder)
{
    if (item.Template == nullptr)
        item.Template = new CParaTPLX(appFolder);
    return item.Template;
}

}  // namespace

// Keeps an absent option (nullopt) apart from one whose text cannot be converted, which comes back
// as an empty string.
std::optional<std::u16string> OptionValue(const COptionValues& options, const char* name)
{
    const std::string* value = options.Value(name);
    if (value == nullptr)
        return std::nullopt;
    return platform::Utf8ToUtf16(*value).value_or(std::u16string());
}

CCmdProcess::~CCmdProcess() = default;

bool CCmdProcess::Process(const COptionValues& options, JobParamEx* job, std::u16string& contextMenuText)
{
    // Returns before the job record is touched, so the caller gets true with a record that
    // describes no job.
    if (std::optional<std::u16string> text = OptionValue(options, "contextmenu")) {
        contextMenuText = *text;
        return true;
    }
    // Must be settled before the modes are parsed, because they hand m_appFolder to every template
    // object they create.
    const std::optional<std::u16string> appDir = OptionValue(options, "ad");
    m_appFolder = appDir ? *appDir : GetExecutableFolder();
    if (!StoreOption(job->AppDir, m_appFolder, "ad"))
        return false;

    // A job is described once: by a mode or by a job script, never both.
    const int modes = (options.Found("c") ? 1 : 0) + (options.Found("m") ? 1 : 0) + (options.Found("s") ? 1 : 0);
    // -c with -m counts 2 and is refused, as is -c with -j. Giving none of the four passes here; a
    // record that came in empty then fails the test for sources below.
    if (modes > 1 || (modes == 1 && options.Found("j"))) {
        Echo("-c、-m、-s和-j只能指定一个\r\n");
        return false;
    }
    if (options.Found("c")) {
        if (ParseConvertMode(options, job) < 1)
            return false;
    } else if (options.Found("m")) {
        if (ParseMergeMode(options, job) < 1)
            return false;
    } else if (options.Found("s")) {
        if (ParseSplitMode(options, job) < 1)
            return false;
    } else if (std::optional<std::u16string> jobFile = OptionValue(options, "j")) {
        // Whatever the library read is its own to free, also after a failure.
        m_fromJobDeck = true;
        const int read = PARAMS_ParserJobDeck_Ex(jobFile->c_str(), job);
        // The two special results are tested before the general one so that they get their own
        // messages; whatever else is below 1 counts as a parse failure.
        if (read == kJobDeckBadPageRange) {
            Echo("工作单中的页码（PageNumberStart/PageNumberEnd）超出范围：%s\r\n", Utf8(*jobFile).c_str());
            return false;
        }
        if (read == kJobDeckTextTooLong) {
            Echo("工作单中的文本过长，最多%d个字符：%s\r\n", kJobTextChars - 1, Utf8(*jobFile).c_str());
            return false;
        }
        if (read < 1) {
            Echo("工作单文件解析失败：%s\r\n", Utf8(*jobFile).c_str());
            return false;
        }
    }
    // ApplyOverrides dereferences the first source without a test, so a record with no source has
    // to stop here.
    if (job->Sources == nullptr) {
        Echo("没有指定原文件信息\r\n");
        return false;
    }
    return ApplyOverrides(options, job);
}

// Options are applied one after another, and a refusal does not undo the earlier ones: after false
// the record is partly changed and still has to be freed.
bool CCmdProcess::ApplyOverrides(const COptionValues& options, JobParamEx* job)
{
    // The option wins over a folder already in the record, and the default is used only when both
    // are missing.
    if (std::optional<std::u16string> workDir = OptionValue(options, "td")) {
        if (!StoreOption(job->WorkDir, *workDir, "td"))
            return false;
        Echo("工作目录可读写：%s\r\n", Utf8(*workDir).c_str());
    } else if (job->WorkDir[0] == u'\0') {
        const std::u16string folder = GetDefaultWorkFolder();
        StoreText(job->WorkDir, folder);
        Echo("未指定工作目录，默认为：%s\r\n", Utf8(folder).c_str());
    }
    // Stored again so that -ad also wins over a folder the job script may have put in the record.
    // Process has already refused a text that is too long, so the result needs no test.
    if (std::optional<std::u16string> appDir = OptionValue(options, "ad")) {
        StoreText(job->AppDir, *appDir);
        Echo("应用程序所在目录：%s\r\n", Utf8(*appDir).c_str());
    } else if (job->AppDir[0] == u'\0') {
        const std::u16string folder = GetExecutableFolder();
        StoreText(job->AppDir, folder);
        Echo("未指定应用程序目录，默认为：%s\r\n", Utf8(folder).c_str());
    }
    // The -t, -tp and -f options reach only the first source; the other sources of a merge get
    // their templates from -tl. With both -t and -tp, the file is loaded last, into the same
    // object.
    JobSourceItem& first = *job->Sources;
    if (std::optional<std::u16string> name = OptionValue(options, "t")) {
        Echo("模板名称：%s\r\n", Utf8(*name).c_str());
        LoadTemplateByName(*EnsureTemplate(first, m_appFolder), *name, m_appFolder);
    }
    if (std::optional<std::u16string> path = OptionValue(options, "tp")) {
        Echo("模板文件：%s\r\n", Utf8(*path).c_str());
        LoadTemplateFile(*EnsureTemplate(first, m_appFolder), *path, m_appFolder);
    }
    if (std::optional<std::u16string> cover = OptionValue(options, "cvf")) {
        if (!StoreOption(job->CoverFile, *cover, "cvf"))
            return false;
        Echo("封面文件：%s\r\n", Utf8(*cover).c_str());
    }
    if (std::optional<std::u16string> redHead = OptionValue(options, "mgf")) {
        if (!StoreOption(job->RedHeadFile, *redHead, "mgf"))
            return false;
        Echo("红头文件：%s\r\n", Utf8(*redHead).c_str());
    }
    if (std::optional<std::u16string> jobId = OptionValue(options, "jid")) {
        const int32_t id = ParseDecimal(*jobId);
        // The upper bound is excluded: 20000 and 29999 pass, 30000 is refused.
        if (id < kMinJobId || id >= kMaxJobId) {
            Echo("JobID超出范围［%d,%d)：%s\r\n", kMinJobId, kMaxJobId, Utf8(*jobId).c_str());
            return false;
        }
        job->JobID = id;
        Echo("JobID：%d\r\n", job->JobID);
    }
    if (options.Found("k") && !ApplyKey(options, job))
        return false;
    if (std::optional<std::u16string> watermark = OptionValue(options, "w"))
        Echo("水印设置：%s\r\n", Utf8(*watermark).c_str());
    if (std::optional<std::u16string> security = OptionValue(options, "sc"))
        Echo("安全性设置：%s\r\n", Utf8(*security).c_str());
    if (std::optional<std::u16string> fontMap = OptionValue(options, "f"))
        ApplyFontMap(*fontMap, job);
    if (std::optional<std::u16string> window = OptionValue(options, "wnd")) {
        if (!StoreOption(job->WndName, *window, "wnd"))
            return false;
    }
    if (std::optional<std::u16string> port = OptionValue(options, "port")) {
        if (!StoreOption(job->Server, *port, "port"))
            return false;
    }
    return true;
}

// Length and type are required and the length is range-checked before the key is read, so a faulty
// command line does not consume standard input. The record changes only after every check has
// passed; a refusal keeps its previous key.
bool CCmdProcess::ApplyKey(const COptionValues& options, JobParamEx* job)
{
    Echo("处理加密ZID文件：\r\n");
    const std::optional<std::u16string> length = OptionValue(options, "kl");
    if (!length) {
        Echo("未指定加密ZID的Key的长度！\r\n");
        return false;
    }
    const int32_t keyLength = ParseDecimal(*length);
    Echo("Key的长度：%d\r\n", keyLength);
    const std::optional<std::u16string> type = OptionValue(options, "kt");
    if (!type) {
        Echo("未指定加密ZID的Key的类型！\r\n");
        return false;
    }
    const int32_t keyType = ParseDecimal(*type);
    Echo("Key的类型：%d\r\n", keyType);
    if (keyLength < 0 || static_cast<size_t>(keyLength) > kMaxKeyBytes) {
        Echo("Key的长度无效：%d\r\n", keyLength);
        return false;
    }
    const std::string source = Utf8(OptionValue(options, "k").value_or(std::u16string()));
    std::string key;
    switch (ReadKeyText(source, key)) {
    case KeySourceResult::Ok:
        break;
    case KeySourceResult::NotPrivate:
        Echo("Key文件必须是只有本用户可读写的普通文件（或用 -k - 从标准输入读取）：%s\r\n", source.c_str());
        return false;
    case KeySourceResult::TooLarge:
        Echo("Key过长：%s\r\n", source.c_str());
        return false;
    case KeySourceResult::Unreadable:
        Echo("无法读取Key：%s\r\n", source.c_str());
        return false;
    }
    // The buffer is zero-filled and one byte longer than the key. With -kl 16, a 10-byte key is
    // followed by zeros and a 20-byte key is cut to its first 16 bytes; KeyLength is 16 either
    // way. It comes from new[] because FreeOwnItems releases it with delete[].
    auto* buffer = new uint8_t[static_cast<size_t>(keyLength) + 1]();
    std::memcpy(buffer, key.data(), std::min(key.size(), static_cast<size_t>(keyLength)));
    delete[] job->KeyData;
    job->KeyData = buffer;
    job->KeyLength = keyLength;
    job->KeyType = keyType;
    return true;
}

void CCmdProcess::ApplyFontMap(const std::u16string& list, JobParamEx* job)
{
    const std::vector<std::u16string> names = SplitSpaceList(list);
    FontPairs pairs;
    // Names are taken two at a time as source and replacement. Of five names, i = 0 and i = 2 make
    // pairs; at i = 4 the test 5 < 5 fails and the last name is dropped.
    for (size_t i = 0; i + 1 < names.size(); i += 2) {
        Echo("字体映射：%s\t->%s\t\r\n", Utf8(names[i]).c_str(), Utf8(names[i + 1]).c_str());
        pairs.emplace_back(names[i], names[i + 1]);
    }
    // Without a complete pair the template is left alone, and none is created just for this.
    if (!pairs.empty())
        SetTemplateFontMap(*EnsureTemplate(*job->Sources, m_appFolder), pairs);
}

// All checks come before the first item is made, so -1 leaves both lists as they were; only Kind
// has been set.
int CCmdProcess::ParseConvertMode(const COptionValues& options, JobParamEx* job)
{
    Echo("转换:\r\n");
    job->Kind = 0;
    const std::optional<std::u16string> input = OptionValue(options, "i");
    if (!input) {
        Echo("请指定转换的源文件，命令：-%s\r\n", "i");
        return -1;
    }
    if (input->empty() || !PathExists(*input)) {
        Echo("找不到指定的转换文件，文件不存在：%s\r\n", Utf8(*input).c_str());
        return -1;
    }
    const std::optional<std::u16string> output = OptionValue(options, "o");
    const std::u16string target = output ? *output : DefaultTargetPath(*input);
    // The default target is checked too, since it can outgrow its source: a 257-character path
    // ending in ".c" fits, but with ".quir" it has 260 characters and is refused.
    if (!FitsField(*input, "i") || !FitsField(target, "o"))
        return -1;
    Echo("转换源文件：%s\r\n", Utf8(*input).c_str());
    // The item takes over the template object and the record takes over the item, so nothing has
    // to be freed here.
    AppendSource(*job, NewSourceItem(*input, new CParaTPLX(m_appFolder)));
    AppendTarget(*job, NewTargetItem(target));
    if (output)
        Echo("目标文件：%s\r\n", Utf8(target).c_str());
    else
        Echo("未指定目标文件，默认为：%s\r\n", Utf8(target).c_str());
    return 1;
}

// Unlike a conversion, a merge has no default target: without -o it fails, though the sources are
// already in the record by then.
int CCmdProcess::ParseMergeMode(const COptionValues& options, JobParamEx* job)
{
    Echo("合并:\r\n");
    job->Kind = 1;
    const std::optional<std::u16string> list = OptionValue(options, "il");
    if (!list) {
        Echo("没有指定合并文件列表，命令：-%s", "il");
        return -1;
    }
    int count = 0;
    for (const std::u16string& name : SplitSpaceList(*list)) {
        // Missing files are skipped and not counted, and -tl, -sl and -el go by the files that
        // remain. If b is missing from a, b, c, the second entry of those lists applies to c.
        if (!PathExists(name))
            continue;
        if (!FitsField(name, "il"))
            return -1;
        Echo("合并文件列表%d：%s\r\n", ++count, Utf8(name).c_str());
        AppendSource(*job, NewSourceItem(name, new CParaTPLX(m_appFolder)));
    }
    if (count == 0) {
        Echo("合并文件列表个数为：%d\r\n", 0);
        return -1;
    }
    const std::optional<std::u16string> output = OptionValue(options, "o");
    if (!output) {
        Echo("没有指定合并的目标文件，命令：-%s\r\n", "o");
        return -1;
    }
    if (!FitsField(*output, "o"))
        return -1;
    AppendTarget(*job, NewTargetItem(*output));
    Echo("合并的目标文件：%s\r\n", Utf8(*output).c_str());
    if (std::optional<std::u16string> templates = OptionValue(options, "tl")) {
        int number = 0;
        for (const std::u16string& name : SplitCommaList(*templates)) {
            Echo("合并文件列表%d的模板为：%s\r\n", number + 1, Utf8(name).c_str());
            // Surplus template names are echoed but have no source to go to, so they are ignored.
            if (JobSourceItem* item = SourceAt(*job, number))
                LoadTemplateByName(*EnsureTemplate(*item, m_appFolder), name, m_appFolder);
            ++number;
        }
    }
    // Page numbers are assigned by position, so this has to wait until all sources are in the
    // list.
    return ApplyPageLists(options, job, true) ? 1 : -1;
}

// The reverse of a merge: one source that must exist and several targets, which are checked only
// for length. The source is appended before -ol is looked at, so a missing target list leaves it
// in the record.
int CCmdProcess::ParseSplitMode(const COptionValues& options, JobParamEx* job)
{
    Echo("拆分:\r\n");
    job->Kind = 2;
    const std::optional<std::u16string> input = OptionValue(options, "i");
    if (!input) {
        Echo("没有指定拆分文件，命令：-%s\r\n", "i");
        return -1;
    }
    if (input->empty() || !PathExists(*input)) {
        Echo("找不到指定的拆分源文件，文件不存在：%s\r\n", Utf8(*input).c_str());
        return -1;
    }
    if (!FitsField(*input, "i"))
        return -1;
    Echo("拆分文件：%s\r\n", Utf8(*input).c_str());
    AppendSource(*job, NewSourceItem(*input, new CParaTPLX(m_appFolder)));
    const std::optional<std::u16string> list = OptionValue(options, "ol");
    if (!list) {
        Echo("没有指定拆分文件列表，命令：-%s\r\n", "ol");
        return -1;
    }
    int count = 0;
    for (const std::u16string& name : SplitSpaceList(*list)) {
        if (!FitsField(name, "ol"))
            return -1;
        Echo("拆分文件列表%d：%s\r\n", ++count, Utf8(name).c_str());
        AppendTarget(*job, NewTargetItem(name));
    }
    if (count == 0) {
        Echo("拆分文件列表个数为：%d\r\n", 0);
        return -1;
    }
    return ApplyPageLists(options, job, false) ? 1 : -1;
}

bool CCmdProcess::ApplyPageLists(const COptionValues& options, JobParamEx* job, bool merge)
{
    // Merge lists number the sources, split lists the targets.
    struct PageRange
    {
        int32_t* start = nullptr;
        int32_t* end = nullptr;
    };
    // Gives pointers into the item at that position, or null ones past the end of the list, so
    // that both loops below serve sources and targets alike and ignore surplus numbers.
    auto rangeAt = [&](int index) {
        if (merge) {
            JobSourceItem* item = SourceAt(*job, index);
            return item != nullptr ? PageRange{&item->PageNumberStart, &item->PageNumberEnd} : PageRange{};
        }
        JobTargetItem* item = TargetAt(*job, index);
        return item != nullptr ? PageRange{&item->PageNumberStart, &item->PageNumberEnd} : PageRange{};
    };
    if (std::optional<std::u16string> starts = OptionValue(options, "sl")) {
        int index = 0;
        for (const std::u16string& item : SplitCommaList(*starts)) {
            // A start of 0 or below becomes page 1. With two items and the starts 3, 0, 5, the
            // first gets 3, the second 1, and the 5 is only echoed.
            int32_t page = ParseDecimal(item);
            if (page <= 0)
                page = 1;
            Echo(merge ? "合并文件列表%d的起始页为：%d\r\n" : "拆分文件列表%d的起始页为：%d\r\n", index + 1, page);
            if (PageRange range = rangeAt(index++); range.start != nullptr)
                *range.start = page;
        }
    }
    if (std::optional<std::u16string> ends = OptionValue(options, "el")) {
        int index = 0;
        for (const std::u16string& item : SplitCommaList(*ends)) {
            int32_t page = ParseDecimal(item);
            // An end of 0 becomes -1, the value new items start with. -1 itself is accepted and -2
            // refuses the command line, though starts and earlier ends stay set.
            if (page == 0)
                page = -1;
            if (page < -1) {
                Echo("结束页超出范围：%s\r\n", Utf8(item).c_str());
                return false;
            }
            Echo(merge ? "合并文件列表%d的结束页为：%d\r\n" : "拆分文件列表%d的结束页为：%d\r\n", index + 1, page);
            if (PageRange range = rangeAt(index++); range.end != nullptr)
                *range.end = page;
        }
    }
    return true;
}

// The items must go back to whoever made them, while the record itself is deleted here in both
// cases. Process sets m_fromJobDeck but does not reset it, so use one object for one record.
void CCmdProcess::FreeJobRecord(JobParamEx* job)
{
    if (job == nullptr)
        return;
    if (m_fromJobDeck)
        PARAMS_DeleteJobParam_Ex(job);
    else
        FreeOwnItems(*job);
    delete job;
}

}  // namespace jobrunner

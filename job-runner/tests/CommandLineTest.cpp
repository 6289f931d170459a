// Reading the command line into the job record: the three modes, the job
// script with its overrides, the lists and their numbering, and refusals.
#include <sys/stat.h>
#include <unistd.h>

#include <wx/cmdline.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "RunnerTestSupport.h"
#include "cmdline/CmdProcess.h"
#include "cmdline/JobRecord.h"
#include "cmdline/OptionValues.h"
#include "ToolkitOptions.h"
#include "jobdeck/JobTemplate.h"
#include "template/RunnerTemplate.h"

namespace {

using jobrunner::FieldText;

// Feeds option lists through the wxWidgets parser and the command processor, then checks the job
// record and the console text that result. A test calls Process(), which fills the shared members
// job, contextMenu and out, and reads its findings from them. out holds the text of the latest
// call alone, while job lives on from call to call, so a test that needs a fresh record must free
// it and set up a new one itself. Relative names are placed in the scratch folder, and input files
// must exist before Process() runs.
class CommandLine : public IsolatedEnv
{
protected:
    // The destructor body runs before the members are destroyed, so commands can still release the
    // record here.
    ~CommandLine() override { commands.FreeJobRecord(job); }

    // Runs the options through the toolkit's parser and the command processor.
    bool Process(const std::vector<std::string>& args)
    {
        wxCmdLineParser parser;
        jobrunner::DescribeOptions(parser);
        // The first word takes the place of argv[0]: the parser skips it, so without it the first
        // real option would be lost.
        std::vector<wxString> words{"JobRunner"};
        for (const std::string& arg : args)
            words.push_back(wxString::FromUTF8(arg.c_str()));
        // These pointers lead into the strings of words, so they are collected in a second loop: a
        // push_back that makes words grow could move the strings and leave earlier pointers
        // dangling. words must also stay unchanged until SetCmdLine has run.
        std::vector<wchar_t*> argv;
        for (const wxString& word : words)
            argv.push_back(const_cast<wchar_t*>(word.wc_str()));
        parser.SetCmdLine(static_cast<int>(argv.size()), argv.data());
        // Parse gives 0 for a sound line, -1 for help and a positive number for a syntax error;
        // false keeps it from showing the usage text. Refusals tested in this class therefore come
        // from the command processor, after a successful parse.
        EXPECT_EQ(parser.Parse(false), 0);
        const jobrunner::COptionValues options = jobrunner::OptionsFound(parser);
        // The runner's own reading, where it reads the line, finds the same.
        std::vector<std::string> plain{"JobRunner"};
        plain.insert(plain.end(), args.begin(), args.end());
        // An empty optional means the runner's own reader leaves this line to the toolkit, so
        // there is nothing to compare.
        if (std::optional<jobrunner::COptionValues> own = jobrunner::ReadPlainOptions(plain)) {
            EXPECT_TRUE(*own == options);
        }
        ::testing::internal::CaptureStdout();
        // Capture surrounds this call alone, so out holds what the processor prints and nothing
        // from the parsing above.
        const bool accepted = commands.Process(options, job, contextMenu);
        out = ::testing::internal::GetCapturedStdout();
        return accepted;
    }

    // One byte of content will do whatever the extension: these tests need the file to exist, not
    // to be a real PDF or picture.
    std::string File(const std::string& name)
    {
        WriteFile(scratch / name, "x");
        return scratch / name;
    }

    // Follows the Next links from the head, so the result also shows the order in which the
    // sources were added.
    std::vector<std::string> SourcePaths() const
    {
        std::vector<std::string> paths;
        for (JobSourceItem* item = job->Sources; item != nullptr; item = item->Next)
            paths.push_back(U8(FieldText(item->Path)));
        return paths;
    }

    jobrunner::CCmdProcess commands;
    // The record is initialised as the fixture is built, so even the first Process() call and the
    // destructor meet a prepared record.
    JobParamEx* job = [] {
        auto* record = new JobParamEx;
        jobrunner::InitJobRecord(*record);
        return record;
    }();
    std::u16string contextMenu;
    std::string out;
};

TEST_F(CommandLine, ConvertModeDefaultsTheTargetBesideTheSource)
{
    const std::string source = File("x.pdf");
    ASSERT_TRUE(Process({"-c", "-i", source}));
    EXPECT_EQ(job->Kind, 0);
    ASSERT_NE(job->Sources, nullptr);
    EXPECT_EQ(U8(FieldText(job->Sources->Path)), source);
    // 1 and -1 are what a page range gets when the command line gives none.
    EXPECT_EQ(job->Sources->PageNumberStart, 1);
    EXPECT_EQ(job->Sources->PageNumberEnd, -1);
    // dynamic_cast yields null for a null pointer as well as for another type, so this one check
    // covers a missing template too.
    EXPECT_NE(dynamic_cast<jobrunner::CParaTPLX*>(job->Sources->Template), nullptr);
    ASSERT_NE(job->Targets, nullptr);
    EXPECT_EQ(U8(FieldText(job->Targets->Path)), scratch / "x.quir");
    EXPECT_EQ(job->Targets->Next, nullptr);
    EXPECT_NE(out.find("转换:\r\n转换源文件：" + source + "\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("未指定目标文件，默认为：" + (scratch / "x.quir")), std::string::npos) << out;
    // Neither folder was given: the private temporary folder and the program's.
    EXPECT_EQ(U8(FieldText(job->WorkDir)), RuntimeFolder() + "/");
    EXPECT_NE(out.find("未指定工作目录，默认为："), std::string::npos);
    EXPECT_FALSE(FieldText(job->AppDir).empty());
}

TEST_F(CommandLine, DefaultTargetsKeepToTheSourcesFolder)
{
    struct Case
    {
        const char* source;
        const char* target;
    };
    // Only the last extension of the file name gives way: book.tar.png keeps .tar. The dot in
    // dir.v2 belongs to the folder and must not be taken for the start of an extension, so plain
    // just gains .quir.
    const Case cases[] = {
        {"book.tar.png", "book.tar.quir"},
        {"noext", "noext.quir"},
        {"dir.v2/plain", "dir.v2/plain.quir"},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty record, so that the head of Targets belongs to this case
        // and not to the one before.
        commands.FreeJobRecord(job);
        job = new JobParamEx;
        jobrunner::InitJobRecord(*job);
        const std::string source = File(c.source);
        ASSERT_TRUE(Process({"--convert", "--input", source}));
        EXPECT_EQ(U8(FieldText(job->Targets->Path)), scratch / c.target) << c.source;
    }
}

TEST_F(CommandLine, ConvertModeRefusals)
{
    EXPECT_FALSE(Process({"-c"}));
    EXPECT_NE(out.find("请指定转换的源文件，命令：-i\r\n"), std::string::npos) << out;
    EXPECT_FALSE(Process({"-c", "-i", scratch / "missing.pdf"}));
    EXPECT_NE(out.find("找不到指定的转换文件，文件不存在：" + (scratch / "missing.pdf")), std::string::npos) << out;
    EXPECT_EQ(job->Sources, nullptr);
}

TEST_F(CommandLine, MergeModeTakesExistingFilesWithQuestionMarksAsSpaces)
{
    const std::string a = File("a.pdf");
    const std::string bc = File("b c.pdf");
    // Spaces separate the names, so the space inside "b c.pdf" is written as a question mark. The
    // two spaces before gone.pdf must not produce an empty item.
    const std::string list = a + " " + scratch.path() + "/b?c.pdf  " + (scratch / "gone.pdf");
    // The lists are matched to the sources by position. Starts 0,3,9 give 1 for the first source
    // and 3 for the second; ends 0,5 give -1 and 5, so a 0 falls back to the default. The third
    // start and the third template have no source left to go to.
    ASSERT_TRUE(Process({"-m", "-il", list, "-o", scratch / "all.quir", "-sl", "0,3,9", "-el", "0,5", "-tl",
                         "QUIR,QUIRA,Extra"}));
    EXPECT_EQ(job->Kind, 1);
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{a, bc}));
    EXPECT_NE(out.find("合并文件列表1：" + a + "\r\n合并文件列表2：" + bc + "\r\n合并的目标文件："), std::string::npos)
        << out;
    EXPECT_EQ(out.find("gone.pdf"), std::string::npos) << "a missing name is neither counted nor echoed";
    EXPECT_EQ(job->Sources->PageNumberStart, 1);
    EXPECT_EQ(job->Sources->Next->PageNumberStart, 3);
    EXPECT_EQ(job->Sources->PageNumberEnd, -1);
    EXPECT_EQ(job->Sources->Next->PageNumberEnd, 5);
    // Items beyond the sources are echoed and ignored.
    EXPECT_NE(out.find("合并文件列表3的起始页为：9\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("合并文件列表3的模板为：Extra\r\n"), std::string::npos) << out;
    EXPECT_EQ(U8(FieldText(job->Targets->Path)), scratch / "all.quir");
}

TEST_F(CommandLine, MergeModeRefusals)
{
    // The three calls stop at different checks: no list at all, a list in which no file exists and
    // which therefore counts 0, and a good list without a target.
    EXPECT_FALSE(Process({"-m"}));
    EXPECT_NE(out.find("没有指定合并文件列表，命令：-il"), std::string::npos);
    EXPECT_FALSE(Process({"-m", "-il", scratch / "none.pdf", "-o", scratch / "o.quir"}));
    EXPECT_NE(out.find("合并文件列表个数为：0\r\n"), std::string::npos);
    EXPECT_FALSE(Process({"-m", "-il", File("a.pdf")}));
    EXPECT_NE(out.find("没有指定合并的目标文件，命令：-o\r\n"), std::string::npos);
}

TEST_F(CommandLine, SplitModeNumbersItsTargets)
{
    const std::string source = File("whole.pdf");
    // Here the page lists go to the targets, where merging gives them to the sources. Starts "2,x"
    // become 2 and 1, ends "4,0" become 4 and -1.
    ASSERT_TRUE(Process({"-s", "-i", source, "-ol", scratch.path() + "/p?1.quir " + scratch.path() + "/p2.quir", "-sl", "2,x",
                         "-el", "4,0"}));
    EXPECT_EQ(job->Kind, 2);
    ASSERT_NE(job->Targets, nullptr);
    ASSERT_NE(job->Targets->Next, nullptr);
    EXPECT_EQ(U8(FieldText(job->Targets->Path)), scratch / "p 1.quir");
    EXPECT_EQ(job->Targets->PageNumberStart, 2);
    EXPECT_EQ(job->Targets->PageNumberEnd, 4);
    EXPECT_EQ(job->Targets->Next->PageNumberStart, 1) << "text that is no number reads as 0, then 1";
    EXPECT_EQ(job->Targets->Next->PageNumberEnd, -1);
    EXPECT_NE(out.find("拆分文件列表2：" + (scratch / "p2.quir")), std::string::npos) << out;
    EXPECT_FALSE(Process({"-s", "-i", source}));
    EXPECT_NE(out.find("没有指定拆分文件列表，命令：-ol\r\n"), std::string::npos);
}

TEST_F(CommandLine, JobScriptWithOverridesFromTheCommandLine)
{
    const std::string source = File("in.png");
    WriteFile(scratch / "job.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem><ZIDFile Type=\"true\">" +
                  (scratch / "out.quir") + "</ZIDFile><PSFile>" + source +
                  "</PSFile></ZIDItem><WorkDir>/somewhere/else</WorkDir><JobID>20007</JobID>"
                  "<WndName>Script window</WndName></Convert>");
    // The script already holds a work folder, the job number 20007 and a window name; the options
    // give other values for these three, and the checks below expect the options to win.
    ASSERT_TRUE(Process({"-j", scratch / "job.xml", "-td", scratch / "work", "-jid", "25001", "-cvf",
                         scratch / "cover.png", "-f", "Song?Ti Sim?Hei Extra", "-wnd", "任务窗口", "-port", "4000"}))
        << out;
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{source}));
    EXPECT_EQ(U8(FieldText(job->WorkDir)), scratch / "work");
    EXPECT_NE(out.find("工作目录可读写：" + (scratch / "work")), std::string::npos);
    EXPECT_EQ(job->JobID, 25001);
    EXPECT_NE(out.find("JobID：25001\r\n"), std::string::npos);
    EXPECT_EQ(U8(FieldText(job->CoverFile)), scratch / "cover.png");
    EXPECT_EQ(FieldText(job->WndName), u"任务窗口");
    // The port is kept as text in the record, not as a number.
    EXPECT_EQ(FieldText(job->Server), u"4000");
    // Three names: the first maps to the second, the third is ignored.
    ASSERT_NE(job->Sources->Template, nullptr);
    // The size is checked before the lookup on the next line, because operator[] on a map adds an
    // entry for a key it does not find.
    EXPECT_EQ(job->Sources->Template->SubstituteFonts.size(), 1u);
    EXPECT_EQ(job->Sources->Template->SubstituteFonts[u"Song Ti"], u"SimHei");
    EXPECT_NE(out.find("字体映射：Song Ti\t->Sim Hei\t\r\n"), std::string::npos) << out;
}

TEST_F(CommandLine, ScriptThatCannotBeReadIsRefused)
{
    EXPECT_FALSE(Process({"-j", scratch / "missing.xml"}));
    EXPECT_NE(out.find("工作单文件解析失败：" + (scratch / "missing.xml")), std::string::npos) << out;
    // The file exists but its elements are never closed, so this refusal comes from parsing, where
    // the one above comes from a missing file.
    WriteFile(scratch / "broken.xml", "<Convert><ZIDItem><PSFile>");
    EXPECT_FALSE(Process({"-j", scratch / "broken.xml"}));
    EXPECT_NE(out.find("工作单文件解析失败："), std::string::npos) << out;
    // A work folder alone names neither a mode nor a script, so there is no source to work on.
    EXPECT_FALSE(Process({"-td", scratch.path()}));
    EXPECT_NE(out.find("没有指定原文件信息\r\n"), std::string::npos);
}

TEST_F(CommandLine, ContextMenuTextTakesNothingElse)
{
    // The source and the script named here do not exist and would be refused in a normal run.
    // Success with empty output shows that the processor does not get as far as looking at them.
    ASSERT_TRUE(Process({"-contextmenu", "Convert 5 a.pdf", "-c", "-i", scratch / "none", "-j", "x"}));
    EXPECT_EQ(contextMenu, u"Convert 5 a.pdf");
    EXPECT_EQ(job->Sources, nullptr);
    EXPECT_TRUE(out.empty()) << out;
}

TEST_F(CommandLine, ValuesLongerThanTheirFieldsAreRefused)
{
    const std::string source = File("a.pdf");
    // The slash and 300 letters make 301 characters, well over the limit of 259 that the message
    // names.
    const std::string longPath = "/" + std::string(300, 'p');
    EXPECT_FALSE(Process({"-c", "-i", source, "-cvf", longPath}));
    EXPECT_NE(out.find("参数过长，最多259个字符：-cvf"), std::string::npos) << out;
    EXPECT_FALSE(Process({"-c", "-i", source, "-o", longPath}));
}

TEST_F(CommandLine, TemplateByNameOnTheFirstSource)
{
    WriteFile(scratch / "registry.ini",
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = User\n");
    WriteFile(ConfigFolder() + "/ParamTPL/mine.tplx",
              "[GeneralInformation]\r\nParameterTemplateName=Mine\r\n[JobOptionGeneral]\r\nPageSizeWidth=100\r\n");
    // The name given is that of the file without its extension. The width of 100 checked below is
    // the value written in that file, so the template was loaded and not merely echoed.
    ASSERT_TRUE(Process({"-c", "-i", File("a.png"), "-t", "mine"}));
    EXPECT_NE(out.find("模板名称：mine\r\n"), std::string::npos);
    EXPECT_FLOAT_EQ(job->Sources->Template->PageSizeWidth, 100.0f);
}

// The key of an encrypted source comes from a private file or standard input.
class KeyOption : public CommandLine
{
protected:
    // chmod after writing sets the exact mode whatever the umask is. The path is the same on each
    // call, so a later call in a test replaces the earlier key file.
    std::string KeyFile(const std::string& content, mode_t mode)
    {
        const std::string path = scratch / "key.txt";
        WriteFile(path, content);
        chmod(path.c_str(), mode);
        return path;
    }
    // Takes the length from KeyLength instead of stopping at a zero byte, so zero filling stays
    // visible to the tests. A record without a key gives an empty string.
    std::string Key() const
    {
        return job->KeyData ? std::string(reinterpret_cast<char*>(job->KeyData), static_cast<size_t>(job->KeyLength))
                            : std::string();
    }
};

TEST_F(KeyOption, PrivateFileGivesTheKeyBytes)
{
    const std::string source = File("a.zid");
    // The line end is not part of the key: "sesame" is six bytes, and a length of 8 adds two zero
    // bytes.
    ASSERT_TRUE(Process({"-c", "-i", source, "-k", KeyFile("sesame\n", 0600), "-kl", "8", "-kt", "3"})) << out;
    EXPECT_EQ(job->KeyLength, 8);
    EXPECT_EQ(job->KeyType, 3);
    EXPECT_EQ(Key(), std::string("sesame\0\0", 8)) << "shorter key text is zero-filled";
    // One more zero byte follows the eight of the key, so the buffer is longer than KeyLength
    // says.
    EXPECT_EQ(job->KeyData[8], 0);
    EXPECT_NE(out.find("处理加密ZID文件：\r\nKey的长度：8\r\nKey的类型：3\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("sesame"), std::string::npos) << "the key is never echoed";
}

TEST_F(KeyOption, FilesOthersCanReadOrLinksAreRefused)
{
    const std::string source = File("a.zid");
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", KeyFile("k", 0644), "-kl", "1", "-kt", "1"}));
    EXPECT_NE(out.find("Key文件必须是只有本用户可读写的普通文件"), std::string::npos) << out;
    const std::string key = KeyFile("k", 0600);
    // The link leads to a key file with mode 0600, so it is the link itself that has to cause the
    // refusal.
    ASSERT_EQ(symlink(key.c_str(), (scratch / "link").c_str()), 0);
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", scratch / "link", "-kl", "1", "-kt", "1"}));
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", scratch.path(), "-kl", "1", "-kt", "1"}));
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", scratch / "none", "-kl", "1", "-kt", "1"}));
    EXPECT_NE(out.find("无法读取Key："), std::string::npos) << out;
    // Only root can give the file to another user. Root could still read it, so the refusal must
    // come from the owner check and not from a failed open.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(Process({"-c", "-i", source, "-k", key, "-kl", "1", "-kt", "1"}));
    }
}

TEST_F(KeyOption, StandardInputGivesTheKey)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Twelve bytes fit into the pipe's buffer, so the write does not wait although nobody is
    // reading yet.
    ASSERT_EQ(write(pipeEnds[1], "0123456789\r\n", 12), 12);
    // With the write end closed, the reader meets the end of the input after the key text instead
    // of waiting for more.
    close(pipeEnds[1]);
    const int savedStdin = dup(0);
    dup2(pipeEnds[0], 0);
    close(pipeEnds[0]);
    // The result is kept and asserted only after standard input is restored: a failing ASSERT
    // leaves the test at once, and later tests would inherit the pipe.
    const bool accepted = Process({"-c", "-i", File("a.zid"), "-k", "-", "-kl", "4", "-kt", "0"});
    dup2(savedStdin, 0);
    close(savedStdin);
    ASSERT_TRUE(accepted) << out;
    EXPECT_EQ(Key(), "0123") << "a longer key text is cut to the key length";
}

TEST_F(KeyOption, LengthAndTypeAreRequiredAndChecked)
{
    const std::string source = File("a.zid");
    const std::string key = KeyFile("k", 0600);
    // The length is asked for before the type: with neither given, the message is about the
    // length, and the type is missed only once -kl is there.
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", key}));
    EXPECT_NE(out.find("未指定加密ZID的Key的长度！\r\n"), std::string::npos);
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", key, "-kl", "4"}));
    EXPECT_NE(out.find("未指定加密ZID的Key的类型！\r\n"), std::string::npos);
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", key, "-kl", "-5", "-kt", "1"}));
    EXPECT_NE(out.find("Key的长度无效：-5\r\n"), std::string::npos) << out;
    EXPECT_FALSE(Process({"-c", "-i", source, "-k", key, "-kl", "99999999", "-kt", "1"}));
}

TEST_F(KeyOption, KeyWithoutLengthRefusesAJobScriptRunToo)
{
    WriteFile(scratch / "job.xml", "<?xml version=\"1.0\"?><Convert><ZIDItem><ZIDFile Type=\"true\">" +
                                       (scratch / "o.quir") + "</ZIDFile><PSFile>" + File("a.zid") +
                                       "</PSFile></ZIDItem></Convert>");
    // The source comes from the script, yet the key options go through the same check as in
    // convert mode.
    EXPECT_FALSE(Process({"-j", scratch / "job.xml", "-k", KeyFile("k", 0600)}));
    EXPECT_NE(out.find("未指定加密ZID的Key的长度！"), std::string::npos) << out;
}

}  // namespace

// Hostile jobs, templates, sources, targets and listeners: every case ends in
// a clear refusal (its result code, a message that names the file or field,
// a failure exit status), makes no book, leaves no temporary folder and ends
// within its time limit. The few cases where the job is still right to make
// its book (a cover it cannot read, a listener that never reads or belongs to
// another user) say so and make it; two controls show sound templates at work.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackListener.h"
#include "RunnerTestSupport.h"
#include "platform/CodePage.h"

namespace {

// How long any case may run, sanitizer build included.
constexpr int kCaseLimitMs = 30000;

// The fixture one case makes in its scratch folder.
class Fixture
{
public:
    explicit Fixture(const std::string& dir) : m_dir(dir) {}
    ~Fixture()
    {
        if (m_owner > 0) {
            kill(m_owner, SIGKILL);
            waitpid(m_owner, nullptr, 0);
        }
    }

    std::string operator/(const std::string& name) const { return m_dir + "/" + name; }
    std::string Dir() const { return m_dir; }

    std::string Png(const std::string& name) const
    {
        MakePng(*this / name);
        return *this / name;
    }
    // An uncompressed TIFF of `pages` small pages.
    std::string Tiff(const std::string& name, int pages) const
    {
        RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", *this / name, "3", "2",
                    std::to_string(pages)});
        return *this / name;
    }
    std::string File(const std::string& name, const std::string& bytes) const
    {
        WriteFile(*this / name, bytes);
        return *this / name;
    }
    std::string Fifo(const std::string& name) const
    {
        mkfifo((*this / name).c_str(), 0600);
        return *this / name;
    }
    std::string Link(const std::string& name, const std::string& to) const
    {
        std::filesystem::create_symlink(to, *this / name);
        return *this / name;
    }
    // A template with the sections the readers need and `extra` lines in
    // [JobOptionGeneral].
    std::string Template(const std::string& name, const std::string& extra) const
    {
        return File(name, "[GeneralInformation]\r\nParameterTemplateName=T\r\nQUIRFileType=1\r\n"
                          "[JobOptionGeneral]\r\nPageSizeWidth=210\r\nPageSizeHeight=297\r\n" +
                              extra + "[InputPlugIn0]\r\nFONTSIZE=10.5\r\n");
    }
    // A run-form script of one source into one target; `item` goes after the
    // PSFile, `declaration` replaces the UTF-8 one.
    std::string Script(const std::string& source, const std::string& target, const std::string& item = {},
                       const std::string& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") const
    {
        return File("job.xml", declaration + "<Convert><ZIDItem><ZIDFile Type=\"true\">" + target +
                                   "</ZIDFile><PSFile>" + source + "</PSFile>" + item + "</ZIDItem><WorkDir>" +
                                   (*this / "work") + "</WorkDir><JobID>20077</JobID></Convert>");
    }
    // A listener on an ephemeral loopback port that takes connections and
    // never reads; returns its port.
    int NeverReadingListener()
    {
        m_listener = std::make_unique<LoopbackListener>(1);
        return m_listener->Port();
    }

    // A listener of another user (nobody) on an ephemeral loopback port,
    // held by a child process until the fixture ends; returns its port.
    int ForeignListener()
    {
        int ports[2];
        if (pipe(ports) != 0)
            return 0;
        m_owner = fork();
        if (m_owner == 0) {
            uint16_t port = 0;
            std::unique_ptr<LoopbackListener> listener;
            if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) {
                listener = std::make_unique<LoopbackListener>();
                port = listener->Port();
            }
            if (write(ports[1], &port, sizeof port) != sizeof port)
                _exit(1);
            pause();
            _exit(0);
        }
        close(ports[1]);
        uint16_t port = 0;
        if (m_owner < 0 || read(ports[0], &port, sizeof port) != sizeof port)
            port = 0;
        close(ports[0]);
        return port;
    }

    int port = 0;  // the progress port of the case, when it has a listener

private:
    std::string m_dir;
    std::unique_ptr<LoopbackListener> m_listener;
    pid_t m_owner = -1;
};

struct HostileCase
{
    const char* label;
    // Makes the fixture and returns the runner's arguments.
    std::vector<std::string> (*setup)(Fixture& f);
    const char* expected;  // in the output; "@" stands for the scratch folder
    int result;            // the full result in the timing line, or -1 when no job runs
    int status = 255;      // the exit status
    bool book = false;     // the case rightly makes its book
    bool root = false;     // needs root (device nodes, another user)
};

// The arguments of a one-picture conversion into out.quir, work folder and
// all, with `extra` options.
std::vector<std::string> Convert(Fixture& f, const std::string& source, std::vector<std::string> extra = {})
{
    std::vector<std::string> args{"-c", "-i", source, "-o", f / "out.quir", "-td", f / "work"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::vector<std::string> WithTemplate(Fixture& f, const std::string& tpl)
{
    return Convert(f, f.Png("p.png"), {"-tp", tpl});
}

const HostileCase kCases[] = {
    // 1. Sources the core hands off are not a success without a book: an
    //    office source without a print server names the server's start.
    {"OfficeSourceWithoutPrintServer",
     [](Fixture& f) { return Convert(f, f.File("a.docx", "PK\3\4")); },
     "请先运行 scripts/print-server.sh start", 0x7008},
    {"QuirSourceIsNotSupportedYet", [](Fixture& f) { return Convert(f, f.File("b.quir", "@XDA")); },
     "（not supported yet）：@/b.quir", 0x7003},
    // 2. A listener that takes the connection and never reads holds the
    //    reports of a book of many pages (more than the socket buffers hold)
    //    no longer than its time limit; the job makes its book.
    {"ListenerThatNeverReads",
     [](Fixture& f) {
         f.port = f.NeverReadingListener();
         return Convert(f, f.Tiff("pages.tif", 100));
     },
     "进度端口不再接收消息", 0, 0, true},
    //    A listener of another user gets no report (they name the user's
    //    files); the runner says so and the job runs on.
    {"ListenerOfAnotherUser",
     [](Fixture& f) {
         f.port = f.ForeignListener();
         return Convert(f, f.Png("p.png"));
     },
     "上的程序不属于本用户，转换继续，不发送进度消息", 0, 0, true, true},
    // 3. Page ranges out of range refuse the script where it is read.
    {"PageStartAtTheLowestInteger",
     [](Fixture& f) {
         return std::vector<std::string>{
             "-j", f.Script(f.Png("p.png"), f / "out.quir", "<PageNumberStart>-2147483648</PageNumberStart>")};
     },
     "工作单中的页码（PageNumberStart/PageNumberEnd）超出范围：@/job.xml", -1},
    {"PageStartFarBelowOne",
     [](Fixture& f) {
         return std::vector<std::string>{
             "-j", f.Script(f.Png("p.png"), f / "out.quir", "<PageNumberStart>-100000000</PageNumberStart>")};
     },
     "超出范围：@/job.xml", -1},
    {"PageEndBeyondThirtyTwoBits",
     [](Fixture& f) {
         return std::vector<std::string>{
             "-j", f.Script(f.Png("p.png"), f / "out.quir", "<PageNumberEnd>99999999999</PageNumberEnd>")};
     },
     "超出范围：@/job.xml", -1},
    {"CommandLineEndPageBelowMinusOne",
     [](Fixture& f) {
         return std::vector<std::string>{"-s", "-i", f.Png("p.png"), "-ol", f / "out.quir", "-el", "-5"};
     },
     "结束页超出范围：-5", -1},
    // 4. A target that exists must be a regular file the user may write and
    //    none of the job's inputs.
    {"TargetIsAFifo", [](Fixture& f) { return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-o", f.Fifo("t.quir")}; },
     "目标文件已存在且不是普通文件：@/t.quir", 0x7005},
    {"TargetIsReadOnly",
     [](Fixture& f) {
         const std::string target = f.File("ro.quir", "keep");
         chmod(target.c_str(), 0444);
         return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-o", target};
     },
     "目标文件不可写：@/ro.quir", 0x7005},
    {"TargetIsTheSource",
     [](Fixture& f) { return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-o", f / "p.png"}; },
     "目标文件是任务的源文件、工作单、模板或封面：@/p.png", 0x7005},
    {"TargetIsTheJobScript",
     [](Fixture& f) { return std::vector<std::string>{"-j", f.Script(f.Png("p.png"), f / "job.xml")}; },
     "目标文件是任务的源文件、工作单、模板或封面：@/job.xml", 0x7005},
    {"TargetIsADeviceNode",
     [](Fixture& f) {
         mknod((f / "dev.quir").c_str(), S_IFCHR | 0600, makedev(1, 3));
         return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-o", f / "dev.quir"};
     },
     "目标文件已存在且不是普通文件：@/dev.quir", 0x7005, 255, false, true},
    // 5. A script element of many attributes is refused before parsing.
    {"ElementOfManyAttributes",
     [](Fixture& f) {
         std::string attributes;
         for (int i = 0; i < 1000; ++i)
             attributes += " a" + std::to_string(i) + "=\"\"";
         return std::vector<std::string>{
             "-j", f.File("job.xml", "<?xml version=\"1.0\"?><Convert" + attributes + "><ZIDItem><ZIDFile>" +
                                         (f / "out.quir") + "</ZIDFile><PSFile>" + f.Png("p.png") +
                                         "</PSFile></ZIDItem></Convert>")};
     },
     "工作单文件解析失败：@/job.xml", -1},
    // 7. Templates that cannot be used are refused, naming the template.
    {"TemplateMissing", [](Fixture& f) { return WithTemplate(f, f / "none.tplx"); },
     "模板无法使用：@/none.tplx (找不到模板)", 0x7006},
    {"TemplateEmpty", [](Fixture& f) { return WithTemplate(f, f.File("e.tplx", "")); },
     "模板无法使用：@/e.tplx (模板文件为空)", 0x7006},
    {"TemplateIsAFolder",
     [](Fixture& f) {
         std::filesystem::create_directories(f / "d.tplx");
         return WithTemplate(f, f / "d.tplx");
     },
     "模板无法使用：@/d.tplx (模板不是普通文件)", 0x7006},
    {"TemplateIsBinary", [](Fixture& f) { return WithTemplate(f, f.File("b.tplx", std::string("\x7f" "ELF\2\1\1\0\0", 9))); },
     "模板无法使用：@/b.tplx (模板文件不是文本文件)", 0x7006},
    {"TemplateIsUtf16",
     [](Fixture& f) { return WithTemplate(f, f.File("u.tplx", std::string("\xFF\xFE[\0G\0]\0", 8))); },
     "模板无法使用：@/u.tplx (模板文件是UTF-16文本", 0x7006},
    {"TemplateOverTheSizeLimit",
     [](Fixture& f) {
         const std::string path = f.File("big.tplx", "[GeneralInformation]\r\n");
         std::filesystem::resize_file(path, 17u << 20);
         return WithTemplate(f, path);
     },
     "模板无法使用：@/big.tplx (模板文件过大)", 0x7006},
    {"TemplateWithoutSections", [](Fixture& f) { return WithTemplate(f, f.File("n.tplx", "PageSizeWidth=100\r\n")); },
     "模板无法使用：@/n.tplx (模板文件缺少", 0x7006},
    {"UnknownTemplateName", [](Fixture& f) { return Convert(f, f.Png("p.png"), {"-t", "NoSuchTemplate"}); },
     "模板无法使用：NoSuchTemplate (找不到模板)", 0x7006},
    // 8. FIFOs, devices and pseudo-files are refused, never waited on.
    {"SourceIsAFifo", [](Fixture& f) { return Convert(f, f.Fifo("s.png")); }, "源文件不是普通文件：@/s.png", 0x7004},
    {"TemplateIsAFifo", [](Fixture& f) { return WithTemplate(f, f.Fifo("f.tplx")); },
     "模板无法使用：@/f.tplx (模板不是普通文件)", 0x7006},
    {"JobScriptIsAFifo", [](Fixture& f) { return std::vector<std::string>{"-j", f.Fifo("job.xml")}; },
     "工作单文件解析失败：@/job.xml", -1},
    {"TextSourceIsAProcFile", [](Fixture& f) { return Convert(f, f.Link("status.txt", "/proc/self/status")); },
     "源文件不是普通文件：@/status.txt", 0x7004},
    {"TextSourceIsACharacterDevice", [](Fixture& f) { return Convert(f, f.Link("null.txt", "/dev/null")); },
     "源文件不是普通文件：@/null.txt", 0x7004},
    {"CoverIsAFifo", [](Fixture& f) { return Convert(f, f.Png("p.png"), {"-cvf", f.Fifo("c.jpg")}); },
     "无法读取封面文件，不使用封面：@/c.jpg", 0, 0, true},
    // 9. Template values outside what the format allows name their field.
    {"NegativeMarginsLeaveNoPage",
     [](Fixture& f) { return WithTemplate(f, f.Template("m.tplx", "PageMarginLeft=-300\r\n")); },
     "模板参数超出范围：PageMarginLeft+PageMarginRight=-300 (@/m.tplx)", 0x7006},
    {"PageOfAstronomicalWidth",
     [](Fixture& f) { return WithTemplate(f, f.Template("w.tplx", "PageSizeWidth=1e30\r\n")); },
     "模板参数超出范围：PageSizeWidth=1e+30 (@/w.tplx)", 0x7006},
    {"FontOfNoSize",
     [](Fixture& f) { return WithTemplate(f, f.File("s.tplx", "[GeneralInformation]\r\n[JobOptionGeneral]\r\n"
                                                          "PageSizeWidth=210\r\nPageSizeHeight=297\r\n"
                                                          "[InputPlugIn0]\r\nFONTSIZE=1e-30\r\n")); },
     "模板参数超出范围：FONTSIZE=1e-30 (@/s.tplx)", 0x7006},
    {"IndentOfAstronomicalSize",
     [](Fixture& f) { return WithTemplate(f, f.File("i.tplx", "[GeneralInformation]\r\n[JobOptionGeneral]\r\n"
                                                          "PageSizeWidth=210\r\nPageSizeHeight=297\r\n"
                                                          "[InputPlugIn0]\r\nIndentCharSize=-1e30\r\n")); },
     "模板参数超出范围：IndentCharSize=-1e+30 (@/i.tplx)", 0x7006},
    // 10. Paths are represented exactly or refused; declared encodings count.
    {"ArgumentThatIsNotUtf8", [](Fixture& f) { return Convert(f, f / "\xFF\xFE.png"); },
     "参数不是有效的UTF-8文本", -1},
    {"NulReferenceInASourcePath",
     [](Fixture& f) { return std::vector<std::string>{"-j", f.Script(f.Png("p.png") + "&#0;x", f / "out.quir")}; },
     "工作单文件解析失败：@/job.xml", -1},
    {"LoneSurrogateInASourcePath",
     [](Fixture& f) { return std::vector<std::string>{"-j", f.Script(f / "&#xD800;.png", f / "out.quir")}; },
     "工作单文件解析失败：@/job.xml", -1},
    {"ScriptDeclaredGbkIsReadAsGbk",
     [](Fixture& f) {
         const std::string utf8 = f.Script(f / "图.png", f / "out.quir", {},
                                           "<?xml version=\"1.0\" encoding=\"GBK\"?>");
         const std::string gbk =
             platform::Utf16ToAnsi(platform::Utf8ToUtf16(ReadFile(utf8)).value_or(u"")).value_or("");
         return std::vector<std::string>{"-j", f.File("job.xml", gbk)};
     },
     "源文件不存在：@/图.png", 0x7002},
    {"ScriptOfAnUnknownEncoding",
     [](Fixture& f) {
         return std::vector<std::string>{
             "-j", f.Script(f.Png("p.png"), f / "out.quir", {}, "<?xml version=\"1.0\" encoding=\"X-NONE\"?>")};
     },
     "工作单文件解析失败：@/job.xml", -1},
    // 11. The smaller ones.
    {"HelpIsASuccess", [](Fixture&) { return std::vector<std::string>{"-h"}; }, "jobfile", -1, 0},
    {"ConvertAndJobScriptTogether",
     [](Fixture& f) {
         return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-j", f.Script(f / "p.png", f / "out.quir")};
     },
     "-c、-m、-s和-j只能指定一个", -1},
    {"JobIdOutsideItsRange", [](Fixture& f) { return Convert(f, f.Png("p.png"), {"-jid", "5"}); },
     "JobID超出范围［20000,30000)：5", -1},
    {"ContextMenuThatReachesNobody", [](Fixture&) { return std::vector<std::string>{"-contextmenu", "Convert"}; },
     "无法把右键菜单命令交给主程序", -1},
    // Controls: sound templates, by name and by file, still make their book.
    {"ControlBuiltInTemplateByName", [](Fixture& f) { return Convert(f, f.Png("p.png"), {"-t", "QUIR/A"}); },
     "模板名称：QUIR/A", 0, 0, true},
    {"ControlTemplateFileWithNarrowingMargins",
     [](Fixture& f) { return WithTemplate(f, f.Template("ok.tplx", "PageMarginLeft=-20\r\nPageMarginTop=15\r\n")); },
     "模板文件：@/ok.tplx", 0, 0, true},
    {"TargetInAFolderThatIsNotThere",
     [](Fixture& f) { return std::vector<std::string>{"-c", "-i", f.Png("p.png"), "-o", f / "none/out.quir",
                                                      "-td", f / "work"}; },
     "@/p.png -> @/none/out.quir", -2},
    {"BrokenArchiveLeavesNoTemporaryFolder",
     [](Fixture& f) { return Convert(f, f.File("a.zip", std::string("PK\3\4\24\0\0\0\0\0", 10) + "truncated")); },
     "转换失败，错误码0x", -2},
};

class HostileJob : public IsolatedEnv, public ::testing::WithParamInterface<HostileCase>
{
protected:
    static std::string Runner() { return std::string(DRAVO_BIN_DIR) + "/JobRunner"; }

    std::string Expand(std::string text) const
    {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + scratch.path().size()))
            text.replace(at, 1, scratch.path());
        return text;
    }

    // Every entry of a folder, "Channels" (the message channels) aside.
    std::vector<std::string> Leftovers(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().filename() != "Channels")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    ScopedEnv leaks{"LSAN_OPTIONS", "suppressions=" + TestScript("lsan.supp")};
};

TEST_P(HostileJob, EndsInAClearRefusalWithinItsTimeLimit)
{
    const HostileCase& c = GetParam();
    if (!FileExists(Runner()))
        GTEST_SKIP() << "JobRunner is not built";
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    if (c.root && geteuid() != 0)
        GTEST_SKIP() << "needs root";
    std::filesystem::create_directories(scratch / "work");
    std::filesystem::create_directories(RuntimeFolder());
    Fixture fixture(scratch.path());
    std::vector<std::string> argv{Runner()};
    for (const std::string& arg : c.setup(fixture))
        argv.push_back(arg);
    // No case reports to anyone but its own listener: a port nobody holds otherwise.
    SetProgressPort(fixture.port != 0 ? fixture.port : 1);

    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = RunProgram(argv, {}, kCaseLimitMs);
    const auto took = std::chrono::steady_clock::now() - start;

    const std::string output = run.out + run.err;
    EXPECT_EQ(run.signal, 0) << "killed after its time limit\n" << output;
    EXPECT_LT(took, std::chrono::milliseconds(kCaseLimitMs));
    EXPECT_EQ(run.status, c.status) << output;
    EXPECT_NE(output.find(Expand(c.expected)), std::string::npos) << output;
    if (c.result >= 0) {
        char result[32];
        std::snprintf(result, sizeof result, "返回值：0x%x\r\n", static_cast<unsigned>(c.result));
        EXPECT_NE(run.out.find(result), std::string::npos) << output;
    } else if (c.result == -1) {
        EXPECT_EQ(run.out.find("开始转换"), std::string::npos) << "nothing runs\n" << output;
    }
    EXPECT_EQ(FileExists(scratch / "out.quir"), c.book) << output;
    EXPECT_EQ(FileExists(RuntimeFolder() + "/Message.ini"), c.book) << output;
    EXPECT_TRUE(Leftovers(scratch / "work").empty()) << "temporary files left in the work folder";
    for (const std::string& name : Leftovers(RuntimeFolder()))
        EXPECT_EQ(name, "Message.ini") << "left in the private temporary folder";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileJob, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The files a refused job names stay as they were.
TEST_F(IsolatedEnv, RefusedTargetsKeepWhatTheyHeld)
{
    const std::string runner = std::string(DRAVO_BIN_DIR) + "/JobRunner";
    if (!FileExists(runner) || !HaveTool("python3"))
        GTEST_SKIP() << "JobRunner or python3 missing";
    SetProgressPort(1);
    Fixture f(scratch.path());
    const std::string source = f.Png("p.png");
    const std::string picture = ReadFile(source);
    const std::string readOnly = f.File("ro.quir", "keep");
    chmod(readOnly.c_str(), 0444);
    EXPECT_NE(RunProgram({runner, "-c", "-i", source, "-o", source}, {}, kCaseLimitMs).status, 0);
    EXPECT_NE(RunProgram({runner, "-c", "-i", source, "-o", readOnly}, {}, kCaseLimitMs).status, 0);
    EXPECT_EQ(ReadFile(source), picture);
    EXPECT_EQ(ReadFile(readOnly), "keep");
}

}  // namespace

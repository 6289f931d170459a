/*
 * Turns a command line into a job record, runs that one job and reduces its result to a process
 * status. Run allocates the record, ReadCommandLine fills it, and RunJob either hands a context
 * menu command to the main program or converts. For a conversion, RunJob links the record to
 * callbacks, an estimator and a progress connection that live only as long as that call, and
 * unlinks them before they are destroyed. The record has one owner, m_job, which is set to null
 * wherever it is freed before the destructor.
 */
#include "JobRunnerApp.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "cmdline/JobRecord.h"
#include "cmdline/OptionValues.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "console/Console.h"
#include "report/ContextMenuCommand.h"
#include "report/JobReporting.h"
#include "report/TrayEstEngine.h"
#include "workflow/ConvertJob.h"
#include "ToolkitParse.h"

using namespace jobrunner;

namespace {

// The toolkit's parser over the words, from the library beside the program.
int ParseWithToolkit(int argc, char** argv, const std::vector<std::string>& words, COptionValues& found)
{
    const std::string path = platform::InstallFolder() + "/" + kJobRunnerToolkitLibrary;
    // RTLD_NOW resolves the library's symbols here, so an incomplete library is refused before
    // parsing starts. It is not closed again.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* parse = library ? reinterpret_cast<decltype(&JobRunnerToolkitParse)>(dlsym(library, kJobRunnerToolkitEntry))
                          : nullptr;
    if (parse == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return kToolkitRefused;
    }
    // These pointers borrow the text held in words, which must stay unchanged until the parser
    // returns.
    std::vector<const char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    return parse(argc, argv, pointers.data(), static_cast<int>(pointers.size()), &found);
}

}  // namespace

// Frees the record on paths that leave it in place, such as both context menu returns in RunJob.
JobRunnerApp::~JobRunnerApp()
{
    m_commands.FreeJobRecord(m_job);
}

int JobRunnerApp::Run(int argc, char** argv)
{
    m_job = new (std::nothrow) JobParamEx;
    if (m_job == nullptr)
        return -1;
    InitJobRecord(*m_job);
    const int read = ReadCommandLine(argc, argv);
    // Only 1 goes on to RunJob; 0 (usage shown) and -1 (refused) become the process status
    // unchanged.
    if (read <= 0) {
        m_commands.FreeJobRecord(m_job);
        m_job = nullptr;
        return read;
    }
    return RunJob();
}

int JobRunnerApp::ReadCommandLine(int argc, char** argv)
{
    std::vector<std::string> words;
    int badArgument = -1;  // index of an argument that is not UTF-8 (refused)
    for (int i = 0; i < argc; ++i) {
        // A name that is not UTF-8 cannot be represented exactly: refused
        // once the options are read, never rewritten.
        if (!platform::Utf8ToUtf16(argv[i], platform::OnInvalid::Fail)) {
            if (badArgument < 0)
                Echo("参数不是有效的UTF-8文本，无法准确表示：第%d个参数\r\n", i);
            badArgument = i;
            // The empty word keeps words the same length as argv, so later arguments keep their
            // positions.
            words.emplace_back();
            continue;
        }
        words.emplace_back(argv[i]);
    }
    std::optional<COptionValues> options = ReadPlainOptions(words);
    // The toolkit's library is loaded only when the plain reader gives no result; the parser then
    // fills a fresh, empty set of options.
    if (!options) {
        options.emplace();
        switch (ParseWithToolkit(argc, argv, words, *options)) {
        case kToolkitParsed:
            break;
        case kToolkitHelp:
            // Help asked for is a success: usage shown, nothing run, status 0.
            return 0;
        default:
            return -1;
        }
    }
    // Tested after parsing, so a request for help still returns 0 when another argument is not
    // UTF-8.
    if (badArgument >= 0)
        return -1;
    return m_commands.Process(*options, m_job, m_contextMenuText) ? 1 : -1;
}

int JobRunnerApp::RunJob()
{
    if (!m_contextMenuText.empty()) {
        if (SendContextMenuCommand(m_contextMenuText, ProgressPort()))
            return 0;
        Echo("无法把右键菜单命令交给主程序：端口%u上没有本用户的主程序\r\n", static_cast<unsigned>(ProgressPort()));
        return kFailedExitStatus;
    }
    auto engine = std::make_unique<CTrayEstEngine>();
    const auto start = std::chrono::steady_clock::now();
    RunReporting& reporting = Reporting();
    reporting.reportWindow = FindReportWindow(FieldText(m_job->WndName));
    reporting.jobId = m_job->JobID;
    m_job->MessageCallback = reinterpret_cast<JobCallback>(&OnWorkflowMessage);
    m_job->ProgressCallback = reinterpret_cast<JobCallback>(&OnWorkflowProgress);
    m_job->EstimateEngine = static_cast<CZulEstimateEngine*>(engine.get());
    auto connection = std::make_unique<ProgressConnection>();
    const uint16_t port = ProgressPort();
    // No outcome stops the job: Missing and Foreign print a line, then the conversion runs.
    switch (ConnectProgressSocket(*connection, port, kProgressConnectTimeoutMs)) {
    case ProgressListener::Connected:
        break;
    case ProgressListener::Missing:
        Echo("无法连接进度端口127.0.0.1:%u，转换继续，不发送进度消息\r\n", static_cast<unsigned>(port));
        break;
    case ProgressListener::Foreign:
        Echo("进度端口127.0.0.1:%u上的程序不属于本用户，转换继续，不发送进度消息\r\n", static_cast<unsigned>(port));
        break;
    }
    reporting.connection = connection.get();
    engine->SetConnection(connection.get());
    engine->SetJobId(reporting.jobId);
    Echo("开始转换，请稍侯...\r\n");

    m_exitCode = ConvertJob(m_job);

    // The end of the job goes only to the report window and Message.ini: the
    // main program learns it from the process exit.
    engine->SetConnection(nullptr);
    // The engine and the reporting state only borrow the connection, so both let go of it before
    // reset destroys it.
    reporting.connection = nullptr;
    connection.reset();
    // The record outlives the engine, so its pointer is cleared first.
    m_job->EstimateEngine = nullptr;
    engine.reset();
    // Carries the full 32-bit result, which the exit status may not hold.
    ReportJobMessage("", kJobInfoEnded, m_exitCode);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    Echo("转换完成，耗时：%d 毫秒，返回值：0x%x\r\n", static_cast<int>(elapsed), static_cast<unsigned>(m_exitCode));
    m_commands.FreeJobRecord(m_job);
    m_job = nullptr;
    // For example, 3 stays 3, while 256 and -1 both become 255; cut to 8 bits, 256 would read as
    // 0, a success.
    return ExitStatusFor(m_exitCode);
}

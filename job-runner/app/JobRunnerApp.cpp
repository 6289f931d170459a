#include "JobRunnerApp.h"

#include <wx/cmdline.h>

#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "app/ExitStatus.h"
#include "cmdline/JobRecord.h"
#include "platform/CodePage.h"
#include "console/Console.h"
#include "report/ContextMenuCommand.h"
#include "report/JobReporting.h"
#include "report/TrayEstEngine.h"
#include "workflow/ConvertJob.h"

using namespace jobrunner;

int JobRunnerApp::s_argc = 0;
char** JobRunnerApp::s_argv = nullptr;

void JobRunnerApp::SetRawArguments(int argc, char** argv)
{
    s_argc = argc;
    s_argv = argv;
}

JobRunnerApp::~JobRunnerApp()
{
    m_commands.FreeJobRecord(m_job);
}

bool JobRunnerApp::Initialize(int& argc, wxChar** argv)
{
    if (!wxAppConsole::Initialize(argc, argv))
        return false;
    m_exitCode = 0;
    m_job = new (std::nothrow) JobParamEx;
    if (m_job == nullptr)
        return false;
    InitJobRecord(*m_job);
    return true;
}

void JobRunnerApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    DescribeOptions(parser);
    if (s_argv == nullptr)
        return;
    std::vector<wxString> words;
    for (int i = 0; i < s_argc; ++i) {
        // A name that is not UTF-8 cannot be represented exactly: refused
        // once the options are read, never rewritten.
        if (!platform::Utf8ToUtf16(s_argv[i], platform::OnInvalid::Fail)) {
            if (m_badArgument < 0)
                Echo("参数不是有效的UTF-8文本，无法准确表示：第%d个参数\r\n", i);
            m_badArgument = i;
            words.push_back(wxString());
            continue;
        }
        words.push_back(wxString::FromUTF8(s_argv[i]));
    }
    std::vector<wchar_t*> argv;
    for (const wxString& word : words)
        argv.push_back(const_cast<wchar_t*>(word.wc_str()));
    parser.SetCmdLine(static_cast<int>(argv.size()), argv.data());
}

bool JobRunnerApp::OnCmdLineHelp(wxCmdLineParser& parser)
{
    // Help asked for is a success: usage shown, nothing run, status 0.
    parser.Usage();
    m_helpShown = true;
    return true;
}

bool JobRunnerApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (m_badArgument >= 0) {
        m_commands.FreeJobRecord(m_job);
        m_job = nullptr;
        return false;
    }
    if (m_commands.Process(parser, m_job, m_contextMenuText))
        return true;
    m_commands.FreeJobRecord(m_job);
    m_job = nullptr;
    return false;
}

int JobRunnerApp::OnRun()
{
    if (m_helpShown)
        return 0;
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
    reporting.connection = nullptr;
    connection.reset();
    m_job->EstimateEngine = nullptr;
    engine.reset();
    ReportJobMessage("", kJobInfoEnded, m_exitCode);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    Echo("转换完成，耗时：%d 毫秒，返回值：0x%x\r\n", static_cast<int>(elapsed), static_cast<unsigned>(m_exitCode));
    m_commands.FreeJobRecord(m_job);
    m_job = nullptr;
    return ExitStatusFor(m_exitCode);
}

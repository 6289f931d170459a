// The progress server alone, without a window: listens on 127.0.0.1:<port>,
// applies the records of every runner that connects and ends once it has
// applied <count> job records, printing the count. The benchmark of the
// server runs it as a whole process.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/socket.h>

#include "ProgressServer.h"

namespace {

class CountingSink : public IProgressSink
{
public:
    long applied = 0;
    long wanted = 0;
    void OnJobRecord(const JobInfoRecord&) override
    {
        if (++applied == wanted)
            wxAppConsole::GetInstance()->ExitMainLoop();
    }
    void OnEstimateCall(const EstimateCallRecord&) override {}
    void OnCommandText(const std::u16string&) override {}
};

}  // namespace

class ProgressSinkApp : public wxAppConsole
{
public:
    bool OnInit() override
    {
        if (argc != 3) {
            std::fprintf(stderr, "usage: vemdravo-progress-sink PORT COUNT\n");
            return false;
        }
        const long port = std::strtol(argv[1].utf8_str(), nullptr, 10);
        m_sink.wanted = std::strtol(argv[2].utf8_str(), nullptr, 10);
        if (port <= 0 || port > 65535 || m_sink.wanted <= 0)
            return false;
        wxSocketBase::Initialize();
        m_server = std::make_unique<ProgressServer>(m_sink, static_cast<uint16_t>(port));
        if (!m_server->IsListening())
            return false;
        std::printf("listening\n");
        std::fflush(stdout);
        return true;
    }
    int OnExit() override
    {
        m_server.reset();
        std::printf("%ld\n", m_sink.applied);
        return 0;
    }

private:
    CountingSink m_sink;
    std::unique_ptr<ProgressServer> m_server;
};

wxIMPLEMENT_APP_CONSOLE(ProgressSinkApp);

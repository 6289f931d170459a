#include "ProgressServer.h"

#include <unistd.h>

#include <vector>

#include <wx/socket.h>

#include "platform/LoopbackClient.h"

namespace {

constexpr int kServerId = 100;
constexpr int kConnectionId = 101;
// Read per socket event at most, so that one busy sender cannot hold the window.
constexpr std::size_t kReadPerEvent = 256 * 1024;
constexpr std::size_t kReadBuffer = 64 * 1024;
// The job records one event can bring; a vector of frames is kept from one
// event to the next up to a few times that (a burst of small estimate
// records can make more; such a vector goes).
constexpr std::size_t kFramesPerEvent = (kReadPerEvent + kReadBuffer) / sizeof(JobInfoRecord) + 2;
constexpr std::size_t kSpareFramesKept = 4 * kFramesPerEvent;

}  // namespace

ProgressServer::ProgressServer(IProgressSink& sink, uint16_t port) : m_sink(sink), m_port(port)
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(port);
    auto* server = new wxSocketServer(address, wxSOCKET_REUSEADDR);
    if (!server->IsOk()) {
        server->Destroy();
        return;
    }
    m_server = server;
    m_server->SetEventHandler(*this, kServerId);
    m_server->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_server->Notify(true);
    Bind(wxEVT_SOCKET, &ProgressServer::OnServer, this, kServerId);
    Bind(wxEVT_SOCKET, &ProgressServer::OnData, this, kConnectionId);
}

ProgressServer::~ProgressServer()
{
    for (auto& entry : m_readers) {
        entry.first->Notify(false);
        entry.first->Destroy();
    }
    m_readers.clear();
    if (m_server != nullptr) {
        m_server->Notify(false);
        m_server->Destroy();
    }
}

void ProgressServer::OnServer(wxSocketEvent&)
{
    wxSocketBase* socket = m_server->Accept(false);
    if (socket == nullptr)
        return;
    // The reports name the user's files and may carry command texts: only
    // runners of this user's account are heard.
    wxIPV4address peer;
    const bool known = socket->GetPeer(peer);
    const std::optional<uid_t> owner =
        known ? platform::LoopbackPeerOwner(m_port, static_cast<uint16_t>(peer.Service())) : std::nullopt;
    if (!owner || *owner != ::getuid()) {
        socket->Destroy();
        return;
    }
    socket->SetFlags(wxSOCKET_NOWAIT);
    socket->SetEventHandler(*this, kConnectionId);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    m_readers[socket];
}

bool ProgressServer::HasConnectionFor(int32_t jobId) const
{
    for (const auto& entry : m_readers)
        if (entry.second.jobId == jobId)
            return true;
    return false;
}

void ProgressServer::Drop(wxSocketBase* socket)
{
    auto it = m_readers.find(socket);
    if (it == m_readers.end())
        return;
    m_readers.erase(it);
    socket->Notify(false);
    socket->Destroy();
}

void ProgressServer::OnData(wxSocketEvent& event)
{
    wxSocketBase* socket = event.GetSocket();
    auto it = m_readers.find(socket);
    if (it == m_readers.end())
        return;
    if (event.GetSocketEvent() == wxSOCKET_LOST) {
        Drop(socket);
        return;
    }
    if (event.GetSocketEvent() != wxSOCKET_INPUT)
        return;
    // The frames of one event, in a vector kept from the last event: a frame
    // holds a whole record, and a fresh vector per event costs a mapping and
    // its page faults. A nested event loop in a handler finds the spare taken
    // and makes its own.
    std::vector<ProgressFrame> frames;
    frames.swap(m_spareFrames);
    frames.clear();
    if (frames.capacity() < kFramesPerEvent)
        frames.reserve(kFramesPerEvent);
    // One buffer for every read of the UI thread: few, large reads.
    static std::vector<uint8_t> buffer(kReadBuffer);
    std::size_t total = 0;
    while (total < kReadPerEvent) {
        socket->Read(buffer.data(), buffer.size());
        const std::size_t got = socket->LastCount();
        if (got == 0)
            break;
        it->second.reader.Feed(buffer.data(), got, frames);
        total += got;
    }
    for (const ProgressFrame& frame : frames)
        if (frame.kind == ProgressFrame::Kind::JobInfo)
            it->second.jobId = frame.info.JobId;
        else if (frame.kind == ProgressFrame::Kind::EstimateCall)
            it->second.jobId = frame.call.JobId;
    // The frames are handed on after the read: a handler may run a nested
    // event loop, in which this connection can go.
    for (const ProgressFrame& frame : frames) {
        switch (frame.kind) {
        case ProgressFrame::Kind::JobInfo: m_sink.OnJobRecord(frame.info); break;
        case ProgressFrame::Kind::EstimateCall: m_sink.OnEstimateCall(frame.call); break;
        case ProgressFrame::Kind::CommandText: m_sink.OnCommandText(frame.text); break;
        }
    }
    frames.clear();
    if (frames.capacity() <= kSpareFramesKept)
        m_spareFrames.swap(frames);
}

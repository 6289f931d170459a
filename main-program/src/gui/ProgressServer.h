#pragma once
// The progress server: a TCP listener on 127.0.0.1 only, to which every job
// runner reports. It runs on the UI thread through the toolkit's socket
// events, reads without waiting and keeps a frame reader per connection, so
// a slow or hostile sender never blocks the window. A connection whose peer
// socket belongs to another user is closed unread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>

#include "ProgressFrames.h"

class wxSocketBase;
class wxSocketEvent;
class wxSocketServer;

class IProgressSink
{
public:
    virtual ~IProgressSink() = default;
    virtual void OnJobRecord(const JobInfoRecord& record) = 0;
    virtual void OnEstimateCall(const EstimateCallRecord& record) = 0;
    virtual void OnCommandText(const std::u16string& text) = 0;
};

class ProgressServer : public wxEvtHandler
{
public:
    ProgressServer(IProgressSink& sink, uint16_t port);
    ~ProgressServer() override;
    // False when the port could not be opened (jobs run without progress).
    bool IsListening() const { return m_server != nullptr; }
    uint16_t Port() const { return m_port; }
    std::size_t Connections() const { return m_readers.size(); }
    // Whether an open connection has reported for that job (its runner may
    // still have records on the way).
    bool HasConnectionFor(int32_t jobId) const;

private:
    void OnServer(wxSocketEvent& event);
    void OnData(wxSocketEvent& event);
    void Drop(wxSocketBase* socket);

    IProgressSink& m_sink;
    uint16_t m_port;
    wxSocketServer* m_server = nullptr;
    struct Connection {
        ProgressFrameReader reader;
        int32_t jobId = 0;  // of the last record read
    };
    std::map<wxSocketBase*, Connection> m_readers;
    std::vector<ProgressFrame> m_spareFrames;
};

/*
 * Opens a loopback connection and sends fixed-size reports over it. ConnectToOwnListener keeps a
 * connection only when the listener belongs to this user, and SendMessage, which both send
 * functions go through, quietly does nothing without a connected client.
 */
#include "report/ProgressConnection.h"

#include <unistd.h>

#include <cstring>
#include <optional>

#include "console/Console.h"
#include "platform/Registry.h"

namespace jobrunner {

namespace {

// Puts the type byte and the raw bytes of the record into one buffer for a single WriteAll. The
// record's memory layout is therefore the message format, and Record must be trivially copyable.
template <typename Record>
void SendMessage(ProgressConnection* holder, uint8_t type, const Record& record)
{
    if (holder == nullptr || !holder->socket || !holder->socket->IsConnected())
        return;
    uint8_t message[1 + sizeof(Record)];
    message[0] = type;
    std::memcpy(message + 1, &record, sizeof(Record));
    if (!holder->socket->WriteAll(message, sizeof message))
        Echo("进度端口不再接收消息（已关闭或超过%d毫秒未接收），转换继续，不发送进度消息\r\n", kProgressSendTimeoutMs);
}

}  // namespace

ProgressListener ConnectToOwnListener(platform::LoopbackClient& client, uint16_t port, int timeoutMs)
{
    if (!client.Connect(port, timeoutMs))
        return ProgressListener::Missing;
    // Checked once connected, so that the listener checked is the one taken.
    if (platform::LoopbackListenerOwner(port) != getuid()) {
        // Once closed, a client left in a ProgressConnection fails the IsConnected test in
        // SendMessage, so no report reaches the foreign listener.
        client.Close();
        return ProgressListener::Foreign;
    }
    client.SetSendTimeout(kProgressSendTimeoutMs);
    client.SetSendBuffer(kProgressSendBufferBytes);
    return ProgressListener::Connected;
}

ProgressListener ConnectProgressSocket(ProgressConnection& holder, uint16_t port, int timeoutMs)
{
    holder.socket = std::make_unique<platform::LoopbackClient>();
    return ConnectToOwnListener(*holder.socket, port, timeoutMs);
}

void SendEstimateCall(ProgressConnection* holder, const EstimateCallRecord& record)
{
    SendMessage(holder, kEstimateCallMessage, record);
}

void SendJobInfo(ProgressConnection* holder, const JobInfoRecord& record)
{
    SendMessage(holder, kJobInfoMessage, record);
}

}  // namespace jobrunner

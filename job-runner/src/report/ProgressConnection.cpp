#include "report/ProgressConnection.h"

#include <cstring>
#include <optional>

#include "platform/Registry.h"

namespace jobrunner {

namespace {

constexpr char kProgressKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress";

template <typename Record>
void SendMessage(ProgressConnection* holder, uint8_t type, const Record& record)
{
    if (holder == nullptr || !holder->socket || !holder->socket->IsConnected())
        return;
    uint8_t message[1 + sizeof(Record)];
    message[0] = type;
    std::memcpy(message + 1, &record, sizeof(Record));
    holder->socket->WriteAll(message, sizeof message);
}

}  // namespace

uint16_t ProgressPort()
{
    std::optional<uint32_t> port = platform::RegistryReadDword(kProgressKey, "Port");
    return port && *port >= 1 && *port <= 65535 ? static_cast<uint16_t>(*port) : kDefaultProgressPort;
}

void ConnectProgressSocket(ProgressConnection& holder, uint16_t port, int timeoutMs)
{
    holder.socket = std::make_unique<platform::LoopbackClient>();
    holder.socket->Connect(port, timeoutMs);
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

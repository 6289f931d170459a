#include "report/ContextMenuCommand.h"

#include <string>

#include "jobrunner/ProgressRecords.h"
#include "platform/CodePage.h"
#include "platform/LoopbackClient.h"
#include "report/ProgressConnection.h"

namespace jobrunner {

bool SendContextMenuCommand(std::u16string_view text, uint16_t port)
{
    platform::LoopbackClient client;
    if (ConnectToOwnListener(client, port, kProgressConnectTimeoutMs) != ProgressListener::Connected)
        return false;
    std::string message(1, static_cast<char>(kCommandTextMessage));
    message += platform::Utf16ToAnsi(text).value_or(std::string());
    // A text holding a zero would end early at the receiver: cut it there.
    message.resize(message.find('\0', 1) == std::string::npos ? message.size() : message.find('\0', 1));
    message.push_back('\0');
    return client.WriteAll(message.data(), message.size());
}

}  // namespace jobrunner

// dravo-tray: the tray's stand-in. Listens on the channel "VemDravoTray",
// writes one line per record (job id, progress, type, message) to standard
// output or the --log file, and answers each at once.
//
//   dravo-tray [--log FILE] [--count N] [--seconds S]
// Ends after N records, after S seconds, or on SIGTERM / SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jobrunner/ProgressRecords.h"
#include "platform/CodePage.h"
#include "platform/MessageChannel.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string logPath;
    long count = -1, seconds = -1;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--log") == 0)
            logPath = argv[k + 1];
        else if (std::strcmp(argv[k], "--count") == 0)
            count = std::strtol(argv[k + 1], nullptr, 10);
        else if (std::strcmp(argv[k], "--seconds") == 0)
            seconds = std::strtol(argv[k + 1], nullptr, 10);
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::error_code ec;
    auto receiver = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"VemDravoTray", ec);
    if (!receiver) {
        std::fprintf(stderr, "dravo-tray: cannot listen: %s\n", ec.message().c_str());
        return 1;
    }
    FILE* out = logPath.empty() ? stdout : std::fopen(logPath.c_str(), "a");
    if (!out)
        return 1;
    std::printf("READY\n");
    std::fflush(stdout);
    long waitedMs = 0;
    while (!g_stop && count != 0 && (seconds < 0 || waitedMs < seconds * 1000)) {
        auto message = receiver->Receive(200);
        if (!message) {
            waitedMs += 200;
            continue;
        }
        message->Reply(1);
        const auto& data = message->Data();
        JobInfoRecord record {};
        std::memcpy(&record, data.data(), std::min(data.size(), sizeof record));
        record.Message[kJobInfoTextChars - 1] = u'\0';
        size_t zeros = 0;
        for (size_t k = sizeof record; k < data.size(); ++k)
            zeros += data[k] == 0;
        const std::string text = platform::Utf16ToUtf8(record.Message).value_or("");
        std::fprintf(out, "RECORD size=%zu dwData=%#llx job=%d value=%d type=%d tailzero=%d message=%s\n", data.size(),
                     static_cast<unsigned long long>(message->DwData()), record.JobId, record.Value, record.Type,
                     zeros + sizeof record == data.size() ? 1 : 0, text.c_str());
        std::fflush(out);
        if (count > 0)
            --count;
    }
    if (out != stdout)
        std::fclose(out);
    return 0;
}

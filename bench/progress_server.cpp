// Records per second that the progress server applies from eight concurrent
// senders (the headless vemdravo-progress-sink, a whole process), next to
// `socat -u TCP-LISTEN:<port>,bind=127.0.0.1,fork /dev/null` swallowing the
// same bytes from the same senders. Target: at least as fast as socat.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/LoopbackClient.h"

extern char** environ;

namespace {

constexpr int kSenders = 8;
constexpr int kRecordsEach = 2000;

bool Listening(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Senders(uint16_t port)
{
    return {"python3", std::string(DRAVO_SOURCE_DIR) + "/bench/progress_senders.py", std::to_string(port),
            std::to_string(kRecordsEach)};
}

// The listener is started and ready before the clock runs; the senders'
// whole run (and, for the server, its applying every record) is timed.
void RunAgainst(benchmark::State& state, bool ours)
{
    for (auto _ : state) {
        state.PauseTiming();
        const uint16_t port = platform::SpareLoopbackPort();
        const pid_t listener =
            ours ? Spawn({std::string(DRAVO_BIN_DIR) + "/vemdravo-progress-sink", std::to_string(port),
                          std::to_string(kSenders * kRecordsEach)})
                 : Spawn({"socat", "-u", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,fork,reuseaddr",
                          "/dev/null"});
        // A probe connection: the sink takes it as a runner that sent nothing.
        for (int i = 0; i < 400 && !Listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        const pid_t senders = Spawn(Senders(port));
        // Each sender ends once the listener closed its connection, which the
        // server does only after it applied every record read: the listener's
        // own end (ours exits at the count, socat is stopped) is not timed.
        const bool sent = Wait(senders) == 0;
        state.PauseTiming();
        const bool applied = ours ? Wait(listener) == 0 : true;
        if (!ours) {
            kill(listener, SIGTERM);
            Wait(listener);
        }
        state.ResumeTiming();
        if (!sent || !applied) {
            state.SkipWithError("a sender or the listener failed");
            break;
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kSenders * kRecordsEach), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ProgressServer(benchmark::State& state) { RunAgainst(state, true); }
void BM_SocatToDevNull(benchmark::State& state) { RunAgainst(state, false); }

}  // namespace

BENCHMARK(BM_ProgressServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SocatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

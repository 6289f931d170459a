#pragma once
// The threads of this process, counted once their number holds still: a
// thread just joined can stay listed for a moment while the kernel finishes
// its exit, and idle threads of work done before end on their own.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace dravo_test {

// The threads for which `counts(name)` holds, once their count holds still
// for 100 ms (at most 3 s).
template <typename Counts>
size_t SettledThreadsWhere(Counts counts)
{
    auto count = [&counts] {
        size_t n = 0;
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            std::getline(comm, line);
            n += counts(line) ? 1 : 0;
        }
        return n;
    };
    size_t last = count();
    auto stillSince = std::chrono::steady_clock::now();
    const auto end = stillSince + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t now = count();
        if (now != last) {
            last = now;
            stillSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stillSince >= std::chrono::milliseconds(100)) {
            break;
        }
    }
    return last;
}

// The threads named `name`, once their count holds still.
inline size_t SettledThreadsNamed(std::string_view name)
{
    return SettledThreadsWhere([name](const std::string& line) { return line == name; });
}

// Every thread of the process, once their count holds still (the threads of
// work done before, which end on their own, have ended).
inline size_t SettledThreads()
{
    return SettledThreadsWhere([](const std::string&) { return true; });
}

}  // namespace dravo_test

#pragma once
// The system calls of one benchmark of this program, counted by running the
// program again in a child under `strace -f -c` with a filter that selects
// that benchmark alone, with `environment` ("NAME='value' ...") set for it.
// The child's JSON report tells what it made.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

struct SystemCallCount {
    double calls = 0;    // every call of the child and its children
    std::string report;  // the child's --benchmark_format=json output
    std::string error;   // empty when counted
};

inline SystemCallCount CountSystemCalls(const std::string& filter, const std::string& folder,
                                        const std::string& environment = "")
{
    SystemCallCount count;
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        count.error = "strace is not installed";
        return count;
    }
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        count.error = "the benchmark's own path is unknown";
        return count;
    }
    const std::string stats = folder + "/strace.txt", report = folder + "/child.json";
    const std::string command = environment + " strace -f -c -o '" + stats + "' '" + self + "' --benchmark_filter='" + filter +
                                "' --benchmark_format=json >'" + report + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        count.error = "strace run failed";
        return count;
    }
    // The summary's last line: "100.00  seconds  usecs/call  calls  errors  total".
    std::ifstream statsFile(stats);
    for (std::string line; std::getline(statsFile, line);) {
        std::istringstream words(line);
        std::string word[4];
        if (line.find(" total") != std::string::npos && (words >> word[0] >> word[1] >> word[2] >> word[3]))
            count.calls = std::atof(word[3].c_str());
    }
    std::ifstream reportFile(report);
    std::stringstream all;
    all << reportFile.rdbuf();
    count.report = all.str();
    if (count.calls <= 0)
        count.error = "no count from strace";
    return count;
}

// The number after "\"name\":" in the child's report, or 0.
inline double ReportCounter(const std::string& report, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    size_t at = report.find(key);
    return at == std::string::npos ? 0.0 : std::atof(report.c_str() + at + key.size());
}

}  // namespace bench

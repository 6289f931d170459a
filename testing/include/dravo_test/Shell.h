#pragma once
// Outside tools run by the tests through the shell: the command's standard
// output and error together, its exit status in *status (-1 when it could
// not be run or ended by a signal).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace dravo_test {

inline std::string Shell(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int raw = pipe ? ::pclose(pipe) : -1;
    *status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

}  // namespace dravo_test

#pragma once
// Running outside programs from a benchmark: quoting a path for the shell
// line (the benchmark's own paths, never outside input), the folder of this
// program, and a command run quietly.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

inline std::string ProgramFolder()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// True when the command exits with 0; its output is thrown away.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace bench

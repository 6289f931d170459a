/*
 * Runs the plug-in host as a child process and hands its exit status, output file and error stream
 * back to a test as one value. Each run goes through a shell command, writes into a temporary
 * folder of its own, and reads the results before that folder is deleted. The file, quoting and
 * shell helpers also serve tests directly. Test pictures are computed from fixed formulas, so
 * equal arguments give equal bytes.
 */
#include "PlugInTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace ipntest {

Folder::Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ipn-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    // An empty TMPDIR counts as unset.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    m_path = ::mkdtemp(buffer.data()) ? buffer.data() : "";
}

Folder::~Folder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = ::pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1, like a pipe that could
    // not be opened.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BinPath(const std::string& name)
{
    return std::string(DRAVO_BIN_DIR) + "/" + name;
}

HostRun RunHost(const std::string& source, const std::string& options)
{
    return RunPlugIn("RasterInput.ipn", source, options, "");
}

HostRun RunPlugIn(const std::string& plugin, const std::string& source, const std::string& options,
                  const std::string& environment)
{
    Folder folder;
    HostRun run;
    std::string out = folder / "out.ps";
    std::string err = folder / "err.txt";
    // The options and the environment stay unquoted so that the shell splits them into words;
    // callers quote values that hold spaces.
    RunCommand("env " + environment + " " + Quoted(BinPath("ipn-host")) + " " + Quoted(BinPath(plugin)) + " " +
                   Quoted(source) + " " + Quoted(out) + " " + options + " 2>" + Quoted(err),
               &run.status);
    // A file that was never written reads as an empty string, just like an empty one.
    run.output = ReadFile(out);
    run.messages = ReadFile(err);
    return run;
}

void MakePicture(const std::string& ppm, int width, int height, bool noise)
{
    if (noise) {
        std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        uint32_t state = 12345;
        for (long k = 0; k < long(width) * height * 3; ++k) {
            // The unsigned product wraps at 32 bits by definition, and the fixed seed makes the
            // noise repeatable.
            state = state * 1103515245u + 12345u;
            bytes += static_cast<char>(state >> 24);
        }
        WriteFile(ppm, bytes);
        return;
    }
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bounds are exclusive: at 640x480 the box covers x 161 to 319 and y 121 to 239.
            bool box = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
            bytes += static_cast<char>(box ? 230 : (x * 255) / width);
            bytes += static_cast<char>(box ? 40 : (y * 255) / height);
            // A little texture, so that large pictures compress to many bytes.
            bytes += static_cast<char>(((x + y) * 250) / (width + height) + ((x * 7 + y * 13) % 5));
        }
    }
    WriteFile(ppm, bytes);
}

}  // namespace ipntest

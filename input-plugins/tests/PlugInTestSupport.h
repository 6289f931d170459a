#pragma once
// Helpers of the input plug-in tests: a private folder, commands, files, and
// runs of ipn-host.
#include <string>

namespace ipntest {

class Folder {
public:
    Folder();
    ~Folder();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command (the test's own text); its standard output, and the
// exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
std::string Quoted(const std::string& text);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

std::string BinPath(const std::string& name);

struct HostRun {
    int status = -1;
    std::string output;    // the PostScript written
    std::string messages;  // the standard error stream
};
HostRun RunHost(const std::string& source, const std::string& options = "");
// Any plug-in of the build folder, with extra NAME=value settings for ipn-host.
HostRun RunPlugIn(const std::string& plugin, const std::string& source, const std::string& options,
                  const std::string& environment);

// A 640x480 picture with gradients and edges (or noise) as a binary PPM.
void MakePicture(const std::string& ppm, int width = 640, int height = 480, bool noise = false);

}  // namespace ipntest

// zulinstaller: runs one custom action of libZulInstallerDLL.so for a
// package's maintainer scripts.
//
//   zulinstaller ACTION [--prop K=V]... [--props-file F] [--answers F]
//
// ACTION is an action's name, plain (CheckDravo) or as the installer table
// spells it (_CheckDravo@4). Properties come from the file (K=V lines) and
// the --prop options; after the action every property is printed as K=V and,
// with --props-file, written back to the file. Questions and the folder
// browser take their answers from the answers file in order ("yes", "no",
// "cancel", or a folder); without one, questions are answered No and the
// browser is cancelled. Messages go to the standard error stream. The
// action's result is printed as "result=N"; the exit status is 0 for 0,
// else the result when it fits 8 bits and is not 0 there, else 255.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <string>

#include "platform/CodePage.h"
#include "zulinstaller/InstallSession.h"

namespace {

class ScriptedSession final : public zulinstall::IInstallSession {
public:
    std::map<std::string, std::string> properties;
    std::deque<std::string> answers;

    std::optional<std::string> GetProperty(const std::string& name) override
    {
        auto found = properties.find(name);
        if (found == properties.end())
            return std::nullopt;
        return found->second;
    }
    void SetProperty(const std::string& name, const std::string& value) override { properties[name] = value; }
    bool Ask(const std::u16string& text, const std::u16string&) override
    {
        std::string answer = Next();
        std::fprintf(stderr, "question: %s -> %s\n", Utf8(text).c_str(), answer == "yes" ? "yes" : "no");
        return answer == "yes";
    }
    void Warn(const std::u16string& text, const std::u16string&) override
    {
        std::fprintf(stderr, "warning: %s\n", Utf8(text).c_str());
    }
    void ShowError(const std::u16string& text, const std::u16string&) override
    {
        std::fprintf(stderr, "error: %s\n", Utf8(text).c_str());
    }
    std::optional<std::string> BrowseFolder() override
    {
        std::string answer = Next();
        if (answer.empty() || answer == "cancel")
            return std::nullopt;
        return answer;
    }
    std::optional<std::vector<zulinstall::RunningProcess>> Processes() override
    {
        return zulinstall::ListUserProcesses();
    }

private:
    std::string Next()
    {
        if (answers.empty())
            return "";
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    static std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }
};

bool ReadLines(const std::string& path, std::deque<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool SplitProperty(const std::string& text, std::map<std::string, std::string>& into)
{
    size_t eq = text.find('=');
    if (eq == 0 || eq == std::string::npos)
        return false;
    into[text.substr(0, eq)] = text.substr(eq + 1);
    return true;
}

bool WriteProperties(const std::string& path, const std::map<std::string, std::string>& properties)
{
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [name, value] : properties)
            out << name << '=' << value << '\n';
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string OwnFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.find_last_of('/'));
}

int Usage()
{
    std::fprintf(stderr, "usage: zulinstaller ACTION [--prop K=V]... [--props-file F] [--answers F]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string action = argv[1];
    // "_CheckDravo@4" is the installer table's spelling of CheckDravo.
    if (!action.empty() && action[0] == '_')
        action.erase(0, 1);
    if (size_t at = action.find('@'); at != std::string::npos)
        action.resize(at);
    ScriptedSession session;
    std::string propsFile;
    std::map<std::string, std::string> options;
    for (int k = 2; k < argc; ++k) {
        std::string option = argv[k];
        if (k + 1 >= argc)
            return Usage();
        std::string value = argv[++k];
        if (option == "--prop") {
            if (!SplitProperty(value, options))
                return Usage();
        } else if (option == "--props-file") {
            propsFile = value;
        } else if (option == "--answers") {
            if (!ReadLines(value, session.answers)) {
                std::fprintf(stderr, "zulinstaller: cannot read %s\n", value.c_str());
                return 1;
            }
        } else {
            return Usage();
        }
    }
    if (!propsFile.empty()) {
        std::deque<std::string> lines;
        if (ReadLines(propsFile, lines))
            for (const std::string& line : lines)
                if (!line.empty())
                    SplitProperty(line, session.properties);
    }
    for (const auto& [name, value] : options)
        session.properties[name] = value;

    void* library = dlopen((OwnFolder() + "/libZulInstallerDLL.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        std::fprintf(stderr, "zulinstaller: %s\n", dlerror());
        return 1;
    }
    using Action = int (*)(zulinstall::IInstallSession*);
    auto run = reinterpret_cast<Action>(dlsym(library, action.c_str()));
    if (run == nullptr) {
        std::fprintf(stderr, "zulinstaller: no action %s\n", argv[1]);
        return 1;
    }
    int result = run(&session);
    for (const auto& [name, value] : session.properties)
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    std::printf("result=%d\n", result);
    if (!propsFile.empty() && !WriteProperties(propsFile, session.properties)) {
        std::fprintf(stderr, "zulinstaller: cannot write %s\n", propsFile.c_str());
        return 1;
    }
    if (result == 0)
        return 0;
    return result < 256 && (result & 0xFF) != 0 ? result : 255;
}

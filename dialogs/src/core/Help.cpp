#include "Help.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderNames.h"
#include "platform/Folders.h"

namespace dravoui {

namespace {

std::string TopicPage(const std::string& folder, int topic)
{
    return folder + "/" + platform::kResourceFolder + "/Help/" + std::to_string(topic) + ".html";
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string HelpTopicUrl(const std::string& folder, int topic)
{
    std::string page = TopicPage(folder, topic);
    if (!IsRegularFile(page))
        page = TopicPage(folder, 1);
    return "file://" + page;
}

bool OpenHelpTopic(int topic)
{
    std::string url = HelpTopicUrl(platform::InstallFolder(), topic);
    char program[] = "xdg-open";
    char* argv[] = {program, url.data(), nullptr};
    // Two forks: the viewer is the grandchild, so the host never has to reap it.
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        pid_t viewer = ::fork();
        if (viewer == 0) {
            ::execvp(program, argv);
            ::_exit(127);
        }
        ::_exit(viewer < 0 ? 1 : 0);
    }
    // The child ends right after its own fork, so this wait is short. Status 0 says that the
    // viewer process was made, not that xdg-open could be run in it.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace dravoui

/*
 * Checks how a help topic number becomes a file URL and how that URL reaches xdg-open. One test
 * builds a resource folder with a single page and asks for the URL directly. The other puts a stub
 * script first on PATH, opens a topic and reads back what the stub was given.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "Help.h"

namespace fs = std::filesystem;

TEST(Help, TopicPageOrTopicOne)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-help-XXXXXX";
    ASSERT_TRUE(::mkdtemp(root.data()));
    fs::create_directories(root + "/Resource/Help");
    std::ofstream(root + "/Resource/Help/14.html") << "<p>14</p>";
    EXPECT_EQ(dravoui::HelpTopicUrl(root, 14), "file://" + root + "/Resource/Help/14.html");
    // Only 14.html was created, so 28 falls back to page 1, and that URL is returned although
    // 1.html is not there either.
    EXPECT_EQ(dravoui::HelpTopicUrl(root, 28), "file://" + root + "/Resource/Help/1.html");
    fs::remove_all(root);
}

TEST(Help, OpensThePageWithXdgOpenFromAnArgumentVector)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-open-XXXXXX";
    ASSERT_TRUE(::mkdtemp(root.data()));
    std::string stub = root + "/xdg-open";
    // The stub records its argument count and first argument under a temporary name and then
    // renames it, so the wait below cannot find a half-written file.
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << root << "/opened.tmp\"\nmv \"" << root
                        << "/opened.tmp\" \"" << root << "/opened\"\n";
    ::chmod(stub.c_str(), 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root + ":" + oldPath).c_str(), 1);
    bool started = dravoui::OpenHelpTopic(28);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    // Waits 250 times 20 ms, five seconds at most, because the stub may still be running when
    // OpenHelpTopic returns.
    for (int i = 0; i < 250 && !fs::exists(root + "/opened"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(root + "/opened");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|file://" DRAVO_BIN_DIR "/Resource/Help/28.html");
    fs::remove_all(root);
}

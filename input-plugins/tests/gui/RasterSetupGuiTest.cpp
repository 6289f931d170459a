// RasterInput's setup dialog under Xvfb, shown by ipn-host through the
// plug-in's export: its title, the check box's start from the buffer, and
// what OK and Cancel leave in the method field.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "dravo_gui/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

const std::string kHost = std::string(DRAVO_BIN_DIR) + "/ipn-host";
const std::string kPlugIn = std::string(DRAVO_BIN_DIR) + "/RasterInput.ipn";

// The dialog's title is Chinese only, which GTK puts into _NET_WM_NAME alone
// (xdotool's name search reads WM_NAME): the window is found by its class.
std::string FindSetupWindow()
{
    std::string window;
    dravo::guitest::WaitUntil(
        [&] {
            std::istringstream ids(
                dravo::guitest::RunCommand("xdotool search --onlyvisible --classname '^RasterInput$' 2>/dev/null").output);
            std::getline(ids, window);
            return !window.empty();
        },
        30s);
    return window;
}

// The line ipn-host printed after the setup (the sanitizer's report may follow it).
std::string MethodLine(const std::string& output)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("method ", 0) == 0)
            return line + "\n";
    return {};
}

struct SetupCase {
    int method;        // the buffer's method field before
    std::string keys;  // xdotool key groups, one after another
    std::string printed;
};

class RasterSetupGui : public testing::TestWithParam<SetupCase> {
protected:
    dravo::guitest::Sandbox sandbox;
};

TEST_P(RasterSetupGui, WritesTheCheckBoxOnOkOnly)
{
    const SetupCase& c = GetParam();
    dravo::guitest::XServer::Get(true);
    const std::string output = sandbox.Root() + "/setup-output.txt";
    dravo::guitest::ChildProgram host({kHost, "--setup", kPlugIn, "--method", std::to_string(c.method)},
                                      sandbox.Environment(), output);
    const std::string window = FindSetupWindow();
    ASSERT_FALSE(window.empty()) << "no setup dialog; ipn-host wrote:\n" << sandbox.ReadFile(output);
    EXPECT_NE(dravo::guitest::WindowProperty(window, "_NET_WM_NAME").find("\"JPG文件打印设置\""), std::string::npos);
    dravo::guitest::RunCommand("xdotool windowactivate --sync " + window + " 2>/dev/null");
    std::this_thread::sleep_for(400ms);
    dravo::guitest::Screenshot(window, "raster-setup-" + std::to_string(c.method));
    dravo::guitest::RunCommand("xdotool key --clearmodifiers --delay 150 " + c.keys);
    auto status = host.Wait(30s);
    ASSERT_TRUE(status) << "the dialog did not close";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(MethodLine(sandbox.ReadFile(output)), c.printed) << sandbox.ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RasterSetupGui,
    testing::Values(SetupCase{0, "space alt+o", "method 1\n"},   // ticked, OK
                    SetupCase{1, "space alt+o", "method 0\n"},   // unticked, OK
                    SetupCase{7, "alt+o", "method 1\n"},         // any non-zero starts ticked
                    SetupCase{0, "space Escape", "method 0\n"},  // Cancel leaves the buffer
                    SetupCase{7, "space alt+c", "method 7\n"}));

TEST(RasterSetupWithoutDisplay, LeavesTheBuffer)
{
    dravo::guitest::Sandbox sandbox;
    dravo::guitest::CommandResult r = dravo::guitest::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY '" + kHost + "' --setup '" + kPlugIn + "' --method 7");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(MethodLine(r.output), "method 7\n");
}

}  // namespace

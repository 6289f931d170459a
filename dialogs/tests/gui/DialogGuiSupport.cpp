/*
 * Runs a dialog in a child process, drives it with xdotool keys and turns what the child wrote
 * into a RunResult. RunDialog waits for one window, takes the optional picture before the first
 * key, then waits for the end and picks the answer line out of the output file. RecognisedChinese
 * reads such a picture through an enlarged grey copy and passes the text to Squeeze, so that
 * labels compare whatever blanks the OCR puts between characters.
 */
#include "DialogGuiSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace dravoui_gui {

std::string Squeeze(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            out += c;
    return out;
}

RunResult RunDialog(const dravo::guitest::Sandbox& sandbox, const std::vector<std::string>& args,
                    const std::string& title, const std::vector<std::string>& keyGroups, const std::string& shotName)
{
    dravo::guitest::XServer::Get(true);
    RunResult result;
    // The mode goes before the library path and the other arguments after it: {"word", "0"}
    // becomes runner, word, libDravoUI.so, 0. An empty args throws at at(0), before begin() + 1 is
    // reached.
    std::vector<std::string> argv = {DRAVOUI_GUI_RUNNER, args.at(0), std::string(DRAVO_BIN_DIR) + "/libDravoUI.so"};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    // Counts over the whole process, so two runs in one sandbox write to different files and the
    // second cannot pick up the first one's answer.
    static int run = 0;
    std::string outputFile = sandbox.Root() + "/runner-output-" + std::to_string(++run) + ".txt";
    dravo::guitest::ChildProgram runner(argv, sandbox.Environment(), outputFile);
    auto dump = [&outputFile] {
        std::ifstream in(outputFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto windows = dravo::guitest::WaitForWindows(title, 1, 20s, true);
    if (windows.size() != 1) {
        ADD_FAILURE() << "no window titled " << title << "; the runner wrote:\n" << dump();
        return result;
    }
    const std::string& window = windows[0];
    dravo::guitest::RunCommand("xdotool windowactivate --sync " + window + " 2>/dev/null");
    std::this_thread::sleep_for(300ms);
    if (!shotName.empty())
        result.screenshot = dravo::guitest::Screenshot(window, shotName);
    // A pause between key groups; after the last one the wait for the end is enough.
    for (std::size_t i = 0; i < keyGroups.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(400ms);
        dravo::guitest::RunCommand("xdotool key --clearmodifiers --delay 120 " + keyGroups[i]);
    }
    auto status = runner.Wait(20s);
    result.closed = status.has_value();
    result.status = status.value_or(-1);
    // The runner's answer is its line that begins with the mode; the file
    // holds its error output too.
    std::ifstream in(outputFile);
    std::string line;
    // The first matching line wins. getline drops the line break, so it is put back and the
    // expected strings end in \n.
    while (std::getline(in, line))
        if (line.rfind(args[0] + " ", 0) == 0) {
            result.output = line + "\n";
            break;
        }
    if (result.output.empty())
        ADD_FAILURE() << "no answer from the runner; it wrote:\n" << dump();
    // A sanitizer report ends the runner with a failure status.
    if (result.closed && result.status != 0)
        ADD_FAILURE() << "the runner ended with status " << result.status << "; it wrote:\n" << dump();
    return result;
}

std::string RecognisedChinese(const std::string& picture)
{
    std::string scaled = picture + ".chi.png";
    dravo::guitest::RunCommand("convert '" + picture + "' -resize 300% -colorspace Gray '" + scaled + "' 2>/dev/null");
    std::string text =
        dravo::guitest::RunCommand("tesseract '" + scaled + "' stdout --psm 11 -l chi_sim 2>/dev/null").output;
    std::filesystem::remove(scaled);
    return Squeeze(text);
}

}  // namespace dravoui_gui

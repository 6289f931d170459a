/*
 * Drives command-line tools for GUI tests: finding windows, reading their properties, taking
 * pictures and reading text from them. Each tool runs through RunCommand in a shell that inherits
 * this process's environment, and so its display. The waiting functions repeat such a command
 * through WaitUntil. Text recognition first writes enlarged copies next to the picture, then has
 * one tesseract run read them all and deletes them. Most tool failures show up as empty text or a
 * missing picture, so callers must check what they get.
 */
#include "dravo_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace dravo::guitest {

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    // Read to the end before pclose, which waits for the command; its output may be larger than
    // the pipe holds.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = ::pclose(pipe);
    // -1 stands for a command ended by a signal, and is also the result when the pipe could not be
    // opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> SearchWindows(const std::string& namePattern, bool mappedOnly)
{
    std::vector<std::string> ids;
    // The pattern is put between single quotes for the shell, so it must not contain one itself.
    std::string options = mappedOnly ? "--onlyvisible --name '" : "--name '";
    std::istringstream lines(RunCommand("xdotool search " + options + namePattern + "' 2>/dev/null").output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ids.push_back(line);
    return ids;
}

std::vector<std::string> WaitForWindows(const std::string& namePattern, size_t count, std::chrono::milliseconds timeout,
                                        bool mappedOnly)
{
    std::vector<std::string> ids;
    // The count must match exactly, so extra windows keep it waiting too, and 0 waits until all
    // are closed. After a timeout the ids of the last search are returned, so callers must check
    // their number.
    WaitUntil(
        [&] {
            ids = SearchWindows(namePattern, mappedOnly);
            return ids.size() == count;
        },
        timeout);
    return ids;
}

std::string WindowProperty(const std::string& window, const std::string& property)
{
    return RunCommand("xprop -id " + window + " " + property + " 2>/dev/null").output;
}

std::string Screenshot(const std::string& window, const std::string& name)
{
    std::string folder = std::string(DRAVO_BINARY_DIR) + "/gui-artefacts";
    std::filesystem::create_directories(folder);
    std::string path = folder + "/" + name + ".png";
    // The path is returned whether or not the picture could be taken, and a second call with the
    // same name writes to the same file.
    RunCommand("import -window " + window + " '" + path + "' 2>/dev/null");
    return path;
}

std::string ScreenshotOnceDrawn(const std::string& window, const std::string& name,
                                const std::function<bool(const std::string& picture)>& drawn,
                                std::chrono::milliseconds timeout)
{
    std::string path;
    // Each try replaces the picture before. WaitUntil tests at least once, so path is set even
    // with a zero timeout.
    WaitUntil(
        [&] {
            path = Screenshot(window, name);
            return drawn(path);
        },
        timeout);
    return path;
}

namespace {

// tesseract's text of the pictures made of one picture, in their order: one
// tesseract process for all (its model is loaded once), given a list of them.
std::string RecognisedPictures(const std::string& picture, const std::vector<std::string>& scaled,
                               const std::string& options)
{
    const std::string list = picture + ".ocr.txt";
    {
        // The block closes the list, and so writes it out, before tesseract opens it.
        std::ofstream out(list);
        for (const std::string& path : scaled)
            out << path << "\n";
    }
    std::string text = RunCommand("tesseract '" + list + "' stdout " + options + " 2>/dev/null").output;
    // The form feeds between the pictures' texts: the texts follow each other
    // as they would from one process each.
    text.erase(std::remove(text.begin(), text.end(), '\f'), text.end());
    std::filesystem::remove(list);
    for (const std::string& path : scaled)
        std::filesystem::remove(path);
    return text;
}

}  // namespace

std::string RecognisedText(const std::string& picture)
{
    if (RunCommand("command -v tesseract >/dev/null 2>&1").status != 0)
        return {};
    // Once as drawn and once in negative, so light text on dark buttons is read too.
    std::vector<std::string> scaled;
    // The size is read before the new entry is added, so the copies end in .ocr0.png and
    // .ocr1.png. Text legible in both may appear twice in the result.
    for (const char* filter : {"-colorspace Gray", "-colorspace Gray -negate"}) {
        scaled.push_back(picture + ".ocr" + std::to_string(scaled.size()) + ".png");
        RunCommand("convert '" + picture + "' -resize 300% " + filter + " '" + scaled.back() + "' 2>/dev/null");
    }
    // Mode 11 looks for scattered text anywhere in the picture, which suits a whole window;
    // RecognisedTextIn uses mode 7, a single line.
    return RecognisedPictures(picture, scaled, "--psm 11 -l eng");
}

std::string RecognisedTextIn(const std::string& picture, int x, int y, int width, int height)
{
    if (RunCommand("command -v tesseract >/dev/null 2>&1").status != 0)
        return {};
    // Off the button edges, which the reader would take for letters.
    int shaveX = std::min(width / 12, 8), shaveY = std::min(height / 8, 8);
    // ImageMagick's form of a rectangle: 120 by 24 at (10, 5) gives "120x24+10+5". The shave for
    // that size is 8 and 3 pixels on each side, which leaves 104 by 18.
    std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                       std::to_string(y);
    std::vector<std::string> scaled;
    for (const char* polarity : {"", "-negate"}) {
        scaled.push_back(picture + ".ocr" + std::to_string(scaled.size()) + ".png");
        // +repage drops the offset the crop leaves behind, so the later steps see a picture of its
        // own. The threshold makes it pure black and white before the negative is taken, and the
        // white border keeps letters off the edge.
        RunCommand("convert '" + picture + "' -crop " + crop + " +repage -shave " + std::to_string(shaveX) + "x" +
                   std::to_string(shaveY) + " -colorspace Gray -threshold 75% " + polarity +
                   " -resize 300% -bordercolor white -border 20 '" + scaled.back() + "' 2>/dev/null");
    }
    return RecognisedPictures(picture, scaled, "--psm 7 -l eng");
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so the condition runs at least once. The time is checked only
        // between tests, so a slow condition can run past the timeout.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace dravo::guitest

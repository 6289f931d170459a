#pragma once
// What the dialog GUI tests need beside testing/gui: the runner that loads
// libDravoUI.so in a child process, keys sent to its sheet, and Chinese OCR.
#include <string>
#include <vector>

#include "dravo_gui/GuiTestSupport.h"

namespace dravoui_gui {

struct RunResult {
    bool closed = false;     // the runner ended within the time
    int status = -1;
    std::string output;      // its stdout
    std::string screenshot;  // taken before the keys were sent
};

// Starts the runner with the arguments (the library path is put in), waits for
// the sheet titled `title`, screenshots it as `shotName` (when not empty),
// sends each key group (xdotool key names, blank-separated) with a pause
// between, and waits for the runner to end.
RunResult RunDialog(const dravo::guitest::Sandbox& sandbox, const std::vector<std::string>& args,
                    const std::string& title, const std::vector<std::string>& keyGroups,
                    const std::string& shotName = "");

// tesseract's simplified-Chinese text of a picture, blanks removed.
std::string RecognisedChinese(const std::string& picture);

// Text without blanks and line breaks.
std::string Squeeze(const std::string& text);

}  // namespace dravoui_gui

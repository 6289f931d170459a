#pragma once
// The window tree of in-process wx windows: id, class, label and rectangle
// of each window below a root, in creation order, for checks against the
// tables of a window's layout.
#include <string>
#include <vector>

class wxWindow;

namespace dravo::guitest {

struct WindowNode {
    int id = 0;
    std::string className;
    std::string label;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    int depth = 0;
};

std::vector<WindowNode> CollectWindowTree(wxWindow* root);
// The first node with that id (nullptr when none).
const WindowNode* FindNode(const std::vector<WindowNode>& tree, int id);
// Runs the toolkit's pending events for about `ms` milliseconds.
void PumpEvents(int ms);

}  // namespace dravo::guitest

/*
 * Flattens a live wxWidgets window hierarchy into a list of plain records that can be searched by
 * id, and runs the application's event handling for a set time. The records are a snapshot: a
 * later change to a window shows only in a new walk.
 */
#include "dravo_gui/WindowTree.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/window.h>

namespace dravo::guitest {
namespace {

// Parents go in before their children, so a window's subtree is the run of deeper nodes right
// after it. Positions are relative to the parent window.
void Walk(wxWindow* window, int depth, std::vector<WindowNode>& out)
{
    WindowNode node;
    node.id = window->GetId();
    node.className = std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_str());
    node.label = std::string(window->GetLabel().utf8_str());
    wxRect r = window->GetRect();
    node.x = r.x;
    node.y = r.y;
    node.width = r.width;
    node.height = r.height;
    node.shown = window->IsShown();
    node.depth = depth;
    out.push_back(node);
    for (wxWindow* child : window->GetChildren())
        Walk(child, depth + 1, out);
}

}  // namespace

std::vector<WindowNode> CollectWindowTree(wxWindow* root)
{
    std::vector<WindowNode> tree;
    if (root != nullptr)
        Walk(root, 0, tree);
    return tree;
}

// The result points into the caller's vector and dies with it; for a repeated id the first node in
// walk order wins.
const WindowNode* FindNode(const std::vector<WindowNode>& tree, int id)
{
    for (const WindowNode& node : tree)
        if (node.id == id)
            return &node;
    return nullptr;
}

void PumpEvents(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (wxTheApp != nullptr) {
            // Dispatch blocks when no event waits, so Pending guards it and the deadline holds.
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessIdle();
            wxTheApp->ProcessPendingEvents();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace dravo::guitest

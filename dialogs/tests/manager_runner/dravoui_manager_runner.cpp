// Runs the QUIR template manager in this process for the GUI tests and drives
// it with wxUIActionSimulator: a page value clicked on the template the
// manager opened on, its file made read-only, another template clicked in
// the tree, Yes to the question, OK to the write warning. Prints the
// template the tree then shows ("runner selected <name>") and cancels.
//   dravoui_manager_runner <name> <template file of name> <other template>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "ManagerDialog.h"
#include "WxHost.h"

using namespace dravoui;

namespace {

wxWindow* FindFirst(wxWindow* root, const std::function<bool(wxWindow*)>& test)
{
    for (wxWindow* child : root->GetChildren()) {
        if (test(child))
            return child;
        if (wxWindow* inner = FindFirst(child, test))
            return inner;
    }
    return nullptr;
}

wxTreeItemId FindItem(wxTreeCtrl* tree, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
        if (tree->GetItemText(item) == text)
            return item;
    return wxTreeItemId();
}

void ClickAt(wxUIActionSimulator& simulator, const wxRect& screen)
{
    simulator.MouseMove(screen.GetLeft() + std::min(10, screen.GetWidth() / 2), screen.GetTop() + screen.GetHeight() / 2);
    simulator.MouseClick();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    if (!EnsureWxRuntime()) {
        std::fprintf(stderr, "no display or no language library\n");
        return 1;
    }
    std::u16string name = FromWx(wxString::FromUTF8(argv[1]));
    std::string file = argv[2];
    wxString other = wxString::FromUTF8(argv[3]);
    CDlgSettings* manager = NewTemplateManager(name, 1, 0, nullptr, nullptr);
    if (!manager)
        return 1;
    wxEvtHandler handler;
    wxTimer timer(&handler);
    wxUIActionSimulator simulator;
    int step = 0;
    wxCheckBox* clicked = nullptr;
    bool valueBefore = false;
    wxRect boxRect;
    wxEventLoopBase* managerLoop = nullptr;  // the dialog's modal loop, taken on its first tick
    handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetTitle().StartsWith("QUIR templates"))
                dialog = d;
        auto* tree = dialog ? dynamic_cast<wxTreeCtrl*>(FindFirst(dialog, [](wxWindow* w) {
            return dynamic_cast<wxTreeCtrl*>(w) != nullptr;
        })) : nullptr;
        switch (step) {
        case 0: {  // a value of the page shown: its first enabled check box
            if (!tree || !dialog->IsShownOnScreen())
                return;
            managerLoop = wxEventLoopBase::GetActive();
            auto* box = static_cast<wxCheckBox*>(FindFirst(dialog, [](wxWindow* w) {
                return dynamic_cast<wxCheckBox*>(w) && w->IsShownOnScreen() && w->IsEnabled();
            }));
            if (!box)
                return;
            // A click that reached the box changed its value.
            if (clicked == box && box->GetValue() != valueBefore) {
                ::chmod(file.c_str(), 0444);
                break;
            }
            // Clicked once the dialog is realised and placed (the box's place
            // on the screen the same on two ticks), and again when a first
            // click came before the window took input.
            wxRect rect = box->GetScreenRect();
            if (rect != boxRect) {
                boxRect = rect;
                return;
            }
            clicked = box;
            valueBefore = box->GetValue();
            ClickAt(simulator, rect);
            return;
        }
        case 1: {  // another template clicked in the tree
            wxTreeItemId item = FindItem(tree, other);
            wxRect rect;
            if (!item.IsOk() || !tree->GetBoundingRect(item, rect, true))
                return;
            rect.SetPosition(tree->ClientToScreen(rect.GetPosition()));
            ClickAt(simulator, rect);
            break;
        }
        case 2:  // Yes: save the changes of the template
        case 3:  // OK to the warning that the file cannot be written
            simulator.Char(WXK_RETURN);
            break;
        case 4:
            break;
        default: {
            // Ended from its own loop only: from the loop of a message box
            // still closing, EndModal would hide the dialog and leave its
            // loop running.
            if (wxEventLoopBase::GetActive() != managerLoop)
                return;
            timer.Stop();
            wxString shown = tree && tree->GetSelection().IsOk() ? tree->GetItemText(tree->GetSelection()) : "";
            std::printf("runner selected %s\n", static_cast<const char*>(shown.utf8_str()));
            std::printf("runner title %s\n", static_cast<const char*>(dialog->GetTitle().utf8_str()));
            std::fflush(stdout);
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        }
        ++step;
    });
    timer.Start(900);
    int result = manager->DoModal();
    std::printf("runner result %d changed %d\n", result, manager->IsChanged());
    delete manager;
    ::chmod(file.c_str(), 0644);
    return 0;
}

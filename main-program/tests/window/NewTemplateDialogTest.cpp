// The new-template dialog in process over a fake manager: the reference list
// by kind, OK refused for a name the manager rejects (the dialog stays
// open), OK with a chosen reference adding the template with its path.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>

#include "DlgAddNewProfile.h"
#include "MainFolders.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"

namespace {

using namespace dravo::guitest;

// Each call is recorded in public fields, which a test compares once the dialog is done. Both
// dialogs get its address, so it is declared before them and outlives them.
class FakeManager : public INewTemplateHost
{
public:
    const std::vector<TemplateListEntry>& TemplateList() override { return list; }
    std::u16string FindTemplatePath(const std::u16string& name) override
    {
        for (const TemplateListEntry& e : list)
            if (e.name == name)
                return e.path;
        return {};
    }
    bool ValidateNewName(const std::u16string& name) override
    {
        // The name is recorded before it is judged, so a refused name also appears in the list.
        checked.push_back(name);
        return !name.empty();
    }
    void CommitPages() override { ++commits; }
    bool AddTemplate(const std::u16string& name, const std::u16string& path) override
    {
        added.emplace_back(name, path);
        return true;
    }
    // Counts calls whatever flag is passed, across both dialogs.
    void EnableOKButton(bool) override { ++okEnabled; }

    // The last number is the kind. A dialog opened for kind 2 lists QUIR/A and Mine, so entry 1 of
    // its box is Mine, although Mine is third here.
    std::vector<TemplateListEntry> list = {
        {u"QUIR", u"/install/QUIR.tpdx", 1}, {u"QUIR/A", u"/install/QUIRA.tpdx", 2}, {u"Mine", u"/user/Mine.tplx", 2}};
    std::vector<std::u16string> checked;
    std::vector<std::pair<std::u16string, std::u16string>> added;
    int commits = 0, okEnabled = 0;
};

TEST(NewTemplateDialog, OkChecksCommitsAndAdds)
{
    Sandbox sandbox;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    FakeManager manager;
    {
        CDlgAddNewProfile dialog(parent, &manager, wxID_ANY, "QUIR/A(1)", "QUIR/A", "/install/QUIRA.tpdx",
                                 ToWx(LoadUIText(456)), 2);
        EXPECT_EQ(dialog.GetTitle(), ToWx(LoadUIText(456)));
        EXPECT_EQ(dialog.NameField()->GetValue(), "QUIR/A(1)");
        ASSERT_EQ(dialog.ReferenceBox()->GetCount(), 2u);  // QUIR is of another kind
        EXPECT_EQ(dialog.ReferenceBox()->GetStringSelection(), "QUIR/A");
        EXPECT_EQ(dialog.FindWindow(kIdNewProfileOK)->GetLabel(), ToWx(LoadUIText(205)));
    }
    int result = 0;
    bool stayed = false;
    {
        CDlgAddNewProfile dialog(parent, &manager, wxID_ANY, "QUIR/A(1)", "QUIR/A", "/install/QUIRA.tpdx", "t",
                                 2);
        // ShowModal blocks until the dialog ends, so the user's steps have to run from a timer
        // inside its event loop. A tick that comes before the dialog is modal returns early and
        // leaves the timer running for another try.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog.IsModal())
                return;
            // Stopping first keeps a later tick from repeating the steps.
            timer.Stop();
            wxCommandEvent ok(wxEVT_BUTTON, kIdNewProfileOK);
            dialog.NameField()->SetValue("");  // EVT_TEXT updates the name
            dialog.OnOK(ok);
            // Read right after the refused OK, before the second OnOK closes the dialog.
            stayed = dialog.IsModal();
            dialog.NameField()->SetValue("Fresh");
            // SetSelection sends no event, unlike SetValue on the name field, so the selection
            // handler is called by hand.
            dialog.ReferenceBox()->SetSelection(1);
            wxCommandEvent select(wxEVT_COMBOBOX, kIdNewProfileReference);
            dialog.OnReferenceSelected(select);
            dialog.OnOK(ok);
        });
        timer.Start(30);
        result = dialog.ShowModal();
    }
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(manager.checked, (std::vector<std::u16string>{u"", u"Fresh"}));
    // One commit for two OK presses: the refused one stopped before committing.
    EXPECT_EQ(manager.commits, 1);
    ASSERT_EQ(manager.added.size(), 1u);
    EXPECT_EQ(manager.added[0].first, u"Fresh");
    EXPECT_EQ(manager.added[0].second, u"/user/Mine.tplx");
    EXPECT_EQ(manager.okEnabled, 2);
    parent->Destroy();
    PumpEvents(30);
}

}  // namespace

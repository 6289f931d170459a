// The template tree over a fake manager: the items by kind with their five
// page items ("Normal", "Image", "Font", "Page", "Advanced" in English), the
// selection reaching the manager, label edits (page items and built-in
// templates refused, a rename updating the item), the menu, and Delete.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include "TovikControls.h"
#include "MainFolders.h"
#include "TovikTreeControl.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"

namespace {

using namespace dravo::guitest;

// Runs CTovikTreeControl against a host that keeps what it is told and gives fixed answers, so the
// tests can read the control's effects from plain fields. Selections arrive through queued events,
// so a test selects an item, pumps events and then looks at the host. Label edits and menus are
// tried by calling the control's handlers directly. Both tests rest on the order of the fixture's
// list: QUIR, Mine, Other.
class FakeTreeHost : public ITemplateTreeHost
{
public:
    void SelectTemplatePage(int pageKind, const std::u16string& name, const std::u16string&) override
    {
        pages.emplace_back(pageKind, name);
    }
    // QUIR is the only built-in template here, so refused edits and a disabled Delete can be tied
    // to this answer.
    bool IsSystemTemplate(const std::u16string& name) override { return name == u"QUIR"; }
    void EnableDeleteButton(bool enable) override { deleteEnabled = enable; }
    void NotifyTemplateChange(bool selectOnly) override { notified += selectOnly ? 1 : 0; }
    // The name is recorded before the answer, so an empty `validated` proves that the control
    // refused an edit without asking the host. "Taken" plays the name already in use.
    bool ValidateNewName(const std::u16string& name, const std::u16string&) override
    {
        validated.push_back(name);
        return name != u"Taken";
    }
    // Touches no file: the new path is made from the name alone, so "Fresh" gives
    // "/user/Fresh.tplx", which the test expects back from the control.
    bool RenameTemplate(const std::u16string&, const std::u16string& newName, const std::u16string&,
                        std::u16string& newPath) override
    {
        newPath = u"/user/" + newName + u".tplx";
        return true;
    }
    void SetTitleText(const wxString& text) override { title = text; }

    std::vector<std::pair<int, std::u16string>> pages;
    std::vector<std::u16string> validated;
    // Starts as true so that a false found later must have come from the control.
    bool deleteEnabled = true;
    int notified = 0;
    wxString title;
};

// Holds the frame, the host and the list that the controls under test work with. A control gets
// the address of `host`, so the windows must be gone before the fixture's members are.
class TemplateTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is settled before a control is made, because the tests compare item labels
        // with English words.
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        const std::string user = sandbox.DataFolder() + "ParamTPL/";
        sandbox.WriteFile(user + "Mine.tplx", "[GeneralInformation]\r\nQUIRFileType=2\r\n");
        sandbox.WriteFile(user + "Other.tplx", "[GeneralInformation]\r\nQUIRFileType=2\r\n");
        const std::u16string u = platform::Utf8ToUtf16(user).value_or(u"");
        // The last value is the kind: 1 for QUIR, 2 for the two user templates whose files were
        // written above. A filter of 2 therefore leaves two of the three entries.
        list = {{u"QUIR", u"/install/ParamTPL/QUIR.tpdx", 1}, {u"Mine", u + u"Mine.tplx", 2},
                {u"Other", u + u"Other.tplx", 2}};
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
    }
    void TearDown() override
    {
        // A destroyed frame is only deleted once events run, and its trees go with it. Pumping
        // here lets that happen while `host` and `messages` still exist.
        parent->Destroy();
        PumpEvents(30);
        // The handler captures the fixture, so it must not stay set after this test.
        SetControlMessageHandler(nullptr);
    }
    // The parent frame owns the returned tree; the caller must not delete it.
    CTovikTreeControl* Make(const std::u16string& current, int filter)
    {
        return new CTovikTreeControl(parent, &host, kIdTemplateTree, list, wxPoint(14, 14), wxSize(164, 400),
                                     wxTR_HIDE_ROOT | wxTR_EDIT_LABELS | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS,
                                     current, filter);
    }
    // Collects the children of the hidden root in display order, so that index 0 is the first
    // template shown. Page items lie one level lower and are not included.
    std::vector<wxTreeItemId> Templates(CTovikTreeControl* tree)
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
             i = tree->GetNextChild(tree->GetRootItem(), cookie))
            items.push_back(i);
        return items;
    }
    // Builds the event by hand, without opening an editor. It starts out allowed, so a later
    // IsAllowed() of false means that the handler vetoed it.
    wxTreeEvent EndEdit(CTovikTreeControl* tree, const wxTreeItemId& item, const wxString& label)
    {
        wxTreeEvent event(wxEVT_TREE_END_LABEL_EDIT, tree, item);
        event.SetLabel(label);
        event.SetEditCanceled(false);
        event.Allow();
        return event;
    }

    Sandbox sandbox;
    wxFrame* parent = nullptr;
    FakeTreeHost host;
    std::vector<TemplateListEntry> list;
    std::vector<wxString> messages;
};

TEST_F(TemplateTree, ItemsSelectionAndPages)
{
    CTovikTreeControl* tree = Make(u"Mine", 0);
    std::vector<wxTreeItemId> items = Templates(tree);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(tree->GetItemText(items[1]), "Mine");
    // The image follows the kind: kind 1 shows image 0, kind 2 image 1.
    EXPECT_EQ(tree->GetItemImage(items[0]), 0);
    EXPECT_EQ(tree->GetItemImage(items[1]), 1);
    EXPECT_EQ(tree->GetCurrentPath(), list[1].path);
    EXPECT_EQ(tree->GetSelection(), items[1]);
    wxTreeItemIdValue cookie;
    std::vector<wxString> labels;
    for (wxTreeItemId c = tree->GetFirstChild(items[1], cookie); c.IsOk(); c = tree->GetNextChild(items[1], cookie))
        labels.push_back(tree->GetItemText(c));
    EXPECT_EQ(labels, (std::vector<wxString>{"Normal", "Image", "Font", "Page", "Advanced"}));

    // A page item: Delete off, its page shown, the title with the label.
    wxTreeItemId fontPage = tree->GetFirstChild(items[2], cookie);
    // Two steps from the first child lead from "Normal" over "Image" to "Font", the third page
    // item.
    for (int i = 0; i < 2; ++i)
        fontPage = tree->GetNextSibling(fontPage);
    // Drops what was recorded while the tree was being made, so that the next entry comes from the
    // selection below.
    host.pages.clear();
    tree->SelectItem(fontPage);
    PumpEvents(20);
    ASSERT_FALSE(host.pages.empty());
    // Page kinds count from 1, so the third page item gives 3. Selecting a template itself, as
    // with QUIR below, gives page 1.
    EXPECT_EQ(host.pages.back(), (std::pair<int, std::u16string>{3, u"Other"}));
    EXPECT_FALSE(host.deleteEnabled);
    EXPECT_EQ(host.title, ToWx(LoadUIText(431)) + "-Other:Font");
    tree->SelectItem(items[0]);
    PumpEvents(20);
    EXPECT_EQ(host.pages.back(), (std::pair<int, std::u16string>{1, u"QUIR"}));
    EXPECT_FALSE(host.deleteEnabled);  // a system template
    tree->SelectItem(items[1]);
    PumpEvents(20);
    // The user template comes after two cases with Delete off, so this shows that the control also
    // turns it on again.
    EXPECT_TRUE(host.deleteEnabled);

    // A filter of kind 2 leaves QUIR out, also as the current template (GTK's
    // browse selection may still rest on the first row).
    CTovikTreeControl* filtered = Make(u"QUIR", 2);
    std::vector<wxTreeItemId> shown = Templates(filtered);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(filtered->GetItemText(shown[0]), "Mine");
    // The current path is still that of QUIR although no item stands for it: the filter limits
    // what is shown, not which template is current.
    EXPECT_EQ(filtered->GetCurrentPath(), list[0].path);
}

TEST_F(TemplateTree, EditsMenuAndDelete)
{
    CTovikTreeControl* tree = Make(u"Mine", 0);
    std::vector<wxTreeItemId> items = Templates(tree);
    wxTreeItemIdValue cookie;
    wxTreeItemId page = tree->GetFirstChild(items[1], cookie);
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, page);
    begin.Allow();
    tree->OnBeginLabelEdit(begin);
    EXPECT_FALSE(begin.IsAllowed());
    wxTreeEvent beginTemplate(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, items[1]);
    beginTemplate.Allow();
    tree->OnBeginLabelEdit(beginTemplate);
    EXPECT_TRUE(beginTemplate.IsAllowed());

    wxTreeEvent system = EndEdit(tree, items[0], "New");
    tree->OnEndLabelEdit(system);
    EXPECT_FALSE(system.IsAllowed());
    // Stops the test when no message came, since the next line reads the first one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ToWx(LoadUIText(183)));
    wxTreeEvent same = EndEdit(tree, items[1], "Mine");
    tree->OnEndLabelEdit(same);
    EXPECT_FALSE(same.IsAllowed());
    // Covers both edits above: neither the built-in template nor an unchanged label gets as far as
    // the host's name check.
    EXPECT_TRUE(host.validated.empty());
    // This name differs from the old one, so it reaches the host, and the host's refusal must end
    // in a veto.
    wxTreeEvent taken = EndEdit(tree, items[1], "Taken");
    tree->OnEndLabelEdit(taken);
    EXPECT_FALSE(taken.IsAllowed());
    wxTreeEvent renamed = EndEdit(tree, items[1], "Fresh");
    tree->OnEndLabelEdit(renamed);
    EXPECT_TRUE(renamed.IsAllowed());
    EXPECT_EQ(tree->GetCurrentName(), u"Fresh");
    EXPECT_EQ(tree->GetCurrentPath(), u"/user/Fresh.tplx");
    // The page items carry the template's name in their own data, so a rename has to reach the
    // children as well as the template's item.
    auto* pageData = dynamic_cast<CTovikTreeItemData*>(tree->GetItemData(tree->GetFirstChild(items[1], cookie)));
    ASSERT_NE(pageData, nullptr);
    EXPECT_EQ(pageData->name, "Fresh");

    // Menus: none for a page item, only Add for a built-in template.
    EXPECT_EQ(tree->MakeItemMenu(page), nullptr);
    // The caller owns the menu that MakeItemMenu returns.
    std::unique_ptr<wxMenu> builtIn(tree->MakeItemMenu(items[0]));
    ASSERT_TRUE(builtIn);
    EXPECT_TRUE(builtIn->IsEnabled(kIdTreeAdd));
    EXPECT_FALSE(builtIn->IsEnabled(kIdTreeRename));
    EXPECT_FALSE(builtIn->IsEnabled(kIdTreeDelete));
    std::unique_ptr<wxMenu> user(tree->MakeItemMenu(items[2]));
    EXPECT_TRUE(user->IsEnabled(kIdTreeDelete));

    // Delete selects the next sibling, the last one its previous; the only one leaves none.
    tree->SelectItem(items[1]);
    // Traced: items[1], now "Fresh", is followed by Other, so Other is selected. Other is the
    // last, so the selection goes back to QUIR, and after QUIR nothing is left.
    tree->DeleteSelectedItem();
    EXPECT_EQ(tree->GetSelection(), items[2]);
    tree->DeleteSelectedItem();
    EXPECT_EQ(tree->GetSelection(), items[0]);
    tree->DeleteSelectedItem();
    EXPECT_FALSE(tree->GetSelection().IsOk());
}

}  // namespace

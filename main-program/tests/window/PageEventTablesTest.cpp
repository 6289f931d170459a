// The event tables of the merge page, the split page and the task list in
// the real main frame: every entry's event, sent to its control, reaches the
// handler its row names. The dialogs those handlers open answer through the
// frame's dialogs (CancelledDialogs): file dialogs with prepared paths, menus
// recorded instead of shown, files handed to the desktop kept.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <filesystem>

#include "CancelledDialogs.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "MeldPanel.h"
#include "PageCommon.h"
#include "Pages.h"
#include "ResultPanel.h"
#include "SplitPanel.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "platform/LoopbackClient.h"

namespace {

using namespace dravo::guitest;

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }
std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

class PlainTablePage : public IMainPage
{
public:
    explicit PlainTablePage(wxPanel* panel) : m_panel(panel) {}
    wxWindow* Window() override { return m_panel; }

private:
    wxPanel* m_panel;
};

class TablePages : public IPageFactory
{
public:
    explicit TablePages(CancelledDialogs*& dialogs) : m_dialogs(dialogs) {}
    std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        if (index == PageIndex::Merge)
            return MakeMeldPage(parent, id, pos, size);
        if (index == PageIndex::Split)
            return MakeSplitPage(parent, id, pos, size);
        return std::make_unique<PlainTablePage>(new wxPanel(parent, id, pos, size));
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        return ::MakeResultPage(parent, id, pos, size);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override
    {
        auto dialogs = std::make_unique<CancelledDialogs>();
        m_dialogs = dialogs.get();
        return dialogs;
    }

private:
    CancelledDialogs*& m_dialogs;
};

class PageEventTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                              std::to_string(platform::SpareLoopbackPort()) + "\n");
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
        for (const char* name : {"QUIR.tpdx", "QUIR(OCR).tpdx", "QUIRA.tpdx", "QUIRM.tpdx"})
            std::filesystem::copy_file(std::string(DRAVO_BIN_DIR) + "/ParamTPL/" + name,
                                       sandbox.DataFolder() + "ParamTPL/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        loop = std::make_unique<wxGUIEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { boxes.push_back(U8(text)); });
        SetPageQuestionHandler([](wxWindow*, const wxString&) { return true; });
        frame = new CTovikMainFrame(std::make_unique<TablePages>(dialogs));
        frame->SetId(kIdMainFrame);
        frame->Show();
        PumpEvents(50);
        ASSERT_NE(dialogs, nullptr);
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "cover.png"})
            sandbox.WriteFile(Root(name), "%PDF-1.4");
    }
    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        PumpEvents(30);
        active.reset();
        loop.reset();
        SetControlMessageHandler(nullptr);
        SetPageQuestionHandler(nullptr);
    }
    std::string Root(const std::string& name) const { return sandbox.Root() + "/" + name; }
    // A command event of the control with that id, as the toolkit sends it.
    static void Send(wxWindow* page, wxEventType type, int id, int selection = 0)
    {
        wxWindow* control = page->FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        wxCommandEvent event(type, id);
        event.SetEventObject(control);
        event.SetInt(selection);
        control->GetEventHandler()->ProcessEvent(event);
    }
    // A menu command comes back to the page that showed the menu.
    static void Menu(wxWindow* page, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(event);
    }
    static void ListEvent(wxListCtrl* list, wxEventType type, long row, int column = -1)
    {
        wxListEvent event(type, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = row;
        event.m_col = column;
        list->GetEventHandler()->ProcessEvent(event);
    }
    static void Drop(wxWindow* page, const std::vector<std::string>& paths, const wxPoint& at)
    {
        std::vector<wxString> files;
        for (const std::string& p : paths)
            files.push_back(wxString::FromUTF8(p));
        wxString* copy = new wxString[files.size()];
        std::copy(files.begin(), files.end(), copy);
        wxDropFilesEvent event(wxEVT_DROP_FILES, static_cast<int>(files.size()), copy);  // takes the array
        event.m_pos = at;
        event.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(event);
    }
    static void SelectRows(wxListCtrl* list, std::initializer_list<long> rows)
    {
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, std::find(rows.begin(), rows.end(), i) != rows.end() ? wxLIST_STATE_SELECTED : 0,
                               wxLIST_STATE_SELECTED);
    }
    std::u16string Title(std::size_t n) const { return FromWx(dialogs->fileDialogs.at(n).Title); }

    Sandbox sandbox;
    CTovikMainFrame* frame = nullptr;
    CancelledDialogs* dialogs = nullptr;
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    std::vector<std::string> boxes;
};

TEST_F(PageEventTables, EveryEntryOfTheMergePagesTableReachesItsHandler)
{
    frame->ShowMergePage();
    auto* meld = dynamic_cast<CMeldPanel*>(frame->Page(PageIndex::Merge)->Window());
    ASSERT_NE(meld, nullptr);
    CTovikListCtrl* list = meld->SourceList();

    // 6042: the sources chosen in a multiple-selection open dialog.
    dialogs->files = {{U16(Root("a.pdf")), U16(Root("b.pdf"))}};
    Send(meld, wxEVT_BUTTON, kIdMeldAdd);
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_EQ(Title(0), LoadUIText(606));
    EXPECT_NE(dialogs->fileDialogs[0].Style & wxFD_MULTIPLE, 0);
    ASSERT_EQ(list->GetItemCount(), 2);
    // 6214: the same handler from the context menu (Cancel adds nothing).
    Menu(meld, kIdMeldMenuAdd);
    EXPECT_EQ(dialogs->fileDialogs.size(), 2u);
    EXPECT_EQ(Title(1), LoadUIText(606));
    // 6043 and 6215 delete the selected rows.
    SelectRows(list, {0});
    Send(meld, wxEVT_BUTTON, kIdMeldDelete);
    EXPECT_EQ(list->GetItemCount(), 1);
    meld->AddSources({U16(Root("c.pdf"))});
    SelectRows(list, {0});
    Menu(meld, kIdMeldMenuDelete);
    EXPECT_EQ(list->GetItemCount(), 1);
    // 6044 and 6216 clear the list.
    Send(meld, wxEVT_BUTTON, kIdMeldClear);
    EXPECT_EQ(list->GetItemCount(), 0);
    meld->AddSources({U16(Root("a.pdf"))});
    Menu(meld, kIdMeldMenuClear);
    EXPECT_EQ(list->GetItemCount(), 0);

    // 6046: the merged book in a save dialog; 6047: the cover in an open dialog.
    dialogs->files = {{U16(Root("merged.quir"))}, {U16(Root("cover.png"))}};
    Send(meld, wxEVT_BUTTON, kIdMeldSave);
    EXPECT_EQ(Title(2), LoadUIText(607));
    EXPECT_NE(dialogs->fileDialogs[2].Style & wxFD_SAVE, 0);
    EXPECT_EQ(U8(meld->OutputPath()), Root("merged.quir"));
    Send(meld, wxEVT_BUTTON, kIdMeldCover);
    EXPECT_EQ(Title(3), LoadUIText(608));
    EXPECT_EQ(U8(meld->CoverPath()), Root("cover.png"));

    // 6045 and 6217: the template manager, on the page's template.
    Send(meld, wxEVT_BUTTON, kIdMeldCustom);
    Menu(meld, kIdMeldMenuModify);
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(U8(dialogs->calls[0].name), U8(dynamic_cast<wxComboBox*>(meld->FindWindow(kIdMeldType))->GetValue()));
    EXPECT_EQ(dialogs->calls[0].kindFilter, meld->GetTemplateType());

    // 6023 and 6024: each shows or hides the advanced row.
    const bool shown = meld->AdvancedShown();
    Send(meld, wxEVT_BUTTON, kIdMeldExpand);
    EXPECT_NE(meld->AdvancedShown(), shown);
    Send(meld, wxEVT_BUTTON, kIdMeldCollapse);
    EXPECT_EQ(meld->AdvancedShown(), shown);

    // 6012 and 6014: the fields' texts are kept.
    static_cast<wxTextCtrl*>(meld->FindWindow(kIdMeldOutput))->ChangeValue(wxString::FromUTF8(Root("typed.quir")));
    Send(meld, wxEVT_TEXT, kIdMeldOutput);
    EXPECT_EQ(U8(meld->OutputPath()), Root("typed.quir"));
    static_cast<wxTextCtrl*>(meld->FindWindow(kIdMeldCoverField))->ChangeValue("");
    Send(meld, wxEVT_TEXT, kIdMeldCoverField);
    EXPECT_TRUE(meld->CoverPath().empty());

    // Drops on the page add rows.
    Drop(meld, {Root("a.pdf"), Root("b.pdf"), Root("c.pdf")}, list->GetPosition() + wxPoint(20, 40));
    ASSERT_EQ(list->GetItemCount(), 3);

    // 6050: a click on the first header sorts, the direction reversing.
    ListEvent(list, wxEVT_LIST_COL_CLICK, -1, 0);
    const std::string first = U8(list->GetItemText(0, 0));
    ListEvent(list, wxEVT_LIST_COL_CLICK, -1, 0);
    EXPECT_NE(U8(list->GetItemText(0, 0)), first);

    // 6050: selection and deselection set the buttons.
    auto* del = dynamic_cast<CTovikStaticBitmap*>(meld->FindWindow(kIdMeldDelete));
    SelectRows(list, {1});
    ListEvent(list, wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_TRUE(del->IsEnabled());
    SelectRows(list, {});
    ListEvent(list, wxEVT_LIST_ITEM_DESELECTED, 1);
    EXPECT_FALSE(del->IsEnabled());

    // 6050: a right click on a row shows the context menu of 6212 to 6217.
    ListEvent(list, wxEVT_LIST_ITEM_RIGHT_CLICK, 0);
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(dialogs->menus[0], meld->ContextMenu());
    EXPECT_NE(dialogs->menus[0]->FindItem(kIdMeldMenuModify), nullptr);

    // 6212 and 6213 move the selected row.
    SelectRows(list, {1});
    const std::string moved = U8(list->GetItemText(1, 0));
    Menu(meld, kIdMeldMenuUp);
    EXPECT_EQ(U8(list->GetItemText(0, 0)), moved);
    Menu(meld, kIdMeldMenuDown);
    EXPECT_EQ(U8(list->GetItemText(1, 0)), moved);

    // 6051: the in-place drop-down writes its choice into the edited row and hides.
    SelectRows(list, {2});
    meld->EditTemplateCell();
    CTovikPopUpComboBox* editor = meld->TemplateEditor();
    ASSERT_NE(editor, nullptr);
    const int last = static_cast<int>(editor->GetCount()) - 1;
    editor->SetSelection(last);
    Send(list, wxEVT_COMBOBOX, kIdMeldTemplateEditor, last);
    EXPECT_EQ(U8(list->GetItemText(2, 1)), U8(editor->GetString(static_cast<unsigned>(last))));
    EXPECT_FALSE(editor->IsShown());

    // 6041: the template box sets its template in every row.
    auto* type = dynamic_cast<wxComboBox*>(meld->FindWindow(kIdMeldType));
    ASSERT_NE(type, nullptr);
    type->SetSelection(0);
    Send(meld, wxEVT_COMBOBOX, kIdMeldType);
    for (long i = 0; i < list->GetItemCount(); ++i)
        EXPECT_EQ(U8(list->GetItemText(i, 1)), U8(list->GetItemText(0, 1))) << i;
    EXPECT_NE(U8(list->GetItemText(2, 1)), U8(editor->GetString(static_cast<unsigned>(last))));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(PageEventTables, EveryEntryOfTheSplitPagesTableReachesItsHandler)
{
    frame->ShowSplitPage();
    auto* split = dynamic_cast<CSplitPanel*>(frame->Page(PageIndex::Split)->Window());
    ASSERT_NE(split, nullptr);
    CTovikListCtrl* list = split->TargetList();

    // 6055 on an empty page: the checks refuse with a message.
    Send(split, wxEVT_BUTTON, kIdSplitStart);
    EXPECT_EQ(boxes.size(), 1u);
    // 6056: the file to split in an open dialog.
    dialogs->files = {{U16(Root("a.pdf"))}};
    Send(split, wxEVT_BUTTON, kIdSplitBrowse);
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_EQ(Title(0), LoadUIText(568));
    EXPECT_EQ(U8(split->SourcePath()), Root("a.pdf"));
    // 6218 and the add button's click (no table entry): a target in a save dialog.
    dialogs->files = {{U16(Root("part-1.quir"))}, {U16(Root("part-2.quir"))}, {U16(Root("part-3.quir"))}};
    Menu(split, kIdSplitMenuAdd);
    EXPECT_EQ(Title(1), LoadUIText(569));
    ASSERT_EQ(list->GetItemCount(), 1);
    CTovikStaticBitmap* add = dynamic_cast<CTovikStaticBitmap*>(split->FindWindow(kIdSplitAdd));
    ASSERT_NE(add, nullptr);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(add);
    up.SetPosition(wxPoint(5, 5));
    add->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(list->GetItemCount(), 2);
    Menu(split, kIdSplitMenuAdd);
    EXPECT_EQ(list->GetItemCount(), 3);
    // 6043 and 6219 delete the selected rows; 6044 and 6220 clear.
    SelectRows(list, {0});
    Send(split, wxEVT_BUTTON, kIdSplitDelete);
    EXPECT_EQ(list->GetItemCount(), 2);
    SelectRows(list, {0});
    Menu(split, kIdSplitMenuDelete);
    EXPECT_EQ(list->GetItemCount(), 1);
    Send(split, wxEVT_BUTTON, kIdSplitClear);
    EXPECT_EQ(list->GetItemCount(), 0);
    split->AddTarget(U16(Root("part-9.quir")));
    Menu(split, kIdSplitMenuClear);
    EXPECT_EQ(list->GetItemCount(), 0);

    // 6007: the template manager on the page's template.
    Send(split, wxEVT_BUTTON, kIdSplitCustom);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(U8(dialogs->calls[0].name), U8(split->TemplateChoice()->GetValue()));
    // 6023 and 6024; 6047: the cover in an open dialog.
    const bool shown = split->AdvancedShown();
    Send(split, wxEVT_BUTTON, kIdSplitExpand);
    EXPECT_NE(split->AdvancedShown(), shown);
    Send(split, wxEVT_BUTTON, kIdSplitCollapse);
    EXPECT_EQ(split->AdvancedShown(), shown);
    dialogs->files = {{U16(Root("cover.png"))}};
    Send(split, wxEVT_BUTTON, kIdSplitCover);
    EXPECT_EQ(Title(4), LoadUIText(572));
    EXPECT_EQ(U8(split->CoverPath()), Root("cover.png"));
    EXPECT_TRUE(split->AllCoversBox()->IsEnabled());
    // 6014: an emptied cover field clears and disables the all-covers box.
    split->SetAllCovers(true);
    static_cast<wxTextCtrl*>(split->FindWindow(kIdSplitCoverField))->ChangeValue("");
    Send(split, wxEVT_TEXT, kIdSplitCoverField);
    EXPECT_TRUE(split->CoverPath().empty());
    EXPECT_FALSE(split->AllCoversBox()->IsChecked());
    EXPECT_FALSE(split->AllCoversBox()->IsEnabled());
    // 6011: the source field's text is kept; empty, it disables add and start.
    static_cast<wxTextCtrl*>(split->FindWindow(kIdSplitSource))->ChangeValue("");
    Send(split, wxEVT_TEXT, kIdSplitSource);
    EXPECT_TRUE(split->SourcePath().empty());
    EXPECT_FALSE(add->IsEnabled());
    // Drops on the page: the first accepted file becomes the file to split.
    Drop(split, {Root("b.pdf")}, split->FindWindow(kIdSplitSource)->GetPosition() + wxPoint(10, 5));
    EXPECT_EQ(U8(split->SourcePath()), Root("b.pdf"));

    // 6053: sorting, selection, deselection and the right click.
    split->AddTarget(U16(Root("x-1.quir")));
    split->AddTarget(U16(Root("y-2.quir")));
    ASSERT_EQ(list->GetItemCount(), 2);
    ListEvent(list, wxEVT_LIST_COL_CLICK, -1, 0);
    const std::string first = U8(list->GetItemText(0, 0));
    ListEvent(list, wxEVT_LIST_COL_CLICK, -1, 0);
    EXPECT_NE(U8(list->GetItemText(0, 0)), first);
    auto* del = dynamic_cast<CTovikStaticBitmap*>(split->FindWindow(kIdSplitDelete));
    SelectRows(list, {0});
    ListEvent(list, wxEVT_LIST_ITEM_SELECTED, 0);
    EXPECT_TRUE(del->IsEnabled());
    SelectRows(list, {});
    ListEvent(list, wxEVT_LIST_ITEM_DESELECTED, 0);
    EXPECT_FALSE(del->IsEnabled());
    ListEvent(list, wxEVT_LIST_ITEM_RIGHT_CLICK, 0);
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(dialogs->menus[0], split->ContextMenu());
    EXPECT_NE(dialogs->menus[0]->FindItem(kIdSplitMenuAdd), nullptr);

    // 6009: the chosen template is the job's.
    wxComboBox* choice = split->TemplateChoice();
    ASSERT_GT(choice->GetCount(), 1u);
    choice->SetSelection(static_cast<int>(choice->GetCount()) - 1);
    Send(split, wxEVT_COMBOBOX, kIdSplitTemplate);
    EXPECT_EQ(U8(split->Snapshot().templateName), U8(choice->GetString(choice->GetCount() - 1)));
}

TEST_F(PageEventTables, EveryEntryOfTheTaskListsTableReachesItsHandler)
{
    frame->ShowResultPage();
    auto* tasks = dynamic_cast<CResultPanel*>(frame->FindWindow(kIdPageResult));
    ASSERT_NE(tasks, nullptr);
    CTovikListCtrl* list = tasks->List();
    auto add = [&](int32_t jobId, const std::string& target, int flags = 0, int type = 1) {
        TaskRowRequest row;
        row.Source = U16(Root("a.pdf"));
        row.Target = U16(target);
        row.JobId = jobId;
        row.RowFlags = flags;
        row.JobType = type;
        tasks->AddTaskRow(row);
    };
    auto select = [&](int32_t jobId) {
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, static_cast<int32_t>(list->GetItemData(i)) == jobId ? wxLIST_STATE_SELECTED : 0,
                               wxLIST_STATE_SELECTED);
        PumpEvents(10);
    };
    auto state = [&](int32_t jobId) { return tasks->Tasks().Row(jobId)->State; };
    add(9001, Root("one.quir"));
    add(9002, Root("two.quir"));

    // 6057 and 6105 skip waiting tasks; 6058 puts them back.
    select(9001);
    Send(tasks, wxEVT_BUTTON, kIdResultSkip);
    EXPECT_EQ(state(9001), kRowSkipped);
    Send(tasks, wxEVT_BUTTON, kIdResultBegin);
    EXPECT_EQ(state(9001), kRowWaiting);
    Menu(tasks, kIdMenuSkip);
    EXPECT_EQ(state(9001), kRowSkipped);

    // 6096: a selection and a deselection set the buttons.
    ListEvent(list, wxEVT_LIST_ITEM_SELECTED, 0);
    EXPECT_TRUE(tasks->Button(kIdResultBegin)->IsEnabled());
    select(0);
    ListEvent(list, wxEVT_LIST_ITEM_DESELECTED, 0);
    EXPECT_FALSE(tasks->Button(kIdResultBegin)->IsEnabled());

    // The timer (also id 6096) writes the elapsed time of a converting task
    // and sets the skip button from the selection.
    tasks->OnJobStarted(9002);
    select(9002);
    const long row9002 = list->FindItem(-1, 9002);
    ASSERT_GE(row9002, 0);
    list->SetItem(row9002, 3, "");
    tasks->Button(kIdResultSkip)->DisableButton();
    wxTimer timer(tasks, kIdResultList);
    wxTimerEvent tick(timer);
    tasks->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(U8(list->GetItemText(row9002, 3)).rfind("00:00:0", 0), 0u) << U8(list->GetItemText(row9002, 3));
    EXPECT_TRUE(tasks->Button(kIdResultSkip)->IsEnabled());

    // 6059 and 6102 hand a successful task's book to the desktop; 6106 and
    // 6107 its folders.
    sandbox.WriteFile(Root("two.quir"), "book");
    JobInfoRecord done {};
    done.JobId = 9002;
    done.Type = kJobInfoSucceeded;
    tasks->OnJobInfo(done);
    ASSERT_EQ(state(9002), kRowSucceeded);
    select(9002);
    Send(tasks, wxEVT_BUTTON, kIdResultPreview);
    Menu(tasks, kIdMenuPreview);
    Menu(tasks, kIdMenuTargetFolder);
    Menu(tasks, kIdMenuSourceFolder);
    ASSERT_EQ(dialogs->desktopOpens.size(), 4u);
    EXPECT_EQ(U8(dialogs->desktopOpens[0]), Root("two.quir"));
    EXPECT_EQ(U8(dialogs->desktopOpens[1]), Root("two.quir"));
    EXPECT_EQ(U8(dialogs->desktopOpens[2]), sandbox.Root());
    EXPECT_EQ(U8(dialogs->desktopOpens[3]), sandbox.Root());

    // 6096: a right click on a row shows the menu of 6102 to 6107.
    ListEvent(list, wxEVT_LIST_ITEM_RIGHT_CLICK, 0);
    ASSERT_EQ(dialogs->menus.size(), 1u);
    EXPECT_EQ(dialogs->menus[0], tasks->ContextMenu());

    // 6101: the in-place target chooser of a split task writes the chosen target.
    add(9003, Root("s-1.quir"), 0, 3);
    TaskJob job;
    job.JobId = 9003;
    job.Type = 3;
    job.Targets = {U16(Root("s-1.quir")), U16(Root("s-2.quir"))};
    tasks->AddJobRecord(job);
    select(9003);
    tasks->ShowTargetChooser();
    ASSERT_NE(tasks->TargetChooser(), nullptr);
    tasks->TargetChooser()->SetSelection(1);
    Send(list, wxEVT_COMBOBOX, kIdResultChooser, 1);
    bool chosen = false;
    for (long i = 0; i < list->GetItemCount(); ++i)
        chosen = chosen || (static_cast<int32_t>(list->GetItemData(i)) == 9003 && U8(list->GetItemText(i, 1)) == "s-2.quir");
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(tasks->TargetChooser()->IsShown());

    // 6103 deletes the selected tasks, 6104 clears the rest.
    select(9001);
    Menu(tasks, kIdMenuDelete);
    EXPECT_EQ(tasks->Tasks().Row(9001), nullptr);
    Menu(tasks, kIdMenuClear);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace

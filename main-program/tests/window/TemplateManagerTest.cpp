// The template manager in process over a frame that holds the template list:
// the tree on the current template, the five pages loading and committing the
// record, OK saving (read back by configparser and crudini), a failed save
// keeping the dialog open, the question before leaving a changed template,
// Add, Delete, rename and Save As, and names that would leave ParamTPL.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <set>

#include "DlgTPL.h"
#include "MainFolders.h"
#include "TPLAdvancePanel.h"
#include "TPLFontPanel.h"
#include "TPLGeneralPanel.h"
#include "TPLImagePanel.h"
#include "TPLPagePanel.h"
#include "TovikControls.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"

namespace {

using namespace dravo::guitest;

// Text that is not valid UTF-8 becomes an empty string, so a bad literal shows up as a failed
// comparison instead of an access to an empty optional.
std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }
std::string U8(const wxString& s) { return s.utf8_string(); }

// The main frame's part: the list and what the manager tells it.
class ManagerFrame : public wxFrame, public ITemplateManagerFrame
{
public:
    // The list is read once, in the constructor, so template files have to be on disk before the
    // frame is created; SetUp keeps that order.
    ManagerFrame() : wxFrame(nullptr, wxID_ANY, "frame") { LoadTemplateList(list); }
    // Hands out the member itself, so entries the manager adds or removes are the ones Listed sees
    // afterwards.
    std::vector<TemplateListEntry>& EditableTemplateList() override { return list; }
    void OnTemplateChanged(const std::u16string& name) override { changed.push_back(name); }
    void OnTemplateDeleted(const std::u16string& name) override { deleted.push_back(name); }
    // Renames by copying to the new path and then removing the old file, and reports the new path
    // through newPath only on success. The copied bytes stay as they were, so the name stored
    // inside the file has to be updated by the caller.
    bool RenameTemplateFile(const std::u16string& oldName, const std::u16string& newName,
                            const std::u16string& oldPath, std::u16string& newPath) override
    {
        renames.push_back(oldName + u">" + newName);
        const std::u16string target = RenamedTemplatePath(newName);
        auto from = platform::Utf16ToUtf8(oldPath);
        auto to = platform::Utf16ToUtf8(target);
        std::error_code ec;
        // The conditions are tested left to right, so the paths are dereferenced only once both
        // conversions succeeded. copy_file without options refuses an existing target, so a rename
        // cannot overwrite another template.
        if (target.empty() || !from || !to || !std::filesystem::copy_file(*from, *to, ec))
            return false;
        // The old file goes only after the copy succeeded; a failed copy leaves both the file and
        // the list untouched.
        std::filesystem::remove(*from, ec);
        // The entry is replaced in place with its kind carried over, so its position in the list
        // stays the same.
        for (TemplateListEntry& e : list)
            if (e.name == oldName)
                e = {newName, target, e.kind};
        newPath = target;
        return true;
    }
    bool Listed(const std::u16string& name) const
    {
        for (const TemplateListEntry& e : list)
            if (e.name == name)
                return true;
        return false;
    }

    std::vector<TemplateListEntry> list;
    // Each records the manager's calls in order; a rename is kept as "old>new", for example "Book
    // A5>Book".
    std::vector<std::u16string> changed, deleted, renames;
};

// Gives each test its own sandbox with two user templates, a frame and recorders for messages and
// questions. GoogleTest builds a new fixture object per test, so nothing recorded or answered
// carries over.
class TemplateManager : public ::testing::Test
{
protected:
    // The order matters: the language is set before controls take their labels, and the templates
    // are written before the frame reads the list.
    void SetUp() override
    {
        SetLanguageFile("ENU");
        // Mine is kind 1 with size index 6 (210 x 297, shown as A4); Slim is kind 2 with index 4
        // (148 x 210, shown as A5). The differing kinds and sizes are what the filter and
        // "Default" checks rely on.
        WriteTemplate("Mine", "1", "6", "210", "297");
        WriteTemplate("Slim", "2", "4", "148", "210");
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(U8(text)); });
        // The answer is read from answerYes at each call, so a test can switch between Yes and No
        // while a dialog is open.
        SetControlQuestionHandler([this](wxWindow*, const wxString& text) {
            questions.push_back(U8(text));
            return answerYes;
        });
        frame = new ManagerFrame;
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, so events are pumped to let it go
        // while the handlers, which capture this fixture, are still in place.
        frame->Destroy();
        PumpEvents(30);
        SetControlMessageHandler(nullptr);
        SetControlQuestionHandler(nullptr);
    }
    void SetLanguageFile(const char* language)
    {
        // The file has to be written before the reload below, and the reload has to come before
        // the language is applied, or the labels compared in the tests would be in the earlier
        // language.
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          std::string("[LanguageVersion]\r\nLanguage=") + language + "\r\n");
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
    }
    // Ends with a slash, so file names are appended directly.
    std::string User() const { return sandbox.DataFolder() + "ParamTPL/"; }
    void WriteTemplate(const std::string& name, const std::string& kind, const std::string& sizeIndex,
                       const std::string& width, const std::string& height)
    {
        // Writes just the keys the tests start from; any other key is absent and has to come from
        // the manager's defaults. The image values 150 and 4 differ from the 300 and 3 that the
        // saving test enters, so a save that wrote nothing would be noticed.
        sandbox.WriteFile(User() + name + ".tplx",
                          "[GeneralInformation]\r\nParameterTemplateName=" + name + "\r\nQUIRFileType=" + kind +
                              "\r\n[NormalInformation]\r\nQUIRVersion=2\r\n[JobOptionGeneral]\r\nPageSizeIndex=" + sizeIndex +
                              "\r\nPageSizeWidth=" + width + "\r\nPageSizeHeight=" + height +
                              "\r\n[JobOptionImage]\r\nColorImageResolution=150\r\nColorImageType=4\r\n");
    }
    // A key of a template file as configparser reads it (GBK decoded).
    std::string Key(const std::string& file, const std::string& section, const std::string& key)
    {
        // The dump is expected as section|key|value lines. The pattern is anchored at the start
        // and closed by "|", so a key that is merely a prefix of another does not match, and cut
        // takes the third field. A missing key gives an empty string. The path is in single
        // quotes, so names with spaces such as "Book A5.tplx" work, but a quote in a name would
        // not.
        CommandResult r = RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + file +
                                     "' gbk | grep '^" + section + "|" + key + "|' | cut -d'|' -f3");
        std::string v = r.output;
        // Drops the line end that the shell tools add, and a carriage return left from the file's
        // CRLF lines, so results compare equal to plain strings.
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
            v.pop_back();
        return v;
    }
    std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
    {
        // A second, independent reader for the same file. The text is converted to UTF-8 first and
        // piped in, with "-" making crudini read standard input. Section and key are not quoted,
        // so each must be a single shell word.
        std::string v = RunCommand("iconv -f gbk -t utf-8 '" + file + "' | crudini --get - " + section + " " + key).output;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
            v.pop_back();
        return v;
    }
    // Every file below the sandbox, for the checks that nothing lands outside ParamTPL.
    std::set<std::string> Files() const
    {
        // A set makes two snapshots comparable whatever order the directory walk returns. Only
        // regular files are taken, so a new empty folder does not show up as a difference.
        std::set<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(sandbox.Root()))
            if (e.is_regular_file())
                files.insert(e.path().string());
        return files;
    }
    // Runs the dialog modally: `drive` works on it once it shows; then OK
    // (unless the drive closed it), and Cancel if OK left it open.
    int RunModal(const std::u16string& name, int filter, const std::function<void(CDlgTPL&)>& drive,
                 bool* stayedOpen = nullptr, std::u16string* chosen = nullptr)
    {
        // ShowModal blocks until the dialog ends, so the test's work runs from a timer inside the
        // modal loop. The dialog lives on the stack and is gone when this method returns; drive
        // must not keep references to it.
        CDlgTPL dialog(frame, wxID_ANY, name, "QUIR Template Manager", filter);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A tick that comes before the modal loop is running is ignored; the timer repeats, so
            // a later tick does the work.
            if (!dialog.IsModal())
                return;
            // Stopped before drive runs, because drive may pump events and another tick would then
            // start it a second time.
            timer.Stop();
            drive(dialog);
            // A drive that ended the dialog itself, for example through OnCancel, must not have OK
            // pressed after it.
            if (!dialog.IsModal())
                return;
            wxCommandEvent ok(wxEVT_BUTTON, kIdTplOK);
            dialog.OnOK(ok);
            // Still modal after OK means OK did not close the dialog. stayedOpen is only ever set
            // to true, so the caller has to start it at false.
            if (dialog.IsModal()) {
                if (stayedOpen)
                    *stayedOpen = true;
                // Without this the modal loop would go on and ShowModal would never return,
                // hanging the test.
                dialog.EndModal(wxID_CANCEL);
            }
        });
        // Has to start before ShowModal, which does not return until the timer's handler has ended
        // the dialog.
        timer.Start(30);
        const int result = dialog.ShowModal();
        // Read after the modal loop but before the dialog is destroyed, so it is the name a caller
        // would pick up after closing.
        if (chosen)
            *chosen = dialog.GetTemplateName();
        return result;
    }
    static void Click(wxWindow* page, int id)
    {
        // The event is processed synchronously, so its effects can be checked as soon as Click
        // returns. It is given to the page directly; no button is pressed.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(click);
    }
    static void Choose(wxComboBox* box, int entry)
    {
        // SetSelection sends no event of its own, so the selection is made first and the event a
        // user's choice would send follows by hand. Handlers that read the box then see the new
        // entry.
        box->SetSelection(entry);
        wxCommandEvent select(wxEVT_COMBOBOX, box->GetId());
        select.SetInt(entry);
        select.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(select);
    }
    static void Tick(wxCheckBox* box, bool value)
    {
        // Same as in Choose: SetValue is silent, so the click event has to be sent separately,
        // with the new state in its integer.
        box->SetValue(value);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetInt(value);
        click.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(click);
    }
    template <class T>
    static T* Child(wxWindow* page, int id)
    {
        // Gives null when the page has no window with this id or when it is of another type;
        // callers dereference the result directly, so a wrong id ends in a crash, not in a failed
        // check.
        return dynamic_cast<T*>(page->FindWindow(id));
    }
    // What the new-template dialog does on OK with a name.
    static void NewTemplateOk(CDlgTPL& d, const std::u16string& name, const std::u16string& reference)
    {
        // The name is checked first, so a refused name changes nothing. CommitPages comes before
        // AddTemplate so that edits still in the page controls reach the new template, and OK is
        // enabled only if it was really added.
        if (d.ValidateNewName(name)) {
            d.CommitPages();
            if (d.AddTemplate(name, reference))
                d.EnableOKButton(true);
        }
    }

    // Declared first and therefore destroyed last, after everything in the fixture that may refer
    // to its files.
    Sandbox sandbox;
    // Owned by wxWidgets once created; TearDown releases it with Destroy, never with delete.
    ManagerFrame* frame = nullptr;
    std::vector<std::string> messages, questions;
    bool answerYes = true;
};

TEST_F(TemplateManager, OpensOnTheTemplateWithItsTreePagesAndButtons)
{
    // Shown nowhere and created on the heap, so it has to be released with Destroy. The
    // constructor alone must select the template and fill the pages.
    auto* dialog = new CDlgTPL(frame, wxID_ANY, u"Mine", "QUIR Template Manager", 0);
    EXPECT_EQ(dialog->GetTemplateName(), u"Mine");
    EXPECT_EQ(dialog->CurrentPath(), U16(User() + "Mine.tplx"));
    EXPECT_EQ(dialog->ShownPage(), 1);
    EXPECT_TRUE(dialog->FindWindow(kIdTplDelete)->IsEnabled());
    // OK and Apply stay off until something changes; Delete is on because Mine is a user template.
    EXPECT_FALSE(dialog->FindWindow(kIdTplOK)->IsEnabled());
    EXPECT_FALSE(dialog->FindWindow(kIdTplApply)->IsEnabled());
    const std::pair<int, const char*> buttons[] = {{kIdTplAdd, "Add"}, {kIdTplDelete, "Delete"},
                                                   {kIdTplSaveAs, "Save As..."}, {kIdTplOK, "OK"},
                                                   {kIdTplCancel, "Cancel"}, {kIdTplApply, "Apply"}};
    for (const auto& [id, label] : buttons)
        EXPECT_EQ(U8(dialog->FindWindow(id)->GetLabel()), label);
    EXPECT_EQ(dialog->Page(2)->GetId(), kIdImagePage);
    EXPECT_EQ(dialog->Page(5)->GetId(), kIdAdvancePage);
    EXPECT_GE(dialog->GetPageWidth(), 410);

    // The page item "Page" of Mine shows the page options with A4.
    CTovikTreeControl* tree = dialog->Tree();
    wxTreeItemIdValue cookie;
    wxTreeItemId mine;
    // Walks the top-level items only, since those are the templates; the pages are their children.
    for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
         i = tree->GetNextChild(tree->GetRootItem(), cookie))
        if (tree->GetItemText(i) == "Mine")
            mine = i;
    ASSERT_TRUE(mine.IsOk());
    wxTreeItemId page = tree->GetFirstChild(mine, cookie);
    // Three steps from the first child lead to the fourth one, which corresponds to page number 4.
    for (int k = 1; k < 4; ++k)
        page = tree->GetNextSibling(page);
    EXPECT_EQ(tree->GetItemText(page), "Page");
    // Selecting through the tree takes the same path as a user's click, and the events are pumped
    // so that the page has switched before it is checked.
    tree->SelectItem(page);
    PumpEvents(20);
    EXPECT_EQ(dialog->ShownPage(), 4);
    EXPECT_EQ(U8(dialog->PageSizePage()->SizeList()->GetValue()), "A4");
    // The file holds a bare "210"; the unit is added for display. With a named size such as A4 the
    // width cannot be edited.
    EXPECT_EQ(U8(dialog->PageSizePage()->Field(kIdPageWidth)->GetValue()), "210 mm");
    EXPECT_FALSE(dialog->PageSizePage()->Field(kIdPageWidth)->IsEditable());
    EXPECT_FALSE(dialog->FindWindow(kIdTplDelete)->IsEnabled());  // a page item
    // Loading a template and moving to one of its pages must not count as a change, or leaving it
    // would ask a needless question.
    EXPECT_FALSE(dialog->IsModified());
    EXPECT_TRUE(frame->changed.size() >= 1u);
    dialog->Destroy();

    // A system template: Delete off. A kind filter of 2 lists QUIR/A templates only.
    dialog = new CDlgTPL(frame, wxID_ANY, u"QUIR", "t", 0);
    EXPECT_FALSE(dialog->FindWindow(kIdTplDelete)->IsEnabled());
    dialog->Destroy();
    // Slim was written with file type 2 and Mine with 1, so Mine must be missing from this tree.
    dialog = new CDlgTPL(frame, wxID_ANY, u"Slim", "t", 2);
    std::vector<std::string> listed;
    tree = dialog->Tree();
    for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
         i = tree->GetNextChild(tree->GetRootItem(), cookie))
        listed.push_back(U8(tree->GetItemText(i)));
    EXPECT_EQ(listed, (std::vector<std::string>{"QUIR/A", "Slim"}));
    dialog->Destroy();

    // A name that is not listed selects nothing and shows the values of a file without keys.
    dialog = new CDlgTPL(frame, wxID_ANY, u"Nowhere", "t", 0);
    EXPECT_EQ(dialog->GetTemplateName(), u"Nowhere");
    // The name is kept although no file belongs to it; the empty path is what tells the two cases
    // apart.
    EXPECT_TRUE(dialog->CurrentPath().empty());
    EXPECT_EQ(dialog->ShownPage(), 1);
    EXPECT_EQ(U8(dialog->GeneralPage()->VersionBox()->GetValue()), "QUIR 1.2");  // a file without keys: kind 1, version 2
    dialog->Destroy();
    PumpEvents(20);
}

TEST_F(TemplateManager, OkSavesWhatThePagesChangedAndReopeningShowsIt)
{
    std::u16string chosen;
    // RunModal presses OK after the lambda, so everything changed on the pages is committed and
    // saved in one go. The files are then read with outside tools, so a matching mistake in the
    // program's own reader and writer cannot hide.
    EXPECT_EQ(RunModal(u"Mine", 0,
                       [&](CDlgTPL& d) {
                           // The page options: "Default" selects A5.
                           Click(d.PageSizePage(), kIdPageDefault);
                           EXPECT_TRUE(d.IsModified());
                           EXPECT_TRUE(d.FindWindow(kIdTplOK)->IsEnabled());
                           // SetValue, unlike ChangeValue, sends a text event, so the page's
                           // handler runs as if the text had been typed.
                           d.PageSizePage()->Field(kIdPageTop)->SetValue("12.5 mm");
                           // The image page: a resolution and a format.
                           Child<CTovikTextCtrl>(d.ImagePage(), kIdImageColorDpi)->SetValue("300");
                           // The template starts with type 4, so entry 3 is a real change; the
                           // entry number is expected in the file unchanged.
                           Choose(d.ImagePage()->FormatBox(0), 3);
                           // The general page: version 1.1 and the WORD option.
                           Choose(d.GeneralPage()->VersionBox(), 0);
                           Tick(Child<wxCheckBox>(d.GeneralPage(), kIdGeneralWord), true);
                           // The advanced page: blank lines dropped.
                           Tick(Child<wxCheckBox>(d.AdvancedPage(), kIdAdvanceFilter), true);
                       },
                       nullptr, &chosen),
              wxID_OK);
    EXPECT_EQ(chosen, u"Mine");
    const std::string file = User() + "Mine.tplx";
    // "Default" took Mine from index 6 with 210 x 297 to index 4 with 148 x 210, so index, width
    // and height all have to be rewritten together.
    EXPECT_EQ(Key(file, "JobOptionGeneral", "PageSizeIndex"), "4");
    EXPECT_EQ(Key(file, "JobOptionGeneral", "PageSizeWidth"), "148");
    EXPECT_EQ(Crudini(file, "JobOptionGeneral", "PageSizeHeight"), "210");
    // Entered as "12.5 mm" and stored without the unit, with the fraction kept.
    EXPECT_EQ(Crudini(file, "JobOptionGeneral", "PageMarginTop"), "12.5");
    EXPECT_EQ(Key(file, "JobOptionImage", "ColorImageResolution"), "300");
    EXPECT_EQ(Key(file, "JobOptionImage", "ColorImageType"), "3");
    // Entry 0 of the version box, "QUIR 1.1", is stored as 1; the file started with 2.
    EXPECT_EQ(Key(file, "NormalInformation", "QUIRVersion"), "1");
    EXPECT_EQ(Key(file, "GeneralInformation", "ParameterTemplateName"), "Mine");

    // Reopening shows the values.
    auto* dialog = new CDlgTPL(frame, wxID_ANY, u"Mine", "t", 0);
    EXPECT_EQ(U8(dialog->PageSizePage()->SizeList()->GetValue()), "A5");
    EXPECT_EQ(U8(dialog->PageSizePage()->Field(kIdPageTop)->GetValue()), "12.5 mm");
    EXPECT_EQ(U8(Child<CTovikTextCtrl>(dialog->ImagePage(), kIdImageColorDpi)->GetValue()), "300");
    EXPECT_EQ(U8(dialog->GeneralPage()->VersionBox()->GetValue()), "QUIR 1.1");
    EXPECT_FALSE(dialog->GeneralPage()->ReadingShown());
    EXPECT_TRUE(Child<wxCheckBox>(dialog->GeneralPage(), kIdGeneralWord)->GetValue());
    EXPECT_TRUE(Child<wxCheckBox>(dialog->AdvancedPage(), kIdAdvanceFilter)->GetValue());
    // Reading back the saved values must not mark the template as changed.
    EXPECT_FALSE(dialog->IsModified());
    dialog->Destroy();
    PumpEvents(20);

    // Cancel saves nothing.
    const std::string before = sandbox.ReadFile(file);
    CDlgTPL cancelled(frame, wxID_ANY, u"Mine", "t", 0);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!cancelled.IsModal())
            return;
        timer.Stop();
        // Mine is already A5 after the save above, so "Default" alone changes nothing; choosing
        // entry 5 makes the change that Cancel has to drop.
        Click(cancelled.PageSizePage(), kIdPageDefault);
        Choose(cancelled.PageSizePage()->SizeList(), 5);
        wxCommandEvent cancel(wxEVT_BUTTON, kIdTplCancel);
        cancelled.OnCancel(cancel);
    });
    timer.Start(30);
    EXPECT_EQ(cancelled.ShowModal(), wxID_CANCEL);
    // Compares the whole file, so even a rewrite with equal values but another layout would fail.
    EXPECT_EQ(sandbox.ReadFile(file), before);
}

TEST_F(TemplateManager, AFailedSaveShowsAnErrorAndKeepsTheDialogOpenWithItsChanges)
{
    bool stayed = false;
    const std::string file = User() + "Mine.tplx";
    RunModal(u"Mine", 0,
             [&](CDlgTPL& d) {
                 Click(d.PageSizePage(), kIdPageDefault);
                 // The template's file can no longer be replaced.
                 std::filesystem::remove(file);
                 // A folder now stands under the template's name, and the entry inside it keeps a
                 // plain remove from clearing it away, so the save cannot put a file there.
                 std::filesystem::create_directory(file);
                 std::filesystem::create_directory(file + "/keep");
             },
             &stayed);
    // Tells a refused OK from a normal close: RunModal sets this only if the dialog was still
    // modal after OnOK.
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Failed to save the template, please check whether the specific directory has writing "
                           "permission.");
    std::filesystem::remove_all(file);
}

TEST_F(TemplateManager, LeavingAChangedTemplateAsksAndNoDiscards)
{
    const std::string mine = User() + "Mine.tplx";
    const std::string before = sandbox.ReadFile(mine);
    answerYes = false;
    // RunModal presses OK at the end, with an unchanged Mine selected again. The file must
    // therefore match the earlier copy even after that OK, which shows the edit was discarded and
    // not just postponed.
    RunModal(u"Mine", 0, [&](CDlgTPL& d) {
        Click(d.PageSizePage(), kIdPageDefault);
        // Changing the selection is what triggers the question. A failing ASSERT leaves only this
        // lambda, and RunModal still goes on to close the dialog.
        ASSERT_TRUE(d.Tree()->SelectTemplateItem(u"Slim"));
        PumpEvents(20);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "Mine template has been modified, to save it?");
        // Answering No drops the changes but still moves on to the newly selected template.
        EXPECT_EQ(d.GetTemplateName(), u"Slim");
        EXPECT_FALSE(d.IsModified());
        // A changed system template asks whether to save it as a new template.
        ASSERT_TRUE(d.Tree()->SelectTemplateItem(u"QUIR"));
        PumpEvents(20);
        Click(d.PageSizePage(), kIdPageDefault);
        // Stands in for the new-template dialog; if it is called, the name it is offered must be
        // the first numbered one, "QUIR(1)".
        d.runNewTemplateDialog = [&](const wxString& name) { EXPECT_EQ(U8(name), "QUIR(1)"); };
        ASSERT_TRUE(d.Tree()->SelectTemplateItem(u"Mine"));
        PumpEvents(20);
        // The count includes the question about Mine; going from the unchanged Slim to QUIR must
        // not have added one.
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[1], "System template cannot be modified, to save it as a new template?");
    });
    EXPECT_EQ(sandbox.ReadFile(mine), before);
}

TEST_F(TemplateManager, AddRenameDeleteAndSaveAs)
{
    RunModal(u"QUIR", 0, [&](CDlgTPL& d) {
        // Add from "QUIR": the default name, then a new file with the page's values.
        std::vector<std::string> offered;
        // Runs inside OnAdd in place of the dialog, so the new template exists by the time OnAdd
        // returns.
        d.runNewTemplateDialog = [&](const wxString& name) {
            offered.push_back(U8(name));
            NewTemplateOk(d, u"Book A5", d.CurrentPath());
        };
        Click(d.PageSizePage(), kIdPageDefault);
        answerYes = false;  // the changed system template is not saved as a new one first
        wxCommandEvent add(wxEVT_BUTTON, kIdTplAdd);
        d.OnAdd(add);
        EXPECT_EQ(offered, (std::vector<std::string>{"QUIR(1)"}));
        EXPECT_EQ(d.GetTemplateName(), u"Book A5");
        EXPECT_TRUE(frame->Listed(u"Book A5"));
        // Index 4 comes from the "Default" click on QUIR, although QUIR itself was not saved: the
        // committed page values went into the new file.
        EXPECT_EQ(Key(User() + "Book A5.tplx", "JobOptionGeneral", "PageSizeIndex"), "4");
        EXPECT_EQ(Key(User() + "Book A5.tplx", "GeneralInformation", "ParameterTemplateName"), "Book A5");
        EXPECT_EQ(d.Tree()->GetItemText(d.Tree()->GetSelection()), "Book A5");
        EXPECT_TRUE(d.FindWindow(kIdTplOK)->IsEnabled());

        // A name taken without regard to case is refused.
        messages.clear();
        // Differs from "Book A5" only in case, and must be refused with exactly one message.
        EXPECT_FALSE(d.ValidateNewName(u"book a5"));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Template already exists, please rename the template!");

        // Rename through the tree's label edit.
        wxTreeEvent edit(wxEVT_TREE_END_LABEL_EDIT, d.Tree(), d.Tree()->GetSelection());
        // The finished edit is passed straight to the tree's handler, so no edit control has to be
        // opened. The item is the current selection, "Book A5".
        edit.SetLabel("Book");
        edit.SetEditCanceled(false);
        d.Tree()->OnEndLabelEdit(edit);
        EXPECT_EQ(frame->renames, (std::vector<std::u16string>{u"Book A5>Book"}));
        EXPECT_EQ(d.GetTemplateName(), u"Book");
        EXPECT_FALSE(std::filesystem::exists(User() + "Book A5.tplx"));
        // The frame's rename only copies the file, so finding "Book" here shows that the manager
        // rewrote the stored name as well.
        EXPECT_EQ(Crudini(User() + "Book.tplx", "GeneralInformation", "ParameterTemplateName"), "Book");

        // Save As into another folder: an export, the tree unchanged.
        const std::string elsewhere = sandbox.Root() + "/export/";
        // Taken before the export, to compare against both the export and the later save into
        // ParamTPL.
        const size_t items = d.Tree()->GetCount();
        // Replaces the file dialog; an empty optional would mean that the user cancelled.
        d.askSavePath = [&](const wxString& folder, const wxString& name) -> std::optional<wxString> {
            EXPECT_EQ(U8(folder), User());
            EXPECT_EQ(U8(name), "Book(1)");
            return wxString::FromUTF8(elsewhere + "Shared.tplx");
        };
        wxCommandEvent saveAs(wxEVT_BUTTON, kIdTplSaveAs);
        d.OnSaveAs(saveAs);
        // The export carries the current page values, yet the frame's list and the tree must not
        // learn of it, because the file lies outside ParamTPL.
        EXPECT_EQ(Key(elsewhere + "Shared.tplx", "JobOptionGeneral", "PageSizeIndex"), "4");
        EXPECT_EQ(d.Tree()->GetCount(), items);
        EXPECT_FALSE(frame->Listed(u"Shared"));
        // Save As into ParamTPL adds and selects the template.
        d.askSavePath = [&](const wxString&, const wxString&) -> std::optional<wxString> {
            return wxString::FromUTF8(User() + "Copy.tplx");
        };
        d.OnSaveAs(saveAs);
        EXPECT_TRUE(frame->Listed(u"Copy"));
        EXPECT_EQ(d.GetTemplateName(), u"Copy");
        // A template brings its page items along, so the check asks only for more items, not for a
        // fixed number.
        EXPECT_GT(d.Tree()->GetCount(), items);

        // Delete asks, removes the file, the entry and the item.
        answerYes = true;
        // Earlier steps may have recorded questions of their own; clearing them lets the check
        // below demand exactly one.
        questions.clear();
        wxCommandEvent del(wxEVT_BUTTON, kIdTplDelete);
        d.OnDelete(del);
        EXPECT_EQ(questions, (std::vector<std::string>{"Are you sure to delete this template?"}));
        EXPECT_FALSE(std::filesystem::exists(User() + "Copy.tplx"));
        EXPECT_FALSE(frame->Listed(u"Copy"));
        EXPECT_EQ(frame->deleted, (std::vector<std::u16string>{u"Copy"}));
        // Some other template has to become current, since the deleted one can no longer be shown
        // or saved.
        EXPECT_NE(d.GetTemplateName(), u"Copy");
        wxCommandEvent cancel(wxEVT_BUTTON, kIdTplCancel);
        // Ends the dialog here, so RunModal does not press OK afterwards.
        d.OnCancel(cancel);
    });
}

TEST_F(TemplateManager, NamesThatWouldLeaveTheTemplateFolderAreRefused)
{
    // Taken after SetUp has written its files, so only what this test causes can differ.
    const std::set<std::string> before = Files();
    RunModal(u"Mine", 0, [&](CDlgTPL& d) {
        // "a/../../x" loses its "/" and stays in ParamTPL; the others would
        // begin with "." and are refused (message 177).
        for (const char16_t* name : {u"a/../../x", u"../y", u".z"}) {
            // Cleared for each name, so the count below belongs to that name alone.
            messages.clear();
            d.runNewTemplateDialog = [&](const wxString&) { NewTemplateOk(d, name, u""); };
            wxCommandEvent add(wxEVT_BUTTON, kIdTplAdd);
            d.OnAdd(add);
            // Without its slashes "a/../../x" is "a....x", which starts with a letter and is
            // accepted silently. "../y" becomes "..y" and ".z" stays as it is; both start with a
            // dot and give one message each.
            EXPECT_EQ(messages.size(), name[0] == u'a' ? 0u : 1u);
        }
        EXPECT_TRUE(std::filesystem::exists(User() + "a....x.tplx"));
        // Save As with a chosen file named ".z.tplx" is refused and asked again.
        int asked = 0;
        d.askSavePath = [&](const wxString&, const wxString&) -> std::optional<wxString> {
            // The first call sees 0 and returns the bad name; the second sees 1 and cancels, which
            // ends the asking. A count of 2 therefore shows that the refused name led to a second
            // question.
            if (asked++ > 0)
                return std::nullopt;
            return wxString::FromUTF8(User() + ".z.tplx");
        };
        wxCommandEvent saveAs(wxEVT_BUTTON, kIdTplSaveAs);
        d.OnSaveAs(saveAs);
        EXPECT_EQ(asked, 2);
        wxCommandEvent cancel(wxEVT_BUTTON, kIdTplCancel);
        d.OnCancel(cancel);
    });
    // Nothing new outside ParamTPL, and nothing hidden in it.
    std::set<std::string> after = Files();
    // The one accepted file is taken out, so equality shows that nothing else was added and
    // nothing was lost.
    after.erase(User() + "a....x.tplx");
    EXPECT_EQ(after, before);
}

// Every entry of the template editor's event tables reaches its handler: the
// pages' entries mark the template changed, the dialog's buttons and tree
// menu commands run their commands.
TEST_F(TemplateManager, EveryEventOfTheEditorsTablesReachesItsHandler)
{
    // One row of the table: the page number as used by Page(), the event to send and the control
    // it comes from.
    struct PageEvent {
        int page;
        wxEventType type;
        int id;
    };
    // kIdAdvanceFontSize is listed for both a choice and a text event, because an editable combo
    // box sends either, depending on how the value is entered.
    const PageEvent pageEvents[] = {
        {1, wxEVT_COMBOBOX, kIdGeneralVersion},     {1, wxEVT_CHECKBOX, kIdGeneralStructure},
        {1, wxEVT_CHECKBOX, kIdGeneralContentBox},  {1, wxEVT_CHECKBOX, kIdGeneralParagraph},
        {1, wxEVT_CHECKBOX, kIdGeneralTable},       {1, wxEVT_CHECKBOX, kIdGeneralContents},
        {1, wxEVT_CHECKBOX, kIdGeneralVertical},    {1, wxEVT_CHECKBOX, kIdGeneralWord},
        {1, wxEVT_COMBOBOX, kIdGeneralPhone},       {1, wxEVT_COMBOBOX, kIdGeneralPad},
        {1, wxEVT_COMBOBOX, kIdGeneralPC},          {1, wxEVT_COMBOBOX, kIdGeneralBlankPages},
        {2, wxEVT_TEXT, kIdImageColorDpi},          {2, wxEVT_TEXT, kIdImageGrayDpi},
        {2, wxEVT_TEXT, kIdImageMonoDpi},           {2, wxEVT_CHECKBOX, kIdImageNoRecompress},
        {2, wxEVT_CHECKBOX, kIdImageUnchanged},     {2, wxEVT_COMBOBOX, kIdImageColorType},
        {2, wxEVT_COMBOBOX, kIdImageGrayType},      {2, wxEVT_COMBOBOX, kIdImageMonoType},
        {3, wxEVT_CHECKBOX, kIdFontDownloadAll},    {3, wxEVT_BUTTON, kIdFontAddMapping},
        {3, wxEVT_BUTTON, kIdFontDeleteMapping},    {4, wxEVT_COMBOBOX, kIdPageSizeList},
        {4, wxEVT_BUTTON, kIdPageDefault},          {4, wxEVT_TEXT, kIdPageWidth},
        {4, wxEVT_TEXT, kIdPageHeight},             {4, wxEVT_TEXT, kIdPageTop},
        {4, wxEVT_TEXT, kIdPageBottom},             {4, wxEVT_TEXT, kIdPageLeft},
        {4, wxEVT_TEXT, kIdPageRight},              {5, wxEVT_CHECKBOX, kIdAdvanceFilter},
        {5, wxEVT_CHECKBOX, kIdAdvanceOutline},     {5, wxEVT_COMBOBOX, kIdAdvanceAsianFont},
        {5, wxEVT_COMBOBOX, kIdAdvanceFont},        {5, wxEVT_COMBOBOX, kIdAdvanceFontSize},
        {5, wxEVT_COMBOBOX, kIdAdvanceLineSpacing}, {5, wxEVT_COMBOBOX, kIdAdvanceParaSpacing},
        {5, wxEVT_TEXT, kIdAdvanceFontSize},
    };
    auto* d = new CDlgTPL(frame, wxID_ANY, u"Slim", "t", 0);  // a QUIR/A template: every image control is live
    for (const PageEvent& e : pageEvents) {
        // Reloading from the file clears the change left by the previous row, so a row cannot pass
        // on account of an earlier one.
        d->LoadTemplate(d->GetTemplateName(), d->CurrentPath());
        ASSERT_FALSE(d->IsModified());
        wxWindow* control = d->Page(e.page)->FindWindow(e.id);
        ASSERT_NE(control, nullptr) << e.id;
        // A value unlike the stored one, so the handlers that compare see a change.
        if (auto* box = dynamic_cast<wxComboBox*>(control)) {
            // The last entry is used, or entry 0 if there is no other. SetSelection and
            // ChangeValue are silent, so only the event sent further down can mark the template as
            // changed.
            box->SetSelection(box->GetCount() > 1 ? static_cast<int>(box->GetCount()) - 1 : 0);
            if (e.type == wxEVT_TEXT)
                box->ChangeValue("99");
        } else if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
            text->ChangeValue("99");
        } else if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
            check->SetValue(!check->GetValue());
        }
        if (e.id == kIdPageDefault)
            d->PageSizePage()->SizeList()->SetSelection(0);  // Slim is A5: Default does nothing there
        if (e.id == kIdFontAddMapping) {
            // Adding a mapping asks for two names, and both questions are answered here so that no
            // dialog opens. Taking the first font needs at least one installed font on the
            // machine.
            d->FontPage()->askFontName = [] { return std::optional<wxString>(ToWx(InstalledFontNames().front())); };
            d->FontPage()->askMapping = [](const std::u16string&) { return std::optional<wxString>("Other"); };
        }
        wxCommandEvent event(e.type, e.id);
        event.SetEventObject(control);
        if (auto* check = dynamic_cast<wxCheckBox*>(control))
            event.SetInt(check->GetValue());
        // Sent at the control itself; command events travel up to the parent windows, so this also
        // checks that the page receives them there.
        control->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(d->IsModified()) << "page " << e.page << " id " << e.id;
    }

    // The dialog's buttons and the tree's menu commands.
    int newDialogs = 0, savePaths = 0;
    d->runNewTemplateDialog = [&](const wxString&) { ++newDialogs; };
    d->askSavePath = [&](const wxString&, const wxString&) -> std::optional<wxString> {
        ++savePaths;
        return std::nullopt;
    };
    // Sends to the dialog as its own buttons and the tree's menu would, so the event table is
    // exercised and not the handler called directly.
    auto send = [&](wxEventType type, int id) {
        wxCommandEvent event(type, id);
        event.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(event);
    };
    answerYes = false;
    // Drops the change left by the last row, so that Add and Save As start from an unchanged
    // template.
    d->LoadTemplate(d->GetTemplateName(), d->CurrentPath());
    send(wxEVT_BUTTON, kIdTplAdd);
    send(wxEVT_MENU, kIdTreeAdd);
    // The button and the menu command must lead to the same action, one call each.
    EXPECT_EQ(newDialogs, 2);
    send(wxEVT_BUTTON, kIdTplSaveAs);
    EXPECT_EQ(savePaths, 1);
    questions.clear();
    send(wxEVT_BUTTON, kIdTplDelete);
    send(wxEVT_MENU, kIdTreeDelete);
    EXPECT_EQ(questions.size(), 2u);  // answered No: nothing deleted
    EXPECT_TRUE(frame->Listed(u"Slim"));
    // Marks a change without touching a control, so that Apply has something to save; afterwards
    // the flag and the button must both be off again.
    d->SetModified();
    send(wxEVT_BUTTON, kIdTplApply);
    EXPECT_FALSE(d->IsModified());
    EXPECT_FALSE(d->FindWindow(kIdTplApply)->IsEnabled());
    // Renaming works on the selected item, so Slim's own item is selected first.
    ASSERT_TRUE(d->Tree()->SelectTemplateItem(u"Slim"));
    send(wxEVT_MENU, kIdTreeRename);
    EXPECT_NE(d->Tree()->GetEditControl(), nullptr);
    // The second argument discards the edit, so no rename is carried out before the dialog is
    // destroyed.
    d->Tree()->EndEditLabel(d->Tree()->GetSelection(), true);
    d->Destroy();
    PumpEvents(20);
    // OK and Cancel end the modal dialog with their results.
    for (int id : {static_cast<int>(kIdTplOK), static_cast<int>(kIdTplCancel)}) {
        // A new dialog for each id, since the first one has already ended its modal loop. As in
        // RunModal, the timer waits for the loop and stops itself before sending the event.
        CDlgTPL modal(frame, wxID_ANY, u"Slim", "t", 0);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!modal.IsModal())
                return;
            timer.Stop();
            wxCommandEvent event(wxEVT_BUTTON, id);
            event.SetEventObject(&modal);
            modal.GetEventHandler()->ProcessEvent(event);
        });
        timer.Start(30);
        EXPECT_EQ(modal.ShowModal(), id == kIdTplOK ? wxID_OK : wxID_CANCEL);
    }
}

}  // namespace

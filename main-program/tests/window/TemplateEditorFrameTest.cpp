// The template manager in the real main frame: opened from the settings
// menu, a template added from "QUIR" through the new-template dialog and
// edited on the pages, OK writing it (configparser), the conversion pages
// listing it, the real runner converting a text with it into A5 pages, F2 in the tree, typing and Return (xdotool) renaming its file, Delete removing
// file, entry and item; and screenshots of the five pages in both languages.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>

#include "ConvertPanel.h"
#include "DlgAddNewProfile.h"
#include "DlgTPL.h"
#include "JobStart.h"
#include "OutsidePrograms.h"
#include "MainFolders.h"
#include "MeldPanel.h"
#include "TPLGeneralPanel.h"
#include "TPLPagePanel.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "platform/LoopbackClient.h"

namespace {

using namespace dravo::guitest;

// Gives UTF-8 whatever the locale is, so Chinese texts compare with the byte strings in the tests.
std::string U8(const wxString& s) { return s.utf8_string(); }

// Looks for a dialog by its type, for dialogs the program creates itself and the test has no
// pointer to. A dialog shown without being modal is passed over, and null means that none is open.
template <class T>
T* FindModal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(w); found != nullptr && found->IsModal())
            return found;
    return nullptr;
}

// Runs the real main frame on a sandbox data folder. A test calls Open first, since nothing is
// created before that, and then drives the template manager through FromTheMenu, whose timer calls
// a step while the manager is modal. The results are read from the files on disk and from the
// frame's own template list.
class TemplateEditorFrame : public ::testing::Test
{
protected:
    // The registry file, the language and the shipped templates are put in place before the frame
    // is built. It can be called again with another language once the frame, the activator and the
    // loop of the previous call are gone.
    void Open(const std::string& language)
    {
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                              std::to_string(platform::SpareLoopbackPort()) + "\n");
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          "[LanguageVersion]\r\nLanguage=" + language + "\r\n");
        // Overwriting is needed because the screenshot test opens twice in one sandbox; copy_file
        // would otherwise throw on the second round.
        for (const char* name : {"QUIR.tpdx", "QUIR(OCR).tpdx", "QUIRA.tpdx", "QUIRM.tpdx"})
            std::filesystem::copy_file(std::string(DRAVO_BIN_DIR) + "/ParamTPL/" + name,
                                       sandbox.DataFolder() + "ParamTPL/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        // No main loop is running in a test, so one is created and made the active one before the
        // frame exists.
        loop = std::make_unique<wxGUIEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(U8(text)); });
        // Each question is answered with yes, so a command that asks first is not held up.
        SetControlQuestionHandler([](wxWindow*, const wxString&) { return true; });
        frame = new CTovikMainFrame(MakePlaceholderPageFactory());
        frame->SetId(kIdMainFrame);
        frame->Show();
        PumpEvents(80);
    }
    void TearDown() override
    {
        // The frame is still null when a test ended before Open created it.
        if (frame != nullptr)
            frame->Destroy();
        PumpEvents(50);
        // The activator refers to the loop, so it goes first. The pump above runs while the loop
        // is still active and lets the frame's deletion happen.
        active.reset();
        loop.reset();
        SetControlMessageHandler(nullptr);
        SetControlQuestionHandler(nullptr);
    }
    // Opens the manager from the settings menu; `step` runs on every tick
    // while it is open (the steps keep their own state) until it closes.
    void FromTheMenu(const std::function<void(CDlgTPL&)>& step)
    {
        wxTimer timer;
        // A step may open another modal dialog, whose loop keeps delivering ticks. The flag keeps
        // the step from being entered again before it has returned.
        bool inStep = false;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            CDlgTPL* dialog = FindModal<CDlgTPL>();
            if (dialog == nullptr || inStep)
                return;
            inStep = true;
            step(*dialog);
            inStep = false;
        });
        timer.Start(40);
        // If no step closes the manager within 60 seconds, the guard cancels it, so a step that
        // got stuck ends in a failed check instead of a hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (std::chrono::steady_clock::now() > deadline)
                if (CDlgTPL* dialog = FindModal<CDlgTPL>())
                    dialog->EndModal(wxID_CANCEL);
        });
        guard.Start(500);
        wxCommandEvent menu(wxEVT_MENU, kIdMenuTemplates);
        // This call blocks for as long as the manager is open, so both timers have to be running
        // before it.
        frame->GetEventHandler()->ProcessEvent(menu);
        timer.Stop();
        guard.Stop();
    }
    std::string User() const { return sandbox.DataFolder() + "ParamTPL/"; }
    // Reads one value through a separate Python reader, so the file is not checked with the code
    // that wrote it. The reader prints section|key|value lines and cut takes the third field, so a
    // value with a bar in it would be cut short. A missing key gives an empty text.
    std::string Key(const std::string& file, const std::string& section, const std::string& key)
    {
        std::string v = RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + file +
                                   "' gbk | grep '^" + section + "|" + key + "|' | cut -d'|' -f3")
                            .output;
        while (!v.empty() && v.back() == '\n')
            v.pop_back();
        return v;
    }
    // Asks the frame's list of templates and not the folder, so a file that was written but not
    // entered in the list does not count.
    bool Lists(const std::u16string& name)
    {
        for (const TemplateListEntry& e : frame->TemplateList())
            if (e.name == name)
                return true;
        return false;
    }

    Sandbox sandbox;
    CTovikMainFrame* frame = nullptr;
    // Declared before the activator: members are destroyed in reverse order, so the activator is
    // gone before the loop it refers to.
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    std::vector<std::string> messages;
};

// The new-template dialog of the menu test, answered while Add waits.
class NewTemplateAnswer : public wxTimer
{
public:
    // The timer starts on construction, so the object has to exist before Add is pressed; nothing
    // else can answer while OnAdd blocks.
    NewTemplateAnswer() { Start(40); }
    void Notify() override
    {
        if (auto* add = FindModal<CDlgAddNewProfile>()) {
            // The name QUIR is taken, so the dialog suggests the same name with a number.
            EXPECT_EQ(U8(add->NameField()->GetValue()), "QUIR(1)");
            add->NameField()->SetValue("Book A5");
            wxCommandEvent ok(wxEVT_BUTTON, kIdNewProfileOK);
            add->OnOK(ok);
        }
    }
};

TEST_F(TemplateEditorFrame, TheSettingsMenuAddsEditsRenamesAndDeletesATemplate)
{
    Open("ENU");
    // Add from "QUIR" through the new-template dialog, A5 on the page options, OK.
    NewTemplateAnswer answer;
    // The step is called again on each tick, and the stage makes its work happen once: 0 before
    // Add, 1 while the new-template dialog is open, 3 once it has closed.
    int stage = 0;
    FromTheMenu([&](CDlgTPL& d) {
        if (stage == 0) {
            EXPECT_EQ(d.GetTemplateName(), u"QUIR");
            // Moved on before OnAdd, which does not return until the new-template dialog is
            // closed.
            stage = 1;
            wxCommandEvent add(wxEVT_BUTTON, kIdTplAdd);
            d.OnAdd(add);  // modal: the next ticks answer the new-template dialog
            stage = 3;
            // The new template is already the selected one when OnAdd returns, so the edits below
            // go to it and not to "QUIR".
            EXPECT_EQ(d.GetTemplateName(), u"Book A5");
            wxCommandEvent click(wxEVT_BUTTON, kIdPageDefault);
            d.PageSizePage()->GetEventHandler()->ProcessEvent(click);
            wxCommandEvent ok(wxEVT_BUTTON, kIdTplOK);
            d.OnOK(ok);
        }
    });
    answer.Stop();
    EXPECT_EQ(stage, 3);
    const std::string file = User() + "Book A5.tplx";
    EXPECT_EQ(Key(file, "GeneralInformation", "ParameterTemplateName"), "Book A5");
    // Index 4 is A5 in the size list, stored together with its measures of 148 by 210 millimetres.
    EXPECT_EQ(Key(file, "JobOptionGeneral", "PageSizeIndex"), "4");
    EXPECT_EQ(Key(file, "JobOptionGeneral", "PageSizeWidth"), "148");
    EXPECT_EQ(Key(file, "JobOptionGeneral", "PageSizeHeight"), "210");
    EXPECT_TRUE(Lists(u"Book A5"));
    auto* convert = dynamic_cast<CConvertPanel*>(frame->Page(PageIndex::Convert)->Window());
    ASSERT_NE(convert, nullptr);
    // The conversion page was built before the template existed, so finding it here shows that the
    // list is refreshed when the manager closes.
    EXPECT_NE(convert->Templates()->FindString(ToWx(u"Book A5")), wxNOT_FOUND);

    // The real runner converts a text with the template the editor wrote: A5 pages.
    sandbox.WriteFile(sandbox.RegistryFile(),
                      "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                      "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n");
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Line " + std::to_string(i) + " of the text that the book holds.\r\n";
    const std::string root = sandbox.Root() + "/";
    sandbox.WriteFile(root + "source.txt", text);
    std::filesystem::create_directories(root + "work");
    JobStartFolders folders;
    // Both folder names are passed with their final slash.
    folders.work = platform::Utf8ToUtf16(root + "work/").value_or(u"");
    folders.program = platform::Utf8ToUtf16(std::string(DRAVO_BIN_DIR) + "/").value_or(u"");
    JobStartRecord job;
    job.AppendSource(platform::Utf8ToUtf16(root + "source.txt").value_or(u"").c_str(), u"Book A5");
    job.AppendTarget(platform::Utf8ToUtf16(root + "book.quir").value_or(u"").c_str());
    job.Type = kJobConvert;
    job.JobId = 7;
    PreparedJob prepared = PrepareJobStart(job, folders, 1);
    ASSERT_TRUE(prepared.ok);
    // Waits up to 240000 milliseconds, which is four minutes. A run without an exit status becomes
    // -1 below and fails like any other non-zero status.
    const std::optional<int> status = WaitProgram(SpawnProgram(prepared.argv), 240000);
    // Removed before the status is checked, so a failed run does not leave the job file behind.
    std::filesystem::remove(U8(ToWx(prepared.jobFile)));
    ASSERT_EQ(status.value_or(-1), 0);
    // The reader's error output is joined to its text, so a failure below shows why the book could
    // not be read.
    const std::string book =
        RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/conversion-core/tests/text/text_book.py " DRAVO_SOURCE_DIR
                   "/builder-kernel/package/tests/xda_reader.py " DRAVO_SOURCE_DIR
                   "/builder-kernel/builder/tests/family_book_items.py " DRAVO_BIN_DIR "/qob_sxc_decode '" +
                   root + "book.quir' 2>&1")
            .output;
    // The box is in tenths of a millimetre: 148 by 210 millimetres gives 1480 by 2100.
    EXPECT_NE(book.find("PAGE 1 box=0,0,1480,2100"), std::string::npos) << book;

    // Reopened: the template shows A5; F2, typing and Return rename its file.
    stage = 0;
    FromTheMenu([&](CDlgTPL& d) {
        // One stage for each tick. The keys come from another process and are only handled when
        // the event loop runs, so each result is looked for on a later tick and not right after
        // the key is sent.
        switch (stage) {
        case 0:
            ASSERT_TRUE(d.Tree()->SelectTemplateItem(u"Book A5"));
            EXPECT_EQ(U8(d.PageSizePage()->SizeList()->GetValue()), "A5");
            stage = 1;
            break;
        case 1: {
            // The title carries the selected template's name. While the window system does not
            // list it yet, the stage stays the same and the next tick tries again.
            const auto found = SearchWindows("QUIR Template Manager-Book A5");
            if (found.empty())
                return;
            // Two focuses are needed: the window system's on this window, and then the tree's
            // inside it, or F2 would go elsewhere.
            RunCommand("xdotool windowfocus --sync " + found[0] + " 2>/dev/null");
            d.Tree()->SetFocus();
            stage = 2;
            break;
        }
        case 2:
            RunCommand("xdotool key F2");
            stage = 3;
            break;
        case 3:
            if (d.Tree()->GetEditControl() == nullptr) {
                static int waits = 0;
                // With a tick every 40 milliseconds, 50 waits are about two seconds. The test for
                // equality records the failure once while the waiting goes on.
                if (++waits == 50)
                    ADD_FAILURE() << "F2 opened no label editor";
                return;
            }
            // Selecting everything first makes the typed name replace the old one instead of being
            // added to it.
            RunCommand("xdotool key ctrl+a && xdotool type Novel && xdotool key Return");
            stage = 4;
            break;
        case 4:
            // The renamed file is the sign that the label edit is complete; deleting waits for it.
            if (!std::filesystem::exists(User() + "Novel.tplx"))
                return;
            stage = 5;
            // Delete removes the file, the entry and the item.
            wxCommandEvent del(wxEVT_BUTTON, kIdTplDelete);
            d.OnDelete(del);
            EXPECT_FALSE(d.Tree()->SelectTemplateItem(u"Novel"));
            wxCommandEvent ok(wxEVT_BUTTON, kIdTplOK);
            d.OnOK(ok);
            break;
        }
    });
    EXPECT_EQ(stage, 5);
    // The old name went with the renaming and the new one with Delete, so neither file may be
    // left.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(User() + "Novel.tplx"));
    EXPECT_FALSE(Lists(u"Novel"));
    EXPECT_FALSE(Lists(u"Book A5"));
    EXPECT_EQ(convert->Templates()->FindString(ToWx(u"Novel")), wxNOT_FOUND);
}

// Opens the manager in each language, turns to each of its five pages and reads the pictures back
// with text recognition. In English both a group title and the page's name in the tree have to be
// found, in Chinese only the group title.
TEST_F(TemplateEditorFrame, ScreenshotsOfTheFivePagesInBothLanguages)
{
    struct Expected {
        int kind;
        const char* label;
        const char* english;
        const char* chinese;  // a group title, read by tesseract's Chinese model (blanks removed)
    };
    const Expected pages[] = {{1, "Normal", "Version", "\xe7\x89\x88\xe6\x9c\xac"},                 // 版本
                              {2, "Image", "Resolution", "\xe5\xbd\xa9\xe8\x89\xb2\xe5\x9b\xbe\xe5\x83\x8f"},  // 彩色图像
                              {3, "Font", "Mapping", "\xe5\xad\x97\xe4\xbd\x93\xe6\x98\xa0\xe5\xb0\x84"},     // 字体映射
                              {4, "Page", "Margins", "\xe9\xa1\xb5\xe8\xbe\xb9\xe8\xb7\x9d"},               // 页边距
                              {5, "Advanced", "EPUB", "EPUB"}};
    for (const char* language : {"ENU", "CHS"}) {
        // Takes down the first language's frame by the steps of TearDown. Open replaces the loop
        // before the activator, so without the resets the old activator would outlive the loop it
        // refers to.
        if (frame != nullptr) {
            frame->Destroy();
            frame = nullptr;
            PumpEvents(30);
            active.reset();
            loop.reset();
        }
        Open(language);
        // Shown without being modal, so the test keeps control and can change pages and take
        // pictures in a plain loop.
        auto* dialog = new CDlgTPL(frame, wxID_ANY, u"QUIR", ToWx(LoadUIText(431)), 0);
        dialog->Show();
        PumpEvents(100);
        for (const Expected& p : pages) {
            dialog->SelectTemplatePage(p.kind, u"QUIR", dialog->CurrentPath());
            // Language, page and process id make the title unique, so the search below finds this
            // window and not one of another test process on the same display.
            dialog->SetTitle(wxString::Format("manager-%s-%d-%d", language, p.kind, ::getpid()));
            PumpEvents(100);
            EXPECT_EQ(dialog->ShownPage(), p.kind);
            // The page's own texts are those of the interface language.
            std::vector<WindowNode> tree = CollectWindowTree(dialog->Page(p.kind));
            ASSERT_FALSE(tree.empty());
            const auto found = WaitForWindows(U8(dialog->GetTitle()), 1, std::chrono::seconds(10));
            ASSERT_EQ(found.size(), 1u) << RunCommand("xwininfo -root -tree | grep -i -e manager -e Dravo").output;
            const std::string name = std::string("template-page-") + language + "-" + std::to_string(p.kind);
            const bool english = std::string(language) == "ENU";
            // The English text of the last picture taken: the one that is kept.
            std::string text;
            const std::string picture = ScreenshotOnceDrawn(
                found[0], name,
                [&](const std::string& shot) {
                    PumpEvents(50);
                    // The Chinese picture is accepted at once; its text is read after the loop.
                    // For English the picture is taken again until the group title can be read.
                    if (!english)
                        return true;
                    text = RecognisedText(shot);
                    return text.find(p.english) != std::string::npos;
                },
                std::chrono::seconds(15));
            ASSERT_FALSE(picture.empty());
            if (english) {
                EXPECT_NE(text.find(p.english), std::string::npos) << name << ": " << text;
                EXPECT_NE(text.find(p.label), std::string::npos) << name << ": " << text;  // the tree's label
            } else {
                // The picture is enlarged three times and made grey to help recognition. Blanks
                // and line ends are removed because the recogniser may put them between the
                // characters of one word.
                text =
                    RunCommand("convert '" + picture + "' -resize 300% -colorspace Gray - | tesseract - stdout "
                               "-l chi_sim 2>/dev/null | tr -d ' \\n'")
                        .output;
                EXPECT_NE(text.find(p.chinese), std::string::npos) << name << ": " << text;
            }
        }
        dialog->Destroy();
        PumpEvents(50);
    }
}

}  // namespace

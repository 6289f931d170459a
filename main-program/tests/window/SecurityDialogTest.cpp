// The security settings dialog in process: its texts in both languages, the
// check boxes that enable the fields, OK with its confirmations writing
// Security.dat (0600, no password in the clear) and reopening with what was set.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <sys/stat.h>

#include "DlgSecurity.h"
#include "MainFolders.h"
#include "Pages.h"
#include "TovikControls.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;

// Runs CDlgSecurity on a data folder inside a sandbox. Message boxes and password prompts are
// replaced by handlers that record each text, and prompts are answered from the front of the
// answers queue. When the queue is empty the answer is an empty text, so a test has to fill it
// before it presses OK with new passwords.
class SecurityDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguageFile("ENU");
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
        SetSecurityPasswordPrompt([this](wxWindow*, const wxString& text) {
            prompts.push_back(text);
            wxString answer = answers.empty() ? wxString() : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
    }
    void TearDown() override
    {
        parent->Destroy();
        PumpEvents(30);
        // Both handlers capture the fixture, so they are removed before it is destroyed.
        SetControlMessageHandler(nullptr);
        SetSecurityPasswordPrompt(nullptr);
    }
    // Takes the route of the program: the language is written to SysParam.ini, read again and then
    // applied. Without the reload the cached language of an earlier call would stay in force.
    void SetLanguageFile(const char* language)
    {
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          std::string("[LanguageVersion]\r\nLanguage=") + language + "\r\n");
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
    }
    // Runs the dialog modally; `drive` works on it once it shows, then OK is pressed.
    int RunModal(const std::function<void(CDlgSecurity&)>& drive, bool* stayedOpen = nullptr)
    {
        CDlgSecurity dialog(parent);
        wxTimer timer;
        // ShowModal does not return until the dialog ends, so the work is done from a timer inside
        // its loop. Ticks that come before the dialog is modal are passed over, since only a modal
        // dialog can be ended.
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog.IsModal())
                return;
            // Stopped first, because anything below that runs an event loop would let another tick
            // start the same work again.
            timer.Stop();
            drive(dialog);
            wxCommandEvent ok(wxEVT_BUTTON, kIdSecurityOK);
            dialog.OnOK(ok);
            // A dialog that is still modal after OnOK has refused its input. It is then cancelled
            // so that ShowModal returns, and stayedOpen tells this case from an ordinary cancel.
            if (dialog.IsModal()) {
                if (stayedOpen)
                    *stayedOpen = true;
                dialog.EndModal(wxID_CANCEL);
            }
        });
        timer.Start(30);
        return dialog.ShowModal();
    }
    // SetValue raises no event, so the handler that enables the password field is called by hand,
    // as a click would do.
    static void Check(CDlgSecurity& d, wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetInt(value);
        d.OnCheckPassword(click);
    }
    std::string File() const { return sandbox.DataFolder() + "ParamTPL/Security.dat"; }

    Sandbox sandbox;
    wxFrame* parent = nullptr;
    std::vector<wxString> messages, prompts;
    std::deque<wxString> answers;
};

TEST_F(SecurityDialog, ShowsItsControlsInBothLanguages)
{
    for (const char* language : {"ENU", "CHS"}) {
        SetLanguageFile(language);
        auto* dialog = new CDlgSecurity(parent);
        dialog->Show();
        PumpEvents(50);
        // The expected text comes from the same message table in the current language. The test
        // therefore fixes which message number belongs to which control, not the wording.
        EXPECT_EQ(dialog->GetTitle(), ToWx(LoadUIText(531)));
        EXPECT_EQ(dialog->GetId(), kIdSecurityDialog);
        EXPECT_EQ(dialog->GetName(), "dialog");
        const std::pair<int, int> labels[] = {{kIdAdminCheck, 407}, {kIdUserCheck, 410}, {kIdAllowPrint, 412},
                                              {kIdAllowEdit, 413},  {kIdAllowExport, 414}, {kIdSecurityOK, 428},
                                              {kIdSecurityCancel, 429}};
        for (auto [id, message] : labels) {
            wxWindow* control = dialog->FindWindow(id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->GetLabel(), ToWx(LoadUIText(message))) << language << " " << id;
        }
        // Nothing stored: both fields are off.
        EXPECT_FALSE(dialog->AdminCheck()->GetValue());
        EXPECT_FALSE(dialog->AdminText()->IsEnabled());
        EXPECT_FALSE(dialog->UserText()->IsEnabled());
        EXPECT_TRUE(dialog->AdminText()->HasFlag(wxTE_PASSWORD));
        dialog->Destroy();
        PumpEvents(30);
    }
}

TEST_F(SecurityDialog, OkConfirmsWritesAndReopens)
{
    // A short administrator password keeps the dialog open with message 189.
    bool stayed = false;
    // Three characters are refused before any confirmation is asked for, so the prompt list stays
    // empty and no file appears.
    EXPECT_EQ(RunModal(
                  [&](CDlgSecurity& d) {
                      Check(d, d.AdminCheck(), true);
                      EXPECT_TRUE(d.AdminText()->IsEnabled());
                      d.AdminText()->ChangeValue("abc");
                  },
                  &stayed),
              wxID_CANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ToWx(LoadUIText(189)));
    EXPECT_TRUE(prompts.empty());
    struct stat st {};
    EXPECT_NE(::stat(File().c_str(), &st), 0);  // nothing written

    // Both passwords confirmed, two permissions.
    answers = {"Admin#Pass1", "user-pass1"};
    EXPECT_EQ(RunModal([&](CDlgSecurity& d) {
                  Check(d, d.AdminCheck(), true);
                  d.AdminText()->ChangeValue("Admin#Pass1");
                  Check(d, d.UserCheck(), true);
                  d.UserText()->ChangeValue("user-pass1");
                  // The permission boxes switch no field on, so setting the value is enough. Edit
                  // is left off, and the file has to say 0 for it rather than leave it out.
                  static_cast<wxCheckBox*>(d.FindWindow(kIdAllowPrint))->SetValue(true);
                  static_cast<wxCheckBox*>(d.FindWindow(kIdAllowExport))->SetValue(true);
              }),
              wxID_OK);
    ASSERT_EQ(prompts.size(), 2u);
    // Message 188 asks for the administrator password again and 187 for the user password.
    EXPECT_EQ(prompts[0], ToWx(LoadUIText(188)));
    EXPECT_EQ(prompts[1], ToWx(LoadUIText(187)));
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // grep counts the lines that hold either password as typed, so "0" means neither can be read
    // in the file.
    EXPECT_EQ(RunCommand("grep -c -e 'Admin#Pass1' -e 'user-pass1' '" + File() + "'").output, "0\n");
    EXPECT_EQ(RunCommand("crudini --get '" + File() + "' QUIRSecurity QUIRAllowPrint").output, "1\n");
    EXPECT_EQ(RunCommand("crudini --get '" + File() + "' QUIRSecurity QUIRAllowEdit").output, "0\n");

    // Reopened: the fields show the passwords; OK without changes asks nothing.
    prompts.clear();
    EXPECT_EQ(RunModal([&](CDlgSecurity& d) {
                  EXPECT_TRUE(d.AdminCheck()->GetValue());
                  // The stored form can be turned back into the typed text, so it is no one-way
                  // digest.
                  EXPECT_EQ(d.AdminText()->GetValue(), "Admin#Pass1");
                  EXPECT_EQ(d.UserText()->GetValue(), "user-pass1");
                  EXPECT_TRUE(static_cast<wxCheckBox*>(d.FindWindow(kIdAllowExport))->GetValue());
              }),
              wxID_OK);
    EXPECT_TRUE(prompts.empty());

    // Clearing the administrator box empties its field and stores no password, without a prompt.
    EXPECT_EQ(RunModal([&](CDlgSecurity& d) {
                  Check(d, d.AdminCheck(), false);
                  EXPECT_TRUE(d.AdminText()->GetValue().empty());
                  EXPECT_FALSE(d.AdminText()->IsEnabled());
              }),
              wxID_OK);
    EXPECT_TRUE(prompts.empty());
    SecuritySettings back;
    // Read with the program's own reader, to show that dropping the administrator password leaves
    // the user password and the permissions as they were.
    ASSERT_EQ(ReadSecuritySettings(SecurityFilePath(), back), SecurityReadResult::Ok);
    EXPECT_TRUE(back.adminPassword.empty());
    EXPECT_EQ(back.userPassword, u"user-pass1");
    EXPECT_TRUE(back.allowPrint);
}

// The program's dialogs (the settings menu's commands) are the real ones.
TEST_F(SecurityDialog, TheProgramsDialogsOpenTheSecurityAndFontResetDialogs)
{
    std::unique_ptr<IDialogs> dialogs = MakePlaceholderPageFactory()->MakeDialogs();
    std::vector<int> seen;
    wxTimer timer;
    // One timer serves both dialogs: it runs on until both calls have returned and ends whichever
    // one is modal. The order in seen shows that each call opened its own dialog.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (int id : {static_cast<int>(kIdSecurityDialog), 6208}) {
            auto* dialog = dynamic_cast<wxDialog*>(wxWindow::FindWindowById(id));
            if (dialog != nullptr && dialog->IsModal()) {
                seen.push_back(id);
                dialog->EndModal(wxID_CANCEL);
            }
        }
    });
    timer.Start(30);
    EXPECT_EQ(dialogs->ShowSecuritySettings(parent), wxID_CANCEL);
    // A cancelled font reset gives back an empty text.
    EXPECT_EQ(dialogs->ShowFontReset(parent), u"");
    timer.Stop();
    EXPECT_EQ(seen, (std::vector<int>{kIdSecurityDialog, 6208}));
}

}  // namespace

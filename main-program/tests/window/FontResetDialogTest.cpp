// The font reset dialog in process: its texts, the initial folder beside the
// program folder, Browse (a cancelled chooser keeps the folder) and OK, which
// hands on the field's folder, typed or browsed.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>

#include "DlgFontReset.h"
#include "FontResetRules.h"
#include "MainFolders.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"

namespace {

using namespace dravo::guitest;

class FontResetDialog : public ::testing::Test
{
protected:
    void SetUp() override { parent = new wxFrame(nullptr, wxID_ANY, "parent"); }
    void TearDown() override
    {
        SetFontResetFolderChooser(nullptr);
        parent->Destroy();
        PumpEvents(30);
    }
    // Runs the dialog modally; `drive` works on it once it shows, then `button` is pressed.
    wxString Run(const std::function<void(CDlgFontReset&)>& drive, int button, int* result)
    {
        CDlgFontReset dialog(parent);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog.IsModal())
                return;
            timer.Stop();
            drive(dialog);
            wxCommandEvent click(wxEVT_BUTTON, button);
            if (button == kIdFontResetOK)
                dialog.OnOK(click);
            else
                dialog.OnCancel(click);
        });
        timer.Start(30);
        *result = dialog.ShowModal();
        return dialog.GetPath();
    }
    Sandbox sandbox;
    wxFrame* parent = nullptr;
};

TEST_F(FontResetDialog, OkHandsOnTheFieldsFolder)
{
    const wxString initial = ToWx(InitialFontResetPath(GetAppDirectory()));
    {
        CDlgFontReset dialog(parent);
        EXPECT_EQ(dialog.GetTitle(), ToWx(LoadUIText(592)));
        EXPECT_EQ(dialog.GetId(), kIdFontResetDialog);
        EXPECT_EQ(dialog.PathField()->GetValue(), initial);
        EXPECT_EQ(dialog.FindWindow(kIdFontResetBrowse)->GetLabel(), ToWx(LoadUIText(594)));
        EXPECT_EQ(dialog.FindWindow(kIdFontResetOK)->GetLabel(), ToWx(LoadUIText(595)));
    }
    int result = 0;
    EXPECT_EQ(Run([](CDlgFontReset&) {}, kIdFontResetOK, &result), initial);
    EXPECT_EQ(result, wxID_OK);

    // A cancelled chooser keeps the folder; a chosen one is shown and returned.
    wxString answer;
    SetFontResetFolderChooser([&](wxWindow*) { return answer; });
    EXPECT_EQ(Run(
                  [&](CDlgFontReset& d) {
                      wxCommandEvent browse(wxEVT_BUTTON, kIdFontResetBrowse);
                      d.OnBrowse(browse);
                      EXPECT_EQ(d.PathField()->GetValue(), initial);
                      answer = wxString::FromUTF8(sandbox.Root());
                      d.OnBrowse(browse);
                      EXPECT_EQ(d.PathField()->GetValue(), answer);
                  },
                  kIdFontResetOK, &result),
              wxString::FromUTF8(sandbox.Root()));

    // A typed folder counts.
    EXPECT_EQ(Run([](CDlgFontReset& d) { d.PathField()->SetValue("/typed/Font"); }, kIdFontResetOK, &result),
              "/typed/Font");
    Run([](CDlgFontReset&) {}, kIdFontResetCancel, &result);
    EXPECT_EQ(result, wxID_CANCEL);
}

}  // namespace

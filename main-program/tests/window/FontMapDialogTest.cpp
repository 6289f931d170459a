// The font mapping dialog: "宋体" preselected wherever it stands, OK without a
// choice returns it, a chosen entry is returned, Cancel, and no candidates.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <functional>

#include "DlgFontMap.h"
#include "MainFolders.h"
#include "UiImages.h"
#include "dravo_gui/WindowTree.h"

namespace {

// Runs the dialog modally with the fonts given; `drive` works on it, then OK or Cancel.
int RunFontMap(wxWindow* parent, const std::vector<std::u16string>& candidates,
               const std::function<void(CDlgFontMap&)>& drive, bool ok, wxString* chosen)
{
    CDlgFontMap dialog(parent);
    dialog.SetFonts(u"Arial", candidates);
    // ShowModal() does not return until the dialog ends, so the work on it is done from a timer
    // that runs in the modal loop.
    wxTimer timer;
    // Ticks before the dialog is modal are ignored. The timer stops before `drive` runs, so the
    // work is done once however long it takes.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!dialog.IsModal())
            return;
        timer.Stop();
        drive(dialog);
        wxCommandEvent click(wxEVT_BUTTON, ok ? kIdFontMapOK : kIdFontMapCancel);
        if (ok)
            dialog.OnOK(click);
        else
            dialog.OnCancel(click);
    });
    timer.Start(30);
    // The button handler called by the timer ends this call; the dialog object is still alive
    // afterwards and can be asked for its font.
    int result = dialog.ShowModal();
    *chosen = dialog.GetMappingFont();
    return result;
}

TEST(FontMapDialog, PreselectsAndReturnsTheChoice)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    {
        CDlgFontMap dialog(parent);
        EXPECT_EQ(dialog.GetTitle(), ToWx(LoadUIText(459)));
        EXPECT_EQ(dialog.GetId(), kIdFontMapDialog);
    }
    // The preferred font stands at index 2, so a dialog that simply selected the first entry would
    // fail.
    const std::vector<std::u16string> fonts = {u"Calibri", u"DejaVu Sans", u"\u5b8b\u4f53", u"\u9ed1\u4f53"};
    wxString chosen;
    EXPECT_EQ(RunFontMap(parent, fonts, [](CDlgFontMap& d) { EXPECT_EQ(d.MappingList()->GetSelection(), 2); },
                         true, &chosen),
              wxID_OK);
    // The same two characters as entry 2, written in UTF-8.
    EXPECT_EQ(chosen, wxString::FromUTF8("\xe5\xae\x8b\xe4\xbd\x93"));
    EXPECT_EQ(RunFontMap(
                  parent, fonts,
                  [](CDlgFontMap& d) {
                      // SetSelection sends no event, so the dialog's handler is called by hand
                      // with the same index.
                      d.MappingList()->SetSelection(1);
                      wxCommandEvent select(wxEVT_LISTBOX, kIdFontMapMapping);
                      select.SetInt(1);
                      d.OnSelectMapping(select);
                  },
                  true, &chosen),
              wxID_OK);
    EXPECT_EQ(chosen, "DejaVu Sans");
    EXPECT_EQ(RunFontMap(parent, {u"Calibri", u"DejaVu Sans"}, [](CDlgFontMap&) {}, true, &chosen), wxID_OK);
    EXPECT_EQ(chosen, "Calibri");  // no "宋体": the first
    EXPECT_EQ(RunFontMap(parent, fonts, [](CDlgFontMap&) {}, false, &chosen), wxID_CANCEL);
    // `chosen` held "Calibri" from the run before, so the empty text shows that Cancel drops the
    // preselected font as well.
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(RunFontMap(parent, {}, [](CDlgFontMap&) {}, true, &chosen), wxID_OK);
    // With no candidates OK is still accepted and returns an empty name.
    EXPECT_EQ(chosen, "");
    parent->Destroy();
    dravo::guitest::PumpEvents(30);
}

}  // namespace

// The printer panel's dialog (wx), its rules in PanelRules.
#include "PanelDialog.h"

#include <wx/wx.h>
#include <wx/filedlg.h>

#include <cstdlib>

#include "PanelRules.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

namespace printerpanel {

namespace {

// True only when EnsureRuntime started wx itself, so that a host's own wx is not ended from here.
bool g_panelRuntime = false;

void EndPanelRuntime()
{
    if (g_panelRuntime)
        wxEntryCleanup();
    g_panelRuntime = false;
}

// The host's wx when it has one, else one started here (ended at exit).
bool EnsureRuntime()
{
    // This also catches later calls after a start made here, so the exit handler is registered
    // once.
    if (wxTheApp)
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset; either X11 or Wayland is enough.
    if ((!display || !*display) && (!wayland || !*wayland))
        return false;
    static char name[] = "PrinterPanel";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    // Set before wxEntryStart, which then takes this instance as the application object.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return false;
    // No main loop is started; the dialog's ShowModal runs its own event loop.
    wxTheApp->CallOnInit();
    g_panelRuntime = true;
    std::atexit(EndPanelRuntime);
    return true;
}

// Text that cannot be converted becomes an empty string, as in Units the other way.
wxString Wx(const std::u16string& text)
{
    return wxString::FromUTF8(platform::Utf16ToUtf8(text).value_or(""));
}

std::u16string Units(const wxString& text)
{
    return platform::Utf8ToUtf16(std::string(text.utf8_str())).value_or(u"");
}

class PanelDialog : public wxDialog {
public:
    // The controls belong to the dialog as their parent window and the sizers through
    // SetSizerAndFit, so nothing is deleted by hand.
    PanelDialog(const std::u16string& caption, const std::u16string& output, bool quir)
        : wxDialog(nullptr, wxID_ANY, Wx(caption)), m_quir(quir)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, quir ? "Save the QUIR book as:" : "Save the ZID file as:"), 0,
                   wxALL, 8);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_output = new wxTextCtrl(this, wxID_ANY, Wx(output), wxDefaultPosition, wxSize(420, -1));
        row->Add(m_output, 1, wxRIGHT, 4);
        auto* browse = new wxButton(this, wxID_ANY, "Browse...");
        row->Add(browse, 0);
        sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        m_view = new wxCheckBox(this, wxID_ANY, "Open the book when it is made");
        sizer->Add(m_view, 0, wxALL, 8);
        m_subset = new wxCheckBox(this, wxID_ANY, "QUIR_A (the subset for reading devices)");
        // For a ZID output the box stays disabled and unchecked, so Choice reports subsetA as
        // false.
        m_subset->Enable(quir);
        sizer->Add(m_subset, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
        // Bound on the dialog, which the OK button's event reaches by going up from the button.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { Confirm(event); }, wxID_OK);
    }
    // Reads the controls anew on each call, so Confirm checks the same completed path that
    // AskPerson hands out. With quir, "/home/a/x" gives "/home/a/x.quir"; an empty field gives
    // ".quir", which OutputProblem refuses as not absolute.
    PanelChoice Choice() const
    {
        return {WithExtension(Units(m_output->GetValue()), m_quir), m_view->GetValue(), m_subset->GetValue()};
    }

private:
    void Browse()
    {
        wxFileDialog files(this, "Save as", wxEmptyString, m_output->GetValue(),
                           m_quir ? "QUIR books (*.quir)|*.quir" : "ZID files (*.zid)|*.zid", wxFD_SAVE);
        // Cancelling the file dialog leaves the typed path as it was.
        if (files.ShowModal() == wxID_OK)
            m_output->SetValue(files.GetPath());
    }
    void Confirm(wxCommandEvent& event)
    {
        const std::u16string problem = OutputProblem(Choice().output);
        if (!problem.empty()) {
            wxMessageBox(Wx(problem), GetTitle(), wxOK | wxICON_WARNING, this);
            // Returning without Skip keeps the event from wx's own OK handling, so the dialog
            // stays open for another try.
            return;
        }
        event.Skip();
    }
    bool m_quir;
    wxTextCtrl* m_output;
    wxCheckBox* m_view;
    wxCheckBox* m_subset;
};

}  // namespace

// `choice` is written only after OK; on false the caller's value is untouched.
bool AskPerson(const std::u16string& caption, const std::u16string& title, bool quir, PanelChoice& choice)
{
    if (!EnsureRuntime())
        return false;
    const std::u16string saveDir = GetProfileText(GetAppDataDir() + u"Sysdata/Converter.ini", u"ZID Converter", u"SaveDir", u"", 260);
    const char* home = std::getenv("HOME");
    // A missing SaveDir arrives as empty text, which is no folder, so the home is offered; without
    // HOME that is "/".
    const std::u16string output = DefaultOutputPath(saveDir, platform::Utf8ToUtf16(home ? home : "/").value_or(u"/"), title, quir);
    PanelDialog dialog(caption, output, quir);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    choice = dialog.Choice();
    return true;
}

}  // namespace printerpanel

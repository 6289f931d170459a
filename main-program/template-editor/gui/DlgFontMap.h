#pragma once
// The font mapping dialog: picks the installed font that replaces one font
// in the output. A picker only: the font page fills it and reads the choice.
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxListBox;

enum FontMapDialogId : int {
    kIdFontMapDialog = 6201, kIdFontMapFonts = 6202, kIdFontMapMapping = 6203, kIdFontMapOK = 6204,
    kIdFontMapCancel = 6205,
};

class CDlgFontMap : public wxDialog
{
public:
    CDlgFontMap(wxWindow* parent, wxWindowID id = kIdFontMapDialog, const wxString& title = "",
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(440, 260),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, const wxString& name = "dialog");

    // The font to map and the candidates; "宋体" is preselected when offered.
    void SetFonts(const std::u16string& fontName, const std::vector<std::u16string>& candidates);
    // The chosen font after OK; empty when no candidate was offered.
    wxString GetMappingFont() const { return m_mappingFont; }

    void OnSelectMapping(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    wxListBox* MappingList() { return m_mapping; }

private:
    int m_selection = 0;
    wxString m_mappingFont;
    wxListBox* m_fonts = nullptr;
    wxListBox* m_mapping = nullptr;
    wxDECLARE_EVENT_TABLE();
};

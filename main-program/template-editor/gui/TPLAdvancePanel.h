#pragma once
// The advanced options page of the template manager: the options of plain
// text and EPUB sources (blank lines, table of contents, the Asian and the
// Western font, size, first-line indent, line and paragraph spacing).
#include <wx/panel.h>

#include "EditorTemplate.h"

class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

enum AdvancePageId : int {
    kIdAdvancePage = 6113, kIdAdvanceFilter = 6140, kIdAdvanceOutline = 6141, kIdAdvanceAsianFont = 6142,
    kIdAdvanceFont = 6143, kIdAdvanceIndent = 6144, kIdAdvanceFontSize = 6146, kIdAdvanceLineSpacing = 6147,
    kIdAdvanceParaSpacing = 6148,
};

class CTPLAdvancePanel : public wxPanel
{
public:
    CTPLAdvancePanel(wxWindow* parent, wxWindowID id = kIdAdvancePage, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    void LoadFromRecord(tpleditor::CParaTPLX* record);
    void SaveToRecord(tpleditor::TemplateTextSettings* text);
    bool ValidateNumberText(const wxString& text, wxWindow* box);

    void OnOptionChanged(wxCommandEvent& event);
    void OnAsianFontSelected(wxCommandEvent& event);
    void OnFontSelected(wxCommandEvent& event);
    void OnFontSizeSelected(wxCommandEvent& event);
    void OnLineSpacingSelected(wxCommandEvent& event);
    void OnParagraphSpacingSelected(wxCommandEvent& event);
    void OnFontSizeText(wxCommandEvent& event);
    void OnIndentText(wxCommandEvent& event);

    wxComboBox* SizeBox() { return m_size; }
    wxTextCtrl* IndentBox() { return m_indent; }

private:
    void CreateControls();
    void ShowIndent(double value);
    void ReportChange();

    wxCheckBox* m_filter = nullptr;
    wxCheckBox* m_outline = nullptr;
    wxComboBox* m_asianFont = nullptr;
    wxComboBox* m_font = nullptr;
    wxTextCtrl* m_indent = nullptr;  // Chinese interface only
    wxComboBox* m_size = nullptr;
    wxComboBox* m_lineSpacing = nullptr;
    wxComboBox* m_paraSpacing = nullptr;
    bool m_english = true;
    bool m_restoring = false;
    tpleditor::CParaTPLX m_reference;
    wxDECLARE_EVENT_TABLE();
};

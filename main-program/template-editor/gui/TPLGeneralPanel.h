/*
 * Declares a wxWidgets panel that is filled from a CParaTPLX record and written back to one. Fixed
 * window ids connect its controls to the click and selection handlers, and the panel keeps
 * pointers to those controls as members. The pointers start as null, so the accessors have nothing
 * to return until the controls have been created.
 */
#pragma once
// The general options page of the template manager: the QUIR version, the
// logical structure analysis, the default reading modes and blank pages.
#include <array>

#include <wx/panel.h>

#include "EditorTemplate.h"

class wxCheckBox;
class wxComboBox;
class wxStaticBoxSizer;
class wxBoxSizer;

// Command events travel up from child to parent windows, so an id used twice below this panel
// would reach the same handler.
enum GeneralPageId : int {
    kIdGeneralPage = 6109, kIdGeneralVersion = 6172, kIdGeneralStructure = 6173, kIdGeneralContentBox = 6174,
    kIdGeneralParagraph = 6175, kIdGeneralTable = 6176, kIdGeneralContents = 6177, kIdGeneralVertical = 6178,
    kIdGeneralWord = 6179, kIdGeneralPhone = 6180, kIdGeneralPad = 6181, kIdGeneralPC = 6182,
    kIdGeneralBlankPages = 6183,
};

class CTPLGeneralPanel : public wxPanel
{
public:
    CTPLGeneralPanel(wxWindow* parent, wxWindowID id = kIdGeneralPage, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    void LoadFromRecord(tpleditor::CParaTPLX* record);
    void SaveToRecord(tpleditor::CParaTPLX* record);

    void OnVersionSelected(wxCommandEvent& event);
    void OnStructureClicked(wxCommandEvent& event);
    void OnContentBoxClicked(wxCommandEvent& event);
    void OnParagraphClicked(wxCommandEvent& event);
    void OnTableClicked(wxCommandEvent& event);
    void OnContentsClicked(wxCommandEvent& event);
    void OnVerticalClicked(wxCommandEvent& event);
    void OnWordClicked(wxCommandEvent& event);
    void OnOptionSelected(wxCommandEvent& event);

    wxComboBox* VersionBox() { return m_version; }
    bool StructureShown() const;
    bool ReadingShown() const;

private:
    void CreateControls();
    void FillVersionChoice(int kind, int version);
    void ApplyQuirMRule();
    void ShowGroups(bool structure, bool reading);
    void AnalysisClicked(int box);
    void ReportChange();

    wxComboBox* m_version = nullptr;
    // Master, content box, paragraph, table, contents, vertical (the order of StructureChecks).
    std::array<wxCheckBox*, 6> m_structure{};
    wxCheckBox* m_word = nullptr;
    // The ids run in the same order: kIdGeneralBlankPages - kIdGeneralPhone is 6183 - 6180 = 3,
    // the last slot.
    std::array<wxComboBox*, 4> m_options{};  // phone, pad, PC, blank pages
    wxBoxSizer* m_top = nullptr;
    wxStaticBoxSizer* m_structureGroup = nullptr;
    wxStaticBoxSizer* m_readingGroup = nullptr;
    tpleditor::TemplateNormalSettings m_snapshot;
    int m_kind = 1;
    // The macro leaves the access level at protected, so a member added below it needs its own
    // access label.
    wxDECLARE_EVENT_TABLE();
};

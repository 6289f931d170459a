#pragma once
// The image options page of the template manager: resolution and format of
// colour, greyscale and monochrome images, and the two recompression flags.
#include <array>

#include <wx/panel.h>

#include "EditorTemplate.h"
#include "TovikControls.h"

class wxCheckBox;
class wxComboBox;

enum ImagePageId : int {
    kIdImagePage = 6110, kIdImageColorDpi = 6114, kIdImageGrayDpi = 6115, kIdImageMonoDpi = 6116,
    kIdImageColorType = 6117, kIdImageGrayType = 6118, kIdImageMonoType = 6119, kIdImageNoRecompress = 6120,
    kIdImageUnchanged = 6121,
};

class CTPLImagePanel : public wxPanel, public ITemplateFieldValues
{
public:
    CTPLImagePanel(wxWindow* parent, wxWindowID id = kIdImagePage, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    void LoadFromRecord(tpleditor::CParaTPLX* record);
    void SaveToRecord(tpleditor::CParaTPLX* record);

    void OnResolutionText(wxCommandEvent& event);
    void OnFlagClicked(wxCommandEvent& event);
    void OnFormatSelected(wxCommandEvent& event);

    // The stored resolutions, for the fields' focus check.
    int Resolution(int fieldId) override;
    double PageSizeMm(int) override { return 0; }
    double MarginMm(int) override { return 0; }

    wxComboBox* FormatBox(int i) { return m_types[static_cast<std::size_t>(i)]; }

private:
    void CreateControls();
    void ReportChange();

    std::array<CTovikTextCtrl*, 3> m_dpi{};
    std::array<wxComboBox*, 3> m_types{};
    wxCheckBox* m_noRecompress = nullptr;
    wxCheckBox* m_unchanged = nullptr;
    std::array<wxString, 3> m_dpiTexts;
    tpleditor::CParaTPLX m_reference;
    wxDECLARE_EVENT_TABLE();
};

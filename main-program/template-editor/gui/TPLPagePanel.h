#pragma once
// The page options page of the template manager: the page size (one of the
// paper sizes or a custom width and height) and the four text margins, in
// millimetres.
#include <array>
#include <string>

#include <wx/panel.h>

#include "EditorTemplate.h"
#include "TovikControls.h"

class wxButton;
class wxComboBox;

enum PagePageId : int {
    kIdPagePage = 6112, kIdPageSizeList = 6128, kIdPageDefault = 6129, kIdPageWidth = 6130, kIdPageHeight = 6131,
    kIdPageTop = 6132, kIdPageBottom = 6133, kIdPageLeft = 6134, kIdPageRight = 6135,
};

class CTPLPagePanel : public wxPanel, public ITemplateFieldValues
{
public:
    CTPLPagePanel(wxWindow* parent, wxWindowID id = kIdPagePage, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    void LoadFromRecord(tpleditor::CParaTPLX* record);
    void SaveToRecord(tpleditor::TemplatePageSettings* settings);
    // The syntax of a margin text (the unit of the interface language).
    static bool IsMarginText(const wxString& text);

    void OnSizeSelected(wxCommandEvent& event);
    void OnDefault(wxCommandEvent& event);
    void OnValueText(wxCommandEvent& event);

    int Resolution(int) override { return 0; }
    double PageSizeMm(int fieldId) override;
    double MarginMm(int fieldId) override;

    wxComboBox* SizeList() { return m_sizes; }
    CTovikTextCtrl* Field(int id) { return m_fields[static_cast<std::size_t>(id - kIdPageWidth)]; }

private:
    void CreateControls();
    void SetSizeTexts(double width, double height, bool editable);
    double ReferenceValue(int index) const;
    void ReportChange();

    wxComboBox* m_sizes = nullptr;
    wxButton* m_default = nullptr;
    std::array<CTovikTextCtrl*, 6> m_fields{};  // width, height, top, bottom, left, right
    double m_customWidth = 148, m_customHeight = 210;
    bool m_english = true;
    tpleditor::CParaTPLX m_reference;
    wxDECLARE_EVENT_TABLE();
};

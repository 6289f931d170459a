#pragma once
// The font options page of the template manager: the font mapping list and
// the installed fonts whose data the output embeds ("download"). The page
// edits working copies and gives them to the record on commit.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "EditorTemplate.h"
#include "ListCells.h"

class wxButton;
class wxCheckBox;
class CTovikListCtrl;

enum FontPageId : int {
    kIdFontPage = 6111, kIdFontMappingList = 6122, kIdFontOpenTypeList = 6123, kIdFontAddMapping = 6124,
    kIdFontEditMapping = 6125, kIdFontDeleteMapping = 6126, kIdFontDownloadAll = 6127,
};

class CTPLFontPanel : public wxPanel, public IListCellEditor
{
public:
    CTPLFontPanel(wxWindow* parent, wxWindowID id = kIdFontPage, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    void LoadFromRecord(tpleditor::CParaTPLX* record);
    void SaveToRecord(tpleditor::TemplateFontSettings* fonts);
    // Refreshes the OpenType list and shows the page.
    void RefreshOpenTypeList();
    void ToggleDownload();
    bool IsEmbedded(const std::u16string& name) const;
    bool IsMapped(const std::u16string& name) const { return m_map.count(name) != 0; }

    void OnAddMapping(wxCommandEvent& event);
    void OnEditMapping(wxCommandEvent& event);
    void OnDeleteMapping(wxCommandEvent& event);
    void OnMappingSelected(wxListEvent& event);
    void OnMappingDeselected(wxListEvent& event);
    void OnOpenTypeSelected(wxListEvent& event);
    void OnDownloadAll(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void EditCell(ListCellAction action, long row) override;

    // The two questions the page asks; the text entry dialog and the font
    // mapping dialog by default (tests answer them).
    std::function<std::optional<wxString>()> askFontName;
    std::function<std::optional<wxString>(const std::u16string& font)> askMapping;

    wxListCtrl* MappingList();
    wxListCtrl* OpenTypeList();
    wxCheckBox* DownloadAllBox() { return m_downloadAll; }
    const std::set<std::u16string>& WorkingEmbedded() const { return m_embedded; }

private:
    void CreateControls();
    void FillMappingList();
    void FillOpenTypeList();
    void SetAllStates(int message);
    void ReportChange();

    int m_kind = 1;
    std::map<std::u16string, std::u16string> m_map;
    std::set<std::u16string> m_embedded;
    long m_mappingRow = -1, m_openTypeRow = -1;
    bool m_embedAll = false;
    bool m_filled = false;
    tpleditor::CParaTPLX m_reference;
    wxListCtrl* m_mapping = nullptr;
    CTovikListCtrl* m_openType = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_delete = nullptr;
    wxCheckBox* m_downloadAll = nullptr;
    wxDECLARE_EVENT_TABLE();
};

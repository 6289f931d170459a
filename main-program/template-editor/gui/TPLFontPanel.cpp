// The font options page.
#include "TPLFontPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textdlg.h>

#include "DlgFontMap.h"
#include "MainFolders.h"
#include "TemplatePageHost.h"
#include "TovikControls.h"
#include "UiImages.h"

// Edits two working sets: m_map, from a font to its substitute, and m_embedded, the fonts to
// embed. LoadFromRecord fills both and the two lists on the page, the handlers change a set
// together with its list row and notify the page host, and SaveToRecord writes the sets out. The
// remembered rows m_mappingRow and m_openTypeRow link a selection to the button or cell action
// that follows it. Names in m_embedded are stored without spaces, while the keys of m_map keep
// them.
wxBEGIN_EVENT_TABLE(CTPLFontPanel, wxPanel)
    EVT_BUTTON(kIdFontAddMapping, CTPLFontPanel::OnAddMapping)
    EVT_BUTTON(kIdFontEditMapping, CTPLFontPanel::OnEditMapping)
    EVT_BUTTON(kIdFontDeleteMapping, CTPLFontPanel::OnDeleteMapping)
    EVT_LIST_ITEM_SELECTED(kIdFontMappingList, CTPLFontPanel::OnMappingSelected)
    EVT_LIST_ITEM_DESELECTED(kIdFontMappingList, CTPLFontPanel::OnMappingDeselected)
    EVT_LIST_ITEM_SELECTED(kIdFontOpenTypeList, CTPLFontPanel::OnOpenTypeSelected)
    EVT_CHECKBOX(kIdFontDownloadAll, CTPLFontPanel::OnDownloadAll)
    EVT_IDLE(CTPLFontPanel::OnIdle)
wxEND_EVENT_TABLE()

namespace {

wxString FontText(int n) { return ToWx(LoadUIText(n)); }

// Gives the form of a name used in m_embedded: "Times New Roman" becomes "TimesNewRoman".
// Inserting, erasing and looking up must all use it, or a font with spaces in its name would not
// be found.
std::u16string WithoutSpaces(const std::u16string& name)
{
    std::u16string out;
    for (char16_t c : name)
        if (c != u' ')
            out.push_back(c);
    return out;
}

// Reads one cell of a report list. The text mask has to be set before GetItem, which fills in only
// what the mask asks for. A failed read gives an empty string.
wxString CellText(wxListCtrl* list, long row, int column)
{
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_TEXT);
    return list->GetItem(item) ? item.GetText() : wxString();
}

}  // namespace

CTPLFontPanel::CTPLFontPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    // The default questions are set up as replaceable functions. A cancelled dialog gives nullopt,
    // which is different from an empty answer: OnAddMapping drops the first silently and reports
    // the second with a message. The lambdas hold this, so they must not be called after the panel
    // is gone.
    askFontName = [this]() -> std::optional<wxString> {
        wxTextEntryDialog dialog(this, FontText(505), FontText(506), "", wxOK | wxCANCEL);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetValue();
    };
    askMapping = [this](const std::u16string& font) -> std::optional<wxString> {
        CDlgFontMap dialog(this, kIdFontMapDialog, FontText(459), wxDefaultPosition, wxSize(440, 260));
        dialog.SetFonts(font, InstalledFontNames());
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetMappingFont();
    };
    CreateControls();
}

wxListCtrl* CTPLFontPanel::MappingList() { return m_mapping; }
wxListCtrl* CTPLFontPanel::OpenTypeList() { return m_openType; }

void CTPLFontPanel::CreateControls()
{
    ITemplatePageHost* host = PageHostOf(this);
    const int width = host != nullptr ? host->GetPageWidth() : 410;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* mapping = new wxStaticBoxSizer(wxVERTICAL, this, FontText(447));
    wxWindow* box = mapping->GetStaticBox();
    // The list sorts its rows on insertion, so code that adds a row must use the index InsertItem
    // returns and not the one it asked for.
    m_mapping = new wxListCtrl(box, kIdFontMappingList, wxDefaultPosition, wxSize(376, 105),
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_SORT_ASCENDING);
    m_mapping->InsertColumn(0, FontText(448), wxLIST_FORMAT_LEFT, 186);
    m_mapping->InsertColumn(1, FontText(449), wxLIST_FORMAT_LEFT, 186);
    auto* add = new wxButton(box, kIdFontAddMapping, FontText(450), wxDefaultPosition, wxSize(71, 21));
    m_edit = new wxButton(box, kIdFontEditMapping, FontText(451), wxDefaultPosition, wxSize(71, 21));
    m_delete = new wxButton(box, kIdFontDeleteMapping, FontText(452), wxDefaultPosition, wxSize(71, 21));
    // Editing and deleting need a row to work on, so both buttons start disabled until one is
    // selected.
    m_edit->Enable(false);
    m_delete->Enable(false);
    mapping->AddSpacer(10);
    mapping->Add(m_mapping, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    mapping->AddSpacer(10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add, 0, wxRIGHT, 10);
    buttons->Add(m_edit, 0, wxRIGHT, 10);
    buttons->Add(m_delete);
    mapping->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT, 10);
    mapping->AddSpacer(5);

    auto* openType = new wxStaticBoxSizer(wxVERTICAL, this, FontText(453));
    wxWindow* obox = openType->GetStaticBox();
    m_openType = new CTovikListCtrl(obox, kIdFontOpenTypeList, wxDefaultPosition, wxSize(376, 140),
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_SORT_ASCENDING);
    // Registers the panel as the list's cell editor; cell actions arrive in EditCell.
    m_openType->SetCellEditor(this);
    m_openType->InsertColumn(0, FontText(448), wxLIST_FORMAT_LEFT, 220);
    m_openType->InsertColumn(1, FontText(454), wxLIST_FORMAT_LEFT, 134);
    m_downloadAll = new wxCheckBox(obox, kIdFontDownloadAll, FontText(455));
    openType->AddSpacer(10);
    openType->Add(m_openType, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    openType->AddSpacer(12);
    openType->Add(m_downloadAll, 0, wxLEFT, 10);
    openType->AddSpacer(5);

    top->Add(mapping, 0, wxALL, 2);
    top->Add(width, 10);
    top->Add(openType, 0, wxLEFT | wxRIGHT, 2);
    SetSizer(top, true);
    top->Fit(this);
    top->SetSizeHints(this);
}

// Takes over the record's font settings. The kind, the embed-all flag and m_embedded must be set
// before FillOpenTypeList, which derives the state column from them. A null record leaves the page
// as it is.
void CTPLFontPanel::LoadFromRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    m_kind = record->GetFileType();
    const tpleditor::TemplateFontSettings& f = record->GetFontSettings();
    m_map = f.Substitutes;
    FillMappingList();
    // With embed-all set, the single names are not loaded and the set stays empty. ToggleDownload
    // rebuilds it from the installed fonts if the user then leaves that mode.
    m_embedded.clear();
    if (!f.EmbeddedAllTruetype)
        m_embedded = f.Embedded;
    m_embedAll = f.EmbeddedAllTruetype;
    m_downloadAll->SetValue(m_embedAll);
    // For kind 2 the choice is fixed: the box is disabled here, ToggleDownload returns at once and
    // the list shows state 145 throughout.
    m_downloadAll->Enable(m_kind != 2);
    FillOpenTypeList();
    m_reference.CopyFrom(*record);
}

// Writes the working sets and keeps the two count fields equal to the set sizes. With embed-all
// on, the embedded count becomes 0 and fonts->Embedded is left untouched.
void CTPLFontPanel::SaveToRecord(tpleditor::TemplateFontSettings* fonts)
{
    if (fonts == nullptr)
        return;
    fonts->Substitutes = m_map;
    fonts->SubstituteFontCount = static_cast<int>(m_map.size());
    fonts->EmbeddedAllTruetype = m_downloadAll->GetValue();
    if (fonts->EmbeddedAllTruetype) {
        fonts->EmbeddedTTFFontCount = 0;
        return;
    }
    fonts->Embedded = m_embedded;
    fonts->EmbeddedTTFFontCount = static_cast<int>(m_embedded.size());
}

// Rebuilds the list from m_map and selects the last row. An empty map disables both buttons and
// sets m_mappingRow to -1, which the edit and delete handlers treat as no row.
void CTPLFontPanel::FillMappingList()
{
    m_mapping->DeleteAllItems();
    long n = 0;
    for (const auto& [font, substitute] : m_map) {
        const long row = m_mapping->InsertItem(n, ToWx(font));
        m_mapping->SetItemData(row, n);
        m_mapping->SetItem(row, 1, ToWx(substitute));
        ++n;
    }
    if (n == 0) {
        m_edit->Enable(false);
        m_delete->Enable(false);
        m_mappingRow = -1;
        return;
    }
    const long last = m_mapping->GetItemCount() - 1;
    m_mapping->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_mappingRow = last;
}

// Rewrites the state column only. Callers have to bring m_embedded and m_embedAll into line
// themselves.
void CTPLFontPanel::SetAllStates(int message)
{
    for (long row = 0; row < m_openType->GetItemCount(); ++row)
        m_openType->SetItem(row, 1, FontText(message));
}

void CTPLFontPanel::FillOpenTypeList()
{
    // The names are inserted only while the list is empty; later calls just refresh the states.
    // Text 165 stands for not embedded and 145 for embedded.
    if (m_openType->GetItemCount() == 0) {
        const auto& names = InstalledFontNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const long row = m_openType->InsertItem(static_cast<long>(i), ToWx(names[i]));
            m_openType->SetItemData(row, static_cast<long>(i));
            m_openType->SetItem(row, 1, FontText(165));
        }
    }
    if (m_kind == 2 || m_embedAll) {
        SetAllStates(145);
        return;
    }
    // The rows are sorted, so the state is looked up by the row's own text and not by its index in
    // the installed names.
    for (long row = 0; row < m_openType->GetItemCount(); ++row)
        m_openType->SetItem(row, 1, FontText(IsEmbedded(FromWx(m_openType->GetItemText(row))) ? 145 : 165));
}

void CTPLFontPanel::RefreshOpenTypeList()
{
    FillOpenTypeList();
    Show(true);
}

// Looks at m_embedded alone. Whoever needs the embed-all case must test m_embedAll first, as
// FillOpenTypeList does.
bool CTPLFontPanel::IsEmbedded(const std::u16string& name) const { return m_embedded.count(WithoutSpaces(name)) != 0; }

void CTPLFontPanel::ReportChange()
{
    if (ITemplatePageHost* host = PageHostOf(this))
        host->SetModified();
}

// Flips the embed state of the row in m_openTypeRow, in the set and in the list.
void CTPLFontPanel::ToggleDownload()
{
    if (m_kind == 2)
        return;
    // Leaving embed-all mode first turns it into an explicit set, so that only the toggled font
    // drops out. With fonts A, B and C installed, toggling B fills the set with all three, then
    // finds state 145 in the cell and erases B, leaving A and C.
    if (m_embedAll) {
        m_embedAll = false;
        m_downloadAll->SetValue(false);
        for (const std::u16string& name : InstalledFontNames())
            m_embedded.insert(WithoutSpaces(name));
    }
    if (m_openTypeRow < 0 || m_openTypeRow >= m_openType->GetItemCount())
        return;
    const std::u16string name = WithoutSpaces(FromWx(m_openType->GetItemText(m_openTypeRow)));
    // The direction comes from the cell text, so the state column must hold exactly text 145 or
    // 165 for this comparison to work.
    const bool download = CellText(m_openType, m_openTypeRow, 1) == FontText(165);
    if (download)
        m_embedded.insert(name);
    else
        m_embedded.erase(name);
    m_openType->SetItem(m_openTypeRow, 1, FontText(download ? 145 : 165));
    ReportChange();
}

void CTPLFontPanel::EditCell(ListCellAction action, long row)
{
    if (action != ListCellAction::TemplateFontToggle)
        return;
    // A negative row means no particular row; the last selected one is then used.
    if (row >= 0)
        m_openTypeRow = row;
    ToggleDownload();
}

void CTPLFontPanel::OnDownloadAll(wxCommandEvent&)
{
    // The flag is flipped and not read from the box, so the two must agree before the click.
    // LoadFromRecord and ToggleDownload set both for that reason.
    m_embedAll = !m_embedAll;
    if (m_embedAll) {
        SetAllStates(145);
    } else {
        SetAllStates(165);
        // Switching embed-all off here empties the set, so earlier single choices do not come
        // back. ToggleDownload, in contrast, keeps the other fonts.
        m_embedded.clear();
    }
    ReportChange();
}

// Asks for a font, then for its substitute. The name must be non-empty, installed and not yet
// mapped before the second question is asked. Cancelling either question changes nothing.
void CTPLFontPanel::OnAddMapping(wxCommandEvent&)
{
    std::optional<wxString> answer = askFontName ? askFontName() : std::nullopt;
    if (!answer)
        return;
    const std::u16string name = FromWx(*answer);
    if (name.empty()) {
        ShowProgramMessage(this, FontText(147), wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (!IsInstalledFont(name)) {
        ShowProgramMessage(this, FontText(166), wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (IsMapped(name)) {
        ShowProgramMessage(this, FontText(150), wxOK | wxICON_EXCLAMATION);
        return;
    }
    std::optional<wxString> substitute = askMapping ? askMapping(name) : std::nullopt;
    if (!substitute)
        return;
    m_map[name] = FromWx(*substitute);
    for (long row = 0; row < m_mapping->GetItemCount(); ++row)
        m_mapping->SetItemState(row, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    const long count = m_mapping->GetItemCount();
    // The sorted insert may place the new row above existing ones and shift them down, so
    // m_mappingRow has to be set again from the returned index.
    const long row = m_mapping->InsertItem(count, ToWx(name));
    m_mapping->SetItemData(row, count);
    m_mapping->SetItem(row, 1, *substitute);
    m_mapping->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_mappingRow = row;
    m_edit->Enable(true);
    m_delete->Enable(true);
    ReportChange();
}

void CTPLFontPanel::OnEditMapping(wxCommandEvent&)
{
    if (m_mappingRow < 0 || m_mappingRow >= m_mapping->GetItemCount())
        return;
    // The font name in column 0 is the key into m_map. Only the substitute changes, so the row
    // keeps its place in the sort order.
    const std::u16string name = FromWx(m_mapping->GetItemText(m_mappingRow));
    std::optional<wxString> substitute = askMapping ? askMapping(name) : std::nullopt;
    if (!substitute)
        return;
    m_mapping->SetItem(m_mappingRow, 1, *substitute);
    m_mapping->SetItemState(m_mappingRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (auto it = m_map.find(name); it != m_map.end())
        it->second = FromWx(*substitute);
    ReportChange();
}

void CTPLFontPanel::OnDeleteMapping(wxCommandEvent&)
{
    if (m_mapping->GetItemCount() > 0 && m_mappingRow >= 0 && m_mappingRow < m_mapping->GetItemCount()) {
        // The name must be read before the row is deleted; afterwards the same index would belong
        // to the next row, and the wrong entry would leave m_map.
        const std::u16string name = FromWx(m_mapping->GetItemText(m_mappingRow));
        m_mapping->DeleteItem(m_mappingRow);
        m_map.erase(name);
    }
    if (m_mapping->GetItemCount() > 0) {
        // The selection moves to the last remaining row. Deleting row 0 of three leaves two rows
        // and selects row 1.
        m_mappingRow = m_mapping->GetItemCount() - 1;
        m_mapping->SetItemState(m_mappingRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else {
        m_mappingRow = -1;
        m_edit->Enable(false);
        m_delete->Enable(false);
    }
    ReportChange();
}

void CTPLFontPanel::OnMappingSelected(wxListEvent& event)
{
    m_mappingRow = event.GetIndex();
    m_edit->Enable(true);
    m_delete->Enable(true);
}

void CTPLFontPanel::OnMappingDeselected(wxListEvent&)
{
    // Moving from one row to another can also send this event, so the buttons are disabled only
    // when nothing is selected any more.
    if (m_mapping->GetSelectedItemCount() == 0) {
        m_edit->Enable(false);
        m_delete->Enable(false);
    }
}

void CTPLFontPanel::OnOpenTypeSelected(wxListEvent& event) { m_openTypeRow = event.GetIndex(); }

void CTPLFontPanel::OnIdle(wxIdleEvent& event)
{
    // Fills the list once, at the first idle time after creation. If LoadFromRecord has already
    // inserted the names, this only refreshes the states.
    if (!m_filled && m_openType != nullptr) {
        FillOpenTypeList();
        m_filled = true;
    }
    // Skip lets other idle handling go on.
    event.Skip();
}

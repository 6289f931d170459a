// The font mapping dialog.
#include "DlgFontMap.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "MainFolders.h"
#include "UiImages.h"

namespace {

wxString FontMapText(int n) { return ToWx(LoadUIText(n)); }

}  // namespace

// Only the mapping list has a selection handler; a click in the font list changes nothing that
// OnOK reads.
wxBEGIN_EVENT_TABLE(CDlgFontMap, wxDialog)
    EVT_LISTBOX(kIdFontMapMapping, CDlgFontMap::OnSelectMapping)
    EVT_BUTTON(kIdFontMapOK, CDlgFontMap::OnOK)
    EVT_BUTTON(kIdFontMapCancel, CDlgFontMap::OnCancel)
wxEND_EVENT_TABLE()

CDlgFontMap::CDlgFontMap(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title.empty() ? FontMapText(459) : title, pos, size, style, name)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(15);
    // Three columns: the font, the arrow and the candidates. Only the outer two grow, so the arrow
    // column keeps its width when the dialog is widened.
    auto* grid = new wxFlexGridSizer(3, 10, 10);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(2);
    grid->Add(new wxStaticText(this, wxID_ANY, FontMapText(460)), 0, wxEXPAND | wxLEFT, 5);
    // Fills the middle cell of the heading row; without it the second heading would land above the
    // arrow.
    grid->AddSpacer(20);
    grid->Add(new wxStaticText(this, wxID_ANY, FontMapText(461)), 0, wxEXPAND | wxRIGHT, 5);
    m_fonts = new wxListBox(this, kIdFontMapFonts, wxDefaultPosition, wxSize(170, 150));
    m_mapping = new wxListBox(this, kIdFontMapMapping, wxDefaultPosition, wxSize(170, 150));
    grid->Add(m_fonts, 0, wxEXPAND | wxLEFT, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "=>"), 0, wxALIGN_CENTER);
    grid->Add(m_mapping, 0, wxEXPAND | wxRIGHT, 5);
    top->Add(grid, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdFontMapOK, FontMapText(428), wxDefaultPosition, wxSize(71, 21)), 0, wxRIGHT,
                 10);
    buttons->Add(new wxButton(this, kIdFontMapCancel, FontMapText(429), wxDefaultPosition, wxSize(71, 21)));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxTOP, 15);
    top->AddSpacer(10);
    SetSizer(top);
    top->Fit(this);
}

// Shows the font to be replaced and offers the candidates. They are appended in the order given to
// a list expected to be empty, so that an index into candidates is also the position in m_mapping.
void CDlgFontMap::SetFonts(const std::u16string& fontName, const std::vector<std::u16string>& candidates)
{
    m_fonts->Insert(ToWx(fontName), 0);
    m_fonts->SetSelection(0);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        m_mapping->Append(ToWx(candidates[i]));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The first candidate equal to this face name is preselected; when none matches,
        // m_selection keeps its earlier value.
        if (candidates[i] == u"\u5b8b\u4f53") {
            m_selection = static_cast<int>(i);
            break;
        }
    }
    // The sign is tested before the cast, since -1 would become a huge unsigned number. This also
    // guards against an empty candidate list.
    if (m_selection >= 0 && static_cast<unsigned>(m_selection) < m_mapping->GetCount())
        m_mapping->SetSelection(m_selection);
}

// For a list box event GetInt is the position of the item, the same numbering SetFonts uses.
void CDlgFontMap::OnSelectMapping(wxCommandEvent& event) { m_selection = event.GetInt(); }

void CDlgFontMap::OnOK(wxCommandEvent&)
{
    // No candidate offered (or a stale index): nothing is chosen.
    m_mappingFont = m_selection >= 0 && static_cast<unsigned>(m_selection) < m_mapping->GetCount()
                        ? m_mapping->GetString(static_cast<unsigned>(m_selection))
                        : wxString();
    // Called after m_mappingFont is set, so the choice is ready when ShowModal returns. An empty
    // name can come with wxID_OK.
    EndModal(wxID_OK);
}

// Leaves m_mappingFont as it was.
void CDlgFontMap::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

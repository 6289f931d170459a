// The page options page.
#include "TPLPagePanel.h"

#include <cmath>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "MainFolders.h"
#include "OptionPageRules.h"
#include "TemplatePageHost.h"
#include "UiImages.h"

// Builds the page for paper size and margins, fills it from a record and reads it back as numbers.
// The six fields, their ids and the value arrays share one order, so an id minus kIdPageWidth is
// the index everywhere. m_reference holds the values last loaded or saved, and a text event counts
// as a change only when its number differs from them. Choosing a paper size rewrites the width and
// height texts, which then pass through the same check.
wxBEGIN_EVENT_TABLE(CTPLPagePanel, wxPanel)
    EVT_COMBOBOX(kIdPageSizeList, CTPLPagePanel::OnSizeSelected)
    EVT_BUTTON(kIdPageDefault, CTPLPagePanel::OnDefault)
    EVT_TEXT(kIdPageWidth, CTPLPagePanel::OnValueText)
    EVT_TEXT(kIdPageHeight, CTPLPagePanel::OnValueText)
    EVT_TEXT(kIdPageTop, CTPLPagePanel::OnValueText)
    EVT_TEXT(kIdPageBottom, CTPLPagePanel::OnValueText)
    EVT_TEXT(kIdPageLeft, CTPLPagePanel::OnValueText)
    EVT_TEXT(kIdPageRight, CTPLPagePanel::OnValueText)
wxEND_EVENT_TABLE()

namespace {

// Zero-based position in the list; the record counts from one, so A5 is saved as PageSizeIndex 4.
constexpr int kPageA5Position = 3;

wxString PageOptionText(int n) { return ToWx(LoadUIText(n)); }

wxString Length(double mm) { return ToWx(tpleditor::LengthText(mm, LoadUIText(547))); }

}  // namespace

CTPLPagePanel::CTPLPagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    // Must be set before CreateControls, which fills the list from the table this flag selects.
    // OnSizeSelected reads the same table, so list positions and table rows stay matched.
    m_english = CachedUILanguage() == 1;
    CreateControls();
}

void CTPLPagePanel::CreateControls()
{
    ITemplatePageHost* host = PageHostOf(this);
    const int width = host != nullptr ? host->GetPageWidth() : 410;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* page = new wxStaticBoxSizer(wxVERTICAL, this, PageOptionText(485));
    wxWindow* box = page->GetStaticBox();
    wxArrayString names;
    for (const tpleditor::PaperSize& p : tpleditor::PageSizeTable(m_english))
        names.Add(ToWx(p.name));
    m_sizes = new wxComboBox(box, kIdPageSizeList, "A5", wxDefaultPosition, wxSize(88, -1), names, wxCB_READONLY);
    m_default = new wxButton(box, kIdPageDefault, PageOptionText(487), wxDefaultPosition, wxSize(88, -1));
    m_fields[0] = new CTovikTextCtrl(box, kIdPageWidth, this, "", wxDefaultPosition, wxSize(88, -1));
    m_fields[1] = new CTovikTextCtrl(box, kIdPageHeight, this, "", wxDefaultPosition, wxSize(88, -1));
    auto* grid = new wxFlexGridSizer(4, 7, 5);
    grid->Add(new wxStaticText(box, wxID_ANY, PageOptionText(486)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 29);
    grid->Add(m_sizes, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // An empty cell for the third of the four columns, which puts the button in the fourth, above
    // the height field.
    grid->Add(20, 18, 0, wxLEFT, 20);
    grid->Add(m_default, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(box, wxID_ANY, PageOptionText(488)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 29);
    grid->Add(m_fields[0], 0, wxALL, 5);
    grid->Add(new wxStaticText(box, wxID_ANY, PageOptionText(489)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    grid->Add(m_fields[1], 0, wxALL, 5);
    page->Add(grid, 0, wxBOTTOM, 2);

    auto* margins = new wxStaticBoxSizer(wxVERTICAL, this, PageOptionText(490));
    wxWindow* mbox = margins->GetStaticBox();
    auto* mgrid = new wxFlexGridSizer(4, 7, 5);
    const int ids[4] = {kIdPageTop, kIdPageBottom, kIdPageLeft, kIdPageRight};
    // Two label and field pairs make a row, so only even i gets the left indent. Labels 491 to 494
    // and m_fields[2] to m_fields[5] both follow the order of ids.
    for (int i = 0; i < 4; ++i) {
        mgrid->Add(new wxStaticText(mbox, wxID_ANY, PageOptionText(491 + i)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                   i % 2 == 0 ? 27 : 0);
        m_fields[static_cast<std::size_t>(2 + i)] =
            new CTovikTextCtrl(mbox, ids[i], this, "", wxDefaultPosition, wxSize(88, -1));
        mgrid->Add(m_fields[static_cast<std::size_t>(2 + i)], 0, wxALIGN_CENTER | wxALL, 5);
    }
    margins->Add(mgrid, 0, wxBOTTOM, 2);
    margins->Add(new wxStaticText(mbox, wxID_ANY, PageOptionText(627)), 0, wxLEFT, 27);
    margins->AddSpacer(2);

    top->Add(page, 0, wxEXPAND | wxALL, 2);
    top->Add(width, 10);
    top->Add(margins, 0, wxEXPAND | wxALL, 2);
    // A spacer without height that only keeps the page at least as wide as the host asks.
    top->Add(width, 0);
    SetSizer(top, true);
    top->Fit(this);
    top->SetSizeHints(this);
}

void CTPLPagePanel::SetSizeTexts(double width, double height, bool editable)
{
    // Each SetValue sends a text event, so OnValueText may report a change from here. Making a
    // field read-only stops typing only; SaveToRecord still reads its text.
    m_fields[0]->SetValue(Length(width));
    m_fields[1]->SetValue(Length(height));
    m_fields[0]->SetEditable(editable);
    m_fields[1]->SetEditable(editable);
}

void CTPLPagePanel::LoadFromRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    const tpleditor::TemplatePageSettings& p = record->GetPageSettings();
    // The reference first: setting the texts then reports no change.
    m_reference.CopyFrom(*record);
    const double values[6] = {p.PageSizeWidth, p.PageSizeHeight, p.PageMarginTop, p.PageMarginBottom,
                              p.PageMarginLeft, p.PageMarginRight};
    for (std::size_t i = 0; i < 6; ++i)
        m_fields[i]->SetValue(Length(values[i]));
    // The record counts from one: index 4 selects position 3, while 0 or an index past the end
    // leaves nothing selected.
    const int position = p.PageSizeIndex - 1;
    m_sizes->SetSelection(position >= 0 && position < static_cast<int>(m_sizes->GetCount()) ? position
                                                                                            : wxNOT_FOUND);
    // Index 1 is the custom size, the only one whose width and height may be typed.
    m_fields[0]->SetEditable(p.PageSizeIndex == 1);
    m_fields[1]->SetEditable(p.PageSizeIndex == 1);
    // The loaded size is kept whatever its paper size, so switching from a loaded A5 to the custom
    // entry starts at 148 by 210.
    m_customWidth = p.PageSizeWidth;
    m_customHeight = p.PageSizeHeight;
}

void CTPLPagePanel::SaveToRecord(tpleditor::TemplatePageSettings* settings)
{
    // The values go into m_reference first and become the new base for change checks, even when
    // settings is null.
    tpleditor::TemplatePageSettings& r = m_reference.GetPageSettings();
    float* targets[6] = {&r.PageSizeWidth, &r.PageSizeHeight, &r.PageMarginTop, &r.PageMarginBottom,
                         &r.PageMarginLeft, &r.PageMarginRight};
    for (std::size_t i = 0; i < 6; ++i)
        *targets[i] = static_cast<float>(tpleditor::LeadingNumber(FromWx(m_fields[i]->GetValue())));
    // No selection gives -1 + 1 = 0, which LoadFromRecord turns back into no selection.
    r.PageSizeIndex = m_sizes->GetSelection() + 1;
    if (settings != nullptr)
        *settings = r;
}

bool CTPLPagePanel::IsMarginText(const wxString& text)
{
    return tpleditor::IsMarginText(FromWx(text), LoadUIText(547));
}

double CTPLPagePanel::ReferenceValue(int index) const
{
    const tpleditor::TemplatePageSettings& r = m_reference.GetPageSettings();
    const float values[6] = {r.PageSizeWidth, r.PageSizeHeight, r.PageMarginTop, r.PageMarginBottom,
                             r.PageMarginLeft, r.PageMarginRight};
    // Ids that belong to no field of this page end up here as an index out of range and yield 0.
    return index >= 0 && index < 6 ? values[index] : 0.0;
}

double CTPLPagePanel::PageSizeMm(int fieldId) { return ReferenceValue(fieldId - kIdPageWidth); }
// Margins use the same base as the page size: the top margin is 6132 - 6130 = 2, its slot in the
// shared order.
double CTPLPagePanel::MarginMm(int fieldId) { return ReferenceValue(fieldId - kIdPageWidth); }

void CTPLPagePanel::ReportChange()
{
    if (ITemplatePageHost* host = PageHostOf(this))
        host->SetModified();
}

void CTPLPagePanel::OnSizeSelected(wxCommandEvent&)
{
    const int position = m_sizes->GetSelection();
    if (position < 0)
        return;
    const auto& table = tpleditor::PageSizeTable(m_english);
    // Position 0 is the custom entry, so its size comes from the remembered values and not from
    // the table.
    if (position == 0)
        SetSizeTexts(m_customWidth, m_customHeight, true);
    else
        SetSizeTexts(table[static_cast<std::size_t>(position)].width, table[static_cast<std::size_t>(position)].height,
                     false);
    // The texts alone can miss a change: going from a loaded A5 to custom leaves 148 by 210 in the
    // fields, yet the index goes from 4 to 1.
    if (position + 1 != m_reference.GetPageSettings().PageSizeIndex)
        ReportChange();
}

void CTPLPagePanel::OnDefault(wxCommandEvent&)
{
    // With A5 already selected nothing changes, so the host must not be told of an edit.
    if (m_sizes->GetSelection() == kPageA5Position)
        return;
    m_sizes->SetSelection(kPageA5Position);
    // SetSelection sends no event, so OnSizeSelected does not run and the size in millimetres is
    // filled in here.
    SetSizeTexts(148, 210, false);
    ReportChange();
}

void CTPLPagePanel::OnValueText(wxCommandEvent& event)
{
    const int index = event.GetId() - kIdPageWidth;
    if (index < 0 || index > 5)
        return;
    const double value = tpleditor::LeadingNumber(FromWx(m_fields[static_cast<std::size_t>(index)]->GetValue()));
    // The reference holds floats while the text is parsed as a double: 210.1 is stored about
    // 0.000006 too high, and without the tolerance a plain load would count as an edit.
    if (std::fabs(value - ReferenceValue(index)) > 0.0001)
        ReportChange();
}

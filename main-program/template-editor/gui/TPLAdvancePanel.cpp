// The advanced options page.
#include "TPLAdvancePanel.h"

#include <cmath>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MainFolders.h"
#include "OptionPageRules.h"
#include "TemplatePageHost.h"
#include "TovikControls.h"
#include "UiImages.h"

// Shows the text options of a template record in check boxes, combo boxes and, outside the English
// interface, an indent field. LoadFromRecord copies the record into m_reference and fills the
// controls from it. The event handlers mostly compare a control with m_reference and, when they
// differ, tell the page host through ReportChange. SaveToRecord goes the other way: it reads the
// controls into m_reference and hands out a copy, so later comparisons are made against the saved
// values.
wxBEGIN_EVENT_TABLE(CTPLAdvancePanel, wxPanel)
    EVT_CHECKBOX(kIdAdvanceFilter, CTPLAdvancePanel::OnOptionChanged)
    EVT_CHECKBOX(kIdAdvanceOutline, CTPLAdvancePanel::OnOptionChanged)
    EVT_COMBOBOX(kIdAdvanceAsianFont, CTPLAdvancePanel::OnAsianFontSelected)
    EVT_COMBOBOX(kIdAdvanceFont, CTPLAdvancePanel::OnFontSelected)
    EVT_COMBOBOX(kIdAdvanceFontSize, CTPLAdvancePanel::OnFontSizeSelected)
    EVT_COMBOBOX(kIdAdvanceLineSpacing, CTPLAdvancePanel::OnLineSpacingSelected)
    EVT_COMBOBOX(kIdAdvanceParaSpacing, CTPLAdvancePanel::OnParagraphSpacingSelected)
    EVT_TEXT(kIdAdvanceFontSize, CTPLAdvancePanel::OnFontSizeText)
    EVT_TEXT(kIdAdvanceIndent, CTPLAdvancePanel::OnIndentText)
wxEND_EVENT_TABLE()

namespace {

wxString AdvanceText(int n) { return ToWx(LoadUIText(n)); }

wxArrayString Texts(std::initializer_list<const char16_t*> items)
{
    wxArrayString out;
    for (const char16_t* t : items)
        out.Add(ToWx(t));
    return out;
}

// Selects the first item that equals the name, ignoring case. When no item matches, the box keeps
// the selection it had.
void SelectNoCase(wxComboBox* box, const std::u16string& name)
{
    const wxString wanted = ToWx(name);
    for (unsigned i = 0; i < box->GetCount(); ++i) {
        if (box->GetString(i).IsSameAs(wanted, false)) {
            box->SetSelection(static_cast<int>(i));
            return;
        }
    }
}

// Returns the text of the box cut to at most 31 UTF-16 units, so a name of 40 units keeps its
// first 31.
std::u16string FontName(const wxComboBox* box)
{
    std::u16string name = FromWx(box->GetValue());
    if (name.size() > 31)
        name.resize(31);
    return name;
}

}  // namespace

CTPLAdvancePanel::CTPLAdvancePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    // The language must be known before CreateControls runs, because it picks the item texts and
    // the box width there and decides whether m_indent is created.
    m_english = CachedUILanguage() == 1;
    CreateControls();
}

void CTPLAdvancePanel::CreateControls()
{
    ITemplatePageHost* host = PageHostOf(this);
    // A panel built without a page host falls back to a width of 410.
    const int pageWidth = host != nullptr ? host->GetPageWidth() : 410;
    const wxSize boxSize(m_english ? 58 : 78, -1);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, AdvanceText(496));
    wxWindow* box = group->GetStaticBox();

    m_filter = new wxCheckBox(box, kIdAdvanceFilter, AdvanceText(497));
    m_outline = new wxCheckBox(box, kIdAdvanceOutline, AdvanceText(498));
    auto* checks = new wxFlexGridSizer(3, 7, 2);
    checks->Add(m_filter, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    checks->Add(64, 2, 0, wxALL, 2);
    checks->Add(m_outline, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);

    wxArrayString fonts;
    for (const std::u16string& name : InstalledFontNames())
        fonts.Add(ToWx(name));
    m_asianFont = new wxComboBox(box, kIdAdvanceAsianFont, "", wxDefaultPosition, boxSize, fonts, wxCB_READONLY);
    m_font = new wxComboBox(box, kIdAdvanceFont, "", wxDefaultPosition, boxSize, fonts, wxCB_READONLY);
    // In the English interface m_indent stays null, so code that touches it has to test the
    // pointer first.
    if (!m_english)
        m_indent = new wxTextCtrl(box, kIdAdvanceIndent, "", wxDefaultPosition, boxSize);
    wxArrayString sizes;
    for (const std::u16string& name : tpleditor::FontSizeNames(m_english))
        sizes.Add(ToWx(name));
    // Not read-only: the page shows a size outside the list as text.
    m_size = new wxComboBox(box, kIdAdvanceFontSize, m_english ? wxString("10.5") : ToWx(u"\u4e94\u53f7"),
                            wxDefaultPosition, boxSize, sizes);
    const wxArrayString lines =
        m_english ? Texts({u"Single", u"1.5 lines", u"2 lines", u"2.5 lines", u"3 lines"})
                  : Texts({u"\u5355\u500d\u884c\u8ddd", u"1.5\u500d\u884c\u8ddd", u"2\u500d\u884c\u8ddd",
                           u"2.5\u500d\u884c\u8ddd", u"3\u500d\u884c\u8ddd"});
    // The item order matters: a position is twice the stored LineValue. Position 1, "1.5 lines",
    // is stored as 0.5, and position 4, "3 lines", as 2.0.
    m_lineSpacing = new wxComboBox(box, kIdAdvanceLineSpacing, lines[1], wxDefaultPosition, boxSize, lines,
                                   wxCB_READONLY);
    const wxArrayString paragraphs =
        m_english ? Texts({u"0 line", u"0.5 line", u"Single", u"1.5 lines", u"2 lines"})
                  : Texts({u"0 \u884c", u"0.5 \u884c", u"1 \u884c", u"1.5 \u884c", u"2 \u884c"});
    // Here the position itself is stored as ParaDistance, so reordering these items would change
    // the meaning of existing records.
    m_paraSpacing = new wxComboBox(box, kIdAdvanceParaSpacing, paragraphs[2], wxDefaultPosition, boxSize,
                                   paragraphs, wxCB_READONLY);

    // Four columns hold two label and control pairs per row. With the indent field the six pairs
    // fill three rows; without it the five pairs move up and the last row is half empty.
    auto* grid = new wxFlexGridSizer(4, 7, 2);
    auto pair = [&](int label, wxWindow* control) {
        grid->Add(new wxStaticText(box, wxID_ANY, AdvanceText(label)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    pair(499, m_asianFont);
    pair(500, m_font);
    if (m_indent != nullptr)
        pair(501, m_indent);
    pair(502, m_size);
    pair(504, m_paraSpacing);
    pair(503, m_lineSpacing);

    group->Add(checks, 0, wxTOP, 8);
    group->Add(grid, 0, wxTOP, 2);
    top->Add(group, 0, wxALL, 2);
    // This empty spacer has no height; it only keeps the page at least pageWidth wide.
    top->Add(pageWidth, 0);
    SetSizer(top, true);
    top->Fit(this);
    top->SetSizeHints(this);
}

// Writes the indent as text, with UI text 212 given to IndentText. ValidateNumberText gets the
// same text 212, so the two must stay in step. ChangeValue sends no text event, and m_restoring
// also makes OnIndentText return at once while the field is being written.
void CTPLAdvancePanel::ShowIndent(double value)
{
    if (m_indent == nullptr)
        return;
    m_restoring = true;
    m_indent->ChangeValue(ToWx(tpleditor::IndentText(value, LoadUIText(212))));
    m_restoring = false;
}

void CTPLAdvancePanel::LoadFromRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    const tpleditor::TemplateTextSettings& t = record->GetTextSettings();
    // The reference is replaced before the controls are filled, so a handler that runs from here
    // on compares with the new record.
    m_reference.CopyFrom(*record);
    SelectNoCase(m_asianFont, t.FONTNAME);
    SelectNoCase(m_font, t.ENGLISHFONTNAME);
    m_filter->SetValue(t.FILTER);
    m_outline->SetValue(t.OutlineAnalyse);
    // An index outside the list, such as -1, marks a free size. The selection is then cleared and
    // FONTSIZE is shown as text instead.
    if (t.FontSizeIndex < 0 || t.FontSizeIndex >= static_cast<int>(m_size->GetCount())) {
        m_size->SetSelection(wxNOT_FOUND);
        m_size->ChangeValue(ToWx(tpleditor::OneDecimal(t.FONTSIZE)));
    } else {
        m_size->SetSelection(t.FontSizeIndex);
    }
    // A negative position means that LineValue matches no item; the box then keeps its selection.
    if (const int line = tpleditor::LineSpacingPosition(t.LineValue); line >= 0)
        m_lineSpacing->SetSelection(line);
    if (t.ParaDistance >= 0 && t.ParaDistance < static_cast<int>(m_paraSpacing->GetCount()))
        m_paraSpacing->SetSelection(t.ParaDistance);
    ShowIndent(t.IndentCharSize);
}

// Reads the controls into m_reference first and then copies the whole settings object to the
// caller. Settings without a control here therefore keep the values they were loaded with. A null
// argument still updates m_reference.
void CTPLAdvancePanel::SaveToRecord(tpleditor::TemplateTextSettings* text)
{
    tpleditor::TemplateTextSettings& r = m_reference.GetTextSettings();
    r.ParaDistance = m_paraSpacing->GetSelection();
    r.LineValue = static_cast<float>(m_lineSpacing->GetSelection()) / 2.0f;
    if (m_indent != nullptr)
        r.IndentCharSize = static_cast<float>(tpleditor::LeadingNumber(FromWx(m_indent->GetValue())));
    r.FILTER = m_filter->GetValue();
    r.OutlineAnalyse = m_outline->GetValue();
    const int selection = m_size->GetSelection();
    // The box can be typed in, so a selection counts only if the shown text is still that item's
    // text. Otherwise the number in the text becomes FONTSIZE and the index becomes -1, which
    // LoadFromRecord reads as a free size.
    if (selection != wxNOT_FOUND && m_size->GetValue() == m_size->GetString(static_cast<unsigned>(selection))) {
        r.FontSizeIndex = selection;
    } else {
        r.FONTSIZE = static_cast<float>(tpleditor::LeadingNumber(FromWx(m_size->GetValue())));
        r.FontSizeIndex = -1;
    }
    // Without a selected font the name from the loaded record is kept.
    if (m_asianFont->GetSelection() != wxNOT_FOUND)
        r.FONTNAME = FontName(m_asianFont);
    if (m_font->GetSelection() != wxNOT_FOUND)
        r.ENGLISHFONTNAME = FontName(m_font);
    if (text != nullptr)
        *text = r;
}

// Returns true for acceptable text. Otherwise it shows message 163, puts the focus back in the box
// if one was given, and returns false, leaving the caller to restore the old value.
bool CTPLAdvancePanel::ValidateNumberText(const wxString& text, wxWindow* box)
{
    if (tpleditor::ValidateNumberText(FromWx(text), LoadUIText(212)))
        return true;
    ShowProgramMessage(this, AdvanceText(163), wxOK | wxCENTRE);
    if (box != nullptr)
        box->SetFocus();
    return false;
}

void CTPLAdvancePanel::ReportChange()
{
    if (ITemplatePageHost* host = PageHostOf(this))
        host->SetModified();
}

// The check boxes are not compared with m_reference, so ticking and unticking a box still reports
// a change.
void CTPLAdvancePanel::OnOptionChanged(wxCommandEvent&) { ReportChange(); }

void CTPLAdvancePanel::OnAsianFontSelected(wxCommandEvent&)
{
    // This comparison is case-sensitive, unlike SelectNoCase. If the record holds "arial" and the
    // list "Arial", picking that item reports a change.
    if (FromWx(m_asianFont->GetValue()) != m_reference.GetTextSettings().FONTNAME)
        ReportChange();
}

void CTPLAdvancePanel::OnFontSelected(wxCommandEvent&)
{
    if (FromWx(m_font->GetValue()) != m_reference.GetTextSettings().ENGLISHFONTNAME)
        ReportChange();
}

void CTPLAdvancePanel::OnFontSizeSelected(wxCommandEvent&)
{
    // For a free size the stored index is -1, so picking any list item counts as a change.
    if (m_size->GetSelection() != m_reference.GetTextSettings().FontSizeIndex)
        ReportChange();
}

void CTPLAdvancePanel::OnLineSpacingSelected(wxCommandEvent&)
{
    // Compares in positions, with a tolerance for the float. Position 3 against a stored 1.5 gives
    // 3 - 3 = 0 and no report; against 1.0 it gives 1 and reports.
    if (std::fabs(m_lineSpacing->GetSelection() - 2.0 * m_reference.GetTextSettings().LineValue) > 0.0001)
        ReportChange();
}

void CTPLAdvancePanel::OnParagraphSpacingSelected(wxCommandEvent&)
{
    if (m_paraSpacing->GetSelection() != m_reference.GetTextSettings().ParaDistance)
        ReportChange();
}

void CTPLAdvancePanel::OnFontSizeText(wxCommandEvent&)
{
    // Text equal to the selected item is left to OnFontSizeSelected; only free text is reported
    // here.
    const int selection = m_size->GetSelection();
    if (selection == wxNOT_FOUND || m_size->GetValue() != m_size->GetString(static_cast<unsigned>(selection)))
        ReportChange();
}

// Checks the field on each edit. Text that fails validation, or a number outside 0 to 10 (both
// ends allowed), brings a message and puts the stored indent back. With 2 stored, an entry of 12
// shows message 234 and the field returns to 2.
void CTPLAdvancePanel::OnIndentText(wxCommandEvent&)
{
    if (m_indent == nullptr || m_restoring)
        return;
    const wxString text = m_indent->GetValue();
    const double v = tpleditor::LeadingNumber(FromWx(text));
    const double stored = m_reference.GetTextSettings().IndentCharSize;
    if (!ValidateNumberText(text, m_indent)) {
        ShowIndent(stored);
        return;
    }
    if (v < 0 || v > 10) {
        ShowProgramMessage(this, AdvanceText(234), wxOK | wxCENTRE);
        ShowIndent(stored);
        return;
    }
    // The stored value was narrowed to float, so an exact test could fail: 0.1 as a float is off
    // by about 1.5e-9.
    if (std::fabs(v - stored) > 0.0001)
        ReportChange();
}

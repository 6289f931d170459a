// The general options page.
#include "TPLGeneralPanel.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "MainFolders.h"
#include "OptionPageRules.h"
#include "TemplatePageHost.h"
#include "UiImages.h"

using tpleditor::StructureChecks;

// Edits a template's output version, its structure analysis options, the reading modes and the
// blank page option. The file kind in m_kind decides which versions are listed, which groups are
// visible and which boxes are locked. LoadFromRecord adjusts a copy of the settings for the kind,
// shows it and keeps it in m_snapshot, from which OnVersionSelected later restores the check
// boxes. Clicks on the structure boxes pass through StructureChecks, which holds the rules between
// them. SaveToRecord reads the controls straight into the record.
wxBEGIN_EVENT_TABLE(CTPLGeneralPanel, wxPanel)
    EVT_COMBOBOX(kIdGeneralVersion, CTPLGeneralPanel::OnVersionSelected)
    EVT_CHECKBOX(kIdGeneralStructure, CTPLGeneralPanel::OnStructureClicked)
    EVT_CHECKBOX(kIdGeneralContentBox, CTPLGeneralPanel::OnContentBoxClicked)
    EVT_CHECKBOX(kIdGeneralParagraph, CTPLGeneralPanel::OnParagraphClicked)
    EVT_CHECKBOX(kIdGeneralTable, CTPLGeneralPanel::OnTableClicked)
    EVT_CHECKBOX(kIdGeneralContents, CTPLGeneralPanel::OnContentsClicked)
    EVT_CHECKBOX(kIdGeneralVertical, CTPLGeneralPanel::OnVerticalClicked)
    EVT_CHECKBOX(kIdGeneralWord, CTPLGeneralPanel::OnWordClicked)
    EVT_COMBOBOX(kIdGeneralPhone, CTPLGeneralPanel::OnOptionSelected)
    EVT_COMBOBOX(kIdGeneralPad, CTPLGeneralPanel::OnOptionSelected)
    EVT_COMBOBOX(kIdGeneralPC, CTPLGeneralPanel::OnOptionSelected)
    EVT_COMBOBOX(kIdGeneralBlankPages, CTPLGeneralPanel::OnOptionSelected)
wxEND_EVENT_TABLE()

namespace {

wxString GeneralText(int n) { return ToWx(LoadUIText(n)); }

// Builds a read-only choice. Both items and initial are UI text numbers, not positions, and
// initial should be one of the items: {482, 483, 484} with 484 starts on the third entry.
wxComboBox* ReadOnlyCombo(wxWindow* parent, int id, std::initializer_list<int> items, int initial)
{
    wxArrayString texts;
    for (int n : items)
        texts.Add(GeneralText(n));
    return new wxComboBox(parent, id, GeneralText(initial), wxDefaultPosition, wxDefaultSize, texts, wxCB_READONLY);
}

}  // namespace

CTPLGeneralPanel::CTPLGeneralPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    CreateControls();
}

void CTPLGeneralPanel::CreateControls()
{
    m_top = new wxBoxSizer(wxVERTICAL);

    auto* version = new wxStaticBoxSizer(wxVERTICAL, this, GeneralText(462));
    auto* versionRow = new wxBoxSizer(wxHORIZONTAL);
    versionRow->Add(new wxStaticText(version->GetStaticBox(), wxID_ANY, GeneralText(463)), 0,
                    wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    m_version = ReadOnlyCombo(version->GetStaticBox(), kIdGeneralVersion, {482, 483, 484}, 484);
    versionRow->Add(m_version, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    version->Add(versionRow, 0, wxEXPAND | wxLEFT, 12);
    version->AddSpacer(7);

    m_structureGroup = new wxStaticBoxSizer(wxVERTICAL, this, GeneralText(464));
    wxWindow* box = m_structureGroup->GetStaticBox();
    // The order of ids and texts must match the StructureChecks box numbers, because m_structure
    // is indexed with them. The flags arrays in LoadFromRecord and OnVersionSelected follow the
    // same order.
    const int ids[6] = {kIdGeneralStructure, kIdGeneralContentBox, kIdGeneralParagraph,
                        kIdGeneralTable,     kIdGeneralContents,   kIdGeneralVertical};
    const int texts[6] = {465, 466, 467, 468, 469, 470};
    for (int i = 0; i < 6; ++i)
        m_structure[static_cast<std::size_t>(i)] = new wxCheckBox(box, ids[i], GeneralText(texts[i]));
    m_word = new wxCheckBox(box, kIdGeneralWord, GeneralText(472));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(7);
    column->Add(m_structure[StructureChecks::Master], 0, wxLEFT, 12);
    column->AddSpacer(7);
    auto* grid = new wxFlexGridSizer(2, 7, 5);
    // The grid fills row by row in two columns, so this order puts content box beside contents and
    // paragraph beside vertical, with table alone in the last row. It affects only the layout, not
    // the indexes in m_structure.
    for (int b : {StructureChecks::ContentBox, StructureChecks::Contents, StructureChecks::Paragraph,
                  StructureChecks::Vertical, StructureChecks::Table})
        grid->Add(m_structure[static_cast<std::size_t>(b)], 0, wxLEFT, 32);
    column->Add(grid);
    column->AddSpacer(7);
    column->Add(m_word, 0, wxLEFT, 12);
    column->AddSpacer(7);
    m_structureGroup->Add(column, 0, wxEXPAND | wxLEFT, 12);

    m_readingGroup = new wxStaticBoxSizer(wxVERTICAL, this, GeneralText(473));
    auto* reading = new wxFlexGridSizer(2, 7, 5);
    const int readIds[3] = {kIdGeneralPhone, kIdGeneralPad, kIdGeneralPC};
    for (int i = 0; i < 3; ++i) {
        // The three labels are the consecutive texts 474, 475 and 476, so those numbers must stay
        // together.
        reading->Add(new wxStaticText(m_readingGroup->GetStaticBox(), wxID_ANY, GeneralText(474 + i)), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
        // The first choice starts on text 479 and the other two on 480. Entries 0 to 2 of
        // m_options are the reading modes; entry 3, set below, is the blank page choice.
        m_options[static_cast<std::size_t>(i)] =
            ReadOnlyCombo(m_readingGroup->GetStaticBox(), readIds[i], {479, 480}, i == 0 ? 479 : 480);
        reading->Add(m_options[static_cast<std::size_t>(i)], 0, wxALIGN_CENTER_VERTICAL);
    }
    m_readingGroup->Add(reading, 0, wxEXPAND | wxLEFT, 12);
    m_readingGroup->AddSpacer(7);

    auto* other = new wxStaticBoxSizer(wxVERTICAL, this, GeneralText(477));
    auto* otherRow = new wxBoxSizer(wxHORIZONTAL);
    otherRow->Add(new wxStaticText(other->GetStaticBox(), wxID_ANY, GeneralText(478)), 0,
                  wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    m_options[3] = ReadOnlyCombo(other->GetStaticBox(), kIdGeneralBlankPages, {481, 452}, 481);
    otherRow->Add(m_options[3], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    other->Add(otherRow, 0, wxEXPAND | wxLEFT, 12);
    other->AddSpacer(7);

    m_top->Add(version, 0, wxEXPAND | wxALL, 2);
    // The spacers separate the groups by 10 and hold the page at a width of at least 410, even
    // when groups are hidden.
    m_top->Add(410, 10);
    m_top->Add(m_structureGroup, 0, wxEXPAND | wxALL, 2);
    m_top->Add(410, 10);
    m_top->Add(m_readingGroup, 0, wxEXPAND | wxALL, 2);
    m_top->Add(410, 10);
    m_top->Add(other, 0, wxEXPAND | wxALL, 2);
    m_top->Add(410, 0);
    SetSizer(m_top, true);
    m_top->Fit(this);
    m_top->SetSizeHints(this);
}

// Switches the version list between two and three entries by removing or inserting text 482 at the
// top. The count tests make repeated calls harmless: a list that already has the right length is
// not touched.
void CTPLGeneralPanel::FillVersionChoice(int kind, int version)
{
    if (tpleditor::ListsTwoVersions(kind)) {
        if (m_version->GetCount() == 3)
            m_version->Delete(0);
    } else if (m_version->GetCount() <= 2) {
        m_version->Insert(GeneralText(482), 0);
    }
    // The selection must be set after the list has its final length, since positions shift. Text
    // 484 is at position 2 of three entries but at position 1 of two, which is why VersionPosition
    // also takes the kind.
    m_version->SetSelection(tpleditor::VersionPosition(kind, version));
}

// For kind 3, ticks and locks the master, content box, paragraph and word boxes. The table,
// contents and vertical boxes are not touched. Call it after code that enables or sets the boxes,
// or its locks would be undone.
void CTPLGeneralPanel::ApplyQuirMRule()
{
    for (int b : {StructureChecks::Master, StructureChecks::ContentBox, StructureChecks::Paragraph}) {
        m_structure[static_cast<std::size_t>(b)]->SetValue(true);
        m_structure[static_cast<std::size_t>(b)]->Enable(false);
    }
    m_word->SetValue(true);
    m_word->Enable(false);
}

// Shows or hides the two groups with all their controls. The final Layout closes the gap a hidden
// group leaves, or makes room for one shown again.
void CTPLGeneralPanel::ShowGroups(bool structure, bool reading)
{
    m_top->Show(m_structureGroup, structure, true);
    m_top->Show(m_readingGroup, reading, true);
    Layout();
}

bool CTPLGeneralPanel::StructureShown() const { return m_structureGroup->GetStaticBox()->IsShown(); }
bool CTPLGeneralPanel::ReadingShown() const { return m_readingGroup->GetStaticBox()->IsShown(); }

// Shows the record's settings, adjusted for its kind. The adjustments are made on a copy, so the
// record itself does not change until SaveToRecord. A null record leaves the page as it is.
void CTPLGeneralPanel::LoadFromRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    tpleditor::TemplateNormalSettings work = record->GetNormalSettings();
    m_kind = record->GetFileType();
    FillVersionChoice(m_kind, work.QUIRVersion);
    const bool flags[6] = {work.PDFSac, work.PDFTypePage, work.PDFPara, work.PDFTable, work.PDFOutline,
                           work.PDFVertical};
    for (std::size_t i = 0; i < 6; ++i)
        m_structure[i]->SetValue(flags[i]);
    m_word->SetValue(work.WORDSac);
    const int positions[4] = {work.ReadModePhone, work.ReadModePad, work.ReadModePC, work.DeleteBlankPage};
    // A stored position outside the list leaves the choice blank.
    for (std::size_t i = 0; i < 4; ++i)
        m_options[i]->SetSelection(positions[i] >= 0 && positions[i] < static_cast<int>(m_options[i]->GetCount())
                                       ? positions[i]
                                       : wxNOT_FOUND);
    // The previous record may have left boxes locked, so they are all enabled again before the
    // rules for this kind apply.
    m_version->Enable(true);
    for (wxCheckBox* c : m_structure)
        c->Enable(true);
    m_word->Enable(true);
    // Kind 3 does not keep version 0: the second list entry is selected and the working copy gets
    // version 2, which the group choice below and m_snapshot then use.
    if (m_kind == 3 && work.QUIRVersion == 0) {
        m_version->SetSelection(1);
        work.QUIRVersion = 2;
    }
    if (m_kind == 1) {
        if (!work.PDFSac) {
            // Without the master option the five dependent boxes are cleared and disabled. The
            // loop relies on ContentBox to Vertical being consecutive numbers. Only the controls
            // change; the single flags in the working copy stay as loaded.
            for (int b = StructureChecks::ContentBox; b <= StructureChecks::Vertical; ++b) {
                m_structure[static_cast<std::size_t>(b)]->SetValue(false);
                m_structure[static_cast<std::size_t>(b)]->Enable(false);
            }
        } else if (!work.PDFPara && !work.PDFTable && !work.PDFTypePage) {
            // With the master option on but neither paragraph, table nor content box chosen,
            // paragraph and content box are ticked. The working copy gets the same two flags so
            // that OnVersionSelected restores them as well.
            m_structure[StructureChecks::Paragraph]->SetValue(true);
            m_structure[StructureChecks::ContentBox]->SetValue(true);
            work.PDFPara = work.PDFTypePage = true;
        }
    } else if (m_kind == 3) {
        ApplyQuirMRule();
    }
    // Kind 2 has no structure group. A negative version counts as 2 when deciding on the reading
    // group.
    ShowGroups(m_kind != 2, tpleditor::ShowsReadingGroup(m_kind, work.QUIRVersion < 0 ? 2 : work.QUIRVersion));
    // Taken last, so that the snapshot includes the adjustments above.
    m_snapshot = work;
}

// Writes the controls into the record. The version is translated from the list position with the
// kind, since the same position means a different version in the two list lengths. A blank choice
// gives -1, which LoadFromRecord shows as blank again.
void CTPLGeneralPanel::SaveToRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    tpleditor::TemplateNormalSettings& n = record->GetNormalSettings();
    n.QUIRVersion = tpleditor::VersionFromPosition(m_kind, m_version->GetSelection());
    n.PDFSac = m_structure[StructureChecks::Master]->GetValue();
    n.PDFTypePage = m_structure[StructureChecks::ContentBox]->GetValue();
    n.PDFPara = m_structure[StructureChecks::Paragraph]->GetValue();
    n.PDFTable = m_structure[StructureChecks::Table]->GetValue();
    n.PDFOutline = m_structure[StructureChecks::Contents]->GetValue();
    n.PDFVertical = m_structure[StructureChecks::Vertical]->GetValue();
    n.WORDSac = m_word->GetValue();
    // This setting has no control on the page and is written as true whatever the record held.
    n.TXTSac = true;
    n.ReadModePhone = m_options[0]->GetSelection();
    n.ReadModePad = m_options[1]->GetSelection();
    n.ReadModePC = m_options[2]->GetSelection();
    n.DeleteBlankPage = m_options[3]->GetSelection();
}

void CTPLGeneralPanel::ReportChange()
{
    if (ITemplatePageHost* host = PageHostOf(this))
        host->SetModified();
}

// Resets the check boxes to the snapshot, so ticks changed since loading are replaced when another
// version is picked. The dependent boxes are ticked and enabled only if the snapshot has the
// master option.
void CTPLGeneralPanel::OnVersionSelected(wxCommandEvent&)
{
    const int position = m_version->GetSelection();
    const tpleditor::TemplateNormalSettings& s = m_snapshot;
    m_structure[StructureChecks::Master]->SetValue(s.PDFSac);
    m_structure[StructureChecks::Master]->Enable(true);
    const bool flags[6] = {s.PDFSac, s.PDFTypePage, s.PDFPara, s.PDFTable, s.PDFOutline, s.PDFVertical};
    for (std::size_t b = StructureChecks::ContentBox; b <= StructureChecks::Vertical; ++b) {
        m_structure[b]->SetValue(s.PDFSac && flags[b]);
        m_structure[b]->Enable(s.PDFSac);
    }
    m_word->SetValue(s.WORDSac);
    m_word->Enable(true);
    // This has to follow the lines above, which enable the boxes that kind 3 keeps locked.
    if (m_kind == 3)
        ApplyQuirMRule();
    // The reading group appears only for the second entry of a two-entry list. In a three-entry
    // list, position 1 is a different version and the group stays hidden.
    ShowGroups(m_kind != 2, tpleditor::ListsTwoVersions(m_kind) && position == 1);
    ReportChange();
}

// Applies the rules that link the structure boxes. The check box has already changed when its
// event arrives, so the states copied here include the click. StructureChecks works out the new
// ticks and locks, and these are written back to the six boxes. SetValue sends no click event, so
// the handler does not call itself.
void CTPLGeneralPanel::AnalysisClicked(int box)
{
    StructureChecks checks;
    for (std::size_t i = 0; i < 6; ++i) {
        checks.checked[i] = m_structure[i]->GetValue();
        checks.enabled[i] = m_structure[i]->IsEnabled();
    }
    checks.Clicked(static_cast<StructureChecks::Box>(box));
    for (std::size_t i = 0; i < 6; ++i) {
        m_structure[i]->SetValue(checks.checked[i]);
        m_structure[i]->Enable(checks.enabled[i]);
    }
    ReportChange();
}

void CTPLGeneralPanel::OnStructureClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::Master); }
void CTPLGeneralPanel::OnContentBoxClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::ContentBox); }
void CTPLGeneralPanel::OnParagraphClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::Paragraph); }
void CTPLGeneralPanel::OnTableClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::Table); }
void CTPLGeneralPanel::OnContentsClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::Contents); }
void CTPLGeneralPanel::OnVerticalClicked(wxCommandEvent&) { AnalysisClicked(StructureChecks::Vertical); }
// The word box takes no part in the structure rules, so a click on it is just reported.
void CTPLGeneralPanel::OnWordClicked(wxCommandEvent&) { ReportChange(); }
void CTPLGeneralPanel::OnOptionSelected(wxCommandEvent&) { ReportChange(); }

// The image options page.
#include "TPLImagePanel.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "FieldChecks.h"
#include "MainFolders.h"
#include "OptionPageRules.h"
#include "TemplatePageHost.h"
#include "UiImages.h"

// Builds the image page and moves resolutions, formats and flags between a CParaTPLX record and
// the controls. LoadFromRecord keeps a copy of the record in m_reference, and typed resolutions
// are compared with that copy to tell an edit from a fill. Edits go to the host through
// ReportChange, while values reach a record only in SaveToRecord. A load must come before a save,
// because the record's file type decides which formats the colour and grey lists hold.
wxBEGIN_EVENT_TABLE(CTPLImagePanel, wxPanel)
    EVT_TEXT(kIdImageColorDpi, CTPLImagePanel::OnResolutionText)
    EVT_TEXT(kIdImageGrayDpi, CTPLImagePanel::OnResolutionText)
    EVT_TEXT(kIdImageMonoDpi, CTPLImagePanel::OnResolutionText)
    EVT_CHECKBOX(kIdImageNoRecompress, CTPLImagePanel::OnFlagClicked)
    EVT_CHECKBOX(kIdImageUnchanged, CTPLImagePanel::OnFlagClicked)
    EVT_COMBOBOX(kIdImageColorType, CTPLImagePanel::OnFormatSelected)
    EVT_COMBOBOX(kIdImageGrayType, CTPLImagePanel::OnFormatSelected)
    EVT_COMBOBOX(kIdImageMonoType, CTPLImagePanel::OnFormatSelected)
wxEND_EVENT_TABLE()

namespace {

wxString ImageText(int n) { return ToWx(LoadUIText(n)); }

int StoredResolution(const tpleditor::TemplateImageSettings& s, int index)
{
    // Any index other than 0 or 1 yields the monochrome value, so callers check the range first.
    return index == 0 ? s.ColorImageResolution : index == 1 ? s.GrayImageResolution : s.MonoImageResolution;
}

void SelectPosition(wxComboBox* box, int position)
{
    // A stored position outside the list clears the selection instead of passing an invalid index
    // to wxWidgets.
    box->SetSelection(position >= 0 && position < static_cast<int>(box->GetCount()) ? position : wxNOT_FOUND);
}

}  // namespace

CTPLImagePanel::CTPLImagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    CreateControls();
}

void CTPLImagePanel::CreateControls()
{
    ITemplatePageHost* host = PageHostOf(this);
    // A page placed in a window without a host still gets a usable width.
    const int width = host != nullptr ? host->GetPageWidth() : 410;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Each group takes three consecutive texts, title, resolution label and format label: for i =
    // 1 they are 436, 434 + 3 = 437 and 435 + 3 = 438.
    const int groups[3] = {433, 436, 439};
    const int dpiIds[3] = {kIdImageColorDpi, kIdImageGrayDpi, kIdImageMonoDpi};
    const int typeIds[3] = {kIdImageColorType, kIdImageGrayType, kIdImageMonoType};
    for (int i = 0; i < 3; ++i) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, this, ImageText(groups[i]));
        // The controls are children of the static box, not of the panel; their command events
        // still climb through the box to the panel's event table.
        wxWindow* box = group->GetStaticBox();
        auto* grid = new wxFlexGridSizer(3, 7, 5);
        grid->Add(new wxStaticText(box, wxID_ANY, ImageText(434 + 3 * i)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 30);
        auto* dpi = new CTovikTextCtrl(box, dpiIds[i], this, "", wxDefaultPosition, wxSize(110, -1));
        m_dpi[static_cast<std::size_t>(i)] = dpi;
        grid->Add(dpi, 0, wxALIGN_CENTER);
        grid->Add(new wxStaticText(box, wxID_ANY, ImageText(442)), 0, wxALIGN_CENTER);
        grid->Add(new wxStaticText(box, wxID_ANY, ImageText(435 + 3 * i)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 30);
        wxArrayString items;
        // PNG and BMP stand last in the colour and grey lists so that LoadFromRecord can drop the
        // first three entries for file type 2. The monochrome list stays the same for every type.
        if (i < 2) {
            for (int n : {267, 266, 265})
                items.Add(ImageText(n));
            items.Add("PNG");
            items.Add("BMP");
        } else {
            for (const char* t : {"CCITT Group 3", "CCITT Group 4", "PNG", "BMP"})
                items.Add(t);
        }
        auto* type = new wxComboBox(box, typeIds[i], i < 2 ? ImageText(266) : wxString("CCITT Group 4"),
                                    wxDefaultPosition, wxSize(110, -1), items, wxCB_READONLY);
        m_types[static_cast<std::size_t>(i)] = type;
        grid->Add(type, 0, wxALIGN_CENTER);
        group->Add(grid, 0, wxEXPAND | wxBOTTOM, 5);
        top->Add(group, 0, wxEXPAND | wxALL, 2);
        top->Add(width, 10);
    }
    auto* others = new wxStaticBoxSizer(wxVERTICAL, this, ImageText(443));
    m_noRecompress = new wxCheckBox(others->GetStaticBox(), kIdImageNoRecompress, ImageText(444));
    m_unchanged = new wxCheckBox(others->GetStaticBox(), kIdImageUnchanged, ImageText(445));
    others->Add(m_noRecompress, 0, wxLEFT, 30);
    others->AddSpacer(10);
    others->Add(m_unchanged, 0, wxLEFT, 30);
    others->AddSpacer(5);
    top->Add(others, 0, wxEXPAND | wxALL, 2);
    top->Add(width, 10);
    SetSizer(top, true);
    top->Fit(this);
    top->SetSizeHints(this);
}

void CTPLImagePanel::LoadFromRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    const tpleditor::TemplateImageSettings& s = record->GetImageSettings();
    // The reference is the new template's while the fields are set, so
    // setting them reports no change.
    m_reference.CopyFrom(*record);
    // SetValue sends a text event, so OnResolutionText runs inside this loop. With a stored 300 it
    // parses 300, finds the same number in m_reference and reports nothing.
    for (int i = 0; i < 3; ++i) {
        m_dpiTexts[static_cast<std::size_t>(i)] = wxString::Format("%d", StoredResolution(s, i));
        m_dpi[static_cast<std::size_t>(i)]->SetValue(m_dpiTexts[static_cast<std::size_t>(i)]);
    }
    m_noRecompress->SetValue(s.NoReCompressLossyImage);
    const int kind = record->GetFileType();
    // Only file type 2 lets the user set this flag. For other types it is cleared and disabled, so
    // a later save stores false.
    if (kind == 2) {
        m_unchanged->SetValue(s.UnchangeImage);
        m_unchanged->Enable(true);
        // The count shows which form the lists are in: five entries shrink to two, and a second
        // load of type 2 deletes nothing more. Both lists change together, so testing the first is
        // enough. Deleting entry 0 three times works because the rest move up.
        if (m_types[0]->GetCount() > 2) {
            for (int k = 0; k < 3; ++k) {
                m_types[0]->Delete(0);
                m_types[1]->Delete(0);
            }
        }
    } else {
        m_unchanged->SetValue(false);
        m_unchanged->Enable(false);
        if (m_types[0]->GetCount() == 2) {
            // Each insertion goes to the front, so adding 265, 266, 267 restores the order 267,
            // 266, 265 used in CreateControls.
            for (int n : {265, 266, 267}) {
                m_types[0]->Insert(ImageText(n), 0);
                m_types[1]->Insert(ImageText(n), 0);
            }
        }
    }
    // Selecting has to wait until the lists have the right entries, since a position counts within
    // the list as it now stands.
    SelectPosition(m_types[0], tpleditor::ImageTypePosition(kind, s.ColorImageType));
    SelectPosition(m_types[1], tpleditor::ImageTypePosition(kind, s.GrayImageType));
    SelectPosition(m_types[2], s.MonoImageType);
    m_reference.CopyFrom(*record);
}

void CTPLImagePanel::SaveToRecord(tpleditor::CParaTPLX* record)
{
    if (record == nullptr)
        return;
    tpleditor::TemplateImageSettings& s = record->GetImageSettings();
    // Positions are translated by the type of the target record, which must therefore match the
    // type last loaded into the lists.
    const int kind = record->GetFileType();
    // The texts come from m_dpiTexts, which OnResolutionText refreshes on every text event, not
    // from the controls.
    s.ColorImageResolution = ParseFieldInt(FromWx(m_dpiTexts[0]));
    s.GrayImageResolution = ParseFieldInt(FromWx(m_dpiTexts[1]));
    s.MonoImageResolution = ParseFieldInt(FromWx(m_dpiTexts[2]));
    s.ColorImageType = tpleditor::ImageTypeFromPosition(kind, m_types[0]->GetSelection());
    s.GrayImageType = tpleditor::ImageTypeFromPosition(kind, m_types[1]->GetSelection());
    // With nothing selected this stores -1, which LoadFromRecord shows again as no selection.
    s.MonoImageType = m_types[2]->GetSelection();
    s.NoReCompressLossyImage = m_noRecompress->GetValue();
    s.UnchangeImage = m_unchanged->GetValue();
}

int CTPLImagePanel::Resolution(int fieldId)
{
    // The three field ids are consecutive, so 6116 - 6114 = 2 picks monochrome. The result is the
    // value last loaded, not the text being typed, and 0 for a foreign id.
    const int index = fieldId - kIdImageColorDpi;
    return index >= 0 && index < 3 ? StoredResolution(m_reference.GetImageSettings(), index) : 0;
}

void CTPLImagePanel::ReportChange()
{
    if (ITemplatePageHost* host = PageHostOf(this))
        host->SetModified();
}

void CTPLImagePanel::OnResolutionText(wxCommandEvent& event)
{
    const int index = event.GetId() - kIdImageColorDpi;
    if (index < 0 || index > 2)
        return;
    m_dpiTexts[static_cast<std::size_t>(index)] = m_dpi[static_cast<std::size_t>(index)]->GetValue();
    const int value = ParseFieldInt(FromWx(m_dpiTexts[static_cast<std::size_t>(index)]));
    // Typing the stored number again reports nothing, but a report already made for an
    // intermediate value is not withdrawn.
    if (value != StoredResolution(m_reference.GetImageSettings(), index))
        ReportChange();
}

// No comparison with m_reference is needed here: SetValue on a check box and SetSelection on a
// combo box send no event, so only the user gets here.
void CTPLImagePanel::OnFlagClicked(wxCommandEvent&) { ReportChange(); }
void CTPLImagePanel::OnFormatSelected(wxCommandEvent&) { ReportChange(); }

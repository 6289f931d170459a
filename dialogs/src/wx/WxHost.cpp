/*
 * Carries out the rules' requests on real wx controls and builds the dialogs that hold them.
 * EnsureWxRuntime has to succeed before a dialog is made, since it starts wx where needed and
 * loads the dialog descriptions that AddPage draws on. WxControlHost looks up a control by id on
 * every call and picks the operation by its C++ type, so the rules need not know which kind of
 * list they fill. PagedDialog is used in order: construct, add pages, FinishButtons, show.
 */
#include "WxHost.h"

#include <algorithm>
#include <cstdlib>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/ctrlsub.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "Helpers.h"
#include "LibraryFrame.h"
#include "OfficeSheets.h"
#include "Strings.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

// Both directions go through UTF-8, so neither depends on the width of wchar_t or on the locale.
wxString ToWx(const std::u16string& text) { return wxString::FromUTF8(ToUtf8(text)); }
std::u16string FromWx(const wxString& text) { return FromUtf8(text.utf8_string()); }

namespace {

// Set only when wx was started here; a runtime the host process already had is never ended by
// EndOwnRuntime.
bool g_ownRuntime = false;
bool g_dialogsLoaded = false;

void BoxFromSettings(void*, const std::u16string& caption, const std::u16string& text, MessageBoxIcon icon)
{
    long style = wxOK | (icon == MessageBoxIcon::Warning ? wxICON_WARNING
                         : icon == MessageBoxIcon::Error ? wxICON_ERROR : wxICON_INFORMATION);
    wxMessageBox(ToWx(text), ToWx(caption), style);
}

// A runtime started here is ended when the host process exits (the library
// stays loaded until then).
void EndOwnRuntime()
{
    if (!g_ownRuntime)
        return;
    // Detached first, so that no message box is asked of a runtime that is shutting down.
    SetMessageBoxHandler(nullptr);
    wxEntryCleanup();
    g_ownRuntime = false;
}

}  // namespace

// Can be called again at any time: the runtime and the dialogs are each set up once. The first two
// checks fail before anything is changed, so a later call may still succeed.
bool EnsureWxRuntime()
{
    if (!LanguageLoaded())
        return false;
    if (!wxTheApp) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // One non-empty variable is enough: DISPLAY set to :0 passes alone, while an empty DISPLAY
        // with WAYLAND_DISPLAY unset returns false before wx tries to open a display.
        if ((!display || !*display) && (!wayland || !*wayland))
            return false;
        // Static, so the argument strings stay valid after this function returns.
        static char name[] = "DravoUI";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) {
            return false;
        }
        wxTheApp->CallOnInit();
        g_ownRuntime = true;
        std::atexit(EndOwnRuntime);
    }
    // Kept apart from the start above, because a process with its own wx application still needs
    // these dialogs. The handlers are registered first, as wx cannot build a control from a
    // description without one.
    if (!g_dialogsLoaded) {
        wxXmlResource::Get()->InitAllHandlers();
        LoadLanguageDialogs();
        SetMessageBoxHandler(BoxFromSettings);
        g_dialogsLoaded = true;
    }
    return true;
}

// The rules' OK and Cancel ids are turned into wx's own; other ids are used as they are. With
// duplicate ids the first match in child order wins.
wxWindow* WxControlHost::Find(int id) const
{
    int wxId = id == kIdOk ? wxID_OK : id == kIdCancel ? wxID_CANCEL : id;
    if (!m_root)
        return nullptr;
    // Among the children only: a page's panel may carry the number of one of
    // its own controls.
    for (wxWindow* child : m_root->GetChildren())
        if (wxWindow* found = child->FindWindow(wxId))
            return found;
    return nullptr;
}

bool WxControlHost::GetCheck(int id)
{
    // A missing control, or one that is no check box, reads as unchecked.
    auto* box = dynamic_cast<wxCheckBox*>(Find(id));
    return box && box->GetValue();
}

void WxControlHost::SetCheck(int id, bool checked)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(Find(id)))
        box->SetValue(checked);
}

void WxControlHost::Enable(int id, bool enabled)
{
    if (wxWindow* w = Find(id))
        w->Enable(enabled);
}

void WxControlHost::Show(int id, bool shown)
{
    if (wxWindow* w = Find(id))
        w->Show(shown);
}

void WxControlHost::MoveEdges(int id, int topDelta, int bottomDelta)
{
    // In the parent's client coordinates, as the page's description places it.
    wxWindow* w = Find(id);
    if (!w)
        return;
    // With y 10, height 50, topDelta 5 and bottomDelta -10 the result is y 15 and height 35, so
    // the bottom edge moves from 60 to 50. The height stops at 0 when the edges would cross.
    wxRect r = w->GetRect();
    r.y += topDelta;
    r.height = std::max(0, r.height + bottomDelta - topDelta);
    w->SetSize(r);
    w->Refresh();
}

std::u16string WxControlHost::GetText(int id)
{
    wxWindow* w = Find(id);
    // A text control gives its content, any other window its label, and a missing one an empty
    // string.
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        return FromWx(text->GetValue());
    return w ? FromWx(w->GetLabel()) : std::u16string();
}

void WxControlHost::SetText(int id, const std::u16string& value)
{
    wxWindow* w = Find(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        text->ChangeValue(ToWx(value));
    else if (w)
        w->SetLabel(ToWx(value));
}

void WxControlHost::SetFocus(int id)
{
    if (wxWindow* w = Find(id))
        w->SetFocus();
}

namespace {

// wx's own class information does not name the item containers: C++'s does.
wxItemContainer* Items(wxWindow* w) { return dynamic_cast<wxItemContainer*>(w); }
// Report lists (list views).
wxListCtrl* Report(wxWindow* w) { return dynamic_cast<wxListCtrl*>(w); }

bool InRows(wxListCtrl* list, int row) { return row >= 0 && row < list->GetItemCount(); }

}  // namespace

void WxControlHost::ListClear(int id)
{
    // A null window casts to null in both tests, so a missing control is silently ignored. The
    // other list methods rely on this too.
    wxWindow* w = Find(id);
    if (auto* report = Report(w))
        report->DeleteAllItems();
    else if (auto* list = Items(w))
        list->Clear();
}

void WxControlHost::ListAppend(int id, const std::u16string& text)
{
    wxWindow* w = Find(id);
    // Fills the first column only; ListSetCell writes the others once the row exists.
    if (auto* report = Report(w))
        report->InsertItem(report->GetItemCount(), ToWx(text));
    else if (auto* list = Items(w))
        list->Append(ToWx(text));
}

void WxControlHost::ListInsert(int id, int index, const std::u16string& text)
{
    wxWindow* w = Find(id);
    // The index is clamped: in a list of 5 rows, 9 appends at 5 and -1 inserts at 0.
    if (auto* report = Report(w))
        report->InsertItem(std::clamp(index, 0, report->GetItemCount()), ToWx(text));
    else if (auto* list = Items(w))
        list->Insert(ToWx(text), static_cast<unsigned>(std::clamp(index, 0, static_cast<int>(list->GetCount()))));
}

std::u16string WxControlHost::ListCell(int id, int row, int column)
{
    if (auto* report = Report(Find(id)))
        return InRows(report, row) && column >= 0 && column < report->GetColumnCount()
                   ? FromWx(report->GetItemText(row, column))
                   : std::u16string();
    return ControlHost::ListCell(id, row, column);
}

void WxControlHost::ListSetCell(int id, int row, int column, const std::u16string& text)
{
    if (auto* report = Report(Find(id)); report && InRows(report, row) && column >= 0 &&
                                         column < report->GetColumnCount())
        report->SetItem(row, column, ToWx(text));
}

void WxControlHost::ListDelete(int id, int index)
{
    if (auto* report = Report(Find(id))) {
        if (InRows(report, index))
            report->DeleteItem(index);
        return;
    }
    auto* list = Items(Find(id));
    if (list && index >= 0 && static_cast<unsigned>(index) < list->GetCount())
        list->Delete(static_cast<unsigned>(index));
}

int WxControlHost::ListCount(int id)
{
    if (auto* report = Report(Find(id)))
        return report->GetItemCount();
    auto* list = Items(Find(id));
    return list ? static_cast<int>(list->GetCount()) : 0;
}

int WxControlHost::ListSelection(int id)
{
    // Gives the first selected row, or -1 when there is none.
    if (auto* report = Report(Find(id)))
        return static_cast<int>(report->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    auto* list = Items(Find(id));
    return list ? list->GetSelection() : -1;
}

std::vector<int> WxControlHost::ListSelections(int id)
{
    if (auto* report = Report(Find(id))) {
        std::vector<int> out;
        // The search starts after the row it is given, so -1 begins at the top and the rows come
        // out in ascending order.
        for (long i = report->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
             i = report->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            out.push_back(static_cast<int>(i));
        return out;
    }
    if (auto* box = dynamic_cast<wxListBox*>(Find(id)); box && box->HasMultipleSelection()) {
        wxArrayInt chosen;
        box->GetSelections(chosen);
        std::vector<int> out(chosen.begin(), chosen.end());
        // Sorted so that list boxes answer in ascending order as report lists do.
        std::sort(out.begin(), out.end());
        return out;
    }
    return ControlHost::ListSelections(id);
}

void WxControlHost::ListSelect(int id, int index)
{
    if (auto* report = Report(Find(id))) {
        // The old selection is removed row by row, since a report list may hold several. An index
        // outside the rows therefore just clears it.
        for (long i = report->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
             i = report->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            report->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        if (InRows(report, index))
            report->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        return;
    }
    auto* list = Items(Find(id));
    if (!list)
        return;
    // Here a negative index clears the selection, but one past the end leaves it unchanged, unlike
    // in a report list.
    if (index < 0)
        list->SetSelection(wxNOT_FOUND);
    else if (static_cast<unsigned>(index) < list->GetCount())
        list->SetSelection(index);
}

std::u16string WxControlHost::ListText(int id, int index)
{
    if (auto* report = Report(Find(id)))
        return InRows(report, index) ? FromWx(report->GetItemText(index)) : std::u16string();
    auto* list = Items(Find(id));
    if (!list || index < 0 || static_cast<unsigned>(index) >= list->GetCount())
        return {};
    return FromWx(list->GetString(static_cast<unsigned>(index)));
}

int WxControlHost::MessageBox(const std::u16string& caption, const std::u16string& text, BoxKind kind)
{
    wxWindow* parent = m_root ? wxGetTopLevelParent(m_root) : nullptr;
    // Whatever is not a Yes, closing the box included, counts as No.
    if (kind == BoxKind::Question)
        return wxMessageBox(ToWx(text), ToWx(caption), wxYES_NO, parent) == wxYES ? kAnswerYes : kAnswerNo;
    wxMessageBox(ToWx(text), ToWx(caption), wxOK | wxICON_WARNING, parent);
    return kAnswerOk;
}

PagedDialog::PagedDialog(const wxString& caption, bool notebook)
    : wxDialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_notebook(notebook)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (notebook)
        m_body = new wxNotebook(this, wxID_ANY);
    else
        m_body = new wxPanel(this, wxID_ANY);
    // AddPage puts pages into this sizer; a notebook lays out its pages itself.
    if (!notebook)
        m_body->SetSizer(new wxBoxSizer(wxVERTICAL));
    sizer->Add(m_body, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
}

wxPanel* PagedDialog::AddPage(int templateId, int labelId)
{
    // Descriptions are named by their number in decimal, such as 11019. Null means no panel of
    // that name could be loaded, and the dialog is then unchanged.
    wxPanel* page = wxXmlResource::Get()->LoadPanel(m_body, wxString::Format("%d", templateId));
    if (!page)
        return nullptr;
    page->SetBackgroundColour(*wxWHITE);
    // The cast holds because the constructor makes a wxNotebook exactly when m_notebook is true. A
    // labelId of 0 gives a tab without text; outside a notebook the label is unused.
    if (m_notebook)
        static_cast<wxNotebook*>(m_body)->AddPage(page, labelId ? ToWx(Str(labelId)) : wxString());
    else
        m_body->GetSizer()->Add(page, 1, wxEXPAND);
    return page;
}

// Call once, after the last AddPage: the final size is measured from the pages and the button row
// together.
void PagedDialog::FinishButtons(bool defaults, bool enterIsOk)
{
    if (enterIsOk)
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            int key = e.GetKeyCode();
            // A focused button keeps Enter for itself, so Enter on Cancel does not confirm the
            // dialog.
            if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || dynamic_cast<wxButton*>(FindFocus())) {
                e.Skip();
                return;
            }
            // The hook gets the focused window and returns true when it has used up the key; OK is
            // then not pressed.
            if (m_onEnter && m_onEnter(FindFocus()))
                return;
            // Sent as if OK had been clicked, so handlers bound to wxID_OK on the dialog run for
            // Enter as well.
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(FindWindow(wxID_OK));
            ProcessWindowEvent(press);
        });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (defaults)
        row->Add(new wxButton(this, kIdDefaults, ToWx(Str(kStrDefaults))), 0, wxALL, 4);
    // Takes up the free width, which keeps the defaults button at the left and pushes OK and
    // Cancel to the right.
    row->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, ToWx(Str(kStrOk)));
    row->Add(ok, 0, wxALL, 4);
    row->Add(new wxButton(this, wxID_CANCEL, ToWx(Str(kStrCancel))), 0, wxALL, 4);
    GetSizer()->Add(row, 0, wxEXPAND | wxALL, 4);
    ok->SetDefault();
    // Escape acts as Cancel, so ShowModal then returns something other than wxID_OK and callers
    // treat it as a refusal.
    SetEscapeId(wxID_CANCEL);
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnScreen();
}

}  // namespace dravoui

/*
 * Implements the focus and double-click handling of the custom controls, the opening of editors
 * over list cells, and the message and question boxes that tests or other code can redirect. A
 * double-click is turned into an action and sent to the page's IListCellEditor; an edit field
 * opened over a cell sends its text to the page's IPageCellStore when it loses the focus. The
 * message and question handlers are shared by the whole process, so replacing one affects every
 * later caller.
 */
#include "TovikControls.h"

#include <wx/msgdlg.h>

#include "ListCellEditing.h"
#include "MainFolders.h"
#include "OptionPageRules.h"
#include "UiImages.h"

namespace {

// Needed because the handler itself is never empty: the default one is a real function too, and it
// takes no style.
bool g_customHandler = false;

// A local static is built at first use, so a call during another file's static initialisation
// still finds a handler.
ControlMessage& MessageHandler()
{
    static ControlMessage handler = [](wxWindow* parent, const wxString& text) {
        wxMessageBox(text, "Vemra Dravo", wxOK, parent);
    };
    return handler;
}

// Text 547 also goes to CheckFieldText, so writing a length and checking it depend on the same
// text.
wxString MmText(double value)
{
    return ToWx(tpleditor::LengthText(value, LoadUIText(547)));
}

}  // namespace

void SetControlMessageHandler(ControlMessage handler)
{
    // Read before the move below, which leaves the argument in an unspecified state. An empty
    // handler brings the default box back.
    g_customHandler = static_cast<bool>(handler);
    MessageHandler() = handler ? std::move(handler) : ControlMessage([](wxWindow* parent, const wxString& text) {
        wxMessageBox(text, "Vemra Dravo", wxOK, parent);
    });
}

// An installed handler gets no style, so the icon and buttons asked for are lost on that path.
void ShowProgramMessage(wxWindow* parent, const wxString& text, long style)
{
    if (g_customHandler)
        MessageHandler()(parent, text);
    else
        wxMessageBox(text, "Vemra Dravo", style, parent);
}

namespace {

// Unlike the message handler this one may be empty, which means the standard yes/no box.
ControlQuestion& QuestionHandler()
{
    static ControlQuestion handler;
    return handler;
}

}  // namespace

void SetControlQuestionHandler(ControlQuestion handler) { QuestionHandler() = std::move(handler); }

bool AskProgramQuestion(wxWindow* parent, const wxString& text)
{
    if (QuestionHandler())
        return QuestionHandler()(parent, text);
    return wxMessageBox(text, "Vemra Dravo", wxYES_NO | wxICON_QUESTION | wxCENTRE, parent) == wxYES;
}

wxBEGIN_EVENT_TABLE(CTovikTextCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(CTovikTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikTextCtrl::CTovikTextCtrl(wxWindow* parent, wxWindowID id, ITemplateFieldValues* values, const wxString& value,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style), m_values(values)
{
}

// A refused text is replaced by the template's stored value after the message. For example, if
// field 6115 is refused and the stored resolution is 300, the field shows 300 again. Without
// stored values nothing can be restored, so the text then stays and no message appears.
void CTovikTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    const int id = GetId();
    FieldCheck check = CheckFieldText(id, FromWx(GetValue()), LoadUIText(547));
    if (check == FieldCheck::Pass || check == FieldCheck::NotChecked || m_values == nullptr) {
        event.Skip();
        return;
    }
    int message = check == FieldCheck::Refuse219 ? 219 : check == FieldCheck::Refuse220 ? 220 : 163;
    MessageHandler()(GetParent(), ToWx(LoadUIText(message)));
    // ChangeValue sends no text event, unlike SetValue, so the restored value is not taken for
    // typing. Ids outside the two tested groups are read as margins.
    if (id >= 6114 && id <= 6116)
        ChangeValue(wxString::Format("%d", m_values->Resolution(id)));
    else if (id == 6130 || id == 6131)
        ChangeValue(MmText(m_values->PageSizeMm(id)));
    else
        ChangeValue(MmText(m_values->MarginMm(id)));
}

wxBEGIN_EVENT_TABLE(CTovikListCtrl, wxListCtrl)
    EVT_LEFT_DCLICK(CTovikListCtrl::OnLeftDoubleClick)
wxEND_EVENT_TABLE()

namespace {

// Tests the starting window itself, then its parents, and ends after the first top-level window: a
// control in a dialog never reaches an owner in the frame behind it.
template <class Interface>
Interface* FindOwner(wxWindow* from)
{
    for (wxWindow* w = from; w != nullptr; w = w->GetParent()) {
        if (auto* found = dynamic_cast<Interface*>(w))
            return found;
        if (w->IsTopLevel())
            break;
    }
    return nullptr;
}

}  // namespace

CTovikListCtrl::CTovikListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style, wxDefaultValidator, "listCtrl")
{
    // The rows' inner window hands its mouse events to the list first, so
    // the event table sees the double-clicks on the rows.
}

CTovikListCtrl::~CTovikListCtrl() = default;

std::vector<int> CTovikListCtrl::ColumnWidths() const
{
    std::vector<int> widths;
    for (int i = 0; i < GetColumnCount(); ++i)
        widths.push_back(GetColumnWidth(i));
    return widths;
}

void CTovikListCtrl::OnLeftDoubleClick(wxMouseEvent& event)
{
    // HitListCell gets exactly four widths; a list with two columns passes zeros for the other
    // two, and columns past the fourth are left out.
    int widths[4] = {};
    for (int i = 0; i < 4 && i < GetColumnCount(); ++i)
        widths[i] = GetColumnWidth(i);
    int flags = 0;
    long row = HitTest(event.GetPosition(), flags);
    ListCellAction action = HitListCell(GetId(), event.GetX(), widths);
    IListCellEditor* editor = m_editor != nullptr ? m_editor : FindOwner<IListCellEditor>(GetParent());
    if (action != ListCellAction::None && editor != nullptr)
        editor->EditCell(action, row);
}

wxBEGIN_EVENT_TABLE(CTovikPopUpComboBox, wxComboBox)
    EVT_KILL_FOCUS(CTovikPopUpComboBox::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikPopUpComboBox::CTovikPopUpComboBox(wxWindow* list, wxWindowID id, const wxString& value, const wxPoint& pos,
                                         const wxSize& size, int n, const wxString choices[], long style)
    : wxComboBox(list, id, value, pos, size, n, choices, style, wxDefaultValidator, "comboBox")
{
}

CTovikPopUpComboBox::~CTovikPopUpComboBox() = default;

void CTovikPopUpComboBox::OnKillFocus(wxFocusEvent& event)
{
    // The drop-down is only hidden, so the page's pointer to it stays valid until the next
    // OpenCellChooser destroys it.
    if (!IsBeingDeleted())
        Hide();
    event.Skip();
}

wxBEGIN_EVENT_TABLE(CTovikEditCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(CTovikEditCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikEditCtrl::CTovikEditCtrl(wxWindow* list, wxWindowID id, const wxString& value, const wxPoint& pos,
                               const wxSize& size, long row, int column, long style)
    : wxTextCtrl(list, id, value, pos, size, style, wxDefaultValidator, "text"), m_row(row), m_column(column)
{
}

CTovikEditCtrl::~CTovikEditCtrl() = default;

void CTovikEditCtrl::OnKillFocus(wxFocusEvent& event)
{
    // A field being destroyed (a new edit replaces it) commits nothing.
    if (!IsBeingDeleted() && IsShown()) {
        // A store set on the field wins. Otherwise the search starts above the list, which is the
        // field's parent.
        IPageCellStore* store = m_store;
        if (store == nullptr && GetParent() != nullptr)
            store = FindOwner<IPageCellStore>(GetParent()->GetParent());
        if (store != nullptr && (GetId() == 6052 || GetId() == 6054))
            store->CommitPageCell(GetId(), m_row, m_column, FromWx(GetValue()));
        // Comes after the commit; once hidden, the field fails the IsShown test, so a further
        // focus loss does not commit the same text twice.
        Hide();
    }
    event.Skip();
}

namespace {

// Only the vertical place comes from the row's rectangle; the horizontal one is worked out from
// the column widths.
wxRect CellRect(CTovikListCtrl* list, long row, int column)
{
    wxRect item;
    list->GetItemRect(row, item, wxLIST_RECT_BOUNDS);
    CellBox box = CellEditorBox(list->ColumnWidths(), column, item.y, item.height);
    return {box.x, box.y, box.width, box.height};
}

// With three rows, rows 0 to 2 pass; the -1 of a double-click outside the rows is refused here.
bool IsCell(CTovikListCtrl* list, long row, int column)
{
    return list != nullptr && row >= 0 && row < list->GetItemCount() && column >= 0 &&
           column < list->GetColumnCount();
}

}  // namespace

CTovikPopUpComboBox* OpenCellChooser(CTovikListCtrl* list, wxWindowID id, long row, int column,
                                     const std::vector<std::u16string>& entries, CTovikPopUpComboBox*& slot)
{
    if (!IsCell(list, row, column))
        return nullptr;
    // Reached only for a real cell, so a refused call leaves the earlier editor and the slot
    // untouched. The slot is cleared at once so that it never holds a destroyed window.
    if (slot != nullptr) {
        slot->Destroy();
        slot = nullptr;
    }
    const wxRect rect = CellRect(list, row, column);
    const wxString current = list->GetItemText(row, column);
    slot = new CTovikPopUpComboBox(list, id, "", rect.GetPosition(), rect.GetSize(), 0, nullptr, wxCB_READONLY);
    for (const std::u16string& entry : entries)
        slot->Append(ToWx(entry));
    const int selection = ChooserSelection(entries, FromWx(current));
    if (selection >= 0)
        slot->SetSelection(selection);
    // Hiding hangs on the loss of focus, so a drop-down that never had the focus would stay over
    // the list.
    slot->SetFocus();
    return slot;
}

CTovikEditCtrl* OpenCellEditor(CTovikListCtrl* list, wxWindowID id, long row, int column, CTovikEditCtrl*& slot)
{
    if (!IsCell(list, row, column))
        return nullptr;
    if (slot != nullptr) {
        slot->Destroy();
        slot = nullptr;
    }
    const wxRect rect = CellRect(list, row, column);
    // The field keeps this row and column for its commit and does not follow the row if the list
    // is sorted or rows are deleted meanwhile. As its parent, the list also destroys the field, so
    // the slot must not be used after the list is gone.
    slot = new CTovikEditCtrl(list, id, list->GetItemText(row, column), rect.GetPosition(), rect.GetSize(), row,
                              column, 0);
    slot->SelectAll();
    slot->SetFocus();
    return slot;
}

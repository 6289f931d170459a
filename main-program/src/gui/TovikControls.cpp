#include "TovikControls.h"

#include <wx/msgdlg.h>

#include "MainFolders.h"
#include "UiImages.h"

namespace {

bool g_customHandler = false;

ControlMessage& MessageHandler()
{
    static ControlMessage handler = [](wxWindow* parent, const wxString& text) {
        wxMessageBox(text, "Vemra Dravo", wxOK, parent);
    };
    return handler;
}

wxString MmText(double value)
{
    return wxString::FromCDouble(value, 1) + ToWx(LoadUIText(547));
}

}  // namespace

void SetControlMessageHandler(ControlMessage handler)
{
    g_customHandler = static_cast<bool>(handler);
    MessageHandler() = handler ? std::move(handler) : ControlMessage([](wxWindow* parent, const wxString& text) {
        wxMessageBox(text, "Vemra Dravo", wxOK, parent);
    });
}

void ShowProgramMessage(wxWindow* parent, const wxString& text, long style)
{
    if (g_customHandler)
        MessageHandler()(parent, text);
    else
        wxMessageBox(text, "Vemra Dravo", style, parent);
}

wxBEGIN_EVENT_TABLE(CTovikTextCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(CTovikTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikTextCtrl::CTovikTextCtrl(wxWindow* parent, wxWindowID id, ITemplateFieldValues* values, const wxString& value,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style), m_values(values)
{
}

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

CTovikListCtrl::CTovikListCtrl(wxWindow* parent, wxWindowID id, IListCellEditor* editor, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style), m_editor(editor)
{
}

void CTovikListCtrl::OnLeftDoubleClick(wxMouseEvent& event)
{
    int widths[4] = {};
    for (int i = 0; i < 4 && i < GetColumnCount(); ++i)
        widths[i] = GetColumnWidth(i);
    int flags = 0;
    long row = HitTest(event.GetPosition(), flags);
    ListCellAction action = HitListCell(GetId(), event.GetX(), widths);
    if (action != ListCellAction::None && m_editor != nullptr)
        m_editor->EditCell(action, row);
}

wxBEGIN_EVENT_TABLE(CTovikPopUpComboBox, wxComboBox)
    EVT_KILL_FOCUS(CTovikPopUpComboBox::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikPopUpComboBox::CTovikPopUpComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxComboBox(parent, id, "", pos, size, 0, nullptr, wxCB_READONLY)
{
}

void CTovikPopUpComboBox::OnKillFocus(wxFocusEvent& event)
{
    Hide();
    event.Skip();
}

wxBEGIN_EVENT_TABLE(CTovikEditCtrl, wxTextCtrl)
    EVT_KILL_FOCUS(CTovikEditCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikEditCtrl::CTovikEditCtrl(wxWindow* parent, wxWindowID id, IPageCellStore* store, const wxPoint& pos,
                               const wxSize& size)
    : wxTextCtrl(parent, id, "", pos, size), m_store(store)
{
}

void CTovikEditCtrl::OnKillFocus(wxFocusEvent& event)
{
    if (m_store != nullptr && (GetId() == 6052 || GetId() == 6054))
        m_store->StorePageCell(GetId(), m_row, m_column, FromWx(GetValue()));
    Hide();
    event.Skip();
}

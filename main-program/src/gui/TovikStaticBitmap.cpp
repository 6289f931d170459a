/*
 * Turns mouse and enable events into a change of picture: a handler passes the event to m_state,
 * and Apply puts the picture that state names into the static bitmap. All four pictures start as
 * the constructor's bitmap, so a state without its own picture looks normal.
 */
#include "TovikStaticBitmap.h"

wxBEGIN_EVENT_TABLE(CTovikStaticBitmap, wxStaticBitmap)
    EVT_ENTER_WINDOW(CTovikStaticBitmap::OnEnterWindow)
    EVT_LEAVE_WINDOW(CTovikStaticBitmap::OnLeaveWindow)
    EVT_LEFT_DOWN(CTovikStaticBitmap::OnLeftDown)
wxEND_EVENT_TABLE()

CTovikStaticBitmap::CTovikStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                       const wxSize& size, long style, const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, pos, size, style, name),
      m_normal(bitmap), m_focus(bitmap), m_click(bitmap), m_disabled(bitmap)
{
}

CTovikStaticBitmap::~CTovikStaticBitmap() = default;

void CTovikStaticBitmap::Apply()
{
    const wxBitmap* shown = &m_normal;
    switch (m_state.Shown()) {
    case ButtonImage::Focus: shown = &m_focus; break;
    case ButtonImage::Click: shown = &m_click; break;
    case ButtonImage::Disabled: shown = &m_disabled; break;
    case ButtonImage::Normal: break;
    }
    SetBitmap(*shown);
}

void CTovikStaticBitmap::EnableButton()
{
    Enable(true);
    m_state.Enable();
    Apply();
}

void CTovikStaticBitmap::DisableButton()
{
    m_state.Disable();
    Apply();
    Enable(false);
}

void CTovikStaticBitmap::OnEnterWindow(wxMouseEvent& event)
{
    // The picture is compared before and after, so a move that changes nothing sets no bitmap.
    ButtonImage before = m_state.Shown();
    m_state.OnEnter();
    if (m_state.Shown() != before)
        Apply();
    // Skipping passes the event on, so the toolkit's handling and the owner's handlers still run.
    event.Skip();
}

void CTovikStaticBitmap::OnLeaveWindow(wxMouseEvent& event)
{
    ButtonImage before = m_state.Shown();
    m_state.OnLeave();
    if (m_state.Shown() != before)
        Apply();
    event.Skip();
}

void CTovikStaticBitmap::OnLeftDown(wxMouseEvent& event)
{
    m_state.OnLeftDown();
    Apply();
    event.Skip();
}

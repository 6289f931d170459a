#pragma once
// The image button: a static bitmap showing its normal, focus, click or
// disabled picture by mouse and enabled state (ButtonState). It sends no
// command; owners connect its left-button-up event.
#include <wx/statbmp.h>

#include "ButtonState.h"

class CTovikStaticBitmap : public wxStaticBitmap
{
public:
    CTovikStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0,
                       const wxString& name = "staticBitmap");
    ~CTovikStaticBitmap() override;

    void SetNormalBitmap(const wxBitmap& b) { m_normal = b; }
    void SetFocusBitmap(const wxBitmap& b) { m_focus = b; }
    void SetClickBitmap(const wxBitmap& b) { m_click = b; }
    void SetDisabledBitmap(const wxBitmap& b) { m_disabled = b; }
    void ShowNormalBitmap() { m_state.ShowNormal(); Apply(); }
    void ShowFocusBitmap() { m_state.ShowFocus(); Apply(); }
    void ShowClickBitmap() { m_state.ShowClick(); Apply(); }
    void ShowDisabledBitmap() { m_state.ShowDisabled(); Apply(); }
    void EnableButton();
    void DisableButton();
    void SetHoverWhilePressed(bool on) { m_state.hoverWhilePressed = on; }
    const ButtonState& State() const { return m_state; }

    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

private:
    void Apply();
    wxBitmap m_normal, m_focus, m_click, m_disabled;
    ButtonState m_state;
    wxDECLARE_EVENT_TABLE();
};

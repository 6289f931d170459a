#pragma once
// The borderless frame of the splash (mode 0: two timer ticks, then the main
// frame, then it closes) and of the about box (mode 1: closes on a click or
// when it loses the focus). It draws its picture with the version text.
#include <wx/frame.h>
#include <wx/timer.h>

class CTovikApp;

class CTovikLogoFrame : public wxFrame
{
public:
    enum Mode : unsigned char { kSplash = 0, kAbout = 1 };
    CTovikLogoFrame(wxWindow* parent, int width, int height, Mode mode, CTovikApp* app);
    ~CTovikLogoFrame() override;

    // Where the version text goes for a mode and language (1 English).
    static wxPoint VersionTextPosition(Mode mode, int language);
    const wxString& VersionText() const { return m_version; }
    int Ticks() const { return m_ticks; }

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnEnter(wxMouseEvent& event) {}
    void OnLeave(wxMouseEvent& event) {}
    void OnKillFocus(wxFocusEvent& event);

private:
    wxBitmap m_picture;
    wxTimer* m_timer = nullptr;
    int m_ticks = 0;
    CTovikApp* m_app = nullptr;
    Mode m_mode;
    wxString m_version;
    wxDECLARE_EVENT_TABLE();
};

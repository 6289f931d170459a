/*
 * Paints a picture with the version text on it and ends by itself, by timer as a splash or by
 * click or lost focus as an about box. The constructor picks the picture and starts the timer for
 * the splash alone; OnTimer then has the application build the main frame before this one closes.
 * The destructor calls the application once more.
 */
#include "TovikLogoFrame.h"

#include <wx/dcbuffer.h>

#include "OutsidePrograms.h"
#include "TovikApp.h"
#include "UiImages.h"

wxBEGIN_EVENT_TABLE(CTovikLogoFrame, wxFrame)
    EVT_PAINT(CTovikLogoFrame::OnPaint)
    EVT_LEFT_DOWN(CTovikLogoFrame::OnLeftDown)
    EVT_TIMER(wxID_ANY, CTovikLogoFrame::OnTimer)
    EVT_ENTER_WINDOW(CTovikLogoFrame::OnEnter)
    EVT_LEAVE_WINDOW(CTovikLogoFrame::OnLeave)
    EVT_KILL_FOCUS(CTovikLogoFrame::OnKillFocus)
wxEND_EVENT_TABLE()

CTovikLogoFrame::CTovikLogoFrame(wxWindow* parent, int width, int height, Mode mode, CTovikApp* app)
    : wxFrame(parent, wxID_ANY, "", wxPoint(0, 0), wxSize(width, height), wxBORDER_NONE | wxFRAME_NO_TASKBAR, "frame"),
      m_app(mode == kAbout ? nullptr : app), m_mode(mode), m_version(wxString::FromUTF8(::VersionText()))
{
    SetWindowStyleFlag(GetWindowStyleFlag() & ~(wxCAPTION | wxSYSTEM_MENU | wxMAXIMIZE_BOX | wxRESIZE_BORDER));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (mode == kAbout) {
        m_picture = LoadUIBitmap("about_dravo_home.png");
    } else {
        m_picture = LoadUIBitmap("log_dravo_home.png");
        m_timer = new wxTimer(this);
        m_timer->Start(1000);
    }
}

CTovikLogoFrame::~CTovikLogoFrame()
{
    delete m_timer;
    // The constructor leaves m_app null in about mode, so closing an about box never asks about
    // the job history.
    if (m_app != nullptr)
        m_app->AskResumeJobHistory();
}

wxPoint CTovikLogoFrame::VersionTextPosition(Mode mode, int language)
{
    if (mode == kSplash)
        return language == 1 ? wxPoint(261, 256) : wxPoint(173, 256);
    return language == 1 ? wxPoint(265, 254) : wxPoint(178, 264);
}

void CTovikLogoFrame::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (!m_picture.IsOk())
        return;
    dc.DrawBitmap(m_picture, 0, 0, true);
    dc.SetFont(wxFont(8, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    if (m_mode == kSplash)
        dc.SetTextForeground(*wxWHITE);
    dc.DrawText(m_version, VersionTextPosition(m_mode, CachedUILanguage()));
}

void CTovikLogoFrame::OnLeftDown(wxMouseEvent&)
{
    if (m_mode == kAbout)
        Close();
}

void CTovikLogoFrame::OnKillFocus(wxFocusEvent& event)
{
    if (m_mode == kAbout)
        Close();
    event.Skip();
}

void CTovikLogoFrame::OnTimer(wxTimerEvent&)
{
    // With 1000 ms between ticks, the first makes m_ticks 1 and returns, the second makes it 2 and
    // goes on: the splash stays about two seconds.
    if (++m_ticks < 2)
        return;
    m_timer->Stop();
    if (m_app != nullptr)
        m_app->CreateMainFrame();
    delete m_timer;
    m_timer = nullptr;
    Close();
}

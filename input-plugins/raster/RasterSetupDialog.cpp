// RasterInput's setup dialog in wx: modal, without an owner window. The
// host's wx is used when it has one, else one is started here (ended at exit).
#include "RasterSetupDialog.h"

#ifdef DRAVO_RASTER_SETUP_DIALOG
#include <wx/wx.h>

#include <cstdlib>

namespace ipn {

namespace {

bool g_setupRuntime = false;

void EndSetupRuntime()
{
    if (g_setupRuntime)
        wxEntryCleanup();
    g_setupRuntime = false;
}

bool EnsureSetupRuntime()
{
    if (wxTheApp)
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        return false;
    static char name[] = "RasterInput";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return false;
    wxTheApp->CallOnInit();
    g_setupRuntime = true;
    std::atexit(EndSetupRuntime);
    return true;
}

}  // namespace

bool AskSetupPerson(const RasterSetupTexts& texts, bool& ticked)
{
    if (!EnsureSetupRuntime())
        return false;
    wxDialog dialog(nullptr, wxID_ANY, wxString::FromUTF8(texts.caption));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxCheckBox(&dialog, 1013, wxString::FromUTF8(texts.newMethod));
    box->SetValue(ticked);
    sizer->Add(box, 0, wxALL, 12);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(&dialog, wxID_OK, wxString::FromUTF8(texts.ok)));
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, wxString::FromUTF8(texts.cancel)));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    dialog.SetSizerAndFit(sizer);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    ticked = box->GetValue();
    return true;
}

}  // namespace ipn

#else

namespace ipn {

bool AskSetupPerson(const RasterSetupTexts&, bool&)
{
    return false;
}

}  // namespace ipn

#endif

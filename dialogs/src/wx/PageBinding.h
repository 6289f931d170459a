#pragma once
// The wx binding of the option pages: a page's panel, built from its dialog
// description, hands the controls' events to the page's rules by id. Enter on
// a focused check box toggles it; Enter elsewhere in a page closes nothing.
#include <wx/panel.h>

#include "FontPages.h"
#include "OptionPage.h"
#include "WxHost.h"

namespace dravoui {

// Events of check boxes, radio buttons and buttons (Clicked), edits
// (TextChanged and TextUpdated, only for the user's typing), drop-down and
// list boxes (SelectionChanged) and every control's loss of focus (FocusLost).
void BindOptionPage(wxPanel* panel, OptionPage& page, WxControlHost& host);

// A font page besides: the two lists' columns (strings 8, 9 and 10), double
// clicks in 1027, the selection and loss of focus of 1026, and the add-font
// and substitute dialogs run modally over the page.
void BindFontPage(wxPanel* panel, FontPageBase& page, WxControlHost& host);

// The dialogs of the font pages, shown modally (templates 11019 and 11021).
FontPageDialogs WxFontPageDialogs();

}  // namespace dravoui

#include "PageBinding.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "FontListDialogs.h"
#include "Strings.h"

namespace dravoui {

namespace {

template <typename Fn>
void ForEachDescendant(wxWindow* root, const Fn& fn)
{
    for (wxWindow* child : root->GetChildren()) {
        fn(child);
        ForEachDescendant(child, fn);
    }
}

// Fixed column widths from the list's width, as the pages lay them out.
void AddColumns(wxListCtrl* list, int first, int second, bool embedding)
{
    if (!list || list->GetColumnCount() > 0)
        return;
    int width = list->GetSize().GetWidth();
    if (embedding) {
        int w = width / 3 - 1;
        list->AppendColumn(ToWx(Str(first)), wxLIST_FORMAT_LEFT, 2 * w - 20);
        list->AppendColumn(ToWx(Str(second)), wxLIST_FORMAT_LEFT, w);
    } else {
        list->AppendColumn(ToWx(Str(first)), wxLIST_FORMAT_LEFT, width / 2 - 2);
        list->AppendColumn(ToWx(Str(second)), wxLIST_FORMAT_LEFT, width / 2 - 2);
    }
}

bool PointerInside(wxWindow* w)
{
    if (!w)
        return false;
    wxRect r = w->GetScreenRect();
    wxPoint p = wxGetMousePosition();
    return r.GetLeft() < p.x && p.x < r.GetRight() && r.GetTop() < p.y && p.y < r.GetBottom();
}

}  // namespace

void BindOptionPage(wxPanel* panel, OptionPage& page, WxControlHost& host)
{
    panel->Bind(wxEVT_CHECKBOX, [&page, &host](wxCommandEvent& e) { page.Clicked(host, e.GetId()); });
    panel->Bind(wxEVT_RADIOBUTTON, [&page, &host](wxCommandEvent& e) { page.Clicked(host, e.GetId()); });
    panel->Bind(wxEVT_BUTTON, [&page, &host](wxCommandEvent& e) { page.Clicked(host, e.GetId()); });
    panel->Bind(wxEVT_CHOICE, [&page, &host](wxCommandEvent& e) { page.SelectionChanged(host, e.GetId()); });
    panel->Bind(wxEVT_COMBOBOX, [&page, &host](wxCommandEvent& e) { page.SelectionChanged(host, e.GetId()); });
    panel->Bind(wxEVT_LISTBOX, [&page, &host](wxCommandEvent& e) { page.SelectionChanged(host, e.GetId()); });
    // The host writes texts with ChangeValue, which sends no event: what
    // arrives here was typed.
    panel->Bind(wxEVT_TEXT, [&page, &host](wxCommandEvent& e) {
        page.TextChanged(host, e.GetId());
        page.TextUpdated(host, e.GetId());
    });
    ForEachDescendant(panel, [&page, &host](wxWindow* w) {
        int id = w->GetId();
        w->Bind(wxEVT_KILL_FOCUS, [&page, &host, id](wxFocusEvent& e) {
            e.Skip();
            page.FocusLost(host, id);
        });
    });
    panel->Bind(wxEVT_CHAR_HOOK, [&page, &host, panel](wxKeyEvent& e) {
        int key = e.GetKeyCode();
        if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
            e.Skip();
            return;
        }
        wxWindow* focus = wxWindow::FindFocus();
        if (auto* box = dynamic_cast<wxCheckBox*>(focus); box && panel->IsDescendant(box)) {
            page.EnterOnCheckBox(host, box->GetId());
            return;
        }
        if (dynamic_cast<wxButton*>(focus) || (dynamic_cast<wxTextCtrl*>(focus) &&
                                               static_cast<wxTextCtrl*>(focus)->IsMultiLine())) {
            e.Skip();
            return;
        }
        // Enter inside a page closes nothing (the page's OnOK is empty).
        page.OnOK();
    });
}

void BindFontPage(wxPanel* panel, FontPageBase& page, WxControlHost& host)
{
    AddColumns(dynamic_cast<wxListCtrl*>(host.Find(kIdFontMapping)), kStrFontColumn, kStrSubstituteColumn, false);
    AddColumns(dynamic_cast<wxListCtrl*>(host.Find(kIdFontEmbedding)), kStrFontColumn, kStrEmbedded, true);
    BindOptionPage(panel, page, host);
    page.SetDialogs(WxFontPageDialogs());
    panel->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&page, &host](wxListEvent& e) { page.DoubleClicked(host, e.GetId()); });
    auto selection = [&page, &host](wxListEvent& e) { page.SelectionChanged(host, e.GetId()); };
    panel->Bind(wxEVT_LIST_ITEM_SELECTED, selection);
    panel->Bind(wxEVT_LIST_ITEM_DESELECTED, selection);
    if (wxWindow* mapping = host.Find(kIdFontMapping)) {
        mapping->Bind(wxEVT_SET_FOCUS, [&page, &host](wxFocusEvent& e) {
            e.Skip();
            page.SelectionChanged(host, kIdFontMapping);
        });
        mapping->Bind(wxEVT_KILL_FOCUS, [&page, &host](wxFocusEvent& e) {
            e.Skip();
            page.MappingKillFocus(host, PointerInside(host.Find(kIdFontChange)) ||
                                            PointerInside(host.Find(kIdFontDelete)));
        });
    }
}

FontPageDialogs WxFontPageDialogs()
{
    FontPageDialogs dialogs;
    dialogs.addFont = []() -> std::optional<std::u16string> {
        PagedDialog dialog(ToWx(Str(20327)), false);
        if (!dialog.AddPage(kTemplateAddFont))
            return std::nullopt;
        dialog.FinishButtons(false, true);
        WxControlHost host(&dialog);
        CDlgAddFont rules;
        host.SetFocus(kIdAddFontName);
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            if (rules.OnOK(host))
                dialog.EndModal(wxID_OK);
        }, wxID_OK);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return rules.m_strName;
    };
    dialogs.substitutes = [](CDlgSubstituteFontList::FontMap& map, const std::vector<std::u16string>& faces) {
        PagedDialog dialog(ToWx(Str(20329)), false);
        if (!dialog.AddPage(kTemplateSubstituteList))
            return false;
        dialog.FinishButtons(false, true);
        WxControlHost host(&dialog);
        CDlgSubstituteFontList rules(&map, faces);
        rules.Init(host);
        dialog.Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) {
            if (e.GetId() == kIdSubstituteFonts)
                rules.OnFontSelChange(host);
            else if (e.GetId() == kIdSubstituteFaces)
                rules.OnFaceSelChange(host);
        });
        dialog.Bind(wxEVT_BUTTON, [](wxCommandEvent&) { CDlgSubstituteFontList::OnHelpButton(); }, kIdSubstituteHelp);
        dialog.Bind(wxEVT_HELP, [](wxHelpEvent&) { CDlgSubstituteFontList::OnHelpButton(); });
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            rules.OnOK();
            dialog.EndModal(wxID_OK);
        }, wxID_OK);
        return dialog.ShowModal() == wxID_OK;
    };
    return dialogs;
}

}  // namespace dravoui

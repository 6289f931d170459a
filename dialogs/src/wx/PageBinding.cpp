/*
 * Routes the events of a page's wx controls to the page's rules, and runs the two font dialogs.
 * Each handler passes the control's id and the host, through which the rules read and write
 * controls, so the handlers hold no page logic. Spins are attached first, then the panel's
 * handlers are bound, and a font page adds its list handlers on top. The lambdas hold references
 * to page and host, so both must outlive the panel's events. The numeric objects behind the spins
 * belong to the panel.
 */
#include "PageBinding.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cfloat>
#include <memory>
#include <vector>
#include <wx/clntdata.h>
#include <wx/spinbutt.h>

#include "FontListDialogs.h"
#include "NumericControls.h"
#include "Strings.h"

namespace dravoui {

namespace {

// Visits parents before their children, at any depth; root itself is not passed to fn.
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
    // A list that already has columns is left alone, so a second call adds nothing. Null arrives
    // when the control is absent or of another type.
    if (!list || list->GetColumnCount() > 0)
        return;
    int width = list->GetSize().GetWidth();
    if (embedding) {
        // At width 300, w is 99 and the columns get 178 and 99, which leaves 23 pixels free; the
        // other branch gives 148 and 148.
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
    // Both values are in screen coordinates, so the test works whatever the parent is. The
    // comparisons are strict: a pointer on the outermost pixels counts as outside.
    wxRect r = w->GetScreenRect();
    wxPoint p = wxGetMousePosition();
    return r.GetLeft() < p.x && p.x < r.GetRight() && r.GetTop() < p.y && p.y < r.GetBottom();
}

// The numeric edits and spins of a page, owned by its panel.
struct PageSpins final : wxClientData {
    // The handlers of these objects keep their addresses, hence the pointers, which stay valid
    // while the vectors grow. Members are destroyed in reverse order, so the spins go before the
    // edits they point to.
    std::vector<std::unique_ptr<CNumericEdit>> edits;
    std::vector<std::unique_ptr<CNumSpinCtrl>> spins;
};

struct SpinSpec {
    int spin, edit, unitString;  // unitString 0: no unit
    float minimum, maximum, step;
};

// The spins of the pages' descriptions: the general pages' margins (unit
// string 34, any finite value, steps of 0.1), the older image page's DjVu
// qualities and the QUIR advanced page's indent (string 92, 0 to 10, 0.5).
constexpr SpinSpec kPageSpins[] = {
    {11045, 11013, 34, -FLT_MAX, FLT_MAX, 0.1f}, {11044, 11014, 34, -FLT_MAX, FLT_MAX, 0.1f},
    {11046, 11015, 34, -FLT_MAX, FLT_MAX, 0.1f}, {11042, 11012, 34, -FLT_MAX, FLT_MAX, 0.1f},
    {11091, 11093, 0, 1, 24, 1},   {11092, 11095, 0, 1, 24, 1},
    {11100, 11099, 0, 0, 100, 1},  {11148, 11149, 92, 0, 10, 0.5f},
};

// Attached before the page fills its controls (attaching shows 0). A spin
// click changes the edit's text as typing does: the page hears of it.
void AttachSpins(wxPanel* panel, OptionPage& page, WxControlHost& host)
{
    auto holder = std::make_unique<PageSpins>();
    // One table serves all pages: a row counts only when both its spin and its edit are found on
    // this one.
    for (const SpinSpec& s : kPageSpins) {
        auto* spin = dynamic_cast<wxSpinButton*>(host.Find(s.spin));
        auto* edit = dynamic_cast<wxTextCtrl*>(host.Find(s.edit));
        if (!spin || !edit)
            continue;
        holder->edits.push_back(std::make_unique<CNumericEdit>(edit));
        holder->spins.push_back(std::make_unique<CNumSpinCtrl>(spin));
        CNumSpinCtrl& control = *holder->spins.back();
        control.AttachEdit(holder->edits.back().get(), s.unitString ? Str(s.unitString) : std::u16string());
        control.SetRange(s.minimum, s.maximum);
        control.SetDelta(s.step);
        int id = s.edit;
        auto typed = [panel, &page, &host, id](wxSpinEvent& e) {
            e.Skip();
            panel->CallAfter([&page, &host, id] {
                page.TextChanged(host, id);
                page.TextUpdated(host, id);
            });
        };
        // wx calls the handler bound last first, so typed runs before CNumSpinCtrl::Clicked and
        // its Skip lets the click go on to it. The page is told through CallAfter, when the edit
        // already holds the stepped text; telling it at once would hand it the old one.
        spin->Bind(wxEVT_SPIN_UP, typed);
        spin->Bind(wxEVT_SPIN_DOWN, typed);
    }
    // The panel takes ownership and deletes the holder with itself. Without any spin the holder is
    // dropped here.
    if (!holder->spins.empty())
        panel->SetClientObject(holder.release());
}

}  // namespace

void BindOptionPage(wxPanel* panel, OptionPage& page, WxControlHost& host)
{
    AttachSpins(panel, page, host);
    // Command events climb from a control to its parents, so a single handler on the panel is
    // enough for each kind and the id names the sender.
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
    // Focus events do not climb to the parent, so every descendant needs its own handler. Controls
    // created after this call report no loss of focus.
    ForEachDescendant(panel, [&page, &host](wxWindow* w) {
        int id = w->GetId();
        w->Bind(wxEVT_KILL_FOCUS, [&page, &host, id](wxFocusEvent& e) {
            e.Skip();
            page.FocusLost(host, id);
        });
    });
    // This event starts at the focused window and climbs, so the page sees Enter before the
    // dialog's own handler in FinishButtons. Unless skipped, it stops here and cannot press OK.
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
        // Skipped so that Enter still presses a focused button or starts a new line in a
        // multi-line edit.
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
    // Columns must exist before the page fills its lists, because ListSetCell ignores a column the
    // list does not have.
    AddColumns(dynamic_cast<wxListCtrl*>(host.Find(kIdFontMapping)), kStrFontColumn, kStrSubstituteColumn, false);
    AddColumns(dynamic_cast<wxListCtrl*>(host.Find(kIdFontEmbedding)), kStrFontColumn, kStrEmbedded, true);
    BindOptionPage(panel, page, host);
    page.SetDialogs(WxFontPageDialogs());
    panel->Bind(wxEVT_LIST_ITEM_ACTIVATED, [&page, &host](wxListEvent& e) { page.DoubleClicked(host, e.GetId()); });
    auto selection = [&page, &host](wxListEvent& e) { page.SelectionChanged(host, e.GetId()); };
    // Deselection is bound too, so the page also learns that no row is left selected.
    panel->Bind(wxEVT_LIST_ITEM_SELECTED, selection);
    panel->Bind(wxEVT_LIST_ITEM_DESELECTED, selection);
    if (wxWindow* mapping = host.Find(kIdFontMapping)) {
        mapping->Bind(wxEVT_SET_FOCUS, [&page, &host](wxFocusEvent& e) {
            e.Skip();
            page.SelectionChanged(host, kIdFontMapping);
        });
        // Bound after the handler from BindOptionPage and therefore called before it; Skip lets
        // FocusLost follow. The pointer test tells the page whether the focus left while the mouse
        // was over Change or Delete, buttons that act on the row just left.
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
        // Called after AddPage because it sizes the dialog to its contents.
        dialog.FinishButtons(false, true);
        WxControlHost host(&dialog);
        CDlgAddFont rules;
        host.SetFocus(kIdAddFontName);
        // Capturing locals by reference works because ShowModal returns before they go out of
        // scope. If OnOK refuses the input, the dialog stays open.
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
        // The rules get a pointer to the caller's map, so it must live until the dialog closes.
        // The result tells only whether it was closed with OK; a page that fails to load gives
        // false as well.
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

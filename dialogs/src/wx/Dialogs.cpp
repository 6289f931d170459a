/*
 * Builds and runs the modal dialogs for Word options, Office parameters, automatic conversion and
 * security. Each follows one pattern: check that wx runs, load the panels, wrap them in a
 * WxControlHost, let a rules or page object fill the controls, bind events to it and call
 * ShowModal. The rules decide what input is accepted, and the code here mostly forwards events.
 * The handlers capture locals by reference, which works because ShowModal returns before those
 * locals go out of scope. Results are taken over only when the dialog ends with wxID_OK.
 */
#include "Dialogs.h"

#include <memory>
#include <optional>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "AutoConvertRules.h"
#include "Help.h"
#include "NumericControls.h"
#include "OfficeSheets.h"
#include "SecurityRules.h"
#include "Strings.h"
#include "WxHost.h"
#include "Title.h"

namespace dravoui {

namespace {

// Tab labels of the sheets' pages.
enum TabStrings : int {
    kStrWordTab = 20001,
    kStrOfficeTab = 20005,
    kStrAutoConvertCaption = 20010,
    kStrZidTab = 20020,
    kStrQuirTab = 20030,
    kStrConfirmCaption = 20034,
};
// Help topics of the security pages.
constexpr int kHelpZid = 14;
constexpr int kHelpQuir = 28;

}  // namespace

void RunWordOptionSheet(WordOptionBlock& block)
{
    if (!EnsureWxRuntime())
        return;
    PagedDialog dialog(ToWx(kProductCaption), true);
    // If the panel cannot be loaded, the function returns without a dialog and the block stays as
    // it was.
    if (!dialog.AddPage(kTemplateWordOption, kStrWordTab))
        return;
    dialog.FinishButtons(true, true);
    WxControlHost host(&dialog);
    WordOptionPage page(block);
    page.Fill(host);
    host.SetFocus(kIdKeepOutline);
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { page.Defaults(host); }, kIdDefaults);
    // Handles OK here so that the page reads the controls before the dialog closes; page.Block()
    // below then has the new values.
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        page.Ok(host);
        dialog.EndModal(wxID_OK);
    }, wxID_OK);
    if (dialog.ShowModal() == wxID_OK)
        block = page.Block();
}

void RunOfficeParameterSheet(OfficeParameterBlock& block)
{
    if (!EnsureWxRuntime())
        return;
    PagedDialog dialog(ToWx(kProductCaption), true);
    if (!dialog.AddPage(kTemplateOfficeParameter, kStrOfficeTab))
        return;
    dialog.FinishButtons(true, true);
    WxControlHost host(&dialog);
    OfficeParameterPage page(block);
    page.Fill(host);
    host.SetFocus(kIdTemplateList);
    // Choosing another template in the list goes to the page, which gets the host so that it can
    // work on the other controls.
    dialog.Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { page.SelectionChanged(host); }, kIdTemplateList);
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { page.Defaults(host); }, kIdDefaults);
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        page.Ok(host);
        dialog.EndModal(wxID_OK);
    }, wxID_OK);
    if (dialog.ShowModal() == wxID_OK)
        block = page.Block();
}

namespace {

// Keeps only the creation arguments. Each DoModal builds new rules from them, so nothing entered
// in one run is held here for the next.
class AutoConvertDialog final : public CDlgAutoConvertCfg
{
public:
    AutoConvertDialog(bool quirFlag, bool moveDefault, std::vector<std::u16string> offered)
        : m_quir(quirFlag), m_moveDefault(moveDefault), m_offered(std::move(offered))
    {
    }

    // Returns 1 for OK, 2 for any other way of closing, and -1 if the dialog could not be opened.
    int DoModal() override
    {
        if (!EnsureWxRuntime())
            return -1;
        AutoConvertRules rules(m_quir, m_moveDefault, m_offered);
        PagedDialog dialog(ToWx(Str(kStrAutoConvertCaption)), false);
        if (!dialog.AddPage(kTemplateAutoConvert))
            return -1;
        dialog.FinishButtons(false, true);
        WxControlHost host(&dialog);
        // Enter on the delete-older box toggles it instead of closing.
        dialog.OnEnter([&](wxWindow* focus) {
            if (!focus || focus != host.Find(kIdDeleteOlder))
                return false;
            rules.ToggleDeleteOlder(host);
            return true;
        });
        // Runs before the handlers below are bound, so filling the folder field or the
        // delete-older box cannot trigger FolderEdited or ToggleDeleteOlder.
        rules.Init(host);
        // The day count: 1-30 in steps of 1, no unit; the text the rules showed stays.
        CNumericEdit days(dynamic_cast<wxTextCtrl*>(host.Find(kIdDayCount)));
        CNumSpinCtrl spin(dynamic_cast<wxSpinButton*>(host.Find(kIdDaySpin)));
        // Saved before the spin control is attached and written back after its range and step are
        // set, so that this setup cannot replace the day count the rules have shown.
        std::u16string shown = host.GetText(kIdDayCount);
        spin.AttachEdit(&days, u"");
        spin.SetRange(1, 30);
        spin.SetDelta(1);
        host.SetText(kIdDayCount, shown);
        // The first control of the description takes the focus, as on opening a dialog.
        host.SetFocus(kIdDeleteOlder);
        for (int list : {kIdConvertList, kIdNoConvertList})
            if (wxWindow* w = host.Find(list))
                w->Bind(wxEVT_SET_FOCUS, [&rules, &host, list](wxFocusEvent& e) {
                    // Tells the rules which of the two lists was used last. Skip() lets the list
                    // do its own focus handling as well.
                    rules.ListGotFocus(host, list);
                    e.Skip();
                });
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { rules.MoveSelected(host); }, kIdMoveType);
        dialog.Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) { rules.ToggleDeleteOlder(host); }, kIdDeleteOlder);
        dialog.Bind(wxEVT_TEXT, [&](wxCommandEvent&) { rules.FolderEdited(host); }, kIdFolder);
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            wxDirDialog browse(&dialog, ToWx(Str(kStrBrowseTitle)), wxEmptyString,
                               wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
            if (browse.ShowModal() == wxID_OK)
                rules.FolderChosen(host, FromWx(browse.GetPath()));
        }, kIdBrowse);
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            // The rules may refuse the input; the dialog then stays open for a correction.
            if (rules.Ok(host))
                dialog.EndModal(wxID_OK);
        }, wxID_OK);
        return dialog.ShowModal() == wxID_OK ? 1 : 2;
    }

private:
    bool m_quir, m_moveDefault;
    std::vector<std::u16string> m_offered;
};

// Asks for a password again and returns true only if PasswordConfirm accepts the entry against the
// expected one. Cancelling, or a panel that cannot be loaded, counts as not confirmed.
bool RunConfirmation(wxWindow* owner, int kind, bool quir, const std::u16string& expected)
{
    PasswordConfirm confirm;
    if (quir)
        confirm.SetQUIRPassword(kind, expected);
    else
        confirm.SetZIDPassword(kind, expected);
    PagedDialog dialog(ToWx(kProductCaption), false);
    if (!dialog.AddPage(kTemplateConfirm))
        return false;
    dialog.FinishButtons(false, true);
    WxControlHost host(&dialog);
    confirm.Init(host);
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        if (confirm.Ok(host))
            dialog.EndModal(wxID_OK);
    }, wxID_OK);
    (void)owner;
    return dialog.ShowModal() == wxID_OK;
}

// Holds the ZID and QUIR values between calls. The caller sets one or both kinds, runs DoModal and
// reads the values back; after a cancel the getters still return what was set.
class SecuritySheet final : public CSecuritySetupSheet
{
public:
    void SetZIDSecurity(const char* user, const char* admin, int p1, int p2, int p3, int p4,
                        int randomFlag) override
    {
        m_zid = ZidValues{PasswordFromAnsi(user), PasswordFromAnsi(admin), {p1, p2, p3, p4}, randomFlag};
        m_hasZid = true;
        // The kind set last wins: after SetZIDSecurity and then SetQUIRSecurity, m_kind is 1 and
        // OK checks and stores the QUIR page.
        m_kind = 0;
    }
    void GetZIDSecurity(char* user, char* admin, int* p1, int* p2, int* p3, int* p4, int* randomFlag) override
    {
        PasswordToAnsi(m_zid.user, user);
        PasswordToAnsi(m_zid.admin, admin);
        int* out[] = {p1, p2, p3, p4};
        // A null pointer among the permission outputs is skipped, so callers can ask for just the
        // ones they need.
        for (std::size_t i = 0; i < 4; ++i)
            if (out[i])
                *out[i] = m_zid.perms[i];
        if (randomFlag)
            *randomFlag = m_zid.random;
    }
    void SetQUIRSecurity(const char* user, const char* admin, int p1, int p2, int p3, int p4, int p5, int p6,
                         int p7, int p8) override
    {
        m_quir = QuirValues{PasswordFromAnsi(user), PasswordFromAnsi(admin), {p1, p2, p3, p4, p5, p6, p7, p8}};
        m_hasQuir = true;
        m_kind = 1;
    }
    void GetQUIRSecurity(char* user, char* admin, int* p1, int* p2, int* p3, int* p4, int* p5, int* p6, int* p7,
                         int* p8) override
    {
        PasswordToAnsi(m_quir.user, user);
        PasswordToAnsi(m_quir.admin, admin);
        int* out[] = {p1, p2, p3, p4, p5, p6, p7, p8};
        for (std::size_t i = 0; i < 8; ++i)
            if (out[i])
                *out[i] = i == 4 ? 1 : m_quir.perms[i];
    }

    int DoModal() override
    {
        // At least one Set call has to come first, as the sheet would otherwise have no page. This
        // returns -1, like a panel that fails to load.
        if (!EnsureWxRuntime() || (!m_hasZid && !m_hasQuir))
            return -1;
        PagedDialog dialog(ToWx(Str(kStrSheetCaption)), true);
        // These stay in place until the dialog has closed, because the handlers bound to the
        // panels refer to the pages and hosts directly.
        std::optional<ZidSecurityPage> zid;
        std::optional<QuirSecurityPage> quir;
        std::unique_ptr<WxControlHost> zidHost, quirHost;
        wxPanel* quirPanel = nullptr;
        if (m_hasZid) {
            wxPanel* panel = dialog.AddPage(kTemplateZidPage, kStrZidTab);
            if (!panel)
                return -1;
            zid.emplace(m_zid);
            zidHost = std::make_unique<WxControlHost>(panel);
            BindPage(panel, *zid, *zidHost);
        }
        if (m_hasQuir) {
            wxPanel* panel = dialog.AddPage(kTemplateQuirPage, kStrQuirTab);
            if (!panel)
                return -1;
            quirPanel = panel;
            quir.emplace(m_quir);
            quirHost = std::make_unique<WxControlHost>(panel);
            BindPage(panel, *quir, *quirHost);
        }
        dialog.FinishButtons(false, true);
        // The hook sees keys before the focused control does. F1 is handled here, and Skip()
        // passes every other key on.
        dialog.Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& e) {
            if (e.GetKeyCode() != WXK_F1) {
                e.Skip();
                return;
            }
            // The cast relies on the sheet's body being a notebook. With no QUIR page quirPanel is
            // null, and the ZID topic opens.
            auto* pages = static_cast<wxNotebook*>(dialog.Body());
            OpenHelpTopic(quirPanel && pages->GetCurrentPage() == quirPanel ? kHelpQuir : kHelpZid);
        });
        if (zid)
            zid->Init(*zidHost);
        if (quir)
            quir->Init(*quirHost);
        // Passed to Check so that a page can ask for a password again without knowing about wx.
        ConfirmPassword confirm = [&dialog](int kind, bool quirPrompts, const std::u16string& expected) {
            return RunConfirmation(&dialog, kind, quirPrompts, expected);
        };
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            // Only the page of m_kind is checked. A failed check returns before EndModal, so the
            // sheet stays open and the stored values do not change.
            if (m_kind == 0 && zid) {
                if (!zid->Check(*zidHost, confirm))
                    return;
                m_zid = zid->Values();
            } else if (m_kind == 1 && quir) {
                if (!quir->Check(*quirHost, confirm))
                    return;
                m_quir = quir->Values();
            }
            dialog.EndModal(wxID_OK);
        }, wxID_OK);
        return dialog.ShowModal() == wxID_OK ? 1 : 2;
    }

private:
    template <typename Page>
    static void BindPage(wxPanel* panel, Page& page, WxControlHost& host)
    {
        // One binding on the panel serves its controls, since command events travel up from child
        // to parent; the event's id tells the page which control it was.
        panel->Bind(wxEVT_CHECKBOX, [&page, &host](wxCommandEvent& e) { page.Clicked(host, e.GetId()); });
        panel->Bind(wxEVT_TEXT, [&page](wxCommandEvent& e) { page.TextChanged(e.GetId()); });
    }

    ZidValues m_zid;
    QuirValues m_quir;
    bool m_hasZid = false, m_hasQuir = false;
    int m_kind = 0;
};

}  // namespace

// With nothrow, lack of memory for the object gives a null pointer instead of an exception, and
// the export passes that null to its caller.
CDlgAutoConvertCfg* NewAutoConvertDialog(bool quirFlag, bool moveDefault, std::vector<std::u16string> offered)
{
    return new (std::nothrow) AutoConvertDialog(quirFlag, moveDefault, std::move(offered));
}

CSecuritySetupSheet* NewSecuritySheet() { return new (std::nothrow) SecuritySheet; }

}  // namespace dravoui

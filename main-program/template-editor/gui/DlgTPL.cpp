// The template manager.
#include "DlgTPL.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>

#include "MainFolders.h"
#include "TPLAdvancePanel.h"
#include "TPLFontPanel.h"
#include "TPLGeneralPanel.h"
#include "TPLImagePanel.h"
#include "TPLPagePanel.h"
#include "TovikControls.h"
#include "UiImages.h"

// Add and Delete are reached from both the buttons and the tree's menu, so their handlers cannot
// rely on a button's enabled state.
wxBEGIN_EVENT_TABLE(CDlgTPL, wxDialog)
    EVT_BUTTON(kIdTplOK, CDlgTPL::OnOK)
    EVT_BUTTON(kIdTplCancel, CDlgTPL::OnCancel)
    EVT_BUTTON(kIdTplAdd, CDlgTPL::OnAdd)
    EVT_BUTTON(kIdTplDelete, CDlgTPL::OnDelete)
    EVT_BUTTON(kIdTplSaveAs, CDlgTPL::OnSaveAs)
    EVT_BUTTON(kIdTplApply, CDlgTPL::OnApply)
    EVT_MENU(kIdTreeAdd, CDlgTPL::OnAdd)
    EVT_MENU(kIdTreeDelete, CDlgTPL::OnDelete)
    EVT_MENU(kIdTreeRename, CDlgTPL::OnRename)
    EVT_CLOSE(CDlgTPL::OnClose)
wxEND_EVENT_TABLE()

namespace {

wxString ManagerText(int n) { return ToWx(LoadUIText(n)); }

// Compares without regard to case, so "a/X.tplx" and "A/x.TPLX" count as the same template.
bool SamePathNoCase(const std::u16string& a, const std::u16string& b)
{
    return ToWx(a).IsSameAs(ToWx(b), false);
}

// Returns a reference, not a copy: with a frame as parent, every change to the list is made in the
// frame's own list. The dialog's own list serves only when there is no frame.
std::vector<TemplateListEntry>& ListOf(ITemplateManagerFrame* frame, std::vector<TemplateListEntry>& own)
{
    return frame != nullptr ? frame->EditableTemplateList() : own;
}

// Keeps the trailing slash: "C:/t/a.tplx" gives "C:/t/", and "a.tplx" gives an empty string. Only
// the forward slash is looked for.
std::u16string ManagerFolderOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

// The members are initialised in the order the class declares them, and that order matters: m_list
// may bind to m_ownList, and m_rules is built on m_list. The dynamic_cast gives null when the
// parent does not implement ITemplateManagerFrame, so later uses of m_frame test for it.
CDlgTPL::CDlgTPL(wxWindow* parent, wxWindowID id, const std::u16string& templateName, const wxString& title,
                 int kindFilter, const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name),
      m_list(ListOf(dynamic_cast<ITemplateManagerFrame*>(parent), m_ownList)),
      m_frame(dynamic_cast<ITemplateManagerFrame*>(parent)),
      m_rules(m_list, templateName, kindFilter), m_kindFilter(kindFilter)
{
    // These two functions are public members, so a caller can replace them after construction.
    // Here nullopt means cancelled, which ends Save As.
    askSavePath = [this](const wxString& folder, const wxString& fileName) -> std::optional<wxString> {
        wxFileDialog dialog(this, "", folder, fileName, "TPL " + ManagerText(294) + "(*.tplx)|*.tplx",
                            wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.GetPath();
    };
    // The dialog is passed both as parent window and as host. The result of ShowModal is not used,
    // because a new template arrives through the host's AddTemplate.
    runNewTemplateDialog = [this](const wxString& defaultName) {
        CDlgAddNewProfile dialog(this, this, wxID_ANY, defaultName, ToWx(m_rules.Name()), ToWx(m_rules.Path()),
                                 ManagerText(456), m_kindFilter, wxDefaultPosition, wxSize(380, 160));
        dialog.Centre();
        dialog.ShowModal();
    };
    CreateControls(kindFilter);
}

CDlgTPL::~CDlgTPL() = default;

void CDlgTPL::CreateControls(int kindFilter)
{
    // The pages first (the general page sets the width the others size by).
    m_general = new CTPLGeneralPanel(this, kIdGeneralPage);
    // Must be set before the other pages are created, since they can ask for it through
    // GetPageWidth. A general page 380 wide gives 410, one 450 wide gives 450.
    m_pageWidth = std::max(410, m_general->GetSize().GetWidth());
    m_image = new CTPLImagePanel(this, kIdImagePage);
    m_font = new CTPLFontPanel(this, kIdFontPage);
    m_advanced = new CTPLAdvancePanel(this, kIdAdvancePage);
    m_page = new CTPLPagePanel(this, kIdPagePage);
    for (wxWindow* page : {static_cast<wxWindow*>(m_image), static_cast<wxWindow*>(m_font),
                           static_cast<wxWindow*>(m_advanced), static_cast<wxWindow*>(m_page)})
        page->Hide();

    // The buttons come after the pages and before the tree. Until then m_ok is null, which
    // SetModified and LoadTemplate check, so calls made while the pages are being built do no
    // harm. A test of m_ok alone also covers m_apply, as both are created in this run.
    m_add = new wxButton(this, kIdTplAdd, ManagerText(532), wxPoint(14, 413), wxSize(71, 21));
    m_delete = new wxButton(this, kIdTplDelete, ManagerText(533), wxPoint(95, 413), wxSize(71, 21));
    m_saveAs = new wxButton(this, kIdTplSaveAs, ManagerText(534), wxPoint(196, 413), wxSize(95, 21));
    m_ok = new wxButton(this, kIdTplOK, ManagerText(535), wxPoint(277, 413), wxSize(71, 21));
    m_cancel = new wxButton(this, kIdTplCancel, ManagerText(536), wxPoint(358, 413), wxSize(71, 21));
    m_apply = new wxButton(this, kIdTplApply, ManagerText(537), wxPoint(439, 413), wxSize(71, 21));

    // The tree selects the current template, which loads it.
    m_tree = new CTovikTreeControl(this, this, kIdTemplateTree, m_list, wxPoint(14, 14), wxSize(164, 400),
                                   wxTR_HIDE_ROOT | wxTR_EDIT_LABELS | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS,
                                   m_rules.Name(), kindFilter);
    // Loads the start template by the path the tree found for it, then sets the buttons to their
    // starting state whatever callbacks the tree made while it was built.
    LoadTemplate(m_rules.Name(), m_tree->GetCurrentPath());
    m_delete->Enable(!IsSystemTemplate(m_rules.Name()));
    m_ok->Enable(false);
    m_apply->Enable(false);
    ShowPage(1);

    auto* grid = new wxFlexGridSizer(2, 7, 5);
    auto* treeRow = new wxBoxSizer(wxHORIZONTAL);
    treeRow->Add(m_tree, 1, wxEXPAND | wxLEFT | wxTOP, 15);
    grid->Add(treeRow, 1, wxEXPAND);
    auto* pages = new wxBoxSizer(wxHORIZONTAL);
    pages->Add(m_general, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // All pages share one row. A sizer gives hidden windows no space, so the one page shown takes
    // the whole place.
    for (wxWindow* page : {static_cast<wxWindow*>(m_image), static_cast<wxWindow*>(m_font),
                           static_cast<wxWindow*>(m_advanced), static_cast<wxWindow*>(m_page)})
        pages->Add(page, 0, wxRIGHT | wxTOP, 15);
    grid->Add(pages, 0, wxALIGN_RIGHT);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(m_add, 0, wxLEFT | wxTOP | wxBOTTOM, 15);
    left->Add(m_delete, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
    grid->Add(left, 1);
    auto* right = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {m_saveAs, m_ok, m_cancel, m_apply})
        right->Add(b, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
    right->AddSpacer(15);
    grid->Add(right, 0, wxALIGN_RIGHT);
    // Only the first row, with the tree and the pages, takes extra height; the button row keeps
    // its own.
    grid->AddGrowableRow(0, 1);
    SetSizer(grid);
    grid->Fit(this);
    grid->SetSizeHints(this);
}

// The page numbers used throughout: 4 is the page settings and 5 the advanced page, which differs
// from the order of creation. ShownPage lists the pages in this same order.
wxWindow* CDlgTPL::Page(int pageKind)
{
    switch (pageKind) {
    case 1: return m_general;
    case 2: return m_image;
    case 3: return m_font;
    case 4: return m_page;
    case 5: return m_advanced;
    default: return nullptr;
    }
}

// The array index plus one is the page number, so m_page at index 3 gives 4. The result is 0 when
// no page is shown.
int CDlgTPL::ShownPage() const
{
    const wxWindow* pages[5] = {m_general, m_image, m_font, m_page, m_advanced};
    for (int i = 0; i < 5; ++i)
        if (pages[i] != nullptr && pages[i]->IsShown())
            return i + 1;
    return 0;
}

void CDlgTPL::ShowPage(int pageKind)
{
    // The font page is left out of this loop and handled below, so that it is not hidden when it
    // is the one wanted. The pages are used without a null check, so all must have been created.
    for (int k = 1; k <= 5; ++k)
        if (k != pageKind && k != 3)
            Page(k)->Show(false);
    if (pageKind == 3)
        m_font->RefreshOpenTypeList();
    else
        m_font->Show(false);
    if (wxWindow* page = Page(pageKind))
        page->Show(true);
    // Showing or hiding a window does not move its neighbours; the sizer has to run again to put
    // the page in place.
    Layout();
}

// Switches the rules to another template and fills all pages from its record. It asks nothing and
// drops unsaved entries, so callers must offer to save first.
void CDlgTPL::LoadTemplate(const std::u16string& name, const std::u16string& path)
{
    m_rules.Select(name, path);
    // Taken after Select, so that the pages are filled from the newly chosen template.
    tpleditor::CParaTPLX* record = &m_rules.Record();
    m_general->LoadFromRecord(record);
    m_image->LoadFromRecord(record);
    m_font->LoadFromRecord(record);
    m_page->LoadFromRecord(record);
    m_advanced->LoadFromRecord(record);
    if (m_ok != nullptr) {
        m_ok->Enable(false);
        m_apply->Enable(false);
    }
    // Comes last, so that a SetModified call raised while the pages are being filled does not
    // leave the template marked as changed.
    m_rules.ClearModified();
}

// Moves the entries of the pages into the record in memory; no file is written here. The general
// and image pages get the whole record, the other three only their own section. It also clears the
// modified flag, so a caller that still has to save must set it again.
void CDlgTPL::CommitPages()
{
    tpleditor::CParaTPLX& record = m_rules.Record();
    m_general->SaveToRecord(&record);
    m_image->SaveToRecord(&record);
    m_font->SaveToRecord(&record.GetFontSettings());
    m_page->SaveToRecord(&record.GetPageSettings());
    m_advanced->SaveToRecord(&record.GetTextSettings());
    m_rules.ClearModified();
}

void CDlgTPL::SetModified()
{
    if (m_ok != nullptr) {
        m_ok->Enable(true);
        m_apply->Enable(true);
    }
    m_rules.SetModified();
}

bool CDlgTPL::IsSystemTemplate(const std::u16string& name) { return CTemplateManagerRules::IsSystemTemplate(name); }

void CDlgTPL::EnableDeleteButton(bool enable)
{
    if (m_delete != nullptr)
        m_delete->Enable(enable);
}

void CDlgTPL::EnableOKButton(bool enable)
{
    if (m_ok != nullptr)
        m_ok->Enable(enable);
}

// The argument is ignored. The name is taken from the rules, so this must be called after they
// hold the new state.
void CDlgTPL::NotifyTemplateChange(bool)
{
    if (m_frame != nullptr)
        m_frame->OnTemplateChanged(m_rules.Name());
}

bool CDlgTPL::SaveIfModified()
{
    if (!m_rules.Modified())
        return true;
    // A system template is not written. The user is offered a new template under a unique name
    // instead, and either answer returns true, so the caller goes on.
    if (IsSystemTemplate(m_rules.Name())) {
        if (AskProgramQuestion(this, ManagerText(178)))
            runNewTemplateDialog(ToWx(m_rules.MakeUniqueName(m_rules.Name())));
        return true;
    }
    CommitPages();
    // CommitPages has just cleared the flag, so it is set again for the conditional save that
    // follows.
    m_rules.SetModified();
    if (m_rules.SaveIfModified() == CTemplateManagerRules::SaveResult::Failed) {
        ShowProgramMessage(this, ManagerText(191), wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

// True means that the caller may leave the template, and that includes a user who declined to
// save. Only a failed save gives false.
bool CDlgTPL::OfferToSave()
{
    if (!m_rules.Modified())
        return true;
    if (IsSystemTemplate(m_rules.Name()))
        return SaveIfModified();
    if (AskProgramQuestion(this, ToWx(m_rules.Name()) + ManagerText(179)))
        return SaveIfModified();
    return true;
}

void CDlgTPL::SelectTemplatePage(int pageKind, const std::u16string& name, const std::u16string& path)
{
    if (pageKind < 1 || pageKind > 5)
        return;
    // With the same path only the page is switched, and unsaved entries stay in the controls.
    if (!SamePathNoCase(path, m_rules.Path())) {
        if (!OfferToSave()) {
            // The changes stay: the tree goes back to the template shown.
            const std::u16string shown = m_rules.Name();
            // CallAfter waits until the current event is done, so the tree can finish its own
            // selection change before it is sent back. The name is captured by value because this
            // function has returned by then.
            CallAfter([this, shown] { m_tree->SelectTemplateItem(shown); });
            return;
        }
        // LoadTemplate disables both buttons, so their state is kept across it. If OK was enabled
        // by a deletion, for instance, it stays enabled when another template is selected.
        const bool ok = m_ok != nullptr && m_ok->IsEnabled();
        const bool apply = m_apply != nullptr && m_apply->IsEnabled();
        LoadTemplate(name, path);
        if (m_ok != nullptr) {
            m_ok->Enable(ok);
            m_apply->Enable(apply);
        }
    }
    ShowPage(pageKind);
}

// CheckNewName returns a message number, with 0 for an acceptable name. An empty oldName means
// that the name is for a new template and not for a rename.
bool CDlgTPL::ValidateNewName(const std::u16string& name, const std::u16string& oldName)
{
    const int message = m_rules.CheckNewName(name, oldName);
    if (message == 0)
        return true;
    ShowProgramMessage(this, ManagerText(message), wxOK | wxCENTRE);
    return false;
}

bool CDlgTPL::RenameTemplate(const std::u16string& oldName, const std::u16string& newName,
                             const std::u16string& path, std::u16string& newPath)
{
    if (m_frame == nullptr || !m_frame->RenameTemplateFile(oldName, newName, path, newPath))
        return false;
    // The file already has its new name at this point. A failure here is therefore reported, but
    // the rename still counts as done and true is returned, so that the caller uses newPath.
    if (!m_rules.AfterRename(newName, newPath))
        ShowProgramMessage(this, ManagerText(191), wxOK | wxICON_ERROR);
    EnableOKButton(true);
    return true;
}

bool CDlgTPL::AddTemplate(const std::u16string& name, const std::u16string& referencePath)
{
    if (!m_rules.AddTemplate(name, referencePath)) {
        ShowProgramMessage(this, ManagerText(191), wxOK | wxICON_ERROR);
        return false;
    }
    // A copy, because Path refers to a value inside m_rules, which LoadTemplate sets anew through
    // Select.
    const std::u16string path = m_rules.Path();
    // The pages show the new template as its file holds it.
    LoadTemplate(name, path);
    // The template is loaded before its tree item is added. If the tree then calls
    // SelectTemplatePage, the path already matches, and there is no question and no second load.
    m_tree->AddTemplateItem(name, path, true);
    NotifyTemplateChange(false);
    return true;
}

void CDlgTPL::OnOK(wxCommandEvent&)
{
    // A failed save keeps the dialog open with its changes.
    if (!SaveIfModified())
        return;
    EndModal(wxID_OK);
}

// Unsaved entries are dropped without a question. Templates already saved, added, renamed or
// deleted stay that way.
void CDlgTPL::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void CDlgTPL::OnClose(wxCloseEvent&)
{
    // EndModal is valid only while the dialog runs modally; a modeless one has to be destroyed
    // instead.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}

void CDlgTPL::OnApply(wxCommandEvent&)
{
    if (SaveIfModified() && m_apply != nullptr)
        m_apply->Enable(false);
}

void CDlgTPL::OnAdd(wxCommandEvent&)
{
    if (!OfferToSave())
        return;
    CommitPages();
    runNewTemplateDialog(ToWx(m_rules.MakeUniqueName(m_rules.Name())));
    // Sent even when the user cancelled, since runNewTemplateDialog returns no result to go by.
    NotifyTemplateChange(false);
}

void CDlgTPL::OnDelete(wxCommandEvent&)
{
    // The system template is checked here again because the tree's menu can also lead to this
    // handler.
    if (IsSystemTemplate(m_rules.Name()) || !AskProgramQuestion(this, ManagerText(181)))
        return;
    // Copied before the deletion, after which the rules need no longer hold this name; the frame
    // is told the old one.
    const std::u16string name = m_rules.Name();
    if (!m_rules.DeleteCurrent())
        return;
    if (m_frame != nullptr)
        m_frame->OnTemplateDeleted(name);
    m_tree->DeleteSelectedItem();
    EnableOKButton(true);
    NotifyTemplateChange(false);
}

// Asks for a file until the name is accepted or the user cancels. A refused name starts the loop
// again; a failed save ends it.
void CDlgTPL::OnSaveAs(wxCommandEvent&)
{
    const std::u16string userFolder = GetRoamingDataFolder() + u"ParamTPL/";
    for (;;) {
        const std::u16string defaultName = TemplateFileStem(m_rules.MakeUniqueName(m_rules.Name()));
        std::optional<wxString> chosen = askSavePath(ToWx(userFolder), ToWx(defaultName));
        if (!chosen)
            return;
        const std::u16string path = FromWx(*chosen);
        const std::u16string folder = ManagerFolderOf(path);
        // Splits the choice into folder and bare name: "C:/t/a.b.tplx" gives "C:/t/" and "a.b", as
        // only the last extension is cut off.
        std::u16string file = path.substr(folder.size());
        if (const std::size_t dot = file.rfind(u'.'); dot != std::u16string::npos)
            file.resize(dot);
        // Checked before CommitPages, so a refused name changes neither the record nor the
        // modified flag.
        if (!ValidateNewName(file, u""))
            continue;
        CommitPages();
        // A choice without a folder goes to the user's template folder.
        switch (m_rules.SaveAs(file, folder.empty() ? userFolder : folder)) {
        case CTemplateManagerRules::SaveAsResult::Added:
            LoadTemplate(file, m_rules.Path());
            m_tree->AddTemplateItem(file, m_rules.Path(), true);
            NotifyTemplateChange(false);
            break;
        // The copy is not added to the tree, and the dialog stays on the template it was showing.
        case CTemplateManagerRules::SaveAsResult::Exported:
            break;
        case CTemplateManagerRules::SaveAsResult::Failed:
            ShowProgramMessage(this, ManagerText(191), wxOK | wxICON_ERROR);
            // CommitPages cleared the flag, so it is set again: the entries are still unsaved and
            // must be offered for saving later.
            m_rules.SetModified();
            return;
        }
        // In the Added case LoadTemplate has disabled OK, so it is enabled only now.
        EnableOKButton(true);
        return;
    }
}

void CDlgTPL::OnRename(wxCommandEvent&)
{
    const wxTreeItemId item = m_tree->GetSelection();
    // Only starts editing the label in place. The new name then comes back through the host
    // methods ValidateNewName and RenameTemplate.
    if (item.IsOk())
        m_tree->EditLabel(item);
}

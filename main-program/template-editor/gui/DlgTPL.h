#pragma once
// The template manager: the templates in a tree, the five option pages of
// the selected template, and Add, Delete, Save As, OK, Cancel and Apply. It
// edits one template record at a time (CTemplateManagerRules) and keeps the
// main frame's template list and the template files in step; the frame
// (its parent) hears of every change.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "DlgAddNewProfile.h"
#include "TemplateManagerRules.h"
#include "TemplatePageHost.h"
#include "TovikTreeControl.h"

class wxButton;
class CTPLGeneralPanel;
class CTPLImagePanel;
class CTPLFontPanel;
class CTPLPagePanel;
class CTPLAdvancePanel;

enum TemplateManagerId : int {
    kIdTplAdd = 6162, kIdTplDelete = 6163, kIdTplSaveAs = 6164, kIdTplApply = 6165, kIdTplOK = 6204,
    kIdTplCancel = 6205,
};

// What the manager needs of the main frame: its template list, changed in
// place, and the notifications of changes.
class ITemplateManagerFrame
{
public:
    virtual ~ITemplateManagerFrame() = default;
    virtual std::vector<TemplateListEntry>& EditableTemplateList() = 0;
    virtual void OnTemplateChanged(const std::u16string& name) = 0;
    virtual void OnTemplateDeleted(const std::u16string& name) = 0;
    virtual bool RenameTemplateFile(const std::u16string& oldName, const std::u16string& newName,
                                    const std::u16string& oldPath, std::u16string& newPath) = 0;
};

class CDlgTPL : public wxDialog, public ITemplateTreeHost, public INewTemplateHost, public ITemplatePageHost
{
public:
    // kindFilter: 0 every kind, 1-4 only that kind. The parent is the main frame.
    CDlgTPL(wxWindow* parent, wxWindowID id, const std::u16string& templateName, const wxString& title,
            int kindFilter, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(606, 468),
            long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, const wxString& name = "dialog");
    ~CDlgTPL() override;

    // The name of the template the dialog holds (the one shown when it closed).
    std::u16string GetTemplateName() const { return m_rules.Name(); }
    const std::u16string& CurrentPath() const { return m_rules.Path(); }
    bool IsModified() const { return m_rules.Modified(); }

    // ITemplatePageHost
    void SetModified() override;
    int GetPageWidth() const override { return m_pageWidth; }
    // ITemplateTreeHost
    void SelectTemplatePage(int pageKind, const std::u16string& name, const std::u16string& path) override;
    bool IsSystemTemplate(const std::u16string& name) override;
    void EnableDeleteButton(bool enable) override;
    void NotifyTemplateChange(bool selectOnly) override;
    bool ValidateNewName(const std::u16string& name, const std::u16string& oldName) override;
    bool RenameTemplate(const std::u16string& oldName, const std::u16string& newName, const std::u16string& path,
                        std::u16string& newPath) override;
    void SetTitleText(const wxString& title) override { SetTitle(title); }
    // INewTemplateHost
    const std::vector<TemplateListEntry>& TemplateList() override { return m_list; }
    std::u16string FindTemplatePath(const std::u16string& name) override { return m_rules.FindTemplatePath(name); }
    bool ValidateNewName(const std::u16string& name) override { return ValidateNewName(name, u""); }
    void CommitPages() override;
    bool AddTemplate(const std::u16string& name, const std::u16string& referencePath) override;
    void EnableOKButton(bool enable) override;

    // False (the message shown, the changes kept) when the save failed.
    bool SaveIfModified();
    void LoadTemplate(const std::u16string& name, const std::u16string& path);

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // The file dialog of Save As (the chosen path, none when cancelled) and
    // the new-template dialog; tests answer them.
    std::function<std::optional<wxString>(const wxString& folder, const wxString& fileName)> askSavePath;
    std::function<void(const wxString& defaultName)> runNewTemplateDialog;

    CTovikTreeControl* Tree() { return m_tree; }
    CTPLGeneralPanel* GeneralPage() { return m_general; }
    CTPLImagePanel* ImagePage() { return m_image; }
    CTPLFontPanel* FontPage() { return m_font; }
    CTPLPagePanel* PageSizePage() { return m_page; }
    CTPLAdvancePanel* AdvancedPage() { return m_advanced; }
    // The page of a kind (1-5), and the one shown.
    wxWindow* Page(int pageKind);
    int ShownPage() const;

private:
    void CreateControls(int kindFilter);
    // Asks about a changed template before it is left (message 179, or the
    // system template's question); false when a save failed.
    bool OfferToSave();
    void ShowPage(int pageKind);

    std::vector<TemplateListEntry> m_ownList;  // when the parent is no main frame
    std::vector<TemplateListEntry>& m_list;
    ITemplateManagerFrame* m_frame;
    CTemplateManagerRules m_rules;
    int m_kindFilter = 0;
    int m_pageWidth = 410;
    CTovikTreeControl* m_tree = nullptr;
    CTPLGeneralPanel* m_general = nullptr;
    CTPLImagePanel* m_image = nullptr;
    CTPLFontPanel* m_font = nullptr;
    CTPLPagePanel* m_page = nullptr;
    CTPLAdvancePanel* m_advanced = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_saveAs = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
    wxDECLARE_EVENT_TABLE();
};

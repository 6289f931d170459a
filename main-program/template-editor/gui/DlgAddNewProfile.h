#pragma once
// The new-template dialog: a name and the reference template a new template
// starts from. It creates no file: OK asks its host (the template manager) to
// check the name, commit the pages and add the template.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "TemplateLists.h"

class wxComboBox;
class wxTextCtrl;

enum NewProfileDialogId : int {
    kIdNewProfileName = 6167, kIdNewProfileReference = 6168, kIdNewProfileOK = 6169, kIdNewProfileCancel = 6170,
};

class INewTemplateHost
{
public:
    virtual ~INewTemplateHost() = default;
    virtual const std::vector<TemplateListEntry>& TemplateList() = 0;
    virtual std::u16string FindTemplatePath(const std::u16string& name) = 0;
    // Shows its message and answers false when the name is refused.
    virtual bool ValidateNewName(const std::u16string& name) = 0;
    virtual void CommitPages() = 0;
    virtual bool AddTemplate(const std::u16string& name, const std::u16string& referencePath) = 0;
    virtual void EnableOKButton(bool enable) = 0;
};

class CDlgAddNewProfile : public wxDialog
{
public:
    CDlgAddNewProfile(wxWindow* parent, INewTemplateHost* host, wxWindowID id, const wxString& newName,
                      const wxString& referenceName, const wxString& referencePath, const wxString& title,
                      int kindFilter, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(380, 160),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, const wxString& name = "dialog");

    void OnNameChanged(wxCommandEvent& event);
    void OnReferenceSelected(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxTextCtrl* NameField() { return m_nameField; }
    wxComboBox* ReferenceBox() { return m_reference; }
    const wxString& ReferencePath() const { return m_referencePath; }

private:
    INewTemplateHost* m_host;
    wxString m_newName, m_referenceName, m_referencePath;
    wxTextCtrl* m_nameField = nullptr;
    wxComboBox* m_reference = nullptr;
    wxDECLARE_EVENT_TABLE();
};

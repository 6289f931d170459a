#pragma once
// The template manager's tree: one item per template of the list (filtered by
// kind) with five page items under it. It reaches the manager through
// ITemplateTreeHost: selections, label edits (renames) and the Delete button.
#include <string>
#include <vector>

#include <wx/treectrl.h>

#include "TemplateLists.h"

enum TemplateTreeId : int { kIdTemplateTree = 6158, kIdTreeAdd = 6159, kIdTreeDelete = 6160, kIdTreeRename = 6161 };

class ITemplateTreeHost
{
public:
    virtual ~ITemplateTreeHost() = default;
    // pageKind 1..5: general, image, font, page size, advanced.
    virtual void SelectTemplatePage(int pageKind, const std::u16string& name, const std::u16string& path) = 0;
    virtual bool IsSystemTemplate(const std::u16string& name) = 0;
    virtual void EnableDeleteButton(bool enable) = 0;
    virtual void NotifyTemplateChange(bool selectOnly) = 0;
    // Shows its own message and answers false when the name is refused.
    virtual bool ValidateNewName(const std::u16string& name, const std::u16string& oldName) = 0;
    virtual bool RenameTemplate(const std::u16string& oldName, const std::u16string& newName,
                                const std::u16string& path, std::u16string& newPath) = 0;
    virtual void SetTitleText(const wxString& title) = 0;
};

// The data of every item: a template item has an empty label.
class CTovikTreeItemData : public wxTreeItemData
{
public:
    CTovikTreeItemData(const wxString& name, const wxString& path, const wxString& label)
        : name(name), path(path), label(label)
    {
    }
    wxString name, path, label;
};

// The five page labels (messages 538-542) and the image of a template kind.
std::vector<wxString> TemplatePageLabels();
int TemplateImageIndex(int quirFileType);

class CTovikTreeControl : public wxTreeCtrl
{
public:
    CTovikTreeControl();
    CTovikTreeControl(wxWindow* parent, ITemplateTreeHost* host, wxWindowID id,
                      const std::vector<TemplateListEntry>& list, const wxPoint& pos, const wxSize& size, long style,
                      const std::u16string& currentName, int kindFilter);

    void BuildImageList(int size);
    wxTreeItemId AddTemplateItem(const std::u16string& name, const std::u16string& path, bool select);
    void DeleteSelectedItem();
    // Selects the item of the template of that name; false when none is listed.
    bool SelectTemplateItem(const std::u16string& name);
    const std::u16string& GetCurrentPath() const { return m_currentPath; }
    const std::u16string& GetCurrentName() const { return m_currentName; }

    void OnSelChanged(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    // F2 edits the label of the selected template item.
    void OnKeyDown(wxKeyEvent& event);
    // The context menu of an item (null for a page item), for the tests.
    wxMenu* MakeItemMenu(const wxTreeItemId& item);

private:
    CTovikTreeItemData* DataOf(const wxTreeItemId& item) const;

    ITemplateTreeHost* m_host = nullptr;
    wxTreeItemId m_root;
    int m_imageSize = 16;
    std::vector<wxString> m_labels;
    std::u16string m_currentName, m_currentPath;
    wxDECLARE_DYNAMIC_CLASS(CTovikTreeControl);
    wxDECLARE_EVENT_TABLE();
};

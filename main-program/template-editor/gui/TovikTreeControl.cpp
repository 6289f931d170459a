// The template manager's tree.
#include "TovikTreeControl.h"

#include <wx/filefn.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <memory>

#include "MainFolders.h"
#include "TovikControls.h"
#include "UiImages.h"
#include "settings_env/DataFolders.h"

// Shows the templates as items under one root, with a page item for each label below them, and
// turns tree events into calls on ITemplateTreeHost. Every item carries a CTovikTreeItemData, and
// its empty or filled label is how the handlers tell a template from a page. OnSelChanged keeps
// the current name and path and has the host show the matching page. OnEndLabelEdit asks the host
// to check and do a rename before it changes the stored data of the item and its pages.
wxIMPLEMENT_DYNAMIC_CLASS(CTovikTreeControl, wxTreeCtrl);

// The tree handlers are bound to the id kIdTemplateTree, so a control created with another id gets
// no selection, label or menu handling from here; the key handler has no such condition.
wxBEGIN_EVENT_TABLE(CTovikTreeControl, wxTreeCtrl)
    EVT_TREE_SEL_CHANGED(kIdTemplateTree, CTovikTreeControl::OnSelChanged)
    EVT_TREE_BEGIN_LABEL_EDIT(kIdTemplateTree, CTovikTreeControl::OnBeginLabelEdit)
    EVT_TREE_END_LABEL_EDIT(kIdTemplateTree, CTovikTreeControl::OnEndLabelEdit)
    EVT_TREE_ITEM_MENU(kIdTemplateTree, CTovikTreeControl::OnItemMenu)
    EVT_KEY_DOWN(CTovikTreeControl::OnKeyDown)
wxEND_EVENT_TABLE()

std::vector<wxString> TemplatePageLabels()
{
    std::vector<wxString> labels;
    // The position in this list decides the page kind: message 538 lands at index 0, and
    // OnSelChanged adds 1 to reach page 1.
    for (int n = 538; n <= 542; ++n)
        labels.push_back(ToWx(LoadUIText(n)));
    return labels;
}

// The result is an index into the picture list of BuildImageList, so kind 1 gives 0, the first
// file there. Reordering those files changes what each kind shows.
int TemplateImageIndex(int quirFileType)
{
    // A kind outside 1-4 shows the picture of "other".
    return quirFileType >= 1 && quirFileType <= 4 ? quirFileType - 1 : 3;
}

// Needed by the dynamic class macros. It creates no window and leaves the host null, which the
// handlers test for.
CTovikTreeControl::CTovikTreeControl() = default;

CTovikTreeControl::CTovikTreeControl(wxWindow* parent, ITemplateTreeHost* host, wxWindowID id,
                                     const std::vector<TemplateListEntry>& list, const wxPoint& pos,
                                     const wxSize& size, long style, const std::u16string& currentName,
                                     int kindFilter)
    : wxTreeCtrl(parent, id, pos, size, style, wxDefaultValidator, "treeCtrl"), m_host(host),
      m_currentName(currentName)
{
    // The labels must exist before the loop, because AddTemplateItem makes one page item from each
    // of them.
    m_labels = TemplatePageLabels();
    BuildImageList(16);
    m_root = AddRoot("Root");
    bool selected = false;
    for (const TemplateListEntry& e : list) {
        const bool current = e.name == m_currentName;
        // The path is taken before the kind filter is applied, so it is also known for a current
        // template that the tree does not list.
        if (current)
            m_currentPath = e.path;
        if (kindFilter == 0 || kindFilter == e.kind) {
            // Selecting the current item can raise OnSelChanged from inside this constructor, so
            // the host may be called before its own pointer to this tree is set.
            AddTemplateItem(e.name, e.path, current);
            selected = selected || current;
        }
    }
    // The toolkit puts its cursor on the first row: a current template that
    // is not listed leaves no item selected.
    if (!selected)
        UnselectAll();
}

void CTovikTreeControl::BuildImageList(int size)
{
    // A size of -1 drops the pictures but keeps m_imageSize, and 0 rebuilds at the kept size.
    // Calls with 24, -1 and 0 therefore end with pictures of 24 pixels.
    if (size == -1) {
        SetImageList(nullptr);
        return;
    }
    if (size != 0)
        m_imageSize = size;
    auto* images = new wxImageList(m_imageSize, m_imageSize, true);
    // The order is a contract: 0 to 3 come from TemplateImageIndex, while 4 and 5 are the closed
    // and opened folder that AddTemplateItem gives to page items.
    static const char* const files[] = {"TPL_QUIR_F.png", "TPL_QUIR_A.png", "TPL_QUIR_M.png",
                                        "TPL_QUIR_O.png", "TPL_Folder.png", "TPL_Folder_Opened.png"};
    for (const char* file : files) {
        wxImage image;
        const wxString path = UIImagePath(file);
        if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG))
            image = wxImage(m_imageSize, m_imageSize);  // a missing picture keeps the indexes
        // An image list holds pictures of one size, so a file of other dimensions is scaled before
        // it is added.
        if (image.GetWidth() != m_imageSize || image.GetHeight() != m_imageSize)
            image.Rescale(m_imageSize, m_imageSize);
        images->Add(wxBitmap(image));
    }
    // Assigning hands ownership to the tree, which deletes the list; SetImageList would leave that
    // to the caller.
    AssignImageList(images);
}

wxTreeItemId CTovikTreeControl::AddTemplateItem(const std::u16string& name, const std::u16string& path,
                                                bool select)
{
    const int image = TemplateImageIndex(GetTemplateQUIRFileType(path));
    wxTreeItemId item =
        AppendItem(m_root, ToWx(name), image, image, new CTovikTreeItemData(ToWx(name), ToWx(path), ""));
    // Each page item repeats the template's name and path, so a handler needs no walk to the
    // parent. A rename has to update these copies too.
    for (const wxString& label : m_labels)
        AppendItem(item, label, 4, 5, new CTovikTreeItemData(ToWx(name), ToWx(path), label));
    // Done after the pages are appended, since an item without children has nothing to expand.
    if (select) {
        SelectItem(item);
        Expand(item);
    }
    return item;
}

void CTovikTreeControl::DeleteSelectedItem()
{
    wxTreeItemId selected = GetSelection();
    if (!selected.IsOk())
        return;
    // The neighbour is looked up before Delete, which makes the selected id invalid. With A, B, C
    // and C selected, there is no next sibling and B is chosen.
    wxTreeItemId target = GetNextSibling(selected);
    if (!target.IsOk())
        target = GetPrevSibling(selected);
    Delete(selected);
    if (target.IsOk())
        SelectItem(target);
}

bool CTovikTreeControl::SelectTemplateItem(const std::u16string& name)
{
    const wxString wanted = ToWx(name);
    wxTreeItemIdValue cookie;
    // Page items carry the same name, but the walk covers the root's direct children alone, so a
    // page is not mistaken for its template.
    for (wxTreeItemId i = GetFirstChild(m_root, cookie); i.IsOk(); i = GetNextChild(m_root, cookie)) {
        if (CTovikTreeItemData* data = DataOf(i); data != nullptr && data->name == wanted) {
            SelectItem(i);
            return true;
        }
    }
    return false;
}

CTovikTreeItemData* CTovikTreeControl::DataOf(const wxTreeItemId& item) const
{
    // The root was added without data and gives null here, as does an invalid id.
    return item.IsOk() ? dynamic_cast<CTovikTreeItemData*>(GetItemData(item)) : nullptr;
}

void CTovikTreeControl::OnSelChanged(wxTreeEvent& event)
{
    wxTreeItemId item = event.GetItem();
    if (CTovikTreeItemData* data = DataOf(item)) {
        // Stored before the host is called, so the host sees the new template if it asks this
        // control for the current name or path.
        m_currentName = FromWx(data->name);
        m_currentPath = FromWx(data->path);
        wxString title = ToWx(LoadUIText(431)) + "-" + data->name;
        if (!data->label.empty())
            title += ":" + data->label;
        if (m_host != nullptr) {
            m_host->SetTitleText(title);
            int pageKind = 0;
            if (data->label.empty()) {
                m_host->EnableDeleteButton(!m_host->IsSystemTemplate(m_currentName));
                pageKind = 1;
            } else {
                m_host->EnableDeleteButton(false);
                // The label's position gives the page: the second label yields 2. A template item
                // opens page 1, like its first page item.
                for (std::size_t i = 0; i < m_labels.size(); ++i)
                    if (m_labels[i] == data->label)
                        pageKind = static_cast<int>(i) + 1;
            }
            if (pageKind != 0)
                m_host->SelectTemplatePage(pageKind, m_currentName, m_currentPath);
            m_host->NotifyTemplateChange(true);
        }
    }
    // Puts the selection back on the event's item if it has moved meanwhile. The test avoids a
    // needless further selection event.
    if (item.IsOk() && GetSelection() != item)
        SelectItem(item);
}

void CTovikTreeControl::OnBeginLabelEdit(wxTreeEvent& event)
{
    // Vetoes the edit for pages and for the root, so only template items can be renamed.
    CTovikTreeItemData* data = DataOf(event.GetItem());
    if (data == nullptr || !data->label.empty())
        event.Veto();
}

void CTovikTreeControl::OnEndLabelEdit(wxTreeEvent& event)
{
    if (event.IsEditCancelled())
        return;
    CTovikTreeItemData* data = DataOf(event.GetItem());
    if (data == nullptr || m_host == nullptr) {
        event.Veto();
        return;
    }
    if (HasExtension(FromWx(data->path), u"tpdx")) {
        ShowProgramMessage(this, ToWx(LoadUIText(183)), wxOK | wxICON_INFORMATION);
        event.Veto();
        return;
    }
    // Copied now because data->name is overwritten below.
    const std::u16string oldName = FromWx(data->name);
    const std::u16string newName = FromWx(event.GetLabel());
    std::u16string newPath;
    // The order matters: an unchanged name ends here without a message, the check comes next, and
    // RenameTemplate runs last because it does the actual rename and fills newPath.
    if (newName == oldName || !m_host->ValidateNewName(newName, oldName) ||
        !m_host->RenameTemplate(oldName, newName, FromWx(data->path), newPath)) {
        event.Veto();
        return;
    }
    const wxTreeItemId item = event.GetItem();
    data->name = ToWx(newName);
    data->path = ToWx(newPath);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        if (CTovikTreeItemData* page = DataOf(child)) {
            page->name = data->name;
            page->path = data->path;
        }
    }
    m_currentName = newName;
    m_currentPath = newPath;
}

// The caller owns the returned menu. Its three commands have no handler in this class's event
// table, so they travel on to the parent windows.
wxMenu* CTovikTreeControl::MakeItemMenu(const wxTreeItemId& item)
{
    CTovikTreeItemData* data = DataOf(item);
    if (data == nullptr || !data->label.empty())
        return nullptr;
    auto* menu = new wxMenu;
    menu->Append(kIdTreeAdd, ToWx(LoadUIText(543)));
    menu->Append(kIdTreeRename, ToWx(LoadUIText(544)));
    menu->Append(kIdTreeDelete, ToWx(LoadUIText(545)));
    if (HasExtension(FromWx(data->path), u"tpdx")) {
        menu->Enable(kIdTreeRename, false);
        menu->Enable(kIdTreeDelete, false);
    }
    return menu;
}

void CTovikTreeControl::OnItemMenu(wxTreeEvent& event)
{
    // The clicked item is selected first, so a menu command acts on the template under the
    // pointer.
    SelectItem(event.GetItem());
    std::unique_ptr<wxMenu> menu(MakeItemMenu(event.GetItem()));
    if (menu)
        PopupMenu(menu.get(), event.GetPoint());
}

void CTovikTreeControl::OnKeyDown(wxKeyEvent& event)
{
    const wxTreeItemId selected = GetSelection();
    // The toolkit allows EditLabel only with the wxTR_EDIT_LABELS style. On a page item the edit
    // is started and then vetoed by OnBeginLabelEdit.
    if (event.GetKeyCode() == WXK_F2 && selected.IsOk() && HasFlag(wxTR_EDIT_LABELS)) {
        EditLabel(selected);
        return;
    }
    // Passing other keys on keeps the tree's own keyboard navigation working.
    event.Skip();
}

/*
 * Shows the template manager: a tree of templates beside a frame in which one option page is
 * visible at a time. TemplateManagerRules holds the state and makes the decisions;
 * ManagerWindowImpl forwards wx events to it and carries out its requests to change the tree,
 * pages and caption. Both sides identify a tree entry by its index in the rules' node list.
 * TemplateManager owns the rules, which therefore outlast the window and can still report the
 * changes and the chosen name after it closes. The window has to be Ready() before the rules' Init
 * may use it.
 */
#include "ManagerDialog.h"

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "FontPages.h"
#include "Help.h"
#include "PageBinding.h"
#include "Strings.h"
#include "TemplateManager.h"
#include "WxHost.h"

namespace dravoui {

namespace {

enum ManagerLabels : int {
    kStrManagerCaption = 20400,
    kStrMenuNew = 20401,
    kStrMenuRename = 20402,
    kStrMenuDelete = 20403,
    kStrProfileCaption = 20410,
};

constexpr int kMaxLabel = 32;

// The manager's own controls; control 1 (OK) is the dialog's wxID_OK.
class ManagerControls final : public WxControlHost
{
public:
    using WxControlHost::WxControlHost;
    void Enable(int id, bool enabled) override { WxControlHost::Enable(Map(id), enabled); }
    void SetFocus(int id) override { WxControlHost::SetFocus(Map(id)); }

private:
    // The OK button has the standard wx id in the dialog, while the rules use their own number for
    // it. Only Enable and SetFocus translate it; other calls pass the id on unchanged.
    static int Map(int id) { return id == kIdManagerOk ? wxID_OK : id; }
};

// Attached to a tree item to lead back to its index in the rules' node list. The tree owns it and
// deletes it together with the item.
class NodeData final : public wxTreeItemData
{
public:
    explicit NodeData(int node) : m_node(node) {}
    int Node() const { return m_node; }

private:
    int m_node;
};

// Searches the panel depth first and returns the first tree control, or null if there is none. The
// tree is found by its type, so it needs no known id.
wxTreeCtrl* FindTree(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(child))
            return tree;
        if (wxTreeCtrl* inner = FindTree(child))
            return inner;
    }
    return nullptr;
}

class ManagerWindowImpl final : public wxDialog, public ManagerWindow
{
public:
    // Each early return leaves m_ready false, for example when a panel is missing from the
    // resources. DoModal then gives -1 without showing the half-built window.
    explicit ManagerWindowImpl(TemplateManagerRules& rules)
        : wxDialog(nullptr, wxID_ANY, ToWx(Str(kStrManagerCaption)), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_rules(rules), m_controls(this)
    {
        SetBackgroundColour(*wxWHITE);
        wxPanel* body = wxXmlResource::Get()->LoadPanel(this, wxString::Format("%d", kTemplateManager));
        if (!body)
            return;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(body, 1, wxEXPAND);
        SetSizer(sizer);
        m_tree = FindTree(body);
        m_frame = dynamic_cast<wxPanel*>(body->FindWindow(kIdManagerFrame));
        if (!m_tree || !m_frame || !m_frame->GetSizer())
            return;
        m_root = m_tree->AddRoot(wxString());
        for (ManagerPage page : {ManagerPage::Normal, ManagerPage::General, ManagerPage::Image, ManagerPage::Font,
                                 ManagerPage::Advanced}) {
            // An id of 0 means that this manager has no such page. It then gets no entry in
            // m_panels or m_hosts.
            int id = m_rules.PageTemplate(page);
            if (!id)
                continue;
            wxPanel* panel = wxXmlResource::Get()->LoadPanel(m_frame, wxString::Format("%d", id));
            if (!panel)
                return;
            panel->SetBackgroundColour(*wxWHITE);
            panel->Hide();
            // All pages share one sizer and start hidden. Hidden windows take no room in it, so
            // the page that ShowPage reveals gets the whole frame.
            m_frame->GetSizer()->Add(panel, 1, wxEXPAND);
            auto host = std::make_unique<WxControlHost>(panel);
            if (page == ManagerPage::Font) {
                m_rules.FontPage()->SetDialogs(WxFontPageDialogs());
                BindFontPage(panel, *m_rules.FontPage(), *host);
            } else {
                BindOptionPage(panel, *m_rules.Page(page), *host);
            }
            m_panels[page] = panel;
            // Moving the pointer into the map does not move the host itself, so the reference
            // given to the handlers above stays valid.
            m_hosts[page] = std::move(host);
        }
        BindEvents();
        // The tree takes the focus when the dialog shows (never a control of a hidden page).
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
            e.Skip();
            CallAfter([this] { m_tree->SetFocus(); });
        });
        // Reached only after every page has been loaded and the events are bound.
        m_ready = true;
    }

    bool Ready() const { return m_ready; }

    // ---- ManagerWindow ----
    ControlHost& Controls() override { return m_controls; }
    // at() throws for a page that was skipped in the constructor, so the rules may ask only for
    // pages with a template id.
    ControlHost& PageControls(ManagerPage page) override { return *m_hosts.at(page); }
    void ShowPage(ManagerPage page) override
    {
        for (auto& [p, panel] : m_panels)
            panel->Show(p == page);
        // Showing and hiding alone does not resize anything; the new layout gives the visible page
        // its place.
        m_frame->Layout();
    }
    void SetCaption(const std::u16string& caption) override { SetTitle(ToWx(caption)); }
    // Adds a template together with its pages. If node 5 is new and nodes 6 and 7 have parent 5,
    // they become its children in list order. The rules must have put all of them in Nodes()
    // before this call.
    void TreeAdded(int node) override
    {
        const auto& nodes = m_rules.Nodes();
        wxTreeItemId item = m_tree->AppendItem(m_root, ToWx(nodes[static_cast<std::size_t>(node)].text), -1, -1,
                                               new NodeData(node));
        Remember(node, item);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent == node)
                Remember(static_cast<int>(i),
                         m_tree->AppendItem(item, ToWx(nodes[i].text), -1, -1, new NodeData(static_cast<int>(i))));
    }
    // Has to be called while the node is still marked alive: Item() returns an invalid id for a
    // dead one, and the entry would stay in the tree. Deleting the selected item can make the tree
    // select another, and m_quiet keeps that from reaching the rules as a user's choice.
    void TreeRemoved(int node) override
    {
        ++m_quiet;
        if (wxTreeItemId item = Item(node); item.IsOk())
            m_tree->Delete(item);
        --m_quiet;
    }
    void TreeSelected(int node) override
    {
        // SelectItem sends a selection event during the call. Without this the handler could take
        // the rules' own selection for a click.
        ++m_quiet;
        wxTreeItemId item = Item(node);
        if (item.IsOk()) {
            // The first template selected (the one the dialog opens on) is expanded.
            if (!m_expanded && m_tree->ItemHasChildren(item)) {
                m_tree->Expand(item);
                m_expanded = true;
            }
            m_tree->EnsureVisible(item);
            m_tree->SelectItem(item);
        } else {
            // Reached for a node without a live item, for example -1, which clears the selection.
            m_tree->UnselectAll();
        }
        --m_quiet;
    }
    void TreeRelabelled(int node) override
    {
        if (wxTreeItemId item = Item(node); item.IsOk())
            m_tree->SetItemText(item, ToWx(m_rules.Nodes()[static_cast<std::size_t>(node)].text));
    }
    void ReopenLabelEdit(int node) override
    {
        // Waits until the current event is finished, since an edit cannot be reopened while the
        // tree is still ending the last one. The node may be gone by then, so its item is looked
        // up inside the delayed call.
        CallAfter([this, node] {
            if (wxTreeItemId item = Item(node); item.IsOk()) {
                m_tree->SetFocus();
                m_tree->EditLabel(item);
            }
        });
    }
    // Returns true only if the profile accepts the input. A missing panel gives false, just like a
    // cancel, so the rules need no case of their own for it.
    bool RunNewProfile(CAddNewProfile& profile) override
    {
        PagedDialog dialog(ToWx(Str(kStrProfileCaption)), false);
        wxPanel* panel = dialog.AddPage(kTemplateNewProfile);
        if (!panel)
            return false;
        dialog.FinishButtons(false, true);
        WxControlHost host(panel);
        profile.Init(host);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(host.Find(kIdProfileName)))
            edit->SetMaxLength(kMaxProfileName);
        host.SetFocus(kIdProfileName);
        dialog.Bind(wxEVT_BUTTON, [](wxCommandEvent&) { CAddNewProfile::OnHelpButton(); }, kIdProfileHelp);
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            if (profile.OnOK(host))
                dialog.EndModal(wxID_OK);
        }, wxID_OK);
        return dialog.ShowModal() == wxID_OK;
    }
    std::optional<std::u16string> ChooseExportPath(const std::u16string& folder, const std::u16string& fileName,
                                                   bool quir) override
    {
        // The rules ask before a file is replaced.
        wxFileDialog dialog(this, wxEmptyString, ToWx(folder), ToWx(fileName),
                            quir ? "TPL Files(*.tplx;*.tpdx)|*.tplx;*.tpdx" : "TPL Files(*.tpl;*.tpd)|*.tpl;*.tpd",
                            wxFD_SAVE);
        // An empty result tells the rules that the user cancelled, as distinct from a chosen path.
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return FromWx(dialog.GetPath());
    }

private:
    void Remember(int node, wxTreeItemId item)
    {
        // Indexes may arrive with gaps. Storing node 7 in a vector of 5 grows it to 8, and entries
        // 5 and 6 stay invalid until they are set.
        if (static_cast<std::size_t>(node) >= m_items.size())
            m_items.resize(static_cast<std::size_t>(node) + 1);
        m_items[static_cast<std::size_t>(node)] = item;
    }
    // Ids of removed nodes stay in m_items, so the alive flag is what keeps a deleted item from
    // being passed to the tree. The range is tested first, because -1 is used for "no node".
    wxTreeItemId Item(int node) const
    {
        if (node < 0 || static_cast<std::size_t>(node) >= m_items.size() ||
            !m_rules.Nodes()[static_cast<std::size_t>(node)].alive)
            return wxTreeItemId();
        return m_items[static_cast<std::size_t>(node)];
    }
    // The root carries no NodeData, so it gives -1, as does an invalid item.
    int NodeOf(const wxTreeItemId& item) const
    {
        if (!item.IsOk())
            return -1;
        auto* data = dynamic_cast<NodeData*>(m_tree->GetItemData(item));
        return data ? data->Node() : -1;
    }
    void StartRename()
    {
        // A second request during an edit is ignored. EditLabel also raises the begin event below,
        // where the rules can still refuse.
        if (m_rules.CanRenameSelected() && !m_rules.Editing()) {
            m_tree->SetFocus();
            m_tree->EditLabel(Item(m_rules.Selected()));
        }
    }
    void ShowMenu(const ManagerMenu& state, wxPoint at)
    {
        if (!state.shown)
            return;
        wxMenu menu;
        menu.Append(kMenuNewTemplate, ToWx(Str(kStrMenuNew)));
        menu.Append(kMenuRenameTemplate, ToWx(Str(kStrMenuRename)));
        menu.Append(kMenuDeleteTemplate, ToWx(Str(kStrMenuDelete)));
        menu.Enable(kMenuRenameTemplate, state.rename);
        menu.Enable(kMenuDeleteTemplate, state.remove);
        // Shown slightly away from the pointer. The call returns when the menu closes, so a local
        // menu is enough; its commands travel up from the tree to the dialog's handlers.
        m_tree->PopupMenu(&menu, at + wxPoint(10, 10));
    }

    void BindEvents()
    {
        // Selections the rules made themselves were handled already (synchronously).
        m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
            int node = NodeOf(e.GetItem());
            // Passes on only a real change by the user: not while the rules alter the tree, not
            // for the root, and not for the node that is already selected.
            if (m_quiet || node < 0 || node == m_rules.Selected())
                return;
            m_rules.OnTreeSelChanged(node);
        });
        m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& e) {
            if (!m_rules.OnBeginLabelEdit(NodeOf(e.GetItem()))) {
                e.Veto();
                return;
            }
            // The edit box does not exist yet during the begin event, so its length is limited
            // right after it. It may have closed again by then, hence the null check.
            CallAfter([this] {
                if (wxTextCtrl* edit = m_tree->GetEditControl())
                    edit->SetMaxLength(kMaxLabel);
            });
        });
        m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& e) {
            // The rules set the label themselves (upper case) once the edit has ended.
            e.Veto();
            int node = NodeOf(e.GetItem());
            // Stays empty on a cancel, which lets the rules tell a cancelled edit from an emptied
            // label.
            std::optional<std::u16string> text;
            if (!e.IsEditCancelled())
                text = FromWx(e.GetLabel());
            // Captures copies, because the event object is gone when this runs. The rules may
            // reopen the edit or change the label, which has to wait until the tree has finished
            // with it.
            CallAfter([this, node, text] { m_rules.OnEndLabelEdit(node, text); });
        });
        m_tree->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent& e) {
            ShowMenu(m_rules.OnTreeRClick(NodeOf(e.GetItem())), e.GetPoint());
        });
        m_tree->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
            int flags = 0;
            // A right click on an item is left to the item menu event above. Only a click on the
            // empty area opens the menu here, with -1 for no node.
            if (m_tree->HitTest(e.GetPosition(), flags).IsOk()) {
                e.Skip();
                return;
            }
            ShowMenu(m_rules.OnTreeRClick(-1), e.GetPosition());
        });
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_rules.OnNewTemplate(); }, kMenuNewTemplate);
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { StartRename(); }, kMenuRenameTemplate);
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_rules.OnDeleteTemplate(); }, kMenuDeleteTemplate);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rules.OnNewTemplate(); }, kIdManagerNew);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rules.OnDeleteTemplate(); }, kIdManagerDelete);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rules.OnSaveTemplate(); }, kIdManagerSave);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rules.OnExportTemplate(); }, kIdManagerExport);
        // Help opens the topic of the page shown; the working folder stays as it is.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpTopic(m_rules.HelpTopic()); }, kIdManagerHelp);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_rules.OnOK())
                EndModal(wxID_OK);
        }, wxID_OK);
        // The hook runs before the focused control and before the dialog's own handling of Escape
        // and Enter. The order matters: an open label edit has to claim those keys before the
        // general Enter rule. A return without Skip() swallows the key.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            int key = e.GetKeyCode();
            if (key == WXK_F1) {
                OpenHelpTopic(m_rules.HelpTopic());
                return;
            }
            if (key == WXK_F2) {
                StartRename();
                return;
            }
            if (m_rules.Editing() && (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
                // Ends the label edit (the edit box takes the key); never closes the dialog.
                if (wxTextCtrl* edit = m_tree->GetEditControl(); edit && FindFocus() == edit) {
                    e.Skip();
                    return;
                }
                m_tree->SetFocus();
                return;
            }
            if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
                // Enter never presses OK; a button with the focus still takes it.
                if (dynamic_cast<wxButton*>(FindFocus()) && FindFocus()->GetId() != wxID_OK)
                    e.Skip();
                return;
            }
            e.Skip();
        });
    }

    // Owned by TemplateManager, which keeps the rules alive for as long as this window exists.
    TemplateManagerRules& m_rules;
    ManagerControls m_controls;
    wxTreeCtrl* m_tree = nullptr;
    wxPanel* m_frame = nullptr;
    wxTreeItemId m_root;
    std::map<ManagerPage, wxPanel*> m_panels;
    std::map<ManagerPage, std::unique_ptr<WxControlHost>> m_hosts;
    // Indexed by node number, in step with the rules' Nodes().
    std::vector<wxTreeItemId> m_items;
    // A counter instead of a flag, so that nested calls work: at 2, the inner call's decrement
    // leaves 1 and events stay suppressed until the outer call ends.
    int m_quiet = 0;
    bool m_ready = false;
    // Set by the first expansion, after which later selections leave the branches as the user has
    // them.
    bool m_expanded = false;
};

// Keeps the rules from one DoModal to the next, so IsChanged and the selected name can be read
// while no window is open.
class TemplateManager final : public CDlgSettings
{
public:
    TemplateManager(const std::u16string& name, int quir, int quirKind, const FontNamePair* first,
                    const FontNamePair* second)
        : m_rules(name, quir, quirKind)
    {
        m_rules.SetFontLists(first, second);
        m_name = m_rules.GetSelectedTemplateName();
    }

    int DoModal() override
    {
        // ShowModal runs its own event loop, so the caller's code could get here again while the
        // manager is open. The second call returns -1, as two windows must not share one set of
        // rules.
        if (m_running || !EnsureWxRuntime())
            return -1;
        m_running = true;
        int result = -1;
        {
            ManagerWindowImpl window(m_rules);
            if (window.Ready()) {
                // Init needs the finished tree and page hosts, hence the Ready() test. Fit comes
                // after it so that the size takes in what Init has put into the window.
                m_rules.Init(window);
                window.Fit();
                result = window.ShowModal() == wxID_OK ? 1 : 2;
            }
        }
        // The inner block has destroyed the window by now, so a new run can start.
        m_running = false;
        m_name = m_rules.GetSelectedTemplateName();
        return result;
    }
    int IsChanged() override { return m_rules.IsChanged(); }
    const char16_t* GetSelectedTemplateName() override
    {
        m_name = m_rules.GetSelectedTemplateName();
        // The pointer belongs to this object. It holds only until the next call of this method or
        // DoModal, or until the manager is released, so a caller that needs the name longer must
        // copy it.
        return m_name.c_str();
    }

private:
    TemplateManagerRules m_rules;
    std::u16string m_name;
    bool m_running = false;
};

}  // namespace

CDlgSettings* NewTemplateManager(const std::u16string& name, int quir, int quirKind, const FontNamePair* first,
                                 const FontNamePair* second)
{
    return new (std::nothrow) TemplateManager(name, quir, quirKind, first, second);
}

}  // namespace dravoui

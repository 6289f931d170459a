#pragma once
// The template manager (dialog 11000): a tree of the templates of one kind
// with their page nodes, the option pages of the selected template beside it,
// and the commands New, Delete, Save, rename and Export. The rules run over a
// ManagerWindow: the binding mirrors the tree, runs the modal dialogs and
// forwards the tree's events; the tests script it.
//
// Selection handling is synchronous and re-entrant: a node the rules select
// runs the handler at once (SelectNode); the binding reports only the user's
// own selections (OnTreeSelChanged).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "NewProfileDialog.h"

struct FontNamePair;

namespace dravoui {

class OptionPage;
class FontPageBase;

enum ManagerIds : int {
    kTemplateManager = 11000,
    kIdManagerTree = 11000,
    kIdManagerOk = 1,
    kIdManagerNew = 11004,
    kIdManagerDelete = 11005,
    kIdManagerFrame = 11006,
    kIdManagerSave = 11060,
    kIdManagerExport = 1077,
    kIdManagerHelp = 1005,
    kMenuManager = 11027,
    kMenuNewTemplate = 32773,
    kMenuRenameTemplate = 32774,
    kMenuDeleteTemplate = 32775,
};

enum ManagerTexts : int {
    kStrPageGeneral = 1,
    kStrPageImage = 2,
    kStrPageFont = 3,
    kStrPageAdvanced = 4,
    kStrPageNormal = 90,
    kStrCaptionJoin = 41,
    kStrSaveBuiltIn = 43,
    kStrSaveUser = 44,
    kStrDeleteBuiltIn = 45,
    kStrDeleteAsk = 46,
    kStrTemplateWrite = 55,
    kStrExportCopyFailed = 56,
    kStrQuirAOld = 58,
    kStrQuirMOld = 95,
    kStrCaptionTpl = 65,
    kStrCaptionQuir = 66,
    kStrExportOverwrite = 152,
    kStrDeleteFailed = 153,
};

enum class ManagerPage { None = -1, Normal, General, Image, Font, Advanced };

// What the rules need of the manager's window.
class ManagerWindow
{
public:
    virtual ~ManagerWindow() = default;
    // The dialog's own controls (buttons by id) and its message boxes.
    virtual ControlHost& Controls() = 0;
    // The controls of one page.
    virtual ControlHost& PageControls(ManagerPage page) = 0;
    virtual void ShowPage(ManagerPage page) = 0;
    virtual void SetCaption(const std::u16string& caption) = 0;
    // The tree mirrors the rules' nodes: a template node added with its page
    // nodes, a node removed with its children, the caret moved, a label set,
    // the label edit opened again on a node.
    virtual void TreeAdded(int node) = 0;
    virtual void TreeRemoved(int node) = 0;
    virtual void TreeSelected(int node) = 0;
    virtual void TreeRelabelled(int node) = 0;
    virtual void ReopenLabelEdit(int node) = 0;
    // The new-profile dialog run modally over its rules: true on OK.
    virtual bool RunNewProfile(CAddNewProfile& dialog) = 0;
    // The Save-type file dialog: the chosen full path, nullopt on Cancel.
    virtual std::optional<std::u16string> ChooseExportPath(const std::u16string& folder,
                                                           const std::u16string& fileName, bool quir) = 0;
};

struct ManagerNode {
    std::u16string text;
    int parent = -1;  // -1: a template node
    int image = 0;
    bool alive = true;
};

// The context menu's state for a right click.
struct ManagerMenu {
    bool shown = false;
    bool rename = false, remove = false;
};

class ManagerKind;

class TemplateManagerRules
{
public:
    TemplateManagerRules(const std::u16string& name, int quir, int quirKind);
    ~TemplateManagerRules();
    TemplateManagerRules(const TemplateManagerRules&) = delete;
    TemplateManagerRules& operator=(const TemplateManagerRules&) = delete;

    void SetFontLists(const FontNamePair* first, const FontNamePair* second);

    // OnInitDialog: the first template loaded, the pages filled, the tree
    // built and the initial node selected.
    void Init(ManagerWindow& window);

    // The user moved the tree's selection.
    void OnTreeSelChanged(int node);
    // The rules select a node (the handler runs at once).
    void SelectNode(int node);

    // Page messages and the interface messages of the dialog.
    void OnPageChanged();
    void OnDisableSave();
    void OnEnableButtons();
    void OnDisableButtons();

    // True when the dialog closes with OK.
    bool OnOK();
    void OnSaveTemplate();
    void OnNewTemplate();
    void OnDeleteTemplate();
    void OnExportTemplate();

    // Label edits: whether an edit may begin; the end of an edit (null text:
    // cancelled) answers whether the tree takes the new label.
    bool OnBeginLabelEdit(int node);
    bool OnEndLabelEdit(int node, const std::optional<std::u16string>& text);
    // F2: whether it starts a rename of the selected node.
    bool CanRenameSelected() const;
    bool Editing() const { return m_bEditingLabel != 0; }
    // Right click: selects the node's template node and answers the menu.
    ManagerMenu OnTreeRClick(int node);

    int IsChanged() const { return m_bChanged; }
    const std::u16string& GetSelectedTemplateName() const;
    int HelpTopic() const;
    bool Quir() const { return m_bQuir != 0; }
    int QuirKind() const { return m_nQuirKind; }
    int Modified() const { return m_bModified; }

    const std::vector<ManagerNode>& Nodes() const { return m_nodes; }
    int Selected() const { return m_selected; }
    const std::vector<std::u16string>& Names() const { return m_names; }
    const std::vector<std::u16string>& Files() const { return m_files; }

    // The page objects for the binding (null for a page the kind lacks).
    OptionPage* Page(ManagerPage page);
    FontPageBase* FontPage();
    int PageTemplate(ManagerPage page) const;

private:
    bool IsBuiltIn(const std::u16string& name) const;
    std::u16string DefaultName() const;
    std::u16string SelectedTemplate() const;  // the caret's template, or the default
    std::u16string CaptionPrefix() const;
    std::u16string UniqueName(const std::u16string& name);
    bool NameExists(const std::u16string& name);
    void Relist();
    int Ask(const std::u16string& text);
    void Tell(int stringId);
    int InsertTemplateNode(const std::u16string& name, int type);
    void InsertName(const std::u16string& name);
    void RemoveName(const std::u16string& name);
    int NodeOf(const std::u16string& name) const;
    void Load(const std::u16string& name);
    bool UserFileFree(const std::u16string& name);
    bool SaveAs(const std::u16string& name);
    bool SaveCurrent(const std::u16string& name);
    void ResetPages();
    void ShowPageOf(int node);
    bool RunProfile(const std::u16string& base, bool lock, const std::u16string& proposal, std::u16string& newName,
                    std::u16string* baseName);
    void ThrowAwayEdits();

    ManagerWindow* m_window = nullptr;
    std::unique_ptr<ManagerKind> m_kind;
    int m_bQuir;
    int m_nQuirKind;
    std::u16string m_strTplName;      // whose values the pages hold
    std::u16string m_strLastTplName;  // previous selection
    std::u16string m_strSelTplName;   // current selection
    std::u16string m_strOldTplName;   // label before an edit
    int m_bModified = 0;
    int m_bChanged = 0;
    int m_bEditingLabel = 0;
    int m_nHelpPage = 0;
    int m_hInitItem = -1;
    int m_hLastItem = -1;
    int m_selected = -1;
    std::vector<std::u16string> m_names, m_files;
    std::vector<ManagerNode> m_nodes;
};

}  // namespace dravoui

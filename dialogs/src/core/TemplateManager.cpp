/*
 * Runs the template manager dialog: a tree of templates with their option pages, and the actions
 * that save, create, delete, rename and export them. m_kind holds the one template the pages show,
 * m_nodes mirrors the tree, and m_names with m_files say which file a template was listed with.
 * Selecting another template passes through OnTreeSelChanged, which settles pending edits before
 * it loads the next one. Built-in templates are not overwritten; their edits are saved under a new
 * name. Init has to run before the user's actions, because they work through the window it stores.
 */
#include "TemplateManager.h"

#include <algorithm>

#include "ManagerKinds.h"
#include "ManagerStart.h"
#include "OptionPage.h"
#include "RenameRules.h"
#include "Strings.h"
#include "TemplateFiles.h"
#include "TemplateLists.h"
#include "settings/UniqueTemplateName.h"
#include "settings_env/DataFolders.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

namespace {

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) { return UpperName(a) == UpperName(b); }

std::u16string FileNameOf(const std::u16string& path)
{
    std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string WithoutSlashes(std::u16string name)
{
    name.erase(std::remove(name.begin(), name.end(), u'/'), name.end());
    return name;
}

}  // namespace

TemplateManagerRules::TemplateManagerRules(const std::u16string& name, int quir, int quirKind)
    : m_kind(quir ? MakeQuirKind(quirKind) : MakeTplKind()), m_bQuir(quir ? 1 : 0), m_nQuirKind(quir ? quirKind : 0)
{
    m_strTplName = name.empty() ? DefaultName() : name;
    // All three names start out equal, so the first selection of this template is not taken for a
    // change to another one.
    m_strLastTplName = m_strSelTplName = m_strTplName;
    Relist();
    for (ManagerPage p : {ManagerPage::Normal, ManagerPage::General, ManagerPage::Image, ManagerPage::Font,
                          ManagerPage::Advanced})
        if (OptionPage* page = m_kind->Page(p))
            page->SetNotify([this](int) { OnPageChanged(); });
}

TemplateManagerRules::~TemplateManagerRules() = default;

void TemplateManagerRules::SetFontLists(const FontNamePair* first, const FontNamePair* second)
{
    m_kind->SetFontLists(first, second);
}

OptionPage* TemplateManagerRules::Page(ManagerPage page) { return m_kind->Page(page); }
FontPageBase* TemplateManagerRules::FontPage() { return m_kind->FontPage(); }
int TemplateManagerRules::PageTemplate(ManagerPage page) const { return m_kind->PageTemplate(page); }
const std::u16string& TemplateManagerRules::GetSelectedTemplateName() const { return m_strSelTplName; }

// ---- shared operations ----

bool TemplateManagerRules::IsBuiltIn(const std::u16string& name) const { return m_kind->IsBuiltIn(name); }

std::u16string TemplateManagerRules::DefaultName() const
{
    if (!m_bQuir)
        return Str(kStrStandardTemplate);
    switch (m_nQuirKind) {
    case 1: return Str(kStrFirstQuirTemplate);
    case 2: return Str(kStrQuirATemplate);
    case 3: return Str(kStrQuirMTemplate);
    // A QUIR kind outside 1 to 3 has no default, so callers can receive an empty name;
    // OnNewTemplate stops on it.
    default: return u"";
    }
}

std::u16string TemplateManagerRules::SelectedTemplate() const
{
    std::u16string name;
    if (m_selected >= 0) {
        const ManagerNode& n = m_nodes[static_cast<std::size_t>(m_selected)];
        // A page node stands for its template, so the name is taken from the parent.
        name = n.parent >= 0 ? m_nodes[static_cast<std::size_t>(n.parent)].text : n.text;
    }
    return name.empty() ? DefaultName() : name;
}

std::u16string TemplateManagerRules::CaptionPrefix() const { return Str(m_bQuir ? kStrCaptionQuir : kStrCaptionTpl); }

void TemplateManagerRules::Relist() { m_kind->List(m_names, m_files, false); }

bool TemplateManagerRules::NameExists(const std::u16string& name)
{
    // The folders are read again to see files added meanwhile. As this hands m_names and m_files
    // over for refilling, do not keep positions in them across the call.
    Relist();
    return std::any_of(m_names.begin(), m_names.end(),
                       [&](const std::u16string& n) { return SameIgnoringCase(n, name); });
}

// One folder scan per proposal; a candidate whose user file exists (another
// template's, QUIR names differing only by '/') counts as taken too.
std::u16string TemplateManagerRules::UniqueName(const std::u16string& name)
{
    Relist();
    const std::u16string folder = UserTemplateFolder();
    return MakeUniqueTemplateName(name, [&](std::u16string_view candidate) {
        std::u16string c(candidate);
        for (const std::u16string& n : m_names)
            if (SameIgnoringCase(n, c))
                return true;
        return PathExists(folder + TemplateFileName(m_bQuir != 0, c));
    });
}

int TemplateManagerRules::Ask(const std::u16string& text)
{
    // Any answer but Yes counts as no.
    return m_window->Controls().MessageBox(GetTPMMessageBoxTitle(), text, BoxKind::Question) == kAnswerYes;
}

void TemplateManagerRules::Tell(int stringId)
{
    m_window->Controls().MessageBox(GetTPMMessageBoxTitle(), Str(stringId), BoxKind::Warning);
}

int TemplateManagerRules::InsertTemplateNode(const std::u16string& name, int type)
{
    // The template node comes first and its pages follow it directly, each with that index as
    // parent. A QUIR template takes six nodes and an older one five: if a QUIR template is node 0,
    // its pages are 1 to 5 and the next template is 6.
    int node = static_cast<int>(m_nodes.size());
    m_nodes.push_back({name, -1, type + 1, true});
    std::vector<int> pages = {kStrPageImage, kStrPageFont, kStrPageGeneral, kStrPageAdvanced};
    if (m_bQuir)
        pages.insert(pages.begin(), kStrPageNormal);
    for (int id : pages)
        m_nodes.push_back({Str(id), node, 0, true});
    // Remembers the node Init should select. A QUIR template stored under one of two older names
    // is matched to the present name.
    bool init = name == m_strTplName;
    if (m_bQuir)
        init = init || (name == Str(kStrQuirATemplate) && m_strTplName == Str(kStrQuirAOld)) ||
               (name == Str(kStrQuirMTemplate) && m_strTplName == Str(kStrQuirMOld));
    if (init)
        m_hInitItem = node;
    // The window is told last, when the pages are already in m_nodes and can be read from there.
    if (m_window)
        m_window->TreeAdded(node);
    return node;
}

void TemplateManagerRules::InsertName(const std::u16string& name)
{
    std::u16string file = UserTemplateFolder() + TemplateFileName(m_bQuir != 0, name);
    // Goes before the first name that compares greater by code units; the list need not be sorted
    // as a whole. With "B" and "D" listed, "C" gets index 1.
    auto at = std::find_if(m_names.begin(), m_names.end(), [&](const std::u16string& n) { return n > name; });
    // The index has to be taken before the insert, which invalidates `at`. For the files it is
    // limited to the list's end, since that list may be shorter.
    std::size_t index = static_cast<std::size_t>(at - m_names.begin());
    m_names.insert(at, name);
    m_files.insert(m_files.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_files.size())), file);
}

void TemplateManagerRules::RemoveName(const std::u16string& name)
{
    auto at = std::find(m_names.begin(), m_names.end(), name);
    // The match is exact, unlike in NameExists. An unlisted name changes nothing.
    if (at == m_names.end())
        return;
    std::size_t index = static_cast<std::size_t>(at - m_names.begin());
    m_names.erase(at);
    if (index < m_files.size())
        m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
}

int TemplateManagerRules::NodeOf(const std::u16string& name) const
{
    // Considers only live template nodes, because deleted ones stay in m_nodes and page nodes
    // share their texts between templates.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].alive && m_nodes[i].parent < 0 && m_nodes[i].text == name)
            return static_cast<int>(i);
    return -1;
}

// A listed template is read from its listed file; another from its name's file.
void TemplateManagerRules::Load(const std::u16string& name)
{
    std::u16string file;
    for (std::size_t i = 0; i < m_names.size() && i < m_files.size(); ++i)
        if (m_names[i] == name) {
            file = m_files[i];
            break;
        }
    m_kind->Load(name, file);
}

bool TemplateManagerRules::UserFileFree(const std::u16string& name)
{
    return !PathExists(UserTemplateFolder() + TemplateFileName(m_bQuir != 0, name));
}

// A template saved under a new name never replaces a file that is there
// (another template's, whatever its displayed name).
bool TemplateManagerRules::SaveAs(const std::u16string& name)
{
    // The file is tested before SetName, so a refused name leaves the loaded template's name
    // alone.
    if (!UserFileFree(name)) {
        Tell(kStrProfileTaken);
        return false;
    }
    m_kind->SetName(name);
    return m_kind->Save() != 0;
}

// A user template is written back to the file it was listed with.
bool TemplateManagerRules::SaveCurrent(const std::u16string& name)
{
    m_kind->SetName(name);
    const std::u16string own = UserTemplateFolder() + TemplateFileName(m_bQuir != 0, name);
    std::u16string listed;
    for (std::size_t i = 0; i < m_names.size() && i < m_files.size(); ++i)
        if (m_names[i] == name)
            listed = m_files[i];
    // The normal save applies when the template is unlisted, listed with its own file or listed
    // without a full path. Otherwise a template shown as "Invoice" but listed from abc.tplx goes
    // back to abc.tplx instead of leaving a second file.
    if (listed.empty() || listed == own || listed[0] != u'/')
        return m_kind->Save() != 0;
    if (m_kind->SaveTo(listed))
        return true;
    Tell(kStrTemplateWrite);
    return false;
}

void TemplateManagerRules::ResetPages() { m_kind->ResetModified(); }

void TemplateManagerRules::ThrowAwayEdits() { m_kind->Fill(IsBuiltIn(m_kind->Name()), true); }

bool TemplateManagerRules::RunProfile(const std::u16string& base, bool lock, const std::u16string& proposal,
                                      std::u16string& newName, std::u16string* baseName)
{
    CAddNewProfile dialog(m_bQuir != 0, m_bQuir ? m_nQuirKind : 0);
    dialog.SetLockBaseTemplate(lock ? 1 : 0);
    dialog.SetBaseTemplate(base.c_str());
    // Longer proposals are cut to 259 units before they reach the dialog.
    dialog.SetProposedName(proposal.substr(0, 259).c_str());
    if (!m_window->RunNewProfile(dialog))
        return false;
    newName = dialog.Name();
    if (baseName)
        *baseName = dialog.BaseName();
    // An empty accepted name counts as no result. newName and baseName are written only after the
    // dialog has been accepted, and baseName may be null.
    return !newName.empty();
}

void TemplateManagerRules::ShowPageOf(int node)
{
    const ManagerNode& n = m_nodes[static_cast<std::size_t>(node)];
    ManagerPage page = ManagerPage::None;
    int help = m_nHelpPage;
    // A template node opens the first page of its sort: Normal for QUIR, Image for the older one.
    // Page nodes are recognised by their label, so these texts must be the ones InsertTemplateNode
    // used.
    if (n.parent < 0) {
        page = m_bQuir ? ManagerPage::Normal : ManagerPage::Image;
    } else if (m_bQuir && n.text == Str(kStrPageNormal)) {
        page = ManagerPage::Normal;
        help = 1;
    } else if (n.text == Str(kStrPageGeneral)) {
        page = ManagerPage::General;
        help = 2;
    } else if (n.text == Str(kStrPageImage)) {
        page = ManagerPage::Image;
        help = 3;
    } else if (n.text == Str(kStrPageFont)) {
        page = ManagerPage::Font;
        help = 4;
    } else if (n.text == Str(kStrPageAdvanced)) {
        page = ManagerPage::Advanced;
        help = 5;
    }
    if (page != ManagerPage::None)
        m_window->ShowPage(page);
    m_nHelpPage = n.parent < 0 ? 0 : help;
}

int TemplateManagerRules::HelpTopic() const
{
    static constexpr int kQuir[] = {30, 31, 34, 32, 33, 35};
    static constexpr int kTpl[] = {5, 31, 22, 23, 24, 25};
    // The help page is an index into these tables, and anything outside 0 to 5 falls back to 0.
    // Page 3 gives topic 32 for QUIR and 23 for the older sort.
    int page = m_nHelpPage >= 0 && m_nHelpPage <= 5 ? m_nHelpPage : 0;
    return m_bQuir ? kQuir[page] : kTpl[page];
}

// ---- the dialog's start ----

void TemplateManagerRules::Init(ManagerWindow& window)
{
    m_window = &window;
    m_kind->SetWindow(&window);
    m_nodes.clear();
    m_hInitItem = m_hLastItem = m_selected = -1;
    if (m_strTplName.empty())
        m_strTplName = DefaultName();
    // The template is loaded and its pages are set up before the tree is filled, since selecting a
    // node already works on the pages.
    Load(m_strTplName);
    m_kind->Init(IsBuiltIn(m_strTplName));
    window.ShowPage(ManagerPage::Image);
    // The loop runs over copies, so it does not depend on m_names and m_files staying unchanged
    // while the window reacts to new nodes.
    std::vector<std::u16string> names = m_names, files = m_files;
    for (std::size_t i = 0; i < names.size(); ++i)
        InsertTemplateNode(names[i], m_bQuir && i < files.size() ? TemplateKind(files[i]) : 1);
    if (m_hInitItem >= 0)
        SelectNode(m_hInitItem);
    m_nHelpPage = 0;
    // Comes after the selection, which may itself have switched these buttons.
    window.Controls().Enable(kIdManagerSave, false);
    window.Controls().Enable(kIdManagerOk, false);
    m_hLastItem = m_hInitItem;
}

// ---- selection ----

void TemplateManagerRules::SelectNode(int node)
{
    // A deleted node is treated as no selection. The index is otherwise not checked against the
    // upper end here, so pass -1 or a valid index. On return m_selected can differ from the node
    // asked for, because OnTreeSelChanged may go back to the previous template.
    if (node >= 0 && !m_nodes[static_cast<std::size_t>(node)].alive)
        node = -1;
    m_selected = node;
    m_window->TreeSelected(node);
    OnTreeSelChanged(node);
}

void TemplateManagerRules::OnTreeSelChanged(int node)
{
    if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size() || !m_nodes[static_cast<std::size_t>(node)].alive) {
        m_selected = -1;
        return;
    }
    m_selected = node;
    ControlHost& c = m_window->Controls();
    const ManagerNode& n = m_nodes[static_cast<std::size_t>(node)];
    // Texts and parent are copied here because saving below can add nodes; m_nodes may then move
    // and leave `n` dangling.
    std::u16string caption = n.text;
    std::u16string selected = n.text;
    int parent = n.parent;
    if (parent >= 0) {
        selected = m_nodes[static_cast<std::size_t>(parent)].text;
        caption = selected + Str(kStrCaptionJoin) + n.text;
        c.Enable(kIdManagerDelete, false);
    } else {
        c.Enable(kIdManagerDelete, !IsBuiltIn(selected));
    }
    caption = CaptionPrefix() + caption;
    m_strSelTplName = selected;
    // Names are compared, not nodes, so moving between the pages of one template neither asks nor
    // reloads.
    if (m_strSelTplName != m_strLastTplName) {
        m_bModified = m_kind->AnyModified() ? 1 : 0;
        if (m_bModified)
            m_bChanged = 1;
        if (m_bModified) {
            const std::u16string last = m_strLastTplName;
            // Back to the template the pages hold when its edits cannot be
            // stored or saved: the tree never shows another template than the pages.
            auto back = [this] {
                // The nested selection finds the same name in m_strSelTplName and
                // m_strLastTplName, so it asks nothing and loads nothing; it only restores tree,
                // caption and page.
                if (m_hLastItem >= 0 && m_hLastItem != m_selected)
                    SelectNode(m_hLastItem);
            };
            if (IsBuiltIn(last)) {
                if (Ask(Str(kStrSaveBuiltIn))) {
                    // Edits are stored before the name dialog appears, so pages that cannot be
                    // stored stop the change of template early.
                    if (!m_kind->Store())
                        return back();
                    std::u16string accepted;
                    // If this dialog is cancelled, or the question above was answered with no, the
                    // code goes on and the load below replaces the edited template.
                    if (RunProfile(last, true, UniqueName(last), accepted, nullptr)) {
                        if (!SaveAs(accepted))
                            return back();
                        InsertName(accepted);
                        InsertTemplateNode(accepted, m_kind->FileType());
                    }
                    c.Enable(kIdManagerOk, true);
                }
            } else if (Ask(last + Str(kStrSaveUser))) {
                if (!m_kind->Store())
                    return back();
                if (!SaveCurrent(last))
                    return back();
                c.Enable(kIdManagerOk, true);
            }
            m_bModified = 0;
        }
        Load(m_strSelTplName);
        m_strTplName = m_strSelTplName;
        m_kind->Fill(IsBuiltIn(m_strSelTplName), false);
    }
    m_window->SetCaption(caption);
    if (!SameIgnoringCase(m_strLastTplName, m_strSelTplName)) {
        ResetPages();
        c.Enable(kIdManagerSave, false);
    }
    m_strLastTplName = m_strSelTplName;
    // Holds the template node, never a page, so that going back always leads to a template. Both
    // "last" members are set only after the change has gone through; the early returns above rely
    // on the old values.
    m_hLastItem = parent >= 0 ? parent : node;
    ShowPageOf(node);
}

// ---- messages ----

void TemplateManagerRules::OnPageChanged()
{
    // Pages can notify from construction on, but before Init there is no window and nothing to
    // enable.
    if (!m_window)
        return;
    m_window->Controls().Enable(kIdManagerOk, true);
    m_window->Controls().Enable(kIdManagerSave, true);
    m_bModified = 1;
}

void TemplateManagerRules::OnDisableSave() { m_window->Controls().Enable(kIdManagerSave, false); }

void TemplateManagerRules::OnEnableButtons()
{
    m_window->Controls().Enable(kIdManagerOk, true);
    m_window->Controls().Enable(kIdManagerSave, true);
}

void TemplateManagerRules::OnDisableButtons()
{
    // Edits that are still pending keep OK and Save available.
    if (m_bModified)
        return;
    m_window->Controls().Enable(kIdManagerOk, false);
    m_window->Controls().Enable(kIdManagerSave, false);
}

// ---- OK and Save ----

bool TemplateManagerRules::OnOK()
{
    // The result says whether the dialog may close. False comes only from edits that could not be
    // stored or saved; declining to save a built-in template, or cancelling its name dialog, still
    // gives true.
    std::u16string name = SelectedTemplate();
    if (!m_bModified)
        return true;
    if (IsBuiltIn(name)) {
        if (!Ask(Str(kStrSaveBuiltIn)))
            return true;
        if (!m_kind->Store())
            return false;
        std::u16string accepted;
        if (RunProfile(name, true, UniqueName(name), accepted, nullptr)) {
            if (!SaveAs(accepted))
                return false;
            // GetSelectedTemplateName then reports the newly saved template to the caller instead
            // of the built-in one.
            m_strSelTplName = accepted;
            m_bChanged = 1;
        }
        return true;
    }
    if (!m_kind->Store())
        return false;
    if (!SaveCurrent(name))
        return false;
    m_bChanged = 1;
    return true;
}

void TemplateManagerRules::OnSaveTemplate()
{
    ControlHost& c = m_window->Controls();
    std::u16string name = SelectedTemplate();
    if (IsBuiltIn(name)) {
        if (!Ask(Str(kStrSaveBuiltIn))) {
            m_bModified = 0;
            c.Enable(kIdManagerSave, false);
            c.Enable(kIdManagerOk, false);
            ResetPages();
            m_kind->Update();
            return;
        }
        m_strTplName = name;
        std::u16string accepted;
        if (!RunProfile(name, true, UniqueName(name), accepted, nullptr)) {
            m_bModified = 0;
            c.Enable(kIdManagerSave, false);
            ResetPages();
            m_kind->Update();
            m_bChanged = 1;
            return;
        }
        // The new name is set before Store here, while OnOK stores first and leaves the name to
        // SaveAs.
        m_kind->SetName(accepted);
        if (!m_kind->Store())
            return;
        if (!SaveAs(accepted))
            return;
        InsertName(accepted);
        int node = InsertTemplateNode(accepted, m_kind->FileType());
        m_bModified = 0;
        c.Enable(kIdManagerSave, false);
        // The change marks must be reset before SelectNode: the name differs from the last one, so
        // OnTreeSelChanged would ask AnyModified and offer to save the same edits again.
        ResetPages();
        SelectNode(node);
        m_bChanged = 1;
        c.Enable(kIdManagerSave, false);
        return;
    }
    if (!m_kind->Store())
        return;
    if (!SaveCurrent(name))
        return;
    ResetPages();
    m_kind->Fill(IsBuiltIn(m_strTplName), false);
    m_bChanged = 1;
    c.Enable(kIdManagerSave, false);
}

// ---- New ----

void TemplateManagerRules::OnNewTemplate()
{
    ControlHost& c = m_window->Controls();
    c.SetFocus(kIdManagerNew);
    std::u16string name = SelectedTemplate();
    // Pending edits are settled first, because loading the base template further down replaces
    // what the pages hold.
    m_bModified = m_kind->AnyModified() ? 1 : 0;
    if (m_bModified) {
        const std::u16string last = m_strLastTplName;
        int added = -1;
        if (IsBuiltIn(name)) {
            if (Ask(Str(kStrSaveBuiltIn))) {
                if (!m_kind->Store())
                    return;
                std::u16string accepted;
                if (RunProfile(last, true, UniqueName(last), accepted, nullptr)) {
                    if (!SaveAs(accepted))
                        return;
                    InsertName(accepted);
                    added = InsertTemplateNode(accepted, m_kind->FileType());
                }
                c.Enable(kIdManagerOk, true);
            } else {
                // Declined edits are removed from the pages as well, so that they do not end up in
                // the new template.
                ThrowAwayEdits();
            }
        } else if (Ask(last + Str(kStrSaveUser))) {
            if (!m_kind->Store())
                return;
            if (!SaveCurrent(last))
                return;
            c.Enable(kIdManagerOk, true);
        } else {
            ThrowAwayEdits();
        }
        m_bModified = 0;
        ResetPages();
        // Selecting the copy just saved changes the selection, but `name` was read earlier, so the
        // new template is still proposed from the one selected at the start.
        if (added >= 0)
            SelectNode(added);
        c.Enable(kIdManagerSave, false);
    }
    if (name.empty())
        return;  // a QUIR kind beyond 1-3 with nothing selected: no base to start from
    std::u16string accepted, base;
    if (!RunProfile(name, false, UniqueName(name), accepted, &base))
        return;
    if (base.empty())
        base = name;
    m_strSelTplName = accepted;
    // A new template is a copy of its base: the base is loaded, shown in the pages and then saved
    // under the accepted name. If SaveAs refuses the name, no list entry or node is added.
    Load(base);
    m_kind->Fill(IsBuiltIn(m_kind->Name()), false);
    if (!SaveAs(accepted))
        return;
    InsertName(accepted);
    int node = InsertTemplateNode(accepted, m_kind->FileType());
    SelectNode(node);
    Load(accepted);
    m_kind->Fill(IsBuiltIn(m_strTplName), false);
    m_window->SetCaption(CaptionPrefix() + accepted);
    // Selects again if the first attempt ended on another node.
    if (m_selected != node)
        SelectNode(node);
    m_nHelpPage = 0;
    m_bChanged = 1;
    c.Enable(kIdManagerOk, true);
}

// ---- Delete ----

void TemplateManagerRules::OnDeleteTemplate()
{
    if (m_selected < 0)
        return;
    const int node = m_selected;
    // Page nodes cannot be deleted, only whole templates.
    if (m_nodes[static_cast<std::size_t>(node)].parent >= 0)
        return;
    const std::u16string name = m_nodes[static_cast<std::size_t>(node)].text;
    if (IsBuiltIn(name)) {
        Tell(kStrDeleteBuiltIn);
        return;
    }
    if (!Ask(Str(kStrDeleteAsk)))
        return;
    // Exactly the file the template was listed with, only inside the user
    // template folder; a failure keeps the template.
    std::u16string file;
    for (std::size_t i = 0; i < m_names.size() && i < m_files.size(); ++i)
        if (m_names[i] == name)
            file = m_files[i];
    if (file.empty() || DeleteUserTemplateFile(UserTemplateFolder(), file) != TemplateDeleteResult::Deleted) {
        Tell(kStrDeleteFailed);
        return;
    }
    // Edits of the deleted template are dropped before SelectNode below, which would otherwise
    // offer to save them.
    ResetPages();
    m_bModified = 0;
    int next = -1, previous = -1;
    // Finds the nearest live templates on both sides. With QUIR templates at nodes 0, 6 and 12,
    // deleting 6 selects 12, and deleting 12 selects 6.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const ManagerNode& n = m_nodes[i];
        if (!n.alive || n.parent >= 0 || static_cast<int>(i) == node)
            continue;
        if (static_cast<int>(i) < node)
            previous = static_cast<int>(i);
        else if (next < 0)
            next = static_cast<int>(i);
    }
    // Nodes are marked dead, not erased, because their indexes are in use as handles: in
    // m_selected, in m_hLastItem, as parents and in the calls to and from the window.
    for (ManagerNode& n : m_nodes)
        if (&n == &m_nodes[static_cast<std::size_t>(node)] || n.parent == node)
            n.alive = false;
    m_window->TreeRemoved(node);
    // Otherwise going back after a failed save could aim at the deleted node.
    if (m_hLastItem == node)
        m_hLastItem = -1;
    SelectNode(next >= 0 ? next : previous);
    RemoveName(name);
    // When no template is left, SelectNode(-1) has cleared the selection and the caption is the
    // prefix alone.
    std::u16string now = m_selected >= 0 ? m_nodes[static_cast<std::size_t>(m_selected)].text : std::u16string();
    if (IsBuiltIn(now))
        m_window->Controls().Enable(kIdManagerDelete, false);
    m_window->SetCaption(CaptionPrefix() + now);
    m_bChanged = 1;
    m_nHelpPage = 0;
    m_window->Controls().Enable(kIdManagerOk, true);
}

// ---- Rename ----

bool TemplateManagerRules::CanRenameSelected() const
{
    if (m_selected < 0)
        return false;
    const ManagerNode& n = m_nodes[static_cast<std::size_t>(m_selected)];
    return n.parent < 0 && !IsBuiltIn(n.text);
}

bool TemplateManagerRules::OnBeginLabelEdit(int node)
{
    if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size())
        return false;
    m_strOldTplName = m_nodes[static_cast<std::size_t>(node)].text;
    if (m_nodes[static_cast<std::size_t>(node)].parent >= 0)
        return false;
    // Stays set until OnEndLabelEdit finishes; a label that is reopened for correction keeps it
    // set.
    m_bEditingLabel = 1;
    return true;
}

bool TemplateManagerRules::OnEndLabelEdit(int node, const std::optional<std::u16string>& text)
{
    if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size()) {
        m_bEditingLabel = 0;
        return false;
    }
    const std::u16string old = m_nodes[static_cast<std::size_t>(node)].text;
    m_strOldTplName = old;
    // No text means the edit was given up. Returning false makes the tree keep the old label, as
    // in the other exits before the end.
    if (m_nodes[static_cast<std::size_t>(node)].parent >= 0 || !text) {
        m_bEditingLabel = 0;
        return false;
    }
    RenameCheck check = CheckTemplateRename(
        m_bQuir != 0, old, text, [this](const std::u16string& n) { return IsBuiltIn(n); },
        [this](const std::u16string& n) { return NameExists(n); });
    if (check.outcome != RenameCheck::Accept) {
        if (check.message)
            m_window->Controls().MessageBox(GetTPMMessageBoxTitle(), Str(check.message), BoxKind::Warning);
        if (check.outcome == RenameCheck::Reopen)
            m_window->ReopenLabelEdit(node);
        else
            m_bEditingLabel = 0;
        return false;
    }
    const std::u16string newName = check.name;
    // The pages hold the selected template only: another node is not renamed.
    if (node != m_hLastItem) {
        m_bEditingLabel = 0;
        return false;
    }
    const std::u16string folder = UserTemplateFolder();
    std::u16string oldPath;
    // Looked up only now, since the name check above can refill the lists through NameExists.
    for (std::size_t i = 0; i < m_names.size() && i < m_files.size(); ++i)
        if (m_names[i] == old)
            oldPath = m_files[i];
    RenameFiles plan = PlanRenameFiles(m_bQuir != 0, old, newName, [&](const std::u16string& file) {
        // The template's present file does not count as taken, so a rename that leads to the same
        // file name is possible.
        return PathExists(folder + file) && folder + file != oldPath;
    });
    const std::u16string newPath = folder + plan.newFile;
    if (plan.refused) {
        Tell(kStrProfileTaken);
        m_window->ReopenLabelEdit(node);
        return false;
    }
    // Renaming also saves pending page edits, as the new file is written from the stored pages.
    if (!m_kind->Store()) {
        m_bEditingLabel = 0;
        return false;
    }
    m_kind->SetName(newName);
    if (!m_kind->Save()) {
        m_bEditingLabel = 0;
        return false;
    }
    // The old file goes only after the new one has been saved, so a failed save loses nothing. If
    // both paths are equal, that file was just written and must stay. A failed delete is reported,
    // but the rename stands.
    if (!oldPath.empty() && oldPath != newPath &&
        DeleteUserTemplateFile(folder, oldPath) != TemplateDeleteResult::Deleted)
        Tell(kStrDeleteFailed);
    RemoveName(old);
    InsertName(newName);
    m_nodes[static_cast<std::size_t>(node)].text = newName;
    m_window->TreeRelabelled(node);
    m_bChanged = 1;
    // All three names move together; otherwise the next selection would take the renamed template
    // for a different one.
    m_strSelTplName = m_strLastTplName = m_strTplName = newName;
    m_bModified = 0;
    ResetPages();
    m_window->Controls().Enable(kIdManagerOk, true);
    m_window->Controls().Enable(kIdManagerSave, false);
    m_window->SetCaption(CaptionPrefix() + newName);
    m_bEditingLabel = 0;
    return true;
}

ManagerMenu TemplateManagerRules::OnTreeRClick(int node)
{
    ManagerMenu menu;
    m_nHelpPage = 0;
    if (node < 0 || static_cast<std::size_t>(node) >= m_nodes.size() || !m_nodes[static_cast<std::size_t>(node)].alive) {
        // A click beside the nodes shows the menu with rename and remove left at their defaults.
        menu.shown = true;
        return menu;
    }
    int parent = m_nodes[static_cast<std::size_t>(node)].parent;
    int target = parent >= 0 ? parent : node;
    std::u16string text = m_nodes[static_cast<std::size_t>(target)].text;
    SelectNode(target);
    m_nHelpPage = 0;
    // A click on a page selects its template but opens no menu.
    if (parent >= 0)
        return menu;
    menu.shown = true;
    menu.rename = menu.remove = !IsBuiltIn(text);
    return menu;
}

// ---- Export ----

void TemplateManagerRules::OnExportTemplate()
{
    const bool quir = m_bQuir != 0;
    const std::u16string extension = quir ? u".tplx" : u".tpl";
    std::u16string name = SelectedTemplate();
    std::u16string proposal = UniqueName(name);
    // A slash may be part of a QUIR name but would separate folders in a path, so it is removed
    // from the proposed file name.
    std::u16string proposedFile = quir ? WithoutSlashes(proposal) : proposal;
    // Stored once before the loop, so that repeated file dialogs all export the same edits.
    if (!m_kind->Store())
        return;
    const std::u16string folder = UserTemplateFolder();
    for (;;) {
        std::optional<std::u16string> chosen = m_window->ChooseExportPath(folder, proposedFile + extension, quir);
        if (!chosen)
            return;
        std::u16string chosenFile = FileNameOf(*chosen);
        RenameCheck check = CheckExportName(quir, chosenFile, proposedFile,
                                            [this](const std::u16string& n) { return NameExists(n); });
        // A rejected name or a declined overwrite opens the file dialog again with the same
        // proposal; cancelling that dialog ends the export.
        if (check.outcome != RenameCheck::Accept) {
            m_window->Controls().MessageBox(GetTPMMessageBoxTitle(), Str(check.message), BoxKind::Warning);
            continue;
        }
        const std::u16string exported = check.name;
        // True only for a file directly in the template folder. With the folder "/u/ParamTPL/" (12
        // units), "X.tplx" makes 18 in all; "/u/ParamTPL/sub/X.tplx" has 22 and is treated as
        // elsewhere.
        if (chosen->size() == folder.size() + chosenFile.size() && chosen->compare(0, folder.size(), folder) == 0) {
            // Into the template folder: a new template of the dialog.
            if (!SaveAs(exported))
                return;
            InsertName(exported);
            int node = InsertTemplateNode(exported, m_kind->FileType());
            m_bChanged = 1;
            m_bModified = 0;
            // Reset before the selection for the same reason as in OnSaveTemplate: the edits are
            // already in the new file.
            ResetPages();
            SelectNode(node);
            m_window->Controls().Enable(kIdManagerOk, true);
            return;
        }
        // Elsewhere: written beside the chosen file and renamed over it; the
        // template folder is neither written nor cleaned.
        if (PathExists(*chosen) && !Ask(Str(kStrExportOverwrite)))
            continue;
        m_kind->SetName(exported);
        if (!m_kind->SaveTo(*chosen))
            m_window->Controls().MessageBox(Str(22), Str(kStrExportCopyFailed), BoxKind::Warning);
        return;
    }
}

}  // namespace dravoui

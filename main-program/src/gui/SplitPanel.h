/*
 * Declares the split page as a panel that also serves the two interfaces its list needs for
 * editing in place. A double-click in the list comes in through EditCell, and the text typed over
 * a cell comes back through the four-argument CommitPageCell once the field loses the focus.
 * Beside the controls the panel keeps its own state: the source and cover paths, the row keys and
 * the sort order. BuildJobModel and LoadJob are the two directions between the page and the job
 * types.
 */
#pragma once
// The split page: one source, one target book per row with its page range,
// one template for every part and an optional cover in front of the first
// part or of every part; Start checks the page and queues one split job. Its
// rules live in SplitRules.h and MergeSplitJobs.h.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "ListCells.h"
#include "MergeSplitJobs.h"
#include "Pages.h"
#include "SplitRules.h"

// Pointers are enough for these types here; code that calls the controls' members must include
// their full headers.
class CTovikListCtrl;
class CTovikEditCtrl;
class CTovikStaticBitmap;
class wxCheckBox;
class wxComboBox;
class wxMenu;
class wxStaticText;
class wxTextCtrl;

// The in-place field tests its own id against the literal 6054 before it commits, so changing
// kIdSplitPageEditor here alone would make page edits vanish without a message. The list's id
// likewise goes to HitListCell at a double-click.
enum SplitIds {
    kIdSplitCustom = 6007, kIdSplitTemplate = 6009, kIdSplitSource = 6011, kIdSplitCoverField = 6014,
    kIdSplitCollapse = 6023, kIdSplitExpand = 6024, kIdSplitAdd = 6042, kIdSplitDelete = 6043,
    kIdSplitClear = 6044, kIdSplitCover = 6047, kIdSplitList = 6053, kIdSplitPageEditor = 6054,
    kIdSplitStart = 6055, kIdSplitBrowse = 6056, kIdSplitMenuAdd = 6218, kIdSplitMenuDelete = 6219,
    kIdSplitMenuClear = 6220,
};

// The list and its edit field find these interfaces by a dynamic_cast on each parent window in
// turn, unless one was set on them. The panel must therefore stay an ancestor of the list, within
// the same top-level window.
class CSplitPanel : public wxPanel, public IListCellEditor, public IPageCellStore
{
public:
    CSplitPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CSplitPanel() override;

    bool CreateControls();
    void ReloadTemplates(const std::u16string& name, bool refill);
    void EditPageCell(bool start);
    void CommitPageCell(long row, int column, const std::u16string& text);
    void ShowAdvanced();
    void HideAdvanced();
    // The checks at Start (the window's own validation is this page's).
    bool Validate() override;
    void OnStart();
    void SubmitJob();
    bool CanSaveJob() const;
    bool BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge) const;
    void LoadJob(const CZidJob* zid, const CPsJob* ps);
    void ResetPage();
    void UpdateListButtons();

    // What the dialogs of Browse, Add and Cover choose.
    void SetSourcePath(const std::u16string& path);
    void ChooseSource(const std::u16string& path);
    // The suggested name of the next target (book-<n>.quir).
    std::u16string SuggestedTarget() const;
    // A chosen target: false (with message 320 or 321) when refused.
    bool AddTarget(const std::u16string& chosen);
    void SetCoverPath(const std::u16string& path);
    void SetAllCovers(bool on);
    void DropFiles(const std::vector<std::u16string>& paths, const wxPoint& at);
    void DeleteSelectedRows();
    void ClearRows();
    void SortByName();
    void SelectTemplate(const std::u16string& name);
    wxMenu* ContextMenu();

    // Returned by value, so the result does not follow later edits of the page.
    SplitPageData Snapshot() const;
    CTovikListCtrl* TargetList() const { return m_list; }
    CTovikEditCtrl* PageEditor() const { return m_pageEditor; }
    wxCheckBox* AllCoversBox() const { return m_allCovers; }
    wxComboBox* TemplateChoice() const { return m_template; }
    // The two path getters return references into the panel; copy the string if it must outlast a
    // change of the path.
    const std::u16string& SourcePath() const { return m_sourcePath; }
    const std::u16string& CoverPath() const { return m_coverPath; }
    bool AdvancedShown() const { return m_advanced; }

    // The row comes straight from the list's hit test and is -1 when the double-click met no row;
    // the action is never None.
    void EditCell(ListCellAction action, long row) override;
    // Runs inside the field's own focus handler, which still hides the field afterwards, so the
    // field must not be destroyed in here. The row is the one given when the field was made.
    void CommitPageCell(int fieldId, long row, int column, const std::u16string& text) override;

private:
    std::u16string Cell(long row, int column) const;
    void SetCell(long row, int column, const std::u16string& text);
    long FirstSelected() const;
    void SelectOnly(long row);
    std::vector<PageRange> Ranges() const;
    void ShowRanges(const std::vector<PageRange>& ranges);
    void ToggleAdvanced();
    void FillTemplateChoice();

    // The class declares no event table, so these handlers run only once they are connected at run
    // time.
    void OnPaint(wxPaintEvent& event);
    void OnDropFilesEvent(wxDropFilesEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnButtonCommand(wxCommandEvent& event);
    void RunButton(int id);
    void OnArrowDown(wxMouseEvent& event);
    void OnTemplatePicked(wxCommandEvent& event);
    void OnSourceEdited(wxCommandEvent& event);
    void OnCoverEdited(wxCommandEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnChooseSource();
    void OnAddTarget();
    void OnChooseCover();
    void OnManageTemplates();

    bool m_advanced = false;
    int m_separatorY = 226;
    CTovikStaticBitmap* m_browse = nullptr;
    wxTextCtrl* m_source = nullptr;
    std::u16string m_sourcePath;
    wxComboBox* m_template = nullptr;
    CTovikStaticBitmap* m_custom = nullptr;
    CTovikListCtrl* m_list = nullptr;
    CTovikStaticBitmap* m_add = nullptr;
    CTovikStaticBitmap* m_delete = nullptr;
    CTovikStaticBitmap* m_clear = nullptr;
    CTovikStaticBitmap* m_collapse = nullptr;
    CTovikStaticBitmap* m_expand = nullptr;
    wxStaticText* m_advancedCaption = nullptr;
    wxTextCtrl* m_cover = nullptr;
    CTovikStaticBitmap* m_coverButton = nullptr;
    std::u16string m_coverPath;
    wxCheckBox* m_allCovers = nullptr;
    CTovikStaticBitmap* m_start = nullptr;
    // Losing the focus hides the field without destroying it, so a non-null pointer does not mean
    // that an edit is under way.
    CTovikEditCtrl* m_pageEditor = nullptr;
    // wxListCtrl hands a sort callback only the items' long data, not their text, so comparing by
    // name needs a lookup from number to string.
    std::map<long, std::u16string> m_rowKeys;
    long m_nextRowKey = 0;
    // Separate from the list's own SortAscending, which also starts as true; changing one leaves
    // the other as it was.
    bool m_sortAscending = true;
    wxMenu* m_menu = nullptr;
    wxBitmap m_background;
};

// The split page as the main frame's page.
std::unique_ptr<IMainPage> MakeSplitPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

#pragma once
// The merge page: an ordered list of sources, each with its template and
// page range, one output book and an optional cover; Start checks the page
// and queues one merge job. Its rules live in MeldRules.h and
// MergeSplitJobs.h; this class keeps the controls in step with them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "ListCells.h"
#include "MergeSplitJobs.h"
#include "Pages.h"
#include "TemplateLists.h"

class CTovikListCtrl;
class CTovikPopUpComboBox;
class CTovikEditCtrl;
class CTovikStaticBitmap;
class wxComboBox;
class wxMenu;
class wxStaticText;
class wxTextCtrl;

enum MeldIds {
    kIdMeldStart = 6037, kIdMeldUp = 6038, kIdMeldDown = 6039, kIdMeldTypeLabel = 6040, kIdMeldType = 6041,
    kIdMeldAdd = 6042, kIdMeldDelete = 6043, kIdMeldClear = 6044, kIdMeldCustom = 6045, kIdMeldSave = 6046,
    kIdMeldCover = 6047, kIdMeldOutput = 6012, kIdMeldCoverField = 6014, kIdMeldCollapse = 6023,
    kIdMeldExpand = 6024, kIdMeldList = 6050, kIdMeldTemplateEditor = 6051, kIdMeldPageEditor = 6052,
    kIdMeldMenuUp = 6212, kIdMeldMenuDown = 6213, kIdMeldMenuAdd = 6214, kIdMeldMenuDelete = 6215,
    kIdMeldMenuClear = 6216, kIdMeldMenuModify = 6217,
};

class CMeldPanel : public wxPanel, public IListCellEditor, public IPageCellStore
{
public:
    CMeldPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CMeldPanel() override;

    bool CreateControls();
    // The pairs after the word "Meld" (the main frame hands on the rest).
    void FillFromCommandLine(const std::u16string& rest);
    void ReloadTemplates();
    void ResetTemplateName(const std::u16string& name);
    void EditTemplateCell();
    void EditPageCell(bool start);
    void CommitPageCell(long row, int column, const std::u16string& text);
    void ShowAdvanced();
    void HideAdvanced();
    int GetTemplateType() const;
    bool CanSaveJob() const;
    void LoadJob(const CZidJob* zid, const CPsJob* ps);
    bool BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge) const;
    // The checks at Start (the window's own validation is this page's).
    bool Validate() override;
    void OnStart();
    void SubmitJob();
    void ResetPage();
    void UpdateListButtons();

    // What the dialogs of Add, Save and Cover choose.
    void AddSources(const std::vector<std::u16string>& paths);
    void SetOutputPath(const std::u16string& path);
    void SetCoverPath(const std::u16string& path);
    // Files dropped at a point of the page.
    void DropFiles(const std::vector<std::u16string>& paths, const wxPoint& at);
    void MoveSelectedRow(int by);
    void DeleteSelectedRows();
    void ClearRows();
    void SortByName();
    void PickTemplate(int entry);
    void SetOutputType(int choice);
    // The context menu as it is shown (built on first use).
    wxMenu* ContextMenu();

    // The page as its rules see it.
    MeldPageData Snapshot() const;
    CTovikListCtrl* SourceList() const { return m_list; }
    CTovikPopUpComboBox* TemplateEditor() const { return m_templateEditor; }
    CTovikEditCtrl* PageEditor() const { return m_pageEditor; }
    const std::vector<TemplateListEntry>& TemplateChoices() const { return m_templates; }
    const std::u16string& OutputPath() const { return m_outputPath; }
    const std::u16string& CoverPath() const { return m_coverPath; }
    bool AdvancedShown() const { return m_advanced; }

    // IListCellEditor, IPageCellStore
    void EditCell(ListCellAction action, long row) override;
    void CommitPageCell(int fieldId, long row, int column, const std::u16string& text) override;

private:
    long InsertSourceRow(const std::u16string& name, long after);
    long AppendRow(const std::u16string& path, const std::u16string& templateName, int start, int end);
    std::u16string Cell(long row, int column) const;
    void SetCell(long row, int column, const std::u16string& text);
    long FirstSelected() const;
    void SelectOnly(long row);
    int TypeIndex() const;
    std::u16string ResolveTemplate(const std::u16string& name, bool notify);
    void OnOutputTypeChanged();
    void ToggleAdvanced();
    void UpdateStart();
    void RememberTemplate(const std::u16string& name);

    void OnPaint(wxPaintEvent& event);
    void OnDropFilesEvent(wxDropFilesEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnButtonCommand(wxCommandEvent& event);
    void RunButton(int id);
    void OnArrowDown(wxMouseEvent& event);
    void OnTypeSelected(wxCommandEvent& event);
    void OnTemplatePicked(wxCommandEvent& event);
    void OnOutputEdited(wxCommandEvent& event);
    void OnCoverEdited(wxCommandEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnAddSources();
    void OnSaveTarget();
    void OnChooseCover();
    void OnManageTemplates();

    CTovikStaticBitmap* m_add = nullptr;
    CTovikStaticBitmap* m_delete = nullptr;
    CTovikStaticBitmap* m_clear = nullptr;
    CTovikStaticBitmap* m_custom = nullptr;
    CTovikStaticBitmap* m_up = nullptr;
    CTovikStaticBitmap* m_down = nullptr;
    wxStaticText* m_typeLabel = nullptr;
    wxComboBox* m_type = nullptr;
    CTovikStaticBitmap* m_save = nullptr;
    wxTextCtrl* m_output = nullptr;
    std::u16string m_outputPath;
    wxTextCtrl* m_cover = nullptr;
    CTovikStaticBitmap* m_coverButton = nullptr;
    std::u16string m_coverPath;
    CTovikStaticBitmap* m_collapse = nullptr;
    CTovikStaticBitmap* m_expand = nullptr;
    wxStaticText* m_advancedCaption = nullptr;
    CTovikStaticBitmap* m_start = nullptr;
    CTovikListCtrl* m_list = nullptr;
    std::vector<TemplateListEntry> m_templates;
    bool m_advanced = false;
    CTovikPopUpComboBox* m_templateEditor = nullptr;
    CTovikEditCtrl* m_pageEditor = nullptr;
    long m_editedRow = -1;
    bool m_sortAscending = true;
    std::map<long, std::u16string> m_rowKeys;
    long m_nextRowKey = 0;
    wxMenu* m_menu = nullptr;
    wxBitmap m_background;
};

// The merge page as the main frame's page.
std::unique_ptr<IMainPage> MakeMeldPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

#pragma once
// The batch page CBatchPanel: folder pairs (source, target, template), their
// list in dirtpl.map, Start (the scan on the dispatcher thread) and the
// watched folders. What it decides lives in CBatchPageRules; the page shows
// and forwards. Threads other than the UI thread reach it only through the
// rules and the job sink, which hands rows over with CallAfter.
#include <wx/panel.h>

#include "BatchPage.h"
#include "BatchPageRules.h"
#include "WatchLibrary.h"

class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;
class wxDropFilesEvent;
class CTovikMainFrame;
class CTovikStaticBitmap;

enum BatchPanelId : int {
    kIdBatchTemplateCombo = 6009, kIdBatchSourceText = 6011, kIdBatchTargetText = 6012, kIdBatchDelete = 6015,
    kIdBatchClear = 6016, kIdBatchTemplates = 6007, kIdBatchAdd = 6031, kIdBatchSource = 6032,
    kIdBatchTarget = 6033, kIdBatchStart = 6034, kIdBatchList = 6035,
};

class CBatchPanel : public wxPanel, public IBatchPage, private IBatchJobSink
{
public:
    CBatchPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CBatchPanel() override;

    wxWindow* Window() override { return this; }
    void RefreshTemplates(const std::u16string& name, bool removed) override { RefreshTemplateChoices(name, removed); }
    int QueueBatchFolders() override;
    void HandleSourceAfterJob(int32_t result, const std::u16string& source, const std::u16string& target) override;
    int ResumeJobHistory(int state) override;
    std::vector<BatchFolderEntry> GetFolderList() override { return m_rules.Folders().Snapshot(); }

    void RefreshTemplateChoices(const std::u16string& name, bool removed);
    CBatchPageRules& Rules() { return m_rules; }
    bool Watching() const { return m_watch && m_watch->Watching(); }

    // The handlers (public for the window tests' direct calls).
    void OnAddToList(wxCommandEvent& event);
    void OnStart(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);

private:
    void CreateControls();
    void InitFolderList();
    void MakeWatchContext();
    void InsertFolderRow(const BatchFolderEntry& entry);
    void UpdateAddButton();
    void OnPaint(wxPaintEvent& event);
    void OnChooseSource(wxCommandEvent& event);
    void OnChooseTarget(wxCommandEvent& event);
    void OnEditTemplates(wxCommandEvent& event);
    void OnSourceTextChanged(wxCommandEvent& event);
    void OnTargetTextChanged(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnTemplateSelected(wxCommandEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void ShowMessage(const wxString& text, long style);

    // IBatchJobSink: any thread.
    void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow& row) override;
    void ReportScriptFailure(const std::u16string& script) override;
    void ReportRefusedFile(const std::u16string& path) override;
    int NextJobId();

    CTovikMainFrame* m_frame = nullptr;
    CBatchPageRules m_rules;
    std::unique_ptr<CWatchFolderLibrary> m_watch = std::make_unique<CWatchFolderLibrary>();
    std::unique_ptr<WatchContext> m_watchContext;
    wxTextCtrl* m_sourceText = nullptr;
    wxTextCtrl* m_targetText = nullptr;
    wxComboBox* m_templates = nullptr;
    wxListCtrl* m_list = nullptr;
    CTovikStaticBitmap* m_sourceButton = nullptr;
    CTovikStaticBitmap* m_targetButton = nullptr;
    CTovikStaticBitmap* m_templateButton = nullptr;
    CTovikStaticBitmap* m_addButton = nullptr;
    CTovikStaticBitmap* m_deleteButton = nullptr;
    CTovikStaticBitmap* m_clearButton = nullptr;
    CTovikStaticBitmap* m_startButton = nullptr;
    std::u16string m_sourceFolder, m_targetFolder, m_templateName = u"QUIR";
    int m_selectedRow = 0;
    wxDECLARE_EVENT_TABLE();
};

#pragma once
// The convert page: one source file, its QUIR target, a parameter template
// and an optional cover; Start checks them, queues one convert job, shows the
// task list and empties the page. "Convert" command texts fill and start it
// once per file. Its checks are ConvertChecks'; this is the window.
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "Pages.h"

class CTovikMainFrame;
class CTovikStaticBitmap;
struct FileHistoryRecord;

enum ConvertPanelId : int {
    kIdConvertTemplate = 6009, kIdConvertAdd = 6010, kIdConvertSource = 6011, kIdConvertTarget = 6012,
    kIdConvertCover = 6013, kIdConvertCoverText = 6014, kIdConvertSave = 6029, kIdConvertStart = 6030,
    kIdConvertCustom = 6007,
};

class CConvertPanel : public wxPanel, public IMainPage
{
public:
    CConvertPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CConvertPanel() override;

    // IMainPage
    wxWindow* Window() override { return this; }
    bool HasSomethingToSave() override { return IsReady(); }
    void FillFromCommandLine(const std::u16string* text) override;
    void FillFromJob(CZidJob* zid, CPsJob* ps, CPageMerge* merge) override { LoadJob(zid, ps, merge); }
    bool MakeJobLists(CZidJob** zid, CPsJob** ps, CPageMerge** merge) override
    {
        return BuildJobModel(zid, ps, merge);
    }
    void RefreshTemplates(const std::u16string& name, bool removed) override { RefreshTemplateChoices(name, false); }

    bool IsReady() const { return !m_sourcePath.empty() && !m_targetPath.empty(); }
    void RefreshTemplateChoices(const std::u16string& name, bool keep);
    void LoadJob(CZidJob* zid, CPsJob* ps, CPageMerge* merge);
    // False (nothing made) when a path does not fit the job lists.
    bool BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge);
    // The page's checks; true when the job may be queued.
    bool ValidateJob();
    void OnStart();
    // The drop of paths at a point of the page.
    void DropFiles(const wxPoint& at, const wxArrayString& paths);

    wxTextCtrl* SourceText() { return m_sourceText; }
    wxTextCtrl* TargetText() { return m_targetText; }
    wxTextCtrl* CoverText() { return m_coverText; }
    wxComboBox* Templates() { return m_templates; }
    CTovikStaticBitmap* StartButton() { return m_start; }
    const std::u16string& SourcePath() const { return m_sourcePath; }
    const std::u16string& TargetPath() const { return m_targetPath; }
    const std::u16string& CoverPath() const { return m_coverPath; }

private:
    void CreateControls();
    void OnPaint(wxPaintEvent& event);
    void OnSourceTextChanged(wxCommandEvent& event);
    void OnTargetTextChanged(wxCommandEvent& event);
    void OnCoverTextChanged(wxCommandEvent& event);
    void OnTemplateSelected(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnChooseSource();
    void OnChooseTarget();
    void OnChooseCover();
    void OnEditTemplates();
    void SetStartState();
    void SetSource(const std::u16string& path);
    void QueueJob();
    void ClearFields();
    void Message(const std::u16string& path, int message);
    FileHistoryRecord* History();

    CTovikMainFrame* m_frame = nullptr;
    CTovikStaticBitmap* m_add = nullptr;
    wxTextCtrl* m_sourceText = nullptr;
    std::u16string m_sourcePath;
    CTovikStaticBitmap* m_save = nullptr;
    wxTextCtrl* m_targetText = nullptr;
    std::u16string m_targetPath;
    wxComboBox* m_templates = nullptr;
    CTovikStaticBitmap* m_custom = nullptr;
    wxTextCtrl* m_coverText = nullptr;
    CTovikStaticBitmap* m_cover = nullptr;
    std::u16string m_coverPath;
    CTovikStaticBitmap* m_start = nullptr;
    wxDECLARE_EVENT_TABLE();
};

std::unique_ptr<IMainPage> MakeConvertPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

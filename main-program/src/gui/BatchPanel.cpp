/*
 * Runs the batch page, where the user builds a list of source folder, target folder and template
 * and starts the conversion. The list control shows what m_rules holds, in the same order, and the
 * handlers change both together. OnStart prepares the rules, begins watching the source folders
 * and asks the frame for a batch step, which comes back through QueueBatchFolders. New jobs arrive
 * at QueueJob, possibly on another thread, so the window work of such callbacks is posted with
 * CallAfter. The folder list is loaded at construction and saved at destruction.
 */
#include "BatchPanel.h"

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "JobHistory.h"
#include "MainFolders.h"
#include "TaskDispatcher.h"
#include "TovikApp.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"

namespace {

wxString BatchText(int n) { return ToWx(LoadUIText(n)); }

// The image button of a base name: base.png, base_click, base_focus, base_disabled.
CTovikStaticBitmap* MakeBatchButton(wxWindow* parent, int id, const wxString& base, const wxPoint& pos,
                                    const wxSize& size, bool createdDisabled)
{
    const wxBitmap normal = LoadUIBitmap(base + ".png");
    const wxBitmap disabled = LoadUIBitmap(base + "_disabled.png");
    // createdDisabled picks only the first bitmap shown. The disabled state itself is set by the
    // DisableButton calls in CreateControls.
    auto* button = new CTovikStaticBitmap(parent, id, createdDisabled ? disabled : normal, pos, size, wxBORDER_NONE);
    button->SetNormalBitmap(normal);
    button->SetClickBitmap(LoadUIBitmap(base + "_click.png"));
    button->SetFocusBitmap(LoadUIBitmap(base + "_focus.png"));
    button->SetDisabledBitmap(disabled);
    return button;
}

// One counter for the whole process, used when the application object is not a CTovikApp, so
// panels do not repeat each other's ids.
JobIdCounter& FallbackJobIds()
{
    static JobIdCounter ids;
    return ids;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CBatchPanel, wxPanel)
    EVT_PAINT(CBatchPanel::OnPaint)
    EVT_BUTTON(kIdBatchSource, CBatchPanel::OnChooseSource)
    EVT_BUTTON(kIdBatchTarget, CBatchPanel::OnChooseTarget)
    EVT_BUTTON(kIdBatchTemplates, CBatchPanel::OnEditTemplates)
    EVT_BUTTON(kIdBatchAdd, CBatchPanel::OnAddToList)
    EVT_BUTTON(kIdBatchDelete, CBatchPanel::OnDelete)
    EVT_BUTTON(kIdBatchClear, CBatchPanel::OnClear)
    EVT_BUTTON(kIdBatchStart, CBatchPanel::OnStart)
    EVT_TEXT(kIdBatchSourceText, CBatchPanel::OnSourceTextChanged)
    EVT_TEXT(kIdBatchTargetText, CBatchPanel::OnTargetTextChanged)
    EVT_LIST_ITEM_SELECTED(kIdBatchList, CBatchPanel::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(kIdBatchList, CBatchPanel::OnItemDeselected)
    EVT_DROP_FILES(CBatchPanel::OnDropFiles)
    EVT_COMBOBOX(kIdBatchTemplateCombo, CBatchPanel::OnTemplateSelected)
wxEND_EVENT_TABLE()

CBatchPanel::CBatchPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), m_frame(dynamic_cast<CTovikMainFrame*>(parent))
{
    SetBackgroundColour(*wxWHITE);
    // OnPaint draws the whole background itself; this style stops the toolkit from erasing it
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The controls come before the folder list, since InitFolderList fills m_list and switches the
    // buttons.
    CreateControls();
    InitFolderList();
    // The watched-folder service; its events reach the rules once Start made
    // the context (the frame's queue exists by then) and began a watch.
    m_watch->Load([this](const char16_t* path, const char16_t* second, int action) {
        // Until OnStart has made the context, an event is answered with false and reaches no rule.
        return m_watchContext && DispatchWatchEvent(*m_watchContext, path, second, action);
    });
}

// Made once; later starts keep the same context. Without a frame there is no dispatcher to bind,
// so none is made and watch events keep being answered with false.
void CBatchPanel::MakeWatchContext()
{
    if (m_watchContext || m_frame == nullptr)
        return;
    m_watchContext = std::make_unique<WatchContext>(m_rules.MakeWatchContext(
        m_frame->Dispatcher(), *this, [this] { return NextJobId(); },
        [this](int jobId) {
            // This can be called from the watch service's thread, so the row is removed later, on
            // the UI thread.
            CallAfter([this, jobId] {
                if (m_frame != nullptr)
                    m_frame->RemoveWaitingTaskRow(jobId);
            });
        }));
}

CBatchPanel::~CBatchPanel()
{
    // The service's thread ends before the rules it calls into go.
    m_watch.reset();
    m_rules.SaveFolderList();
}

void CBatchPanel::CreateControls()
{
    m_sourceText = new wxTextCtrl(this, kIdBatchSourceText, "", wxPoint(2, 6), wxSize(470, 22));
    m_sourceButton = MakeBatchButton(this, kIdBatchSource, "Source", wxPoint(488, 3), wxSize(103, 27), false);
    m_targetText = new wxTextCtrl(this, kIdBatchTargetText, "", wxPoint(2, 45), wxSize(470, 22));
    m_targetButton = MakeBatchButton(this, kIdBatchTarget, "Target", wxPoint(488, 42), wxSize(103, 27), false);
    wxArrayString names;
    bool known = false;
    // The last used template is chosen again only if the frame still lists it. If last is "Plain"
    // and the list holds "QUIR" and "Plain", it stays "Plain"; once "Plain" has left the list,
    // "QUIR" is used.
    const std::u16string last = GetLastQUIRTemplate();
    if (m_frame != nullptr)
        for (const auto& entry : m_frame->TemplateList()) {
            names.Add(ToWx(entry.name));
            known = known || entry.name == last;
        }
    m_templates = new wxComboBox(this, kIdBatchTemplateCombo, ToWx(known ? last : u"QUIR"), wxPoint(280, 84),
                                 wxSize(192, -1), names, wxCB_READONLY);
    m_templates->SetValue(ToWx(known ? last : u"QUIR"));
    m_templateButton = MakeBatchButton(this, kIdBatchTemplates, "Custom", wxPoint(488, 81), wxSize(103, 27), false);
    m_addButton = MakeBatchButton(this, kIdBatchAdd, "Add_to_list", wxPoint(200, 120), wxSize(103, 27), true);
    m_list = new wxListCtrl(this, kIdBatchList, wxPoint(2, 159), wxSize(470, 110), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->InsertColumn(0, BatchText(35), wxLIST_FORMAT_LEFT, 185);
    m_list->InsertColumn(1, BatchText(72), wxLIST_FORMAT_LEFT, 185);
    m_list->InsertColumn(2, BatchText(73), wxLIST_FORMAT_LEFT, 96);
    m_deleteButton = MakeBatchButton(this, kIdBatchDelete, "Delete", wxPoint(488, 159), wxSize(103, 27), true);
    m_clearButton = MakeBatchButton(this, kIdBatchClear, "Clear", wxPoint(488, 198), wxSize(103, 27), true);
    m_startButton = MakeBatchButton(this, kIdBatchStart, "Start02", wxPoint(400, 292), wxSize(207, 61), true);
    for (CTovikStaticBitmap* button : {m_sourceButton, m_targetButton, m_templateButton, m_addButton, m_deleteButton,
                                       m_clearButton, m_startButton})
        button->Bind(wxEVT_LEFT_UP, &CBatchPanel::OnButtonUp, this);
    m_addButton->DisableButton();
    m_deleteButton->DisableButton();
    m_clearButton->DisableButton();
    m_startButton->DisableButton();
    DragAcceptFiles(true);
}

void CBatchPanel::OnButtonUp(wxMouseEvent& event)
{
    // Skip passes the release on to the button's own handling; without it this handler would
    // swallow the event.
    event.Skip();
    auto* button = dynamic_cast<CTovikStaticBitmap*>(event.GetEventObject());
    // Either kind of disabling, by the window or by the button's own state, stops the click here,
    // before a button event is made and sent through the table above.
    if (button == nullptr || !button->IsEnabled() || button->State().Disabled())
        return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    ProcessWindowEvent(click);
}

void CBatchPanel::InitFolderList()
{
    m_rules.LoadFolderList();
    const auto entries = m_rules.Folders().Snapshot();
    if (!entries.empty()) {
        m_list->DeleteAllItems();
        for (const auto& entry : entries)
            InsertFolderRow(entry);
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_clearButton->EnableButton();
        m_startButton->EnableButton();
    }
    if (m_list->GetSelectedItemCount() > 0)
        m_deleteButton->EnableButton();
    else
        m_deleteButton->DisableButton();
    m_rules.DeleteOlderOutputs();
}

void CBatchPanel::InsertFolderRow(const BatchFolderEntry& entry)
{
    // Appended at the end, so row n matches entry n of the folder list; OnDelete relies on this to
    // use one index for both.
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(entry.SourceFolder));
    m_list->SetItem(row, 1, ToWx(entry.TargetFolder));
    m_list->SetItem(row, 2, ToWx(entry.TemplateName));
    m_list->SetItemData(row, entry.RowNumber);
}

void CBatchPanel::RefreshTemplateChoices(const std::u16string& name, bool removed)
{
    if (m_frame == nullptr)
        return;
    if (!removed) {
        m_templates->Clear();
        for (const auto& entry : m_frame->TemplateList())
            m_templates->Append(ToWx(entry.name));
    }
    // The search is case-sensitive. A name that is not found selects the first entry, and an empty
    // combo is left without a selection.
    const int found = m_templates->FindString(ToWx(name), true);
    if (m_templates->GetCount() > 0)
        m_templates->SetSelection(found == wxNOT_FOUND ? 0 : found);
}

void CBatchPanel::UpdateAddButton()
{
    const bool ready = m_sourceText->GetLineLength(0) > 0 && m_targetText->GetLineLength(0) > 0;
    if (ready)
        m_addButton->EnableButton();
    else
        m_addButton->DisableButton();
}

void CBatchPanel::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create a wxPaintDC each time, so it stands before the early returns.
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_frame == nullptr)
        return;
    const wxBitmap& background = m_frame->Background();
    if (!background.IsOk())
        return;
    // Finds where the panel lies on the frame's background and copies that part, so the picture
    // runs on behind the controls. GetSubBitmap needs a rectangle inside the bitmap, hence the
    // intersection: a 600 by 360 panel at (10, 80) over a 620 by 400 picture gets a 600 by 320
    // piece, and its lowest 40 rows stay white.
    int x = 0, y = 0;
    ClientToScreen(&x, &y);
    m_frame->FrameScreenToClient(x, y);
    const wxSize size = GetClientSize();
    const wxRect area = wxRect(x, y, size.x, size.y).Intersect(wxRect(background.GetSize()));
    if (!area.IsEmpty())
        dc.DrawBitmap(background.GetSubBitmap(area), 0, 0, true);
}

void CBatchPanel::OnChooseSource(wxCommandEvent&)
{
    wxDirDialog chooser(this, BatchText(566), wxGetHomeDir());
    if (chooser.ShowModal() == wxID_OK) {
        m_sourceFolder = FromWx(chooser.GetPath());
        // SetValue also raises the text event, so OnSourceTextChanged stores the same path again.
        // Cancelling the chooser keeps what was there.
        m_sourceText->SetValue(chooser.GetPath());
    }
    UpdateAddButton();
}

void CBatchPanel::OnChooseTarget(wxCommandEvent&)
{
    wxDirDialog chooser(this, BatchText(567), wxGetHomeDir());
    if (chooser.ShowModal() == wxID_OK) {
        m_targetFolder = FromWx(chooser.GetPath());
        m_targetText->SetValue(chooser.GetPath());
    }
    UpdateAddButton();
}

void CBatchPanel::OnEditTemplates(wxCommandEvent&)
{
    if (m_frame != nullptr)
        m_frame->ShowTemplateManager(m_templates != nullptr ? FromWx(m_templates->GetValue()) : u"QUIR", 0, nullptr);
}

void CBatchPanel::OnSourceTextChanged(wxCommandEvent&)
{
    m_sourceFolder = FromWx(m_sourceText->GetValue());
    UpdateAddButton();
}

void CBatchPanel::OnTargetTextChanged(wxCommandEvent&)
{
    m_targetFolder = FromWx(m_targetText->GetValue());
    UpdateAddButton();
}

void CBatchPanel::ShowMessage(const wxString& text, long style) { ShowProgramMessage(this, text, style); }

void CBatchPanel::OnAddToList(wxCommandEvent&)
{
    if (m_sourceText->GetLineLength(0) <= 0 || m_targetText->GetLineLength(0) <= 0)
        return;
    std::u16string name = FromWx(m_templates->GetValue());
    if (name.empty())
        name = u"QUIR";  // the built-in template when the list offers none
    int rowNumber = 0;
    // AddPair does the checking and, when it accepts, gives the new entry's number in rowNumber.
    // Each refusal shows its message and returns early, leaving both fields filled for correction.
    switch (m_rules.AddPair(m_sourceFolder, m_targetFolder, name, &rowNumber)) {
    case FolderPairCheck::Missing:
        ShowMessage(BatchText(581), wxOK | wxICON_EXCLAMATION);
        return;
    case FolderPairCheck::NotWritable:
        ShowMessage(ToWx(m_targetFolder) + " " + BatchText(99), wxOK | wxICON_INFORMATION);
        return;
    case FolderPairCheck::Overlaps:
        ShowMessage(BatchText(583), wxOK | wxICON_EXCLAMATION);
        return;
    case FolderPairCheck::NotStorable:
        ShowMessage(ToWx(m_sourceFolder) + " " + BatchText(581), wxOK | wxICON_EXCLAMATION);
        return;
    case FolderPairCheck::Accepted:
        break;
    }
    m_templateName = name;
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    // The count before the insert is the index of the new row: with 3 rows present, the new one
    // gets index 3 and is then selected.
    const long before = m_list->GetItemCount();
    for (const auto& entry : m_rules.Folders().Snapshot())
        if (entry.RowNumber == rowNumber)
            InsertFolderRow(entry);
    m_list->SetItemState(before, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_startButton->EnableButton();
    m_clearButton->EnableButton();
    m_sourceFolder.clear();
    m_targetFolder.clear();
    // ChangeValue raises no text event, so the folder members are cleared and Add is disabled by
    // hand.
    m_sourceText->ChangeValue("");
    m_targetText->ChangeValue("");
    m_addButton->DisableButton();
    Refresh();
    Update();
}

void CBatchPanel::OnItemSelected(wxListEvent& event)
{
    m_selectedRow = static_cast<int>(event.GetIndex());
    m_deleteButton->EnableButton();
}

void CBatchPanel::OnItemDeselected(wxListEvent&)
{
    if (m_list->GetSelectedItemCount() == 0)
        m_deleteButton->DisableButton();
}

void CBatchPanel::OnDelete(wxCommandEvent&)
{
    const long count = m_list->GetItemCount();
    // m_selectedRow is not reset when a row is deselected, so it is checked against the current
    // row count.
    if (count == 0 || m_selectedRow < 0 || m_selectedRow >= count)
        return;
    // The snapshot is taken before anything is removed, so index still names the chosen pair when
    // its watch is ended.
    const auto entries = m_rules.Folders().Snapshot();
    const int index = m_selectedRow;
    m_list->DeleteItem(index);
    if (m_list->GetItemCount() > 0) {
        // Selects the last remaining row: removing row 1 of 5 leaves rows 0 to 3, and row 3
        // becomes the selection and the next one to delete.
        const long last = m_list->GetItemCount() - 1;
        m_list->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_selectedRow = static_cast<int>(last);
    } else {
        m_clearButton->DisableButton();
        m_deleteButton->DisableButton();
        m_startButton->DisableButton();
    }
    if (static_cast<std::size_t>(index) < entries.size()) {
        m_watch->EndWatchFolder(entries[static_cast<std::size_t>(index)].SourceFolder);
        m_rules.Folders().RemoveAt(static_cast<std::size_t>(index));
    }
}

void CBatchPanel::OnClear(wxCommandEvent&)
{
    // Watches are ended while the entries still give their source folders; after Clear the paths
    // would be gone.
    for (const auto& entry : m_rules.Folders().Snapshot())
        m_watch->EndWatchFolder(entry.SourceFolder);
    m_list->DeleteAllItems();
    m_rules.Folders().Clear();
    m_clearButton->DisableButton();
    m_deleteButton->DisableButton();
    m_startButton->DisableButton();
    m_rules.SaveFolderList();
}

void CBatchPanel::OnStart(wxCommandEvent&)
{
    if (m_frame != nullptr)
        m_frame->ShowResultPage();
    // Start stays disabled from here until OnAddToList accepts another pair.
    m_startButton->DisableButton();
    m_rules.PrepareStart();
    // The context has to exist before the first watch begins, since events without one reach no
    // rule. The batch step is requested last, when rules and watches are ready.
    MakeWatchContext();
    // A pair is watched from its first Start on, until its row goes.
    for (const auto& entry : m_rules.Folders().Snapshot())
        m_watch->BeginWatchFolder(entry.SourceFolder);
    if (m_frame != nullptr)
        m_frame->RequestBatchStep();
    SaveLastQUIRTemplate(FromWx(m_templates->GetValue()));
}

void CBatchPanel::OnDropFiles(wxDropFilesEvent& event)
{
    if (event.GetNumberOfFiles() < 1)
        return;
    // Only the first dropped path counts, and only if it is a folder. The drop point picks the
    // field; SetValue raises its text event, which updates the folder member and the Add button.
    const wxString path = event.GetFiles()[0];
    if (!wxFileName::DirExists(path))
        return;
    const wxPoint at = event.GetPosition();
    if (m_sourceText->GetRect().Contains(at))
        m_sourceText->SetValue(path);
    else if (m_targetText->GetRect().Contains(at))
        m_targetText->SetValue(path);
}

void CBatchPanel::OnTemplateSelected(wxCommandEvent&)
{
    // Keeps at most 127 UTF-16 units of the name. This sets the application's file history only;
    // SaveLastQUIRTemplate is called in OnStart.
    if (auto* app = dynamic_cast<CTovikApp*>(wxTheApp))
        app->GetFileHistory().QUIRTpl = FromWx(m_templates->GetValue()).substr(0, 127);
}

int CBatchPanel::NextJobId()
{
    if (auto* app = dynamic_cast<CTovikApp*>(wxTheApp))
        return app->NextJobId();
    return FallbackJobIds().Next();
}

int CBatchPanel::QueueBatchFolders()
{
    if (m_frame == nullptr)
        return 0;
    return m_rules.QueueBatchFolders(m_frame->Dispatcher(), *this, [this] { return NextJobId(); });
}

void CBatchPanel::QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow& row)
{
    if (m_frame == nullptr)
        return;
    // The row is handed over first, so the task list has it before the job
    // starts; it runs after AddJob, so the task list finds the queued record.
    TaskRowRequest request;
    // A job can have several files; the row shows the first source and the first target, or empty
    // text when there is none.
    request.Source = row.sources.empty() ? std::u16string() : row.sources[0];
    request.Target = row.targets.empty() ? std::u16string() : row.targets[0];
    request.JobId = row.jobId;
    request.JobType = row.type;
    request.JobKind = row.kind;
    request.RowFlags = row.state == kJobStopped ? 4 : 0;
    request.ScriptText = row.scriptPath;
    request.OutputText = row.scriptPath.empty() ? std::u16string() : row.outputPath;
    // The task page comes forward only for rows of batch origin without a script.
    const bool showTasks = row.origin == kJobBatch && row.scriptPath.empty();
    // request is captured by value because row may be gone by the time the lambda runs.
    CallAfter([this, request, showTasks] {
        if (m_frame == nullptr)
            return;
        m_frame->AddTaskRow(request);
        if (showTasks)
            m_frame->ShowResultPage();
    });
    m_frame->AddJob(std::move(record));
}

void CBatchPanel::ReportScriptFailure(const std::u16string& script)
{
    CallAfter([this, script] {
        if (m_frame == nullptr)
            return;
        auto* tasks = dynamic_cast<IResultPage*>(m_frame->Page(PageIndex::Result));
        if (tasks == nullptr)
            return;
        JobInfoRecord record{};
        record.Type = kJobInfoScriptUnreadable;
        // Cut to one character under kJobInfoTextChars, which leaves room for the terminating
        // zero.
        CopyJobText(record.FileText, script.substr(0, kJobInfoTextChars - 1).c_str());
        tasks->OnJobInfo(record);
    });
}

void CBatchPanel::ReportRefusedFile(const std::u16string& path)
{
    // A message box belongs on the UI thread, and posting it lets the caller go on without waiting
    // for the user.
    CallAfter([this, path] { ShowMessage(ToWx(path) + " " + BatchText(581), wxOK | wxICON_EXCLAMATION); });
}

void CBatchPanel::HandleSourceAfterJob(int32_t result, const std::u16string& source, const std::u16string& target)
{
    m_rules.HandleSourceAfterJob(result, source, target);
}

int CBatchPanel::ResumeJobHistory(int state)
{
    if (m_frame != nullptr)
        m_frame->ShowResultPage();
    // The leading :: selects the free function; without it the name would find this method. The
    // panel passes itself along, as it does in QueueBatchFolders.
    return ::ResumeJobHistory(JobHistoryPath(), DefaultJobHistoryFolders(), state, *this,
                              [this] { return NextJobId(); });
}

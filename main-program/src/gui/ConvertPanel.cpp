/*
 * Runs the page that turns one source file into one .quir job. Typing, dialogs, drops and the
 * command line all end in the three path members, which the text fields mirror; OnStart validates
 * them, queues a job record with a matching task row, saves the history and empties the page.
 * SetValue fires the text handlers while ChangeValue does not, and much of the code depends on
 * choosing the right one. LoadJob and BuildJobModel translate between the fields and the linked
 * job structures.
 */
#include "ConvertPanel.h"

#include <sys/stat.h>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>

#include "ConvertChecks.h"
#include "ConvertRules.h"
#include "JobIds.h"
#include "JobStartRecord.h"
#include "MainFolders.h"
#include "PathRules.h"
#include "TaskList.h"
#include "TemplateLists.h"
#include "TovikApp.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "jobdeck/JobModel.h"
#include "platform/CodePage.h"

namespace {

// A path that cannot be converted to UTF-8 becomes empty and counts as no file. Directories are
// refused as well, while a link to a regular file passes, since stat follows links.
bool IsFileAt(const std::u16string& path)
{
    struct stat st {};
    const std::string native = platform::Utf16ToUtf8(path).value_or(std::string());
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char* AnsiCopy(const std::u16string& text)
{
    return jobdeck::CopyJobText(AnsiPath(text).c_str());
}

// Both a null pointer and text that cannot be converted give an empty string, so LoadJob can pass
// job fields on unchecked.
std::u16string FromAnsi(const char* text)
{
    return text == nullptr ? std::u16string() : platform::AnsiToUtf16(text).value_or(std::u16string());
}

// Job ids when the page runs without the program's application object.
JobIdCounter& SpareJobIds()
{
    // The counter is static so that ids go on counting across calls instead of starting again for
    // each job.
    static JobIdCounter ids;
    return ids;
}

// Builds all image names from one stem: "Add" gives Add.png, Add_click.png, Add_focus.png and
// Add_disabled.png. A button that starts disabled needs both the disabled picture at construction
// and the DisableButton call.
CTovikStaticBitmap* PageButton(wxWindow* parent, int id, const wxString& stem, wxPoint pos, wxSize size,
                               bool enabled)
{
    auto* button = new CTovikStaticBitmap(parent, id, LoadUIBitmap(stem + (enabled ? ".png" : "_disabled.png")), pos,
                                          size, wxBORDER_NONE);
    button->SetNormalBitmap(LoadUIBitmap(stem + ".png"));
    button->SetClickBitmap(LoadUIBitmap(stem + "_click.png"));
    button->SetFocusBitmap(LoadUIBitmap(stem + "_focus.png"));
    button->SetDisabledBitmap(LoadUIBitmap(stem + "_disabled.png"));
    if (!enabled)
        button->DisableButton();
    return button;
}

// A wx filter is a chain of label|pattern pairs. This piece starts with the bar that ends the
// label before it and ends with the bar that opens the next pair.
const char kSourceWildcard[] =
    "|*.pdf;*.zid;*.tif;*.tiff;*.jpg;*.jpeg;*.png;*.bmp;*.zip;*.rar;*.txt;*.epub;*.doc;*.docx;*.xls;*.xlsx;*.ppt;"
    "*.pptx;*.wps;*.dps;*.et;*.eio;*.rtf;*.djvu|";
// Unlike the source patterns, this has no closing bar, so it can also stand as the last pair, as
// in the cover dialog; SourceFilters adds the bar itself. Several spellings are listed because
// file name matching can be case-sensitive.
const char kImagePatterns[] =
    "(*.tif;*.tiff;*.jpg;*.jpeg;*.png;*.bmp)|*.tif;*.TIF;*.Tif;*.tiff;*.TIFF;*.Tiff;*.jpg;*.JPG;*.Jpg;*.jpeg;"
    "*.JPEG;*.Jpeg;*.png;*.PNG;*.Png;*.bmp;*.BMP;*.Bmp";

wxString SourceFilters()
{
    auto t = [](int n) { return ToWx(LoadUIText(n)); };
    wxString w;
    w << t(314) << kSourceWildcard;
    w << "PDF " << t(294) << "(*.pdf)|*.pdf;*.PDF;*.Pdf|";
    w << "ZID " << t(294) << "(*.zid)|*.zid|";
    w << "MS Office " << t(294)
      << "(*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx|";
    w << t(311) << kImagePatterns << "|";
    w << t(398) << "(*.zip;*.rar)|*.zip;*.ZIP;*.Zip;*.rar;*.RAR;*.Rar|";
    w << t(293) << "(*.txt)|*.txt;*.TXT;*.Txt|";
    w << "EPUB " << t(294) << "(*.epub)|*.epub;*.EPUB;*.Epub;*.ePub|";
    w << t(613) << "(*.wps;*.dps;*.et)|*.wps;*.WPS;*.Wps;*.dps;*.DPS;*.Dps;*.et;*.ET;*.Et|";
    w << t(615) << "(*.eio)|*.eio;*.EIO;*.Eio|";
    w << t(616) << "(*.rtf)|*.rtf;*.RTF;*.Rtf|";
    // The last pair must not end with a bar, or wx would see an unfinished pair after it.
    w << t(618) << "(*.DjVu)|*.djvu;*.DJVU;*.DjVu";
    return w;
}

}  // namespace

wxBEGIN_EVENT_TABLE(CConvertPanel, wxPanel)
    EVT_PAINT(CConvertPanel::OnPaint)
    EVT_TEXT(kIdConvertTarget, CConvertPanel::OnTargetTextChanged)
    EVT_TEXT(kIdConvertCoverText, CConvertPanel::OnCoverTextChanged)
    EVT_COMBOBOX(kIdConvertTemplate, CConvertPanel::OnTemplateSelected)
    EVT_DROP_FILES(CConvertPanel::OnDropFiles)
wxEND_EVENT_TABLE()

CConvertPanel::CConvertPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_frame(dynamic_cast<CTovikMainFrame*>(parent))
{
    SetBackgroundColour(*wxWHITE);
    // This style leaves the background to OnPaint and is what wxAutoBufferedPaintDC requires, so
    // OnPaint has to clear the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CreateControls();
    // The event table covers only the target and cover fields; the source field gets its handler
    // here, once the control exists.
    m_sourceText->Bind(wxEVT_TEXT, &CConvertPanel::OnSourceTextChanged, this);
}

CConvertPanel::~CConvertPanel() = default;

void CConvertPanel::CreateControls()
{
    auto text = [this](int id, int y) {
        return new wxTextCtrl(this, id, "", wxPoint(2, y), wxSize(470, 22), 0, wxDefaultValidator, "text");
    };
    const wxSize buttonSize(103, 27);
    m_sourceText = text(kIdConvertSource, 6);
    m_add = PageButton(this, kIdConvertAdd, "Add", wxPoint(488, 3), buttonSize, true);
    m_targetText = text(kIdConvertTarget, 45);
    m_save = PageButton(this, kIdConvertSave, "Save", wxPoint(488, 42), buttonSize, true);
    m_templates = new wxComboBox(this, kIdConvertTemplate, "", wxPoint(280, 84), wxSize(192, -1), 0, nullptr,
                                 wxCB_READONLY, wxDefaultValidator, "comboBox");
    m_custom = PageButton(this, kIdConvertCustom, "Custom", wxPoint(488, 81), buttonSize, true);
    m_coverText = text(kIdConvertCoverText, 123);
    m_cover = PageButton(this, kIdConvertCover, "Cover", wxPoint(488, 120), buttonSize, true);
    // Start is the only button created disabled, because the page opens with empty fields;
    // SetStartState enables it later.
    m_start = PageButton(this, kIdConvertStart, "Start", wxPoint(400, 292), wxSize(207, 61), false);
    // Mouse events do not travel up to the parent window as command events do, so the handler is
    // bound on each button and not in the event table.
    for (CTovikStaticBitmap* button : {m_add, m_save, m_custom, m_cover, m_start})
        button->Bind(wxEVT_LEFT_UP, &CConvertPanel::OnButtonUp, this);
    // The template list's names; the last template used when it is one of them, else "QUIR".
    if (m_frame != nullptr) {
        for (const TemplateListEntry& entry : m_frame->TemplateList())
            m_templates->Append(ToWx(entry.name));
    }
    // The file history the application read at its start holds the last
    // template ([FileHistory] QUIRTpl); the file is read only without it.
    const FileHistoryRecord* history = History();
    const wxString last = ToWx(history != nullptr ? history->QUIRTpl : GetLastQUIRTemplate());
    int at = m_templates->FindString(last, true);
    if (at == wxNOT_FOUND)
        at = m_templates->FindString("QUIR", true);
    // A read-only choice shows only its entries: "QUIR" becomes one when the list lacks it.
    if (at == wxNOT_FOUND)
        at = m_templates->Append("QUIR");
    // SetSelection sends no event, so falling back to "QUIR" here does not overwrite the template
    // remembered in the history.
    m_templates->SetSelection(at);
    DragAcceptFiles(true);
}

void CConvertPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

// Returns null when the application object is not a CTovikApp. Every caller has to test for that
// and go on without a history.
FileHistoryRecord* CConvertPanel::History()
{
    auto* app = dynamic_cast<CTovikApp*>(wxTheApp);
    return app != nullptr ? &app->GetFileHistory() : nullptr;
}

void CConvertPanel::Message(const std::u16string& path, int message)
{
    const std::u16string text = path.empty() ? LoadUIText(message) : path + u" " + LoadUIText(message);
    ShowProgramMessage(nullptr, ToWx(text), wxOK | wxICON_INFORMATION | wxCENTRE);
}

void CConvertPanel::SetStartState()
{
    if (IsReady())
        m_start->EnableButton();
    else
        m_start->DisableButton();
}

void CConvertPanel::OnSourceTextChanged(wxCommandEvent&)
{
    m_sourcePath = FromWx(m_sourceText->GetValue());
    // The target is derived only once the text names an existing file, so a half-typed path leaves
    // the target alone. ChangeValue keeps OnTargetTextChanged from running, and m_targetPath is
    // therefore set by hand first.
    if (IsFileAt(m_sourcePath)) {
        m_targetPath = DerivedTarget(m_sourcePath);
        m_targetText->ChangeValue(ToWx(m_targetPath));
    }
    SetStartState();
}

void CConvertPanel::OnTargetTextChanged(wxCommandEvent&)
{
    m_targetPath = FromWx(m_targetText->GetValue());
    SetStartState();
}

// The Start state is not recomputed here, as a job may go without a cover: BuildJobModel simply
// leaves out an empty one.
void CConvertPanel::OnCoverTextChanged(wxCommandEvent&) { m_coverPath = FromWx(m_coverText->GetValue()); }

void CConvertPanel::OnTemplateSelected(wxCommandEvent&)
{
    if (FileHistoryRecord* history = History())
        history->QUIRTpl = FromWx(m_templates->GetValue()).substr(0, 127);
}

// m_sourcePath is not assigned here but by the text handler that SetValue triggers, so replacing
// SetValue with ChangeValue would leave the old source in place. A path that is no regular file
// still shows in the field, but the target stays as it was.
void CConvertPanel::SetSource(const std::u16string& path)
{
    m_sourceText->SetValue(ToWx(path));  // runs OnSourceTextChanged
    if (IsFileAt(path)) {
        m_targetPath = DerivedTarget(path);
        m_targetText->ChangeValue(ToWx(m_targetPath));
        SetStartState();
    }
}

void CConvertPanel::OnButtonUp(wxMouseEvent& event)
{
    // Skip lets the button's own mouse handling see the release too.
    event.Skip();
    auto* button = dynamic_cast<CTovikStaticBitmap*>(event.GetEventObject());
    // A click counts only if the button is enabled and the mouse is released inside it. On a
    // button 103 wide, a release at x = 110 does nothing, so the user can drag off to cancel.
    if (button == nullptr || !button->IsEnabled() || !button->GetClientRect().Contains(event.GetPosition()))
        return;
    // The handlers may open modal dialogs: they run after this event.
    CallAfter([this, id = button->GetId()] {
        // Only the button's id is carried into this delayed call, since the mouse event is no
        // longer valid by then.
        switch (id) {
        case kIdConvertAdd: OnChooseSource(); break;
        case kIdConvertSave: OnChooseTarget(); break;
        case kIdConvertCustom: OnEditTemplates(); break;
        case kIdConvertCover: OnChooseCover(); break;
        case kIdConvertStart: OnStart(); break;
        default: break;
        }
    });
}

void CConvertPanel::OnChooseSource()
{
    FileHistoryRecord* history = History();
    wxFileDialog dialog(this, ToWx(LoadUIText(561)), history ? ToWx(history->Directory) : wxString(),
                        ToWx(m_sourcePath), SourceFilters(), wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    dialog.SetFilterIndex(0);
    dialog.Centre();
    if (dialog.ShowModal() == wxID_OK)
        SetSource(FromWx(dialog.GetPath()));
}

void CConvertPanel::OnChooseTarget()
{
    m_targetPath = FromWx(m_targetText->GetValue());
    std::u16string file = m_sourcePath;
    if (!m_targetPath.empty())
        file = DerivedTarget(m_sourcePath);
    FileHistoryRecord* history = History();
    // The dialog itself does not ask about overwriting, as wxFD_OVERWRITE_PROMPT is not set; that
    // question comes in ValidateJob when the job is started.
    wxFileDialog dialog(this, ToWx(LoadUIText(562)), history ? ToWx(history->DstDirectory) : wxString(),
                        ToWx(FileNameOf(file)), "QUIR " + ToWx(LoadUIText(294)) + "(*.quir)|*.quir",
                        wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    std::u16string name, folder;
    // The folder of the current target, or of the source when there is no target, takes precedence
    // over the remembered DstDirectory given to the dialog above.
    SplitPathName(m_targetPath.empty() ? m_sourcePath : m_targetPath, name, folder);
    if (!folder.empty() && folder != name)
        dialog.SetDirectory(ToWx(folder));
    dialog.Centre();
    if (dialog.ShowModal() == wxID_OK) {
        m_targetPath = FromWx(dialog.GetPath());
        // SetValue runs OnTargetTextChanged, which also updates the Start button.
        m_targetText->SetValue(ToWx(m_targetPath));
    }
}

void CConvertPanel::OnChooseCover()
{
    FileHistoryRecord* history = History();
    wxFileDialog dialog(this, ToWx(LoadUIText(564)), history ? ToWx(history->Directory) : wxString(),
                        ToWx(m_coverPath), ToWx(LoadUIText(311)) + kImagePatterns, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.Centre();
    if (dialog.ShowModal() == wxID_OK) {
        m_coverPath = FromWx(dialog.GetPath());
        m_coverText->SetValue(ToWx(m_coverPath));
    }
}

void CConvertPanel::OnEditTemplates()
{
    // The frame's template-manager command opens the dialog; changes come back
    // through RefreshTemplateChoices.
    if (m_frame != nullptr)
        m_frame->ShowTemplateManager(m_templates != nullptr ? FromWx(m_templates->GetValue()) : u"QUIR", 0, nullptr);
}

// With keep false the choices are rebuilt from the frame's list; with keep true only the selection
// moves. If the frame's list has no such name, the first entry is selected and message 48 is
// shown.
void CConvertPanel::RefreshTemplateChoices(const std::u16string& name, bool keep)
{
    if (m_frame == nullptr || m_templates == nullptr)
        return;
    const std::vector<TemplateListEntry>& list = m_frame->TemplateList();
    if (!keep) {
        m_templates->Clear();
        for (const TemplateListEntry& entry : list)
            m_templates->Append(ToWx(entry.name));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            const int at = m_templates->FindString(ToWx(name), true);
            if (at != wxNOT_FOUND)
                m_templates->SetSelection(at);
            return;
        }
    }
    if (m_templates->GetCount() > 0)
        m_templates->SetSelection(0);
    Message(u"", 48);
}

// Only the first dropped path is used, and the drop point decides which field takes it. A refused
// path either shows the message from DropOnField or, when take is false without a message, is
// ignored silently.
void CConvertPanel::DropFiles(const wxPoint& at, const wxArrayString& paths)
{
    if (paths.empty())
        return;
    const std::u16string path = FromWx(paths[0]);
    if (!IsAbsoluteDropPath(path))
        return;
    const ConvertField field = ConvertFieldAt(at.x, at.y);
    const DropOutcome outcome = DropOnField(field, path);
    if (outcome.message != 0) {
        Message(path, outcome.message);
        return;
    }
    if (!outcome.take)
        return;
    // Each branch goes through SetValue, directly or in SetSource, so the text handlers store the
    // path just as if it had been typed.
    if (field == ConvertField::Source)
        SetSource(path);
    else if (field == ConvertField::Target)
        m_targetText->SetValue(ToWx(path));
    else if (field == ConvertField::Cover)
        m_coverText->SetValue(ToWx(path));
}

void CConvertPanel::OnDropFiles(wxDropFilesEvent& event)
{
    wxArrayString paths;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        paths.Add(event.GetFiles()[i]);
    DropFiles(event.GetPosition(), paths);
}

bool CConvertPanel::ValidateJob()
{
    // A message number other than 0 ends the job at once, while askReplace leaves the decision to
    // the user, whose answer becomes the result.
    const ConvertCheck check = CheckConvertJob(m_sourcePath, m_targetPath, m_coverPath);
    if (check.message != 0) {
        Message(check.path, check.message);
        return false;
    }
    if (check.askReplace)
        return AskProgramQuestion(nullptr, ToWx(check.target + u" " + LoadUIText(47)));
    return true;
}

void CConvertPanel::OnStart()
{
    if (!ValidateJob() || m_sourcePath.empty() || m_targetPath.empty())
        return;
    // The extension is added before QueueJob reads m_targetPath, so record, task row and field all
    // carry the same name.
    if (!HasQuirExtension(m_targetPath)) {
        m_targetPath = WithQuirExtension(m_targetPath);
        m_targetText->ChangeValue(ToWx(m_targetPath));
    }
    if (m_frame != nullptr)
        m_frame->ShowResultPage();
    // This must come before ClearFields, which empties the path members that QueueJob reads.
    QueueJob();
    const std::u16string templateName = FromWx(m_templates->GetValue());
    ClearFields();
    SaveLastQUIRTemplate(templateName);
}

void CConvertPanel::QueueJob()
{
    auto* app = dynamic_cast<CTovikApp*>(wxTheApp);
    // One id goes into both the job record and the task row, which ties the row to its job.
    const int jobId = app != nullptr ? app->NextJobId() : SpareJobIds().Next();
    const std::u16string templateName = FromWx(m_templates->GetValue());
    auto record = std::make_unique<JobStartRecord>();
    // The checks refused every path the record cannot hold.
    record->AppendSource(m_sourcePath, templateName.substr(0, kJobTextChars - 1));
    // The template name passed above is cut to kJobTextChars - 1 units, leaving one place for a
    // terminator.
    record->AppendTarget(m_targetPath);
    record->SetPictureFile(m_coverPath);
    record->SetTargetPath(m_targetPath);
    record->JobId = jobId;
    record->Type = kJobConvert;
    record->Kind = IsOfficeDocumentFile(m_sourcePath) ? 1 : 0;
    TaskRowRequest row;
    row.Source = m_sourcePath;
    row.Target = m_targetPath;
    row.JobId = jobId;
    row.JobType = kJobConvert;
    // Kind is read from the record here because AddJob below takes the record over; after the move
    // the pointer is null.
    row.JobKind = record->Kind;
    if (m_frame != nullptr) {
        m_frame->AddJob(std::move(record));
        m_frame->AddTaskRow(row);
    }
    // The history is written even when there is no frame to take the job. Directory becomes the
    // folder in which the next source and cover dialogs open.
    if (FileHistoryRecord* history = History()) {
        std::u16string name, folder;
        SplitPathName(m_sourcePath, name, folder);
        history->Directory = folder;
        history->FileName = m_sourcePath;
        history->QUIRTpl = templateName.substr(0, 127);
        SaveFileHistory(history);
    }
}

void CConvertPanel::ClearFields()
{
    // SetValue runs the text handlers, which is harmless with empty text: IsFileAt refuses an
    // empty path, so no target is derived from it.
    m_sourceText->SetValue("");
    m_targetText->SetValue("");
    m_coverText->SetValue("");
    m_sourcePath.clear();
    m_targetPath.clear();
    m_coverPath.clear();
    SetStartState();
}

void CConvertPanel::FillFromCommandLine(const std::u16string* text)
{
    // The frame hands the text after "Convert"; the reader wants the word back.
    if (text == nullptr)
        return;
    // Each path becomes a job of its own through the same OnStart as a click, with the same checks
    // and questions. A successful start empties the fields before the next path is filled in;
    // after a refused one, SetSource replaces the source.
    for (const std::u16string& path : ReadConvertCommand(u"Convert " + *text)) {
        SetSource(path);
        m_targetPath = DerivedTarget(path);
        m_targetText->ChangeValue(ToWx(m_targetPath));
        SetStartState();
        OnStart();
    }
}

// Fills the page from a stored job, the reverse of BuildJobModel. ChangeValue is used throughout
// because the source handler would otherwise replace the loaded target with a derived one. Without
// a zid the page ends up empty and ps is ignored.
void CConvertPanel::LoadJob(CZidJob* zid, CPsJob* ps, CPageMerge*)
{
    m_sourcePath.clear();
    m_targetPath.clear();
    m_coverPath.clear();
    m_sourceText->ChangeValue("");
    m_targetText->ChangeValue("");
    m_coverText->ChangeValue("");
    if (zid != nullptr) {
        m_targetPath = FromAnsi(zid->ZidFile);
        m_targetText->ChangeValue(ToWx(m_targetPath));
        // The field holds one source, so if several items are not marked as cover, the last one in
        // the list stays; the same goes for covers.
        for (CPsFileItem* item = zid->PsFiles; item != nullptr; item = item->Next) {
            if (item->IsCover == 1) {
                m_coverPath = FromAnsi(item->PsFile);
                m_coverText->ChangeValue(ToWx(m_coverPath));
            } else {
                m_sourcePath = FromAnsi(item->PsFile);
                m_sourceText->ChangeValue(ToWx(m_sourcePath));
            }
        }
        // JobParameter holds the template name. Each job in the chain sets the selection in turn,
        // so the last one whose name is found decides it, and unknown names bring up message 48.
        for (CPsJob* job = ps; job != nullptr; job = job->Next)
            RefreshTemplateChoices(FromAnsi(job->JobParameter), true);
    }
    SetStartState();
}

// Hands the fields out as newly allocated structures; the page keeps no pointer to them. The
// outputs are set to null before the checks, so a refused path leaves the caller with null
// pointers and not stale ones.
bool CConvertPanel::BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge)
{
    if (zid == nullptr || ps == nullptr || merge == nullptr)
        return false;
    *zid = nullptr;
    *ps = nullptr;
    *merge = nullptr;
    const std::u16string templateName = FromWx(m_templates->GetValue());
    // All three paths are checked before anything is allocated, so the early return has nothing to
    // release.
    for (const std::u16string* path : {&m_sourcePath, &m_targetPath, &m_coverPath}) {
        if (!FitsJobRecord(*path)) {
            Message(*path, 12);
            return false;
        }
    }
    auto* job = new CZidJob;
    job->ZidFile = AnsiCopy(m_targetPath);
    job->Type = 1;
    // tail points at the link to fill next. With a cover the list is cover, then source; without
    // one, the source goes straight into PsFiles.
    CPsFileItem** tail = &job->PsFiles;
    if (!m_coverPath.empty()) {
        auto* cover = new CPsFileItem;
        cover->PsFile = AnsiCopy(m_coverPath);
        cover->PageNumberStart = 1;
        cover->PageNumberEnd = 1;
        cover->IsCover = 1;
        *tail = cover;
        tail = &cover->Next;
    }
    auto* source = new CPsFileItem;
    source->PsFile = AnsiCopy(m_sourcePath);
    // The source runs from page 1 to -1, whereas the cover above is limited to page 1.
    source->PageNumberStart = 1;
    source->PageNumberEnd = -1;
    *tail = source;
    auto* psJob = new CPsJob;
    psJob->PsFile = AnsiCopy(m_sourcePath);
    // The template name travels in JobParameter, where LoadJob looks for it when the job is opened
    // again.
    psJob->JobParameter = AnsiCopy(templateName);
    *zid = job;
    *ps = psJob;
    return true;
}

std::unique_ptr<IMainPage> MakeConvertPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return std::make_unique<CConvertPanel>(parent, id, pos, size);
}

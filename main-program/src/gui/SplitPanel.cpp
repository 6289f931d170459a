/*
 * Runs the page that splits one source document into several target files, each list row holding a
 * target and its first and last page. The list is the working store: page numbers live only as
 * cell text, while a row's full path sits in m_rowKeys under the key kept as its item data. Edits
 * read the cells into ranges, let the split rules change them and write them back. Saving,
 * checking and starting a job work from one snapshot of the controls. The source and cover paths
 * are copied from their fields by text events, and a small adapter at the end offers the panel to
 * the main frame.
 */
#include "SplitPanel.h"

#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MeldRules.h"
#include "PageCommon.h"
#include "PathRules.h"
#include "SplitRules.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "jobdeck/JobModel.h"
#include "settings_env/FileIO.h"

namespace {

// Exclusive limit used by OnTemplatePicked: a name of 127 characters is recorded in the history,
// one of 128 is not.
constexpr std::size_t kSplitHistoryTemplateChars = 128;

// Widens the decimal text one character at a time, which is enough because digits and the minus
// sign are plain ASCII; 12 becomes u"12".
std::u16string SplitNumberText(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string SplitFileNameOf(const std::u16string& path)
{
    std::u16string name, folder;
    SplitPathName(path, name, folder);
    return name;
}

// Accepts a leading slash or backslash, or an ASCII letter followed by a colon. "/a.pdf" and
// "C:a.pdf" pass, "a.pdf" does not. The empty test has to come first because path[0] is read next.
bool SplitIsAbsolute(const std::u16string& path)
{
    if (path.empty())
        return false;
    if (path[0] == u'/' || path[0] == u'\\')
        return true;
    const char16_t c = path[0];
    return path.size() > 1 && path[1] == u':' && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
}

bool SplitIsCoverPicture(const std::u16string& path)
{
    for (const char16_t* ext : {u"jpg", u"jpeg", u"tif", u"tiff", u"bmp", u"png"})
        if (PageHasExtension(path, ext))
            return true;
    return false;
}

// Starts with the bracketed part of a filter description, so OnChooseCover must put the
// descriptive text in front of it. The case variants are spelled out for file systems and dialogs
// that match names by case.
const wxString kSplitImageWildcard =
    "(*.tif;*.tiff;*.jpg;*.jpeg;*.png;*.bmp)|*.tif;*.TIF;*.Tif;*.tiff;*.TIFF;*.Tiff;*.jpg;*.JPG;*.Jpg;*.jpeg;*.JPEG;"
    "*.Jpeg;*.png;*.PNG;*.Png;*.bmp;*.BMP;*.Bmp";

}  // namespace

CSplitPanel::CSplitPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"), m_background(PageBackgroundPicture())
{
    CreateControls();
}

// The context menu is created on demand and attached to no window, so the panel frees it itself;
// deleting a null pointer does nothing if it was never opened.
CSplitPanel::~CSplitPanel() { delete m_menu; }

// Creates the controls first, then binds the handlers, then sets the starting state. The order
// matters because ResetPage changes the text fields, and their handlers reach for the add and
// start buttons and the cover check box.
bool CSplitPanel::CreateControls()
{
    m_source = new wxTextCtrl(this, kIdSplitSource, "", wxPoint(2, 6), wxSize(470, 22));
    m_browse = MakePageButton(this, kIdSplitBrowse, "Browse", wxPoint(488, 3), wxSize(103, 27));
    m_template = new wxComboBox(this, kIdSplitTemplate, "", wxPoint(280, 45), wxSize(192, -1), 0, nullptr,
                                wxCB_READONLY);
    // Runs before the combo box handler is bound and picks by code, which sends no wxEVT_COMBOBOX,
    // so filling the list does not overwrite the remembered template.
    FillTemplateChoice();
    m_custom = MakePageButton(this, kIdSplitCustom, "Custom", wxPoint(488, 42), wxSize(103, 27));
    m_list = new CTovikListCtrl(this, kIdSplitList, wxPoint(2, 87), wxSize(470, 120), wxLC_REPORT);
    // Automatic sorting is switched off because rows are appended at the end and their order is
    // the order of the page ranges; a self-sorting list would put a new row elsewhere.
    m_list->SetWindowStyleFlag(m_list->GetWindowStyleFlag() & ~(wxLC_SORT_ASCENDING | wxLC_SORT_DESCENDING));
    m_list->InsertColumn(0, PageText(584), wxLIST_FORMAT_LEFT, 290);
    m_list->InsertColumn(1, PageText(586), wxLIST_FORMAT_LEFT, 60);
    m_list->InsertColumn(2, PageText(587), wxLIST_FORMAT_LEFT, 60);
    m_add = MakePageButton(this, kIdSplitAdd, "Add", wxPoint(488, 87), wxSize(103, 27));
    m_delete = MakePageButton(this, kIdSplitDelete, "Delete", wxPoint(488, 123), wxSize(103, 27));
    m_clear = MakePageButton(this, kIdSplitClear, "Clear", wxPoint(488, 162), wxSize(103, 27));
    // The expand and collapse arrows occupy the same spot, and ToggleAdvanced shows just one of
    // them at a time.
    m_expand = MakePageButton(this, kIdSplitExpand, "Advanced_expand", wxPoint(2, 216), wxSize(19, 19), false);
    m_collapse = MakePageButton(this, kIdSplitCollapse, "Advanced", wxPoint(2, 216), wxSize(19, 19), false);
    m_advancedCaption = new wxStaticText(this, wxID_ANY, PageText(139), wxPoint(25, 216));
    m_cover = new wxTextCtrl(this, kIdSplitCoverField, "", wxPoint(2, 246), wxSize(470, 22));
    m_coverButton = MakePageButton(this, kIdSplitCover, "Cover", wxPoint(488, 243), wxSize(103, 27));
    m_allCovers = new wxCheckBox(this, wxID_ANY, PageText(108), wxPoint(2, 282), wxDefaultSize, 0,
                                 wxDefaultValidator, "check");
    m_start = MakePageButton(this, kIdSplitStart, "Start04", wxPoint(400, 292), wxSize(207, 61));
    // Ten pixels below the top of the 19 pixel arrows, so the painted separator runs level with
    // about their middle.
    m_separatorY = 216 + 10;

    // These buttons act when the mouse is released, so a press can still be called off by moving
    // away; the two arrows below act on the press.
    for (CTovikStaticBitmap* button : {m_browse, m_custom, m_add, m_delete, m_clear, m_coverButton, m_start})
        button->Bind(wxEVT_LEFT_UP, &CSplitPanel::OnButtonUp, this);
    m_expand->Bind(wxEVT_LEFT_DOWN, &CSplitPanel::OnArrowDown, this);
    m_collapse->Bind(wxEVT_LEFT_DOWN, &CSplitPanel::OnArrowDown, this);
    Bind(wxEVT_PAINT, &CSplitPanel::OnPaint, this);
    Bind(wxEVT_DROP_FILES, &CSplitPanel::OnDropFilesEvent, this);
    m_template->Bind(wxEVT_COMBOBOX, &CSplitPanel::OnTemplatePicked, this);
    m_source->Bind(wxEVT_TEXT, &CSplitPanel::OnSourceEdited, this);
    m_cover->Bind(wxEVT_TEXT, &CSplitPanel::OnCoverEdited, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CSplitPanel::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CSplitPanel::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CSplitPanel::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CSplitPanel::OnListRightClick, this);
    // Binds the whole id range from add to clear, so the menu ids must stay within these two ends;
    // OnMenu ignores an id it has no case for.
    Bind(wxEVT_MENU, &CSplitPanel::OnMenu, this, kIdSplitMenuAdd, kIdSplitMenuClear);
    // The buttons' commands reach the handlers of their clicks (add is reached by its click only).
    for (int id : {kIdSplitBrowse, kIdSplitDelete, kIdSplitClear, kIdSplitCustom, kIdSplitCollapse, kIdSplitExpand,
                   kIdSplitCover, kIdSplitStart})
        Bind(wxEVT_BUTTON, &CSplitPanel::OnButtonCommand, this, id);

    // Sets by hand the same visibility that ToggleAdvanced gives the collapsed state, and the two
    // have to stay in step.
    m_collapse->Hide();
    m_cover->Hide();
    m_coverButton->Hide();
    m_allCovers->Hide();
    m_allCovers->Disable();
    DragAcceptFiles(true);
    ResetPage();
    return true;
}

// Picks the remembered template, else the one named "QUIR", else the first entry. The lookups are
// case-sensitive. Without a main frame there is no template list, and the box is left as it is.
void CSplitPanel::FillTemplateChoice()
{
    CTovikMainFrame* frame = PageFrame(this);
    if (frame == nullptr)
        return;
    m_template->Clear();
    for (const TemplateListEntry& entry : frame->TemplateList())
        m_template->Append(ToWx(entry.name));
    const FileHistoryRecord* history = PageFileHistory();
    const wxString stored = ToWx(history != nullptr ? history->QUIRTpl : GetLastQUIRTemplate());
    if (m_template->FindString(stored, true) != wxNOT_FOUND)
        m_template->SetStringSelection(stored);
    else if (m_template->FindString("QUIR", true) != wxNOT_FOUND)
        m_template->SetStringSelection("QUIR");
    else if (m_template->GetCount() > 0)
        m_template->SetSelection(0);
}

// --- rows ---

std::u16string CSplitPanel::Cell(long row, int column) const { return FromWx(m_list->GetItemText(row, column)); }

void CSplitPanel::SetCell(long row, int column, const std::u16string& text)
{
    m_list->SetItem(row, column, ToWx(text));
}

// The search starts at -1, before the first row, and gives -1 when nothing is selected; callers
// test for a negative result.
long CSplitPanel::FirstSelected() const { return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void CSplitPanel::SelectOnly(long row)
{
    SelectOnlyRow(m_list, row);
    UpdateListButtons();
}

// Gives one range per row in list order, so index i in the vector is row i. CommitPageCell and
// ShowRanges depend on that match.
std::vector<PageRange> CSplitPanel::Ranges() const
{
    std::vector<PageRange> ranges;
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        ranges.push_back({ReadPageNumber(Cell(i, 1)), ReadPageNumber(Cell(i, 2))});
    return ranges;
}

// Writes only the cells whose text differs, which spares needless redraws. It stops at the shorter
// of the two lengths: with two rows and three ranges, the third range is left for the caller to
// show.
void CSplitPanel::ShowRanges(const std::vector<PageRange>& ranges)
{
    for (long i = 0; i < m_list->GetItemCount() && i < static_cast<long>(ranges.size()); ++i) {
        if (Cell(i, 1) != SplitNumberText(ranges[i].start))
            SetCell(i, 1, SplitNumberText(ranges[i].start));
        if (Cell(i, 2) != SplitNumberText(ranges[i].end))
            SetCell(i, 2, SplitNumberText(ranges[i].end));
    }
}

// Reads the page numbers from the cells and the full paths from m_rowKeys, since column 0 shows
// the bare file name. A row whose key is not in the map gets an empty path.
SplitPageData CSplitPanel::Snapshot() const
{
    SplitPageData page;
    page.source = FromWx(m_source->GetValue());
    page.cover = FromWx(m_cover->GetValue());
    page.templateName = FromWx(m_template->GetValue());
    page.allCovers = m_allCovers->IsChecked();
    for (long i = 0; i < m_list->GetItemCount(); ++i) {
        auto key = m_rowKeys.find(static_cast<long>(m_list->GetItemData(i)));
        page.rows.push_back({key != m_rowKeys.end() ? key->second : std::u16string(), ReadPageNumber(Cell(i, 1)),
                             ReadPageNumber(Cell(i, 2))});
    }
    return page;
}

// Delete follows the selection and clear follows the row count, so this has to run after either of
// them changes.
void CSplitPanel::UpdateListButtons()
{
    FirstSelected() >= 0 ? m_delete->EnableButton() : m_delete->DisableButton();
    m_list->GetItemCount() > 0 ? m_clear->EnableButton() : m_clear->DisableButton();
}

std::u16string CSplitPanel::SuggestedTarget() const
{
    std::vector<std::u16string> names;
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        names.push_back(Cell(i, 0));
    return SplitSuggestedTarget(m_sourcePath, SplitNextTargetNumber(names));
}

// Adds a row for the chosen path and returns false when the split rules refuse it. The folder is
// remembered before that check, so the next dialog opens there even after a refusal.
bool CSplitPanel::AddTarget(const std::u16string& chosen)
{
    std::u16string path = chosen;
    if (FileHistoryRecord* history = PageFileHistory()) {
        std::u16string name, folder;
        SplitPathName(path, name, folder);
        history->DstDirectory = folder;
    }
    // The extension is appended, not exchanged: "book.pdf" becomes "book.pdf.quir".
    if (!PageHasExtension(path, u"quir"))
        path += u".quir";
    // A state of 0 under the selected mask clears the selection of each row.
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    SplitPageData page = Snapshot();
    page.source = m_sourcePath;
    // The result doubles as the number of the message to show, with 0 meaning that the path is
    // accepted.
    if (const int refusal = SplitTargetConflict(page, path); refusal != 0) {
        ShowProgramMessage(this, ToWx(path) + " " + PageText(refusal), wxOK | wxICON_EXCLAMATION | wxCENTRE);
        m_list->SetFocus();
        return false;
    }
    std::vector<PageRange> ranges = Ranges();
    const PageRange added = AppendSplitRange(ranges);
    // Earlier rows are refreshed before the new one is inserted, so a range added at the end of
    // the vector has no row yet and ShowRanges passes over it; its numbers go into the new row
    // below.
    ShowRanges(ranges);
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(SplitFileNameOf(path)));
    // The row stores a key and not its index, because indexes shift when rows are deleted or
    // sorted. The counter only goes up, even across ResetPage, so a new row can't pick up the path
    // of an old one.
    m_list->SetItemData(row, m_nextRowKey);
    SetCell(row, 1, SplitNumberText(added.start));
    SetCell(row, 2, SplitNumberText(added.end));
    m_rowKeys[m_nextRowKey] = path;
    ++m_nextRowKey;
    SelectOnly(row);
    m_start->EnableButton();
    return true;
}

// Removes the selected rows and moves the selection to the row index that the helper hands back.
// Paths of removed rows stay in m_rowKeys until ResetPage, where no remaining row refers to them.
void CSplitPanel::DeleteSelectedRows()
{
    const long next = DeleteSelectedListRows(m_list);
    // -2 ends the method with selection and buttons untouched; another negative value means only
    // that there is no row to select next.
    if (next == -2)
        return;
    if (next >= 0)
        SelectOnly(next);
    const long n = m_list->GetItemCount();
    if (n > 0) {
        m_clear->EnableButton();
        m_start->EnableButton();
    } else {
        m_clear->DisableButton();
        m_start->DisableButton();
    }
    UpdateListButtons();
}

// Empties the list but keeps the source, cover and template, unlike ResetPage.
void CSplitPanel::ClearRows()
{
    m_list->DeleteAllItems();
    m_clear->DisableButton();
    m_start->DisableButton();
    UpdateListButtons();
}

// The direction flips after each sort, so repeated clicks on the header alternate between the two
// orders.
void CSplitPanel::SortByName()
{
    SortListByFirstColumn(m_list, m_sortAscending);
    m_sortAscending = !m_sortAscending;
}

// --- fields ---

void CSplitPanel::SetSourcePath(const std::u16string& path) { m_source->SetValue(ToWx(path)); }

// Puts the path in the field, then checks that it names a regular file. A path that can't be
// converted, a missing file and a folder are handled alike: a message, an emptied field and the
// focus back on it. Clearing through SetSourcePath also disables add and start by way of
// OnSourceEdited.
void CSplitPanel::ChooseSource(const std::u16string& path)
{
    SetSourcePath(path);
    std::optional<std::string> system = ToSystemPath(path);
    struct stat st {};
    if (!system || ::stat(system->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowProgramMessage(this, ToWx(path) + " " + PageText(39), wxOK | wxCENTRE);
        SetSourcePath(u"");
        m_source->SetFocus();
    }
}

void CSplitPanel::SetCoverPath(const std::u16string& path) { m_cover->SetValue(ToWx(path)); }

void CSplitPanel::SetAllCovers(bool on) { m_allCovers->SetValue(on); }

// Uses only the first dropped file and quietly ignores an empty drop or a relative path. Where the
// file lands decides its role: the source field takes supported documents and .quir files, the
// cover field takes pictures, and a drop elsewhere does nothing.
void CSplitPanel::DropFiles(const std::vector<std::u16string>& paths, const wxPoint& at)
{
    if (paths.empty() || !SplitIsAbsolute(paths.front()))
        return;
    const std::u16string& path = paths.front();
    if (m_source->GetRect().Contains(at)) {
        if (IsSupportedSourceFile(path) || PageHasExtension(path, u"quir"))
            SetSourcePath(path);
        else
            ShowProgramMessage(this, ToWx(path) + " " + PageText(11), wxOK | wxCENTRE);
    } else if (m_cover->GetRect().Contains(at)) {
        if (SplitIsCoverPicture(path))
            SetCoverPath(path);
        else
            ShowProgramMessage(this, ToWx(path) + " " + PageText(11), wxOK | wxCENTRE);
    }
}

// Selecting by code sends no event, so the handler is called directly to get the choice into the
// history as a user's pick would.
void CSplitPanel::SelectTemplate(const std::u16string& name)
{
    m_template->SetStringSelection(ToWx(name));
    wxCommandEvent event(wxEVT_COMBOBOX, kIdSplitTemplate);
    OnTemplatePicked(event);
}

// Rebuilds the entries if asked, then selects the name. When the name is no longer there, the
// first entry is selected and a message tells the user, so the box doesn't stay blank while
// templates exist.
void CSplitPanel::ReloadTemplates(const std::u16string& name, bool refill)
{
    CTovikMainFrame* frame = PageFrame(this);
    if (frame == nullptr)
        return;
    if (refill) {
        m_template->Clear();
        for (const TemplateListEntry& entry : frame->TemplateList())
            m_template->Append(ToWx(entry.name));
    }
    const int found = m_template->FindString(ToWx(name), true);
    if (found != wxNOT_FOUND) {
        m_template->SetSelection(found);
    } else {
        if (m_template->GetCount() > 0)
            m_template->SetSelection(0);
        ShowProgramMessage(this, PageText(48), wxOK | wxICON_EXCLAMATION | wxCENTRE);
    }
}

// --- cells ---

void CSplitPanel::EditCell(ListCellAction action, long row)
{
    // EditPageCell works on the first selected row, so a row that isn't selected yet is made the
    // only selection first.
    if (row >= 0 && row < m_list->GetItemCount() && m_list->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
        SelectOnly(row);
    if (action == ListCellAction::SplitPageCellFirst || action == ListCellAction::SplitPageCellLast)
        EditPageCell(action == ListCellAction::SplitPageCellFirst);
}

void CSplitPanel::EditPageCell(bool start)
{
    const long row = FirstSelected();
    if (row < 0)
        return;
    OpenCellEditor(m_list, kIdSplitPageEditor, row, start ? 1 : 2, m_pageEditor);
}

// Entry point that carries the editor's field id; text from a field other than the page editor is
// dropped.
void CSplitPanel::CommitPageCell(int fieldId, long row, int column, const std::u16string& text)
{
    if (fieldId == kIdSplitPageEditor)
        CommitPageCell(row, column, text);
}

// Empty text leaves the old number in place, and the row is checked against the current count
// before it is used as an index. The whole set of ranges goes through the split rules and back to
// the list, so a change they make to other rows shows up too.
void CSplitPanel::CommitPageCell(long row, int column, const std::u16string& text)
{
    if (text.empty() || row < 0 || row >= m_list->GetItemCount())
        return;
    std::vector<PageRange> ranges = Ranges();
    if (column == 1)
        CommitSplitStart(ranges, static_cast<std::size_t>(row), ReadPageNumber(text));
    else if (column == 2)
        CommitSplitEnd(ranges, static_cast<std::size_t>(row), ReadPageNumber(text));
    ShowRanges(ranges);
}

// --- advanced area ---

void CSplitPanel::ToggleAdvanced()
{
    // The flag is flipped first because all the Show calls below use its new value.
    m_advanced = !m_advanced;
    m_cover->Show(m_advanced);
    m_coverButton->Show(m_advanced);
    m_allCovers->Show(m_advanced);
    m_expand->Show(!m_advanced);
    m_collapse->Show(m_advanced);
}

// Does nothing when the area is already open, so it can be called repeatedly, unlike
// ToggleAdvanced.
void CSplitPanel::ShowAdvanced()
{
    if (!m_advanced)
        ToggleAdvanced();
}

void CSplitPanel::HideAdvanced()
{
    if (m_advanced)
        ToggleAdvanced();
}

// --- jobs ---

bool CSplitPanel::CanSaveJob() const
{
    SplitPageData page = Snapshot();
    page.source = m_sourcePath;
    return CanSaveSplitJob(page);
}

bool CSplitPanel::Validate()
{
    PageMessageBoxes boxes(this);
    return ValidateSplit(Snapshot(), boxes);
}

// Goes on only with a valid page, at least one row and a source path; the row check also covers
// SubmitJob, which reads the first row. The job must be submitted before ResetPage, because the
// snapshot is taken from the controls that ResetPage empties.
void CSplitPanel::OnStart()
{
    if (!Validate() || m_list->GetItemCount() == 0 || m_sourcePath.empty())
        return;
    if (CTovikMainFrame* frame = PageFrame(this))
        frame->ShowResultPage();
    SubmitJob();
    ResetPage();
}

// Requires at least one row, since the first row's path is passed along with the job. The history
// is updated and saved only after the job was queued, so a failed attempt leaves it alone.
void CSplitPanel::SubmitJob()
{
    const SplitPageData page = Snapshot();
    if (!QueuePageJob(this, MakeSplitJob(page, PageNextJobId()), page.source, page.rows.front().path))
        return;
    if (FileHistoryRecord* history = PageFileHistory()) {
        RecordSplitHistory(page, *history);
        SaveFileHistory(history);
    }
}

// A split job has no merge part, so that output is set to null and only the other two are filled.
bool CSplitPanel::BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge) const
{
    *merge = nullptr;
    return BuildSplitJobModel(Snapshot(), zid, ps);
}

// Fills the page from a stored job. The fields are set through their setters so that the text
// handlers update m_sourcePath, m_coverPath and the buttons; the later steps here build on those
// values.
void CSplitPanel::LoadJob(const CZidJob* zid, const CPsJob* ps)
{
    m_list->DeleteAllItems();
    const SplitPageData page = ReadSplitJobModel(zid, ps);
    for (const SplitRowData& row : page.rows) {
        const long index = m_list->InsertItem(m_list->GetItemCount(), ToWx(SplitFileNameOf(row.path)));
        m_list->SetItemData(index, m_nextRowKey);
        SetCell(index, 1, SplitNumberText(row.start));
        SetCell(index, 2, SplitNumberText(row.end));
        m_rowKeys[m_nextRowKey] = row.path;
        ++m_nextRowKey;
    }
    SetSourcePath(page.source);
    // With no template name and no ps job, the current choice stays without a message. An unknown
    // name also keeps the choice but is reported.
    if (!page.templateName.empty() || ps != nullptr) {
        const int found = m_template->FindString(ToWx(page.templateName), true);
        if (found != wxNOT_FOUND)
            m_template->SetSelection(found);
        else
            ShowProgramMessage(this, ToWx(page.templateName) + PageText(48), wxOK | wxICON_EXCLAMATION | wxCENTRE);
    }
    // A job without a cover clears the field too, so the path and the field agree.
    SetCoverPath(page.cover);
    // Comes after SetCoverPath, whose handler unticks and disables the box for an empty cover; the
    // stored tick is applied on top of that.
    if (!page.cover.empty()) {
        m_allCovers->SetValue(page.allCovers);
        m_allCovers->Enable();
    } else {
        m_allCovers->SetValue(false);
        m_allCovers->Disable();
    }
    m_list->SetFocus();
    if (m_list->GetItemCount() > 0) {
        SelectOnly(m_list->GetItemCount() - 1);
        for (CTovikStaticBitmap* button : {m_add, m_delete, m_clear, m_start})
            button->EnableButton();
    }
    // m_coverPath was set by the cover field's handler just above. Opening the area makes a loaded
    // cover visible.
    if (!m_coverPath.empty())
        ShowAdvanced();
}

// Returns the page to its empty state but keeps the template choice, the sort direction and the
// key counter. Clearing the cover also unticks the all-covers box through OnCoverEdited. The path
// map is emptied after the rows, so no row is left with a key that leads nowhere.
void CSplitPanel::ResetPage()
{
    m_list->DeleteAllItems();
    SetSourcePath(u"");
    SetCoverPath(u"");
    for (CTovikStaticBitmap* button : {m_clear, m_delete, m_start, m_add})
        button->DisableButton();
    m_rowKeys.clear();
}

// --- events ---

void CSplitPanel::OnPaint(wxPaintEvent&) { PaintPageBackground(this, m_background, m_separatorY); }

void CSplitPanel::OnDropFilesEvent(wxDropFilesEvent& event)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        paths.push_back(FromWx(event.GetFiles()[i]));
    DropFiles(paths, event.GetPosition());
}

// Skipping the event lets the button finish its own mouse handling. The position is relative to
// the button, so a release counts only inside its client area: on one 103 pixels wide, x = 110
// cancels the click.
void CSplitPanel::OnButtonUp(wxMouseEvent& event)
{
    event.Skip();
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (button == nullptr || !button->IsEnabled() || !wxRect(button->GetClientSize()).Contains(event.GetPosition()))
        return;
    RunButton(button->GetId());
}

void CSplitPanel::OnButtonCommand(wxCommandEvent& event)
{
    // The arrows are handled here because RunButton has no case for them.
    if (event.GetId() == kIdSplitCollapse || event.GetId() == kIdSplitExpand)
        ToggleAdvanced();
    else
        RunButton(event.GetId());
}

// Shared by mouse clicks and button commands, so both run the same action; an unknown id does
// nothing.
void CSplitPanel::RunButton(int id)
{
    switch (id) {
    case kIdSplitBrowse: OnChooseSource(); break;
    case kIdSplitCustom: OnManageTemplates(); break;
    case kIdSplitAdd: OnAddTarget(); break;
    case kIdSplitDelete: DeleteSelectedRows(); break;
    case kIdSplitClear: ClearRows(); break;
    case kIdSplitCover: OnChooseCover(); break;
    case kIdSplitStart: OnStart(); break;
    default: break;
    }
}

void CSplitPanel::OnArrowDown(wxMouseEvent& event)
{
    event.Skip();
    ToggleAdvanced();
}

// Changes only the history record in memory; SubmitJob saves the record once a job is queued.
void CSplitPanel::OnTemplatePicked(wxCommandEvent&)
{
    const std::u16string name = FromWx(m_template->GetValue());
    if (FileHistoryRecord* history = PageFileHistory(); history != nullptr && name.size() < kSplitHistoryTemplateChars)
        history->QUIRTpl = name;
}

// Keeps m_sourcePath equal to the field after each edit, typed or set by code. Start depends here
// on the path alone, which is why OnStart tests the row count itself.
void CSplitPanel::OnSourceEdited(wxCommandEvent&)
{
    m_sourcePath = FromWx(m_source->GetValue());
    if (m_sourcePath.empty()) {
        m_add->DisableButton();
        m_start->DisableButton();
    } else {
        m_add->EnableButton();
        m_start->EnableButton();
    }
}

// The all-covers option needs a cover, so emptying the field unticks it as well as disabling it; a
// new cover enables it but doesn't tick it.
void CSplitPanel::OnCoverEdited(wxCommandEvent&)
{
    m_coverPath = FromWx(m_cover->GetValue());
    if (m_coverPath.empty()) {
        m_allCovers->SetValue(false);
        m_allCovers->Disable();
    } else {
        m_allCovers->Enable();
    }
}

void CSplitPanel::OnSelectionChanged(wxListEvent& event)
{
    event.Skip();
    UpdateListButtons();
}

void CSplitPanel::OnColumnClick(wxListEvent& event)
{
    if (event.GetColumn() == 0)
        SortByName();
}

// Builds the menu once and works out the enabled items anew at each call, so call it right before
// showing the menu. The panel keeps ownership and the caller must not delete the result.
wxMenu* CSplitPanel::ContextMenu()
{
    if (m_menu == nullptr) {
        m_menu = new wxMenu;
        m_menu->Append(kIdSplitMenuAdd, PageText(634), "Add target file");
        m_menu->Append(kIdSplitMenuDelete, PageText(635), "Delete tartget file");
        m_menu->Append(kIdSplitMenuClear, PageText(636), "Clear all target files");
    }
    const wxString firstLine = m_source->GetLineText(0);
    m_menu->Enable(kIdSplitMenuAdd, !firstLine.empty());
    m_menu->Enable(kIdSplitMenuDelete, FirstSelected() >= 0);
    m_menu->Enable(kIdSplitMenuClear, m_list->GetItemCount() > 0);
    return m_menu;
}

void CSplitPanel::OnListRightClick(wxListEvent& event)
{
    wxMenu* menu = ContextMenu();
    // The event's point is relative to the list, while the menu is shown relative to the panel, so
    // it is converted through screen coordinates. With the list at (2, 87), point (10, 20) becomes
    // about (12, 107).
    PageDialogs(this).ShowPageMenu(this, menu, ScreenToClient(m_list->ClientToScreen(event.GetPoint())));
}

void CSplitPanel::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kIdSplitMenuAdd: OnAddTarget(); break;
    case kIdSplitMenuDelete: DeleteSelectedRows(); break;
    case kIdSplitMenuClear: ClearRows(); break;
    default: break;
    }
}

void CSplitPanel::OnChooseSource()
{
    const FileHistoryRecord* history = PageFileHistory();
    // Filters are pairs of description and patterns, all separated by bars. Translated text
    // belongs only in the description places, and one bar too many or too few would shift all the
    // filters after it.
    const wxString wildcard =
        PageText(314) +
        "|*.pdf;*.zid;*.tif;*.tiff;*.zip;*.rar;*.txt;*.epub;*.quir;*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.wps;"
        "*.dps;*.et;*.eio;*.rtf;*.djvu|PDF " +
        PageText(294) + "(*.pdf)|*.pdf;*.PDF;*.Pdf|ZID " + PageText(294) + "(*.zid)|*.zid|" + PageText(311) +
        "(*.tif;*.tiff)|*.tif;*.TIF;*.Tif;*.tiff;*.TIFF;*.Tiff|" + PageText(398) +
        "(*.zip;*.rar)|*.zip;*.ZIP;*.Zip;*.rar;*.RAR;*.Rar|" + PageText(293) + "(*.txt)|*.txt;*.TXT;*.Txt|EPUB " +
        PageText(294) + "(*.epub)|*.epub;*.EPUB;*.Epub;*.ePub|QUIR " + PageText(294) + "(*.quir)|*.quir|" +
        PageText(619) + "(*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx|" +
        PageText(613) + "(*.wps;*.dps;*.et)|*.wps;*.WPS;*.Wps;*.dps;*.DPS;*.Dps;*.et;*.ET;*.Et|" + PageText(615) +
        "(*.eio)|*.eio;*.EIO;*.Eio|" + PageText(616) + "(*.rtf)|*.rtf;*.RTF;*.Rtf|" + PageText(618) +
        "(*.DjVu)|*.djvu;*.DJVU;*.DjVu";
    const std::vector<std::u16string> chosen = PageDialogs(this).ChooseFiles(
        this, {PageText(568), history ? ToWx(history->Directory) : wxString(), ToWx(m_sourcePath), wildcard,
               wxFD_OPEN | wxFD_FILE_MUST_EXIST});
    // An empty result leaves the current source as it is; otherwise only the first file is used.
    if (!chosen.empty())
        ChooseSource(chosen.front());
}

void CSplitPanel::OnAddTarget()
{
    const FileHistoryRecord* history = PageFileHistory();
    const std::vector<std::u16string> chosen = PageDialogs(this).ChooseFiles(
        this, {PageText(569), history ? ToWx(history->DstDirectory) : wxString(), ToWx(SuggestedTarget()),
               "QUIR " + PageText(294) + "(*.quir)|*.quir", wxFD_SAVE});
    if (!chosen.empty())
        AddTarget(chosen.front());
}

void CSplitPanel::OnChooseCover()
{
    const FileHistoryRecord* history = PageFileHistory();
    const std::vector<std::u16string> chosen = PageDialogs(this).ChooseFiles(
        this, {PageText(572), history ? ToWx(history->Directory) : wxString(), ToWx(m_coverPath),
               PageText(311) + kSplitImageWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST});
    if (!chosen.empty())
        SetCoverPath(chosen.front());
    // Setting the field has already updated m_coverPath through its text event, so this sees the
    // new path, or the old one when nothing was chosen.
    m_coverPath.empty() ? m_allCovers->Disable() : m_allCovers->Enable();
}

void CSplitPanel::OnManageTemplates() { OpenFrameTemplateManager(this, FromWx(m_template->GetValue()), 0); }

// --- the frame's page ---

namespace {

// Adapts the panel to the interface the main frame uses for its pages. It holds a plain pointer
// and has no destructor of its own, because a wxWidgets parent window destroys its child windows;
// the pointer must not be used after that.
class SplitPage : public IMainPage
{
public:
    SplitPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : m_panel(new CSplitPanel(parent, id, pos, size))
    {
    }
    wxWindow* Window() override { return m_panel; }
    bool HasSomethingToSave() override { return m_panel->CanSaveJob(); }
    // The merge argument is ignored, as a split job has none.
    void FillFromJob(CZidJob* zid, CPsJob* ps, CPageMerge*) override { m_panel->LoadJob(zid, ps); }
    bool MakeJobLists(CZidJob** zid, CPsJob** ps, CPageMerge** merge) override
    {
        return m_panel->BuildJobModel(zid, ps, merge);
    }
    // The entries are always refilled, whether a template was removed or not, so the flag isn't
    // needed.
    void RefreshTemplates(const std::u16string& name, bool removed) override
    {
        m_panel->ReloadTemplates(name, true);
    }

private:
    CSplitPanel* m_panel;
};

}  // namespace

// The caller owns the returned adapter, while the panel inside it belongs to the parent window.
std::unique_ptr<IMainPage> MakeSplitPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return std::make_unique<SplitPage>(parent, id, pos, size);
}

/*
 * Drives the page that joins several source files into one QUIR file, from filling its list to
 * queueing the job. A list row shows only the file's name, template and page range; its full path
 * is in m_rowKeys, under the number kept as the row's item data. Snapshot reads rows, output and
 * cover into one MeldPageData, and the checks, the job, the history and the saved job lists work
 * from that copy. Start validates, submits and then resets, in that order, because submitting
 * reads the page again. Clicks, button commands and menu entries end in the same handlers.
 */
#include "MeldPanel.h"

#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConvertRules.h"
#include "MeldRules.h"
#include "PageCommon.h"
#include "PathRules.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "jobdeck/JobModel.h"

namespace {

constexpr int kMeldColumns = 4;
constexpr int kMeldLineY = 182;
constexpr std::size_t kMeldHistoryTemplateChars = 128;

std::u16string MeldFileName(const std::u16string& path)
{
    std::u16string name, folder;
    SplitPathName(path, name, folder);
    return name;
}

std::u16string MeldNumberText(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Begins with a bar because the caller puts the translated description before it, and ends with
// one because another filter follows. A wildcard string is a chain of description and pattern
// pairs parted by bars.
const wxString kMeldSourceWildcard =
    "|*.pdf;*.zid;*.quir;*.tif;*.tiff;*.jpg;*.jpeg;*.png;*.bmp;*.zip;*.rar;*.txt;*.epub;*.doc;*.docx;*.xls;*.xlsx;"
    "*.ppt;*.pptx;*.wps;*.dps;*.et;*.eio;*.rtf;*.djvu|";
// The part before the bar finishes a description the caller begins. It has no closing bar, so it
// can be the last filter as it stands; a caller that adds more filters must add the bar.
const wxString kMeldImageWildcard =
    "(*.tif;*.tiff;*.jpg;*.jpeg;*.png;*.bmp)|*.tif;*.TIF;*.Tif;*.tiff;*.TIFF;*.Tiff;*.jpg;*.JPG;*.Jpg;*.jpeg;*.JPEG;"
    "*.Jpeg;*.png;*.PNG;*.Png;*.bmp;*.BMP;*.Bmp";

bool MeldIsCoverPicture(const std::u16string& path)
{
    for (const char16_t* ext : {u"jpg", u"jpeg", u"tif", u"tiff", u"bmp", u"png"})
        if (PageHasExtension(path, ext))
            return true;
    return false;
}

}  // namespace

// The controls are made first, then the template choices are read for type index 0. Without a
// frame above the panel the choices stay empty.
CMeldPanel::CMeldPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"), m_background(PageBackgroundPicture())
{
    CreateControls();
    if (CTovikMainFrame* frame = PageFrame(this))
        m_templates = MeldTemplateChoices(frame->TemplateList(), 0);
}

// The menu is only popped up and never attached to a menu bar, so no window owns it and the panel
// must delete it. It may still be null if no one opened it.
CMeldPanel::~CMeldPanel() { delete m_menu; }

bool CMeldPanel::CreateControls()
{
    m_list = new CTovikListCtrl(this, kIdMeldList, wxPoint(2, 3), wxSize(450, 120), wxLC_REPORT);
    // Row order is the order in which Snapshot lists the files, so the list must not sort by
    // itself; with a sort style, inserted rows could land elsewhere than at the index asked for.
    m_list->SetWindowStyleFlag(m_list->GetWindowStyleFlag() & ~(wxLC_SORT_ASCENDING | wxLC_SORT_DESCENDING));
    m_list->InsertColumn(0, PageText(584), wxLIST_FORMAT_LEFT, 210);
    m_list->InsertColumn(1, PageText(585), wxLIST_FORMAT_LEFT, 110);
    m_list->InsertColumn(2, PageText(586), wxLIST_FORMAT_LEFT, 60);
    m_list->InsertColumn(3, PageText(587), wxLIST_FORMAT_LEFT, 60);
    m_up = MakePageButton(this, kIdMeldUp, "Up", wxPoint(456, 3), wxSize(14, 17));
    m_down = MakePageButton(this, kIdMeldDown, "Down", wxPoint(456, 106), wxSize(14, 17));
    m_add = MakePageButton(this, kIdMeldAdd, "Add", wxPoint(488, 3), wxSize(103, 27));
    m_delete = MakePageButton(this, kIdMeldDelete, "Delete", wxPoint(488, 36), wxSize(103, 27));
    m_clear = MakePageButton(this, kIdMeldClear, "Clear", wxPoint(488, 69), wxSize(103, 27));
    m_custom = MakePageButton(this, kIdMeldCustom, "Custom", wxPoint(488, 102), wxSize(103, 27));
    m_typeLabel = new wxStaticText(this, kIdMeldTypeLabel, PageText(590), wxPoint(2, 141));
    const wxString types[] = {"QUIR", "QUIR/M"};
    m_type = new wxComboBox(this, kIdMeldType, "QUIR", wxPoint(68, 138), wxSize(110, -1), 2, types, wxCB_READONLY);
    m_type->SetSelection(0);
    m_output = new wxTextCtrl(this, kIdMeldOutput, "", wxPoint(192, 138), wxSize(280, 22));
    m_save = MakePageButton(this, kIdMeldSave, "Save", wxPoint(488, 135), wxSize(103, 27));
    // The two arrows share one position, so just one of them may be visible at a time;
    // ToggleAdvanced keeps it that way.
    m_expand = MakePageButton(this, kIdMeldExpand, "Advanced_expand", wxPoint(2, 172), wxSize(19, 19), false);
    m_collapse = MakePageButton(this, kIdMeldCollapse, "Advanced", wxPoint(2, 172), wxSize(19, 19), false);
    new wxStaticText(this, wxID_ANY, "", wxPoint(21, 174), wxSize(470, 2));
    m_advancedCaption = new wxStaticText(this, wxID_ANY, PageText(139), wxPoint(25, 174));
    m_cover = new wxTextCtrl(this, kIdMeldCoverField, "", wxPoint(2, 198), wxSize(470, 22));
    m_coverButton = MakePageButton(this, kIdMeldCover, "Cover", wxPoint(488, 195), wxSize(103, 27));
    m_start = MakePageButton(this, kIdMeldStart, "Start03", wxPoint(400, 292), wxSize(207, 61));

    // These buttons act on the release of the mouse, where OnButtonUp can still drop the click;
    // the two arrows below act on the press.
    for (CTovikStaticBitmap* button : {m_add, m_delete, m_clear, m_custom, m_up, m_down, m_save, m_coverButton, m_start})
        button->Bind(wxEVT_LEFT_UP, &CMeldPanel::OnButtonUp, this);
    m_expand->Bind(wxEVT_LEFT_DOWN, &CMeldPanel::OnArrowDown, this);
    m_collapse->Bind(wxEVT_LEFT_DOWN, &CMeldPanel::OnArrowDown, this);
    Bind(wxEVT_PAINT, &CMeldPanel::OnPaint, this);
    Bind(wxEVT_DROP_FILES, &CMeldPanel::OnDropFilesEvent, this);
    m_type->Bind(wxEVT_COMBOBOX, &CMeldPanel::OnTypeSelected, this);
    m_output->Bind(wxEVT_TEXT, &CMeldPanel::OnOutputEdited, this);
    m_cover->Bind(wxEVT_TEXT, &CMeldPanel::OnCoverEdited, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CMeldPanel::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CMeldPanel::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CMeldPanel::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CMeldPanel::OnListRightClick, this);
    // Binds a whole id range with one call, so each menu entry's id has to lie between these two.
    Bind(wxEVT_MENU, &CMeldPanel::OnMenu, this, kIdMeldMenuUp, kIdMeldMenuModify);
    // The buttons' commands reach the handlers of their clicks (up, down and
    // start are reached by their clicks only).
    for (int id : {kIdMeldAdd, kIdMeldDelete, kIdMeldClear, kIdMeldSave, kIdMeldCustom, kIdMeldCover, kIdMeldCollapse,
                   kIdMeldExpand})
        Bind(wxEVT_BUTTON, &CMeldPanel::OnButtonCommand, this, id);

    // State of an empty page: no row to move, delete or clear, and nothing to start. The cover
    // field and its button stay hidden until the advanced area is opened.
    for (CTovikStaticBitmap* button : {m_up, m_down, m_delete, m_clear, m_start})
        button->DisableButton();
    m_collapse->Hide();
    m_cover->Hide();
    m_coverButton->Hide();
    DragAcceptFiles(true);
    return true;
}

// --- rows ---

std::u16string CMeldPanel::Cell(long row, int column) const { return FromWx(m_list->GetItemText(row, column)); }

void CMeldPanel::SetCell(long row, int column, const std::u16string& text) { m_list->SetItem(row, column, ToWx(text)); }

long CMeldPanel::FirstSelected() const { return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void CMeldPanel::SelectOnly(long row)
{
    SelectOnlyRow(m_list, row);
    UpdateListButtons();
}

// Takes m_nextRowKey as the new row's key and then advances it, so the caller must store the path
// under m_rowKeys[m_nextRowKey] before the call. The place comes from MeldInsertIndex, which is
// given the row count, the keys of the first two rows (0 where there is none) and the anchor row.
// Use the returned row, not the anchor, to fill the other cells.
long CMeldPanel::InsertSourceRow(const std::u16string& name, long after)
{
    const long count = m_list->GetItemCount();
    const intptr_t key0 = count > 0 ? static_cast<intptr_t>(m_list->GetItemData(0)) : 0;
    const intptr_t key1 = count > 1 ? static_cast<intptr_t>(m_list->GetItemData(1)) : 0;
    const long index = MeldInsertIndex(static_cast<int>(count), key0, key1, static_cast<int>(after));
    const long row = m_list->InsertItem(index, ToWx(name));
    // The key stays with the row when its index changes, which is why paths are looked up by key
    // and not by position.
    m_list->SetItemData(row, m_nextRowKey);
    ++m_nextRowKey;
    if (m_list->GetItemCount() > 0)
        m_clear->EnableButton();
    UpdateStart();
    return row;
}

// Adds at the end whatever is selected, and stores the path itself, unlike InsertSourceRow. Both
// numbers are shown as given, so an end of -1 appears as "-1".
long CMeldPanel::AppendRow(const std::u16string& path, const std::u16string& templateName, int start, int end)
{
    m_rowKeys[m_nextRowKey] = path;
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(MeldFileName(path)));
    m_list->SetItemData(row, m_nextRowKey);
    ++m_nextRowKey;
    SetCell(row, 1, templateName);
    SetCell(row, 2, MeldNumberText(start));
    SetCell(row, 3, MeldNumberText(end));
    m_clear->EnableButton();
    UpdateStart();
    return row;
}

// Builds the page's data from what the list shows: template and page numbers are read back from
// the cell texts, so a change to a cell is all an edit needs. A row whose key is not in m_rowKeys
// gets an empty path rather than being left out.
MeldPageData CMeldPanel::Snapshot() const
{
    MeldPageData page;
    for (long i = 0; i < m_list->GetItemCount(); ++i) {
        MeldRowData row;
        auto key = m_rowKeys.find(static_cast<long>(m_list->GetItemData(i)));
        row.path = key != m_rowKeys.end() ? key->second : std::u16string();
        row.templateName = Cell(i, 1);
        row.start = ReadPageNumber(Cell(i, 2));
        row.end = ReadPageNumber(Cell(i, 3));
        page.rows.push_back(std::move(row));
    }
    page.output = m_outputPath;
    page.cover = m_coverPath;
    return page;
}

// Works from the first selected row. With three rows and row 2 selected, Up is enabled (2 > 0) and
// Down is not (2 + 1 is not below 3); with row 0 it is the other way round.
void CMeldPanel::UpdateListButtons()
{
    const long s = FirstSelected();
    const long n = m_list->GetItemCount();
    if (s < 0) {
        m_up->DisableButton();
        m_down->DisableButton();
        m_delete->DisableButton();
    } else {
        s > 0 ? m_up->EnableButton() : m_up->DisableButton();
        s + 1 < n ? m_down->EnableButton() : m_down->DisableButton();
        m_delete->EnableButton();
    }
    n > 0 ? m_clear->EnableButton() : m_clear->DisableButton();
}

// Start needs at least one row and an output path, so each change to either has to come through
// here or set the button itself.
void CMeldPanel::UpdateStart()
{
    if (m_list->GetItemCount() > 0 && !m_outputPath.empty())
        m_start->EnableButton();
    else
        m_start->DisableButton();
}

// --- filling ---

void CMeldPanel::FillFromCommandLine(const std::u16string& rest)
{
    const std::vector<std::u16string> paths = ReadMeldPairs(rest);
    for (const std::u16string& path : paths) {
        m_rowKeys[m_nextRowKey] = path;
        // The path was stored just above under the key this call is about to use.
        const long row = InsertSourceRow(MeldFileName(path), 0);
        SetCell(row, 1, MeldTypeName(TypeIndex()));
        SetCell(row, 2, u"1");
        SetCell(row, 3, u"-1");
    }
    const long n = m_list->GetItemCount();
    if (paths.empty() || n == 0)
        return;
    // The output is derived from the row that ended up last in the list, found through its key,
    // since the insertion rule decides the order and the last path read need not be the last row.
    auto last = m_rowKeys.find(static_cast<long>(m_list->GetItemData(n - 1)));
    if (last != m_rowKeys.end())
        SetOutputPath(DerivedTarget(last->second));
    UpdateListButtons();
}

// Inserts after the first selected row, or after the last row when none is selected; on an empty
// list the anchor becomes 0 - 1 = -1. Rows start with the page range 1 to -1.
void CMeldPanel::AddSources(const std::vector<std::u16string>& paths)
{
    if (paths.empty())
        return;
    const int type = TypeIndex();
    long at = FirstSelected();
    if (at < 0)
        at = m_list->GetItemCount() - 1;
    const FileHistoryRecord* history = PageFileHistory();
    // The remembered template is used only while it is still among the current choices; otherwise
    // the rows get the name of the output type.
    std::u16string templateName = MeldTypeName(type);
    if (history != nullptr)
        for (const TemplateListEntry& entry : m_templates)
            if (entry.name == history->QUIRTpl)
                templateName = entry.name;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        m_rowKeys[m_nextRowKey] = paths[i];
        const long row = InsertSourceRow(MeldFileName(paths[i]), at);
        SetCell(row, 1, templateName);
        SetCell(row, 2, u"1");
        SetCell(row, 3, u"-1");
        if (i + 1 == paths.size())
            SelectOnly(row);
        else
            m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Each new row becomes the anchor of the next one, so the paths are placed relative to
        // each other and not all to the row first selected.
        at = row;
    }
    UpdateListButtons();
}

// The point must be in the panel's own coordinates, because it is compared with the rectangles of
// child controls. The list takes all the paths, while the output and cover fields look at the
// first one only.
void CMeldPanel::DropFiles(const std::vector<std::u16string>& paths, const wxPoint& at)
{
    if (paths.empty())
        return;
    if (m_list->GetRect().Contains(at)) {
        for (const std::u16string& path : paths) {
            if (!IsSupportedSourceFile(path) && !PageHasExtension(path, u"quir")) {
                // A single unsupported file is reported; within a larger drop such files are
                // passed over without a message and the others are still added.
                if (paths.size() == 1)
                    ShowProgramMessage(this, ToWx(path) + " " + PageText(11), wxOK | wxCENTRE);
                continue;
            }
            AppendRow(path, MeldTypeName(TypeIndex()), 1, -1);
        }
        UpdateListButtons();
    } else if (m_output->GetRect().Contains(at)) {
        // A first path without the quir extension leaves the output as it was, with no message.
        if (PageHasExtension(paths.front(), u"quir"))
            SetOutputPath(paths.front());
    } else if (m_cover->GetRect().Contains(at)) {
        if (MeldIsCoverPicture(paths.front()))
            SetCoverPath(paths.front());
        else
            ShowProgramMessage(this, ToWx(paths.front()) + " " + PageText(11), wxOK | wxCENTRE);
    }
}

void CMeldPanel::SetOutputPath(const std::u16string& path)
{
    // ChangeValue sends no text event, so OnOutputEdited does not run; the stored path and the
    // Start button have to be updated here.
    m_output->ChangeValue(ToWx(path));
    m_outputPath = path;
    UpdateStart();
}

void CMeldPanel::SetCoverPath(const std::u16string& path)
{
    // As with the output field, no event follows, so the stored path is set by hand.
    m_cover->ChangeValue(ToWx(path));
    m_coverPath = path;
}

// Moves a row by deleting it and inserting it again with its texts and its key, so its path is
// still found afterwards.
void CMeldPanel::MoveSelectedRow(int by)
{
    const long s = FirstSelected();
    const long to = s + by;
    // The test of s is needed on its own: with nothing selected s is -1, and moving down by 1
    // would give 0, which looks like a valid target.
    if (s < 0 || to < 0 || to >= m_list->GetItemCount())
        return;
    std::u16string texts[kMeldColumns];
    for (int c = 0; c < kMeldColumns; ++c)
        texts[c] = Cell(s, c);
    const wxUIntPtr key = m_list->GetItemData(s);
    m_list->DeleteItem(s);
    // The target index is right after the deletion in both directions. With A, B, C, moving A down
    // deletes row 0 and inserts at 1, giving B, A, C; moving C up deletes row 2 and inserts at 1,
    // giving A, C, B.
    const long row = m_list->InsertItem(to, ToWx(texts[0]));
    m_list->SetItemData(row, key);
    for (int c = 1; c < kMeldColumns; ++c)
        SetCell(row, c, texts[c]);
    SelectOnly(row);
}

// Stops at once when the helper returns -2; a result of 0 or more is the row to select next.
// Entries of deleted rows stay in m_rowKeys, but keys only count upwards, so a later row does not
// pick up an old path.
void CMeldPanel::DeleteSelectedRows()
{
    const long next = DeleteSelectedListRows(m_list);
    if (next == -2)
        return;
    if (next >= 0)
        SelectOnly(next);
    const long n = m_list->GetItemCount();
    // Without rows Start is disabled even if an output path is still set.
    if (n == 0) {
        m_clear->DisableButton();
        m_start->DisableButton();
    }
    UpdateListButtons();
}

// Empties the list but keeps the output and cover paths, unlike ResetPage.
void CMeldPanel::ClearRows()
{
    m_list->DeleteAllItems();
    for (CTovikStaticBitmap* button : {m_clear, m_delete, m_up, m_down, m_start})
        button->DisableButton();
}

void CMeldPanel::SortByName()
{
    // Each call sorts in the direction now set and then flips it, so a second click on the header
    // reverses the order.
    SortListByFirstColumn(m_list, m_sortAscending);
    m_sortAscending = !m_sortAscending;
}

// --- templates ---

int CMeldPanel::TypeIndex() const { return MeldTypeIndexOfChoice(m_type->GetSelection()); }

// Gives the number the template manager is opened with: first choice 1, second choice 3, no
// selection 0. It is not the index TypeIndex returns, so the two must not be swapped.
int CMeldPanel::GetTemplateType() const
{
    const int choice = m_type->GetSelection();
    return choice == 0 ? 1 : choice == 1 ? 3 : 0;
}

void CMeldPanel::ReloadTemplates()
{
    if (CTovikMainFrame* frame = PageFrame(this))
        m_templates = MeldTemplateChoices(frame->TemplateList(), TypeIndex());
}

// Rows that use the named template fall back to the name of the current output type; rows with
// other templates are not touched.
void CMeldPanel::ResetTemplateName(const std::u16string& name)
{
    const std::u16string typeName = MeldTypeName(TypeIndex());
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        if (Cell(i, 1) == name)
            SetCell(i, 1, typeName);
}

// Looks a template up by name and brings the output type and the choices into line with it. An
// empty name skips the type change, and this is what ends the recursion: OnOutputTypeChanged calls
// back here with an empty name, so it goes one level deep. The lookup is done before that nested
// call, and its name is what the caller gets.
std::u16string CMeldPanel::ResolveTemplate(const std::u16string& name, bool notify)
{
    CTovikMainFrame* frame = PageFrame(this);
    // Gives the reference below something to bind to when the panel has no frame; it is static so
    // that it outlives the call.
    static const std::vector<TemplateListEntry> none;
    const std::vector<TemplateListEntry>& all = frame != nullptr ? frame->TemplateList() : none;
    ResolvedTemplate resolved = ResolveMeldTemplate(all, name, TypeIndex());
    if (!name.empty()) {
        if (resolved.found) {
            // Setting the selection sends no event, so the type's handler runs only when asked
            // for. Without notify the rows keep their templates.
            m_type->SetSelection(MeldChoiceOfTypeIndex(resolved.typeIndex));
            if (notify)
                OnOutputTypeChanged();
        } else {
            // A name that is not found resets the rows' templates whatever notify says.
            OnOutputTypeChanged();
        }
    }
    // Set after any nested call, which has filled the choices for the type then selected.
    m_templates = MeldTemplateChoices(all, resolved.typeIndex);
    return resolved.name;
}

// Stores names of up to 127 characters; a longer one leaves the previous entry in place. This
// changes the record in memory, and SubmitJob is where the page saves it.
void CMeldPanel::RememberTemplate(const std::u16string& name)
{
    if (FileHistoryRecord* history = PageFileHistory(); history != nullptr && name.size() < kMeldHistoryTemplateChars)
        history->QUIRTpl = name;
}

// Overwrites the template of every row, including those picked one by one, because a template
// belongs to an output type.
void CMeldPanel::OnOutputTypeChanged()
{
    const std::u16string name = ResolveTemplate(u"", true);
    RememberTemplate(name);
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        SetCell(i, 1, name);
}

void CMeldPanel::SetOutputType(int choice)
{
    // A choice other than 1 counts as 0. No event follows from the selection, so the handler is
    // called directly.
    m_type->SetSelection(choice == 1 ? 1 : 0);
    OnOutputTypeChanged();
}

void CMeldPanel::EditCell(ListCellAction action, long row)
{
    // The cell editors open on the first selected row, so a clicked row that is not selected must
    // become the selection before they are called.
    if (row >= 0 && row < m_list->GetItemCount() && m_list->GetItemState(row, wxLIST_STATE_SELECTED) == 0)
        SelectOnly(row);
    if (action == ListCellAction::MeldTemplateCell)
        EditTemplateCell();
    else if (action == ListCellAction::MeldPageCellFirst || action == ListCellAction::MeldPageCellLast)
        EditPageCell(action == ListCellAction::MeldPageCellFirst);
}

void CMeldPanel::EditTemplateCell()
{
    const long row = FirstSelected();
    if (row < 0)
        return;
    // Kept for OnTemplatePicked, because the selection may change while the chooser is open.
    m_editedRow = row;
    std::vector<std::u16string> names;
    for (const TemplateListEntry& entry : m_templates)
        names.push_back(entry.name);
    CTovikPopUpComboBox* editor = OpenCellChooser(m_list, kIdMeldTemplateEditor, row, 1, names, m_templateEditor);
    if (editor != nullptr)
        editor->Bind(wxEVT_COMBOBOX, &CMeldPanel::OnTemplatePicked, this);
}

// Picks an entry from code. Selecting it sends no event, so one is made here and given to the
// handler directly; an index out of range or a missing chooser does nothing.
void CMeldPanel::PickTemplate(int entry)
{
    if (m_templateEditor == nullptr || entry < 0 || entry >= static_cast<int>(m_templateEditor->GetCount()))
        return;
    m_templateEditor->SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, kIdMeldTemplateEditor);
    event.SetInt(entry);
    OnTemplatePicked(event);
}

void CMeldPanel::OnTemplatePicked(wxCommandEvent& event)
{
    if (m_templateEditor == nullptr)
        return;
    const std::u16string name = FromWx(m_templateEditor->GetStringSelection());
    // Rows may have gone since the chooser was opened, so the stored row is checked again.
    if (m_editedRow >= 0 && m_editedRow < m_list->GetItemCount())
        SetCell(m_editedRow, 1, name);
    // Hidden, not destroyed: the chooser is still handling its own event, and the member goes on
    // pointing to it.
    m_templateEditor->Hide();
    RememberTemplate(name);
    event.Skip(false);
}

void CMeldPanel::EditPageCell(bool start)
{
    const long row = FirstSelected();
    if (row < 0)
        return;
    OpenCellEditor(m_list, kIdMeldPageEditor, row, start ? 2 : 3, m_pageEditor);
}

void CMeldPanel::CommitPageCell(int fieldId, long row, int column, const std::u16string& text)
{
    // The interface passes the id of the field being closed; texts from other fields are ignored.
    if (fieldId == kIdMeldPageEditor)
        CommitPageCell(row, column, text);
}

// An empty text leaves the cell unchanged. The typed number is passed on together with the number
// at the other end of the range, and the result, not the typed text, is what the cell shows.
void CMeldPanel::CommitPageCell(long row, int column, const std::u16string& text)
{
    if (text.empty() || row < 0 || row >= m_list->GetItemCount())
        return;
    const int typed = ReadPageNumber(text);
    if (column == 2)
        SetCell(row, 2, MeldNumberText(MeldStartPage(typed, ReadPageNumber(Cell(row, 3)))));
    else if (column == 3)
        SetCell(row, 3, MeldNumberText(MeldEndPage(typed, ReadPageNumber(Cell(row, 2)))));
}

// --- advanced area ---

void CMeldPanel::ToggleAdvanced()
{
    m_advanced = !m_advanced;
    m_cover->Show(m_advanced);
    m_coverButton->Show(m_advanced);
    m_expand->Show(!m_advanced);
    m_collapse->Show(m_advanced);
}

void CMeldPanel::ShowAdvanced()
{
    // Toggling only when closed makes repeated calls harmless to the state; HideAdvanced does the
    // same in the other direction.
    if (!m_advanced)
        ToggleAdvanced();
}

void CMeldPanel::HideAdvanced()
{
    if (m_advanced)
        ToggleAdvanced();
}

// --- jobs ---

bool CMeldPanel::CanSaveJob() const { return CanSaveMeldJob(Snapshot()); }

// The checks run on a copy that they may change, so the output path is taken back from it even
// when they fail.
bool CMeldPanel::Validate()
{
    MeldPageData page = Snapshot();
    PageMessageBoxes boxes(this);
    const bool ok = ValidateMeld(page, boxes);
    m_outputPath = page.output;  // ".quir" may have been appended; the field stays
    return ok;
}

void CMeldPanel::OnStart()
{
    if (!Validate() || m_list->GetItemCount() == 0 || m_outputPath.empty())
        return;
    // "a" becomes "a.quir", while a path that has the extension is kept. The call after it puts
    // the final path into the field as well, which Validate leaves behind.
    if (!PageHasExtension(m_outputPath, u"quir"))
        m_outputPath += u".quir";
    SetOutputPath(m_outputPath);
    if (CTovikMainFrame* frame = PageFrame(this))
        frame->ShowResultPage();
    SubmitJob();
    ResetPage();
}

// Needs at least one row, as it takes the first row's path; OnStart has checked that. History is
// recorded and saved only once the job has been queued.
void CMeldPanel::SubmitJob()
{
    const MeldPageData page = Snapshot();
    if (!QueuePageJob(this, MakeMeldJob(page, PageNextJobId()), page.rows.front().path, page.output))
        return;
    if (FileHistoryRecord* history = PageFileHistory()) {
        RecordMeldHistory(page, *history);
        SaveFileHistory(history);
    }
}

// Unlike ClearRows it also forgets the paths behind the rows and empties both fields. The output
// type and the template choices stay for the next job.
void CMeldPanel::ResetPage()
{
    m_list->DeleteAllItems();
    m_rowKeys.clear();
    SetOutputPath(u"");
    SetCoverPath(u"");
    for (CTovikStaticBitmap* button : {m_clear, m_delete, m_up, m_down, m_start})
        button->DisableButton();
}

bool CMeldPanel::BuildJobModel(CZidJob** zid, CPsJob** ps, CPageMerge** merge) const
{
    *merge = nullptr;
    // This page fills only the first two lists, so the third is set to null for the caller before
    // anything can fail.
    return BuildMeldJobModel(Snapshot(), zid, ps);
}

// Replaces the page's contents with those of a job. The old rows go before the job is read,
// because resolving a template may rewrite the template of every row in the list.
void CMeldPanel::LoadJob(const CZidJob* zid, const CPsJob* ps)
{
    SetOutputPath(u"");
    SetCoverPath(u"");
    m_list->DeleteAllItems();
    // The callback also sets the output type to that of the template found; it passes false so
    // that a found template does not reset the others.
    const MeldPageData page =
        ReadMeldJobModel(zid, ps, [this](const std::u16string& name) { return ResolveTemplate(name, false); });
    SetOutputPath(page.output);
    SetCoverPath(page.cover);
    for (const MeldRowData& row : page.rows)
        AppendRow(row.path, row.templateName, row.start, row.end);
    if (m_list->GetItemCount() > 0)
        SelectOnly(m_list->GetItemCount() - 1);
    UpdateStart();
    // The advanced area follows the cover only when the language value is not 1; otherwise it
    // stays as it was. The cover path must already be set here.
    if (CachedUILanguage() != 1) {
        if (!m_coverPath.empty())
            ShowAdvanced();
        else
            HideAdvanced();
    }
    // With no rows SelectOnly was not called, so the list buttons still have to be brought up to
    // date.
    UpdateListButtons();
}

// --- events ---

void CMeldPanel::OnPaint(wxPaintEvent&) { PaintPageBackground(this, m_background, kMeldLineY); }

void CMeldPanel::OnDropFilesEvent(wxDropFilesEvent& event)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        paths.push_back(FromWx(event.GetFiles()[i]));
    DropFiles(paths, event.GetPosition());
}

void CMeldPanel::OnButtonUp(wxMouseEvent& event)
{
    // Skipping lets the button's own mouse handling go on after this handler.
    event.Skip();
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    // The position is relative to the button, so a release outside its client area cancels the
    // click, as does a disabled button.
    if (button == nullptr || !button->IsEnabled() || !wxRect(button->GetClientSize()).Contains(event.GetPosition()))
        return;
    RunButton(button->GetId());
}

// Commands for either arrow toggle the area; the rest share RunButton with the mouse clicks.
void CMeldPanel::OnButtonCommand(wxCommandEvent& event)
{
    if (event.GetId() == kIdMeldCollapse || event.GetId() == kIdMeldExpand)
        ToggleAdvanced();
    else
        RunButton(event.GetId());
}

void CMeldPanel::RunButton(int id)
{
    switch (id) {
    case kIdMeldAdd: OnAddSources(); break;
    case kIdMeldDelete: DeleteSelectedRows(); break;
    case kIdMeldClear: ClearRows(); break;
    case kIdMeldCustom: OnManageTemplates(); break;
    case kIdMeldUp: MoveSelectedRow(-1); break;
    case kIdMeldDown: MoveSelectedRow(1); break;
    case kIdMeldSave: OnSaveTarget(); break;
    case kIdMeldCover: OnChooseCover(); break;
    case kIdMeldStart: OnStart(); break;
    default: break;
    }
}

void CMeldPanel::OnArrowDown(wxMouseEvent& event)
{
    event.Skip();
    ToggleAdvanced();
}

void CMeldPanel::OnTypeSelected(wxCommandEvent&) { OnOutputTypeChanged(); }

// Runs for typing only, as SetOutputPath sends no event. The text is stored as typed; the
// extension is dealt with at the start of the job.
void CMeldPanel::OnOutputEdited(wxCommandEvent&)
{
    m_outputPath = FromWx(m_output->GetValue());
    UpdateStart();
}

void CMeldPanel::OnCoverEdited(wxCommandEvent&) { m_coverPath = FromWx(m_cover->GetValue()); }

void CMeldPanel::OnSelectionChanged(wxListEvent& event)
{
    event.Skip();
    UpdateListButtons();
}

void CMeldPanel::OnColumnClick(wxListEvent& event)
{
    // Only the file name header sorts; clicks on the other headers do nothing.
    if (event.GetColumn() == 0)
        SortByName();
}

// The menu is built on first use and kept, while its entries are enabled anew for each showing.
// Unlike the Delete button, the delete entry depends on there being rows, not on a selection.
wxMenu* CMeldPanel::ContextMenu()
{
    if (m_menu == nullptr) {
        m_menu = new wxMenu;
        m_menu->Append(kIdMeldMenuUp, PageText(628), "Move Up");
        m_menu->Append(kIdMeldMenuDown, PageText(629), "Move Down");
        m_menu->AppendSeparator();
        m_menu->Append(kIdMeldMenuAdd, PageText(630), "Add source file");
        m_menu->Append(kIdMeldMenuDelete, PageText(631), "Delete source file");
        m_menu->Append(kIdMeldMenuClear, PageText(632), "Clear all source files");
        m_menu->Append(kIdMeldMenuModify, PageText(633), "Modify Template");
    }
    const long s = FirstSelected();
    const long n = m_list->GetItemCount();
    m_menu->Enable(kIdMeldMenuUp, s > 0);
    m_menu->Enable(kIdMeldMenuDown, s >= 0 && s + 1 < n);
    m_menu->Enable(kIdMeldMenuDelete, n > 0);
    m_menu->Enable(kIdMeldMenuClear, n > 0);
    return m_menu;
}

void CMeldPanel::OnListRightClick(wxListEvent& event)
{
    wxMenu* menu = ContextMenu();
    // The event's point is relative to the list, while the menu is placed relative to the panel,
    // so it goes through screen coordinates.
    const wxPoint at = ScreenToClient(m_list->ClientToScreen(event.GetPoint()));
    PageDialogs(this).ShowPageMenu(this, menu, at);
}

void CMeldPanel::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kIdMeldMenuUp: MoveSelectedRow(-1); break;
    case kIdMeldMenuDown: MoveSelectedRow(1); break;
    case kIdMeldMenuAdd: OnAddSources(); break;
    case kIdMeldMenuDelete: DeleteSelectedRows(); break;
    case kIdMeldMenuClear: ClearRows(); break;
    case kIdMeldMenuModify: OnManageTemplates(); break;
    default: break;
    }
}

void CMeldPanel::OnAddSources()
{
    const FileHistoryRecord* history = PageFileHistory();
    // The upper and lower case spellings are listed because file name matching can depend on case.
    // The first filter covers all the source types and is therefore the one the dialog opens with.
    const wxString wildcard = PageText(314) + kMeldSourceWildcard + "PDF " + PageText(294) +
                              "(*.pdf)|*.pdf;*.PDF;*.Pdf|ZID " + PageText(294) + "(*.zid)|*.zid|QUIR " +
                              PageText(294) + "(*.quir)|*.quir;*.QUIR;*.Quir|" + PageText(311) + kMeldImageWildcard +
                              "|" + PageText(398) + "(*.zip;*.rar)|*.zip;*.ZIP;*.Zip;*.rar;*.RAR;*.Rar|" +
                              PageText(293) + "(*.txt)|*.txt;*.TXT;*.Txt|EPUB " + PageText(294) +
                              "(*.epub)|*.epub;*.EPUB;*.Epub;*.ePub|" + PageText(619) +
                              "(*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx)|*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx|" +
                              PageText(613) + "(*.wps;*.dps;*.et)|*.wps;*.WPS;*.Wps;*.dps;*.DPS;*.Dps;*.et;*.ET;*.Et|" +
                              PageText(615) + "(*.eio)|*.eio;*.EIO;*.Eio|" + PageText(616) +
                              "(*.rtf)|*.rtf;*.RTF;*.Rtf|" + PageText(618) + "(*.DjVu)|*.djvu;*.DJVU;*.DjVu";
    const std::vector<std::u16string> paths = PageDialogs(this).ChooseFiles(
        this, {PageText(606), history ? ToWx(history->Directory) : wxString(), "", wildcard,
               wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE});
    if (paths.empty())
        return;
    AddSources(paths);
}

void CMeldPanel::OnSaveTarget()
{
    const FileHistoryRecord* history = PageFileHistory();
    wxString folder = history ? ToWx(history->DstDirectory) : wxString();
    wxString name;
    // Suggests a name from the last row's file. An output path already set replaces both this name
    // and the remembered folder.
    if (m_list->GetItemCount() > 0)
        name = ToWx(MeldSuggestedSaveName(Cell(m_list->GetItemCount() - 1, 0)));
    if (!m_outputPath.empty()) {
        std::u16string file, dir;
        SplitPathName(m_outputPath, file, dir);
        folder = ToWx(dir);
        name = ToWx(file);
    }
    const std::vector<std::u16string> chosen =
        PageDialogs(this).ChooseFiles(this, {PageText(607), folder, name, "QUIR " + PageText(294) + "(*.quir)|*.quir",
                                             wxFD_SAVE});
    if (!chosen.empty())
        SetOutputPath(chosen.front());
}

void CMeldPanel::OnChooseCover()
{
    const FileHistoryRecord* history = PageFileHistory();
    const std::vector<std::u16string> chosen = PageDialogs(this).ChooseFiles(
        this, {PageText(608), history ? ToWx(history->Directory) : wxString(), ToWx(m_coverPath),
               PageText(311) + kMeldImageWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST});
    if (!chosen.empty())
        SetCoverPath(chosen.front());
}

void CMeldPanel::OnManageTemplates()
{
    // Row 0's template when the list has rows, else the choice's text; the
    // template chosen goes into the first selected row.
    const std::u16string offered = m_list->GetItemCount() > 0 ? Cell(0, 1) : FromWx(m_type->GetValue());
    std::u16string chosen;
    if (OpenFrameTemplateManager(this, offered, GetTemplateType(), &chosen) != wxID_OK || chosen.empty())
        return;
    // The choice is applied and remembered only when a row is selected; cancelling or an empty
    // choice has already returned.
    if (const long row = FirstSelected(); row >= 0) {
        SetCell(row, 1, chosen);
        RememberTemplate(chosen);
    }
}

// --- the frame's page ---

namespace {

// Lets the frame use the panel through its page interface by passing calls on. The panel is a
// child window, so its wx parent destroys it; this object only points to it and must not be used
// after that.
class MeldPage : public IMainPage
{
public:
    MeldPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : m_panel(new CMeldPanel(parent, id, pos, size))
    {
    }
    wxWindow* Window() override { return m_panel; }
    bool HasSomethingToSave() override { return m_panel->CanSaveJob(); }
    void FillFromCommandLine(const std::u16string* text) override
    {
        // A null text leaves the page as it is.
        if (text != nullptr)
            m_panel->FillFromCommandLine(*text);
    }
    void FillFromJob(CZidJob* zid, CPsJob* ps, CPageMerge*) override { m_panel->LoadJob(zid, ps); }
    bool MakeJobLists(CZidJob** zid, CPsJob** ps, CPageMerge** merge) override
    {
        return m_panel->BuildJobModel(zid, ps, merge);
    }
    void RefreshTemplates(const std::u16string& name, bool removed) override
    {
        // A removed template is replaced in the rows that name it; another change only reloads the
        // choices and leaves the rows alone.
        if (removed)
            m_panel->ResetTemplateName(name);
        else
            m_panel->ReloadTemplates();
    }

private:
    CMeldPanel* m_panel;
};

}  // namespace

// The caller owns the returned page object, but not the window it creates, which belongs to the
// parent.
std::unique_ptr<IMainPage> MakeMeldPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return std::make_unique<MeldPage>(parent, id, pos, size);
}

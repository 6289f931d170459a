/*
 * Supplies what the pages build on: buttons, painting, message boxes, file dialogs, list editing
 * and job queueing. Whatever needs the main frame finds it through PageFrame, and each such helper
 * has an answer for a page without one: substitute dialogs, a false result or a cancel. Questions
 * go through one replaceable handler, which also serves the replace question of PageMessageBoxes.
 * That handler, the substitute dialogs and a spare job counter are function-local statics, so they
 * are shared by the whole process.
 */
#include "PageCommon.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include "JobIds.h"
#include "ListSort.h"
#include "MainFolders.h"
#include "OutsidePrograms.h"
#include "TovikApp.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

namespace {

// Holds the one handler that SetPageQuestionHandler writes and AskPageQuestion reads; it starts
// empty, which means the real box is shown.
std::function<bool(wxWindow*, const wxString&)>& PageQuestionHandlerSlot()
{
    static std::function<bool(wxWindow*, const wxString&)> handler;
    return handler;
}

// The rows of a sort, by item data (the list itself may not be read while the
// toolkit reorders it).
struct PageListSortRows {
    // Each pair is a row's item data and its first-column text. The toolkit passes the comparison
    // item data instead of row numbers, so rows with equal data could not be told apart.
    std::vector<std::pair<intptr_t, std::u16string>> rows;
    bool ascending = true;
};

int wxCALLBACK CompareListRowsOfSort(wxIntPtr a, wxIntPtr b, wxIntPtr data)
{
    // The address is that of a local in SortListByFirstColumn; it stays valid because SortItems
    // finishes before that function returns.
    const auto* sort = reinterpret_cast<const PageListSortRows*>(data);
    return CompareListRows(static_cast<intptr_t>(a), static_cast<intptr_t>(b), sort->rows, sort->ascending);
}

// Outside a frame: the pages' own dialogs are the real ones, the frame's none.
class PageOwnDialogs : public IDialogs
{
public:
    int ShowTemplateManager(wxWindow*, const std::u16string&, int, std::u16string*) override { return wxID_CANCEL; }
    int ShowBatchSettings(wxWindow*) override { return wxID_CANCEL; }
    int ShowSecuritySettings(wxWindow*) override { return wxID_CANCEL; }
    std::u16string ShowFontReset(wxWindow*) override { return {}; }
};

}  // namespace

std::vector<std::u16string> IDialogs::ChooseFiles(wxWindow* parent, const PageFileChoice& choice)
{
    wxFileDialog dialog(parent, choice.Title, choice.Folder, choice.Name, choice.Wildcard, choice.Style,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.Centre();
    std::vector<std::u16string> paths;
    // Cancelling gives an empty list, so callers need no separate result code.
    if (dialog.ShowModal() != wxID_OK)
        return paths;
    wxArrayString chosen;
    if ((choice.Style & wxFD_MULTIPLE) != 0)
        dialog.GetPaths(chosen);
    else
        chosen.push_back(dialog.GetPath());
    for (const wxString& path : chosen)
        paths.push_back(FromWx(path));
    return paths;
}

void IDialogs::ShowPageMenu(wxWindow* page, wxMenu* menu, const wxPoint& at) { page->PopupMenu(menu, at); }

void IDialogs::OpenOnDesktop(const std::u16string& path)
{
    // The path is one argument, never a command line.
    const std::string native = platform::Utf16ToUtf8(path).value_or(std::string());
    // A path that cannot be converted has become empty by now, and then nothing is launched.
    if (!native.empty())
        LaunchDetached({"xdg-open", native});
}

IDialogs& PageDialogs(wxWindow* page)
{
    // Static because a reference to it is returned and must outlive the call.
    static PageOwnDialogs own;
    CTovikMainFrame* frame = PageFrame(page);
    IDialogs* dialogs = frame != nullptr ? frame->Dialogs() : nullptr;
    return dialogs != nullptr ? *dialogs : own;
}

wxString PageText(int n) { return ToWx(LoadUIText(n)); }

CTovikStaticBitmap* MakePageButton(wxWindow* parent, int id, const wxString& stem, const wxPoint& pos,
                                   const wxSize& size, bool fourPictures)
{
    // The parent window owns the button, so callers must not delete the returned pointer.
    auto* button = new CTovikStaticBitmap(parent, id, LoadUIBitmap(stem + ".png"), pos, size, wxBORDER_NONE);
    if (fourPictures) {
        button->SetClickBitmap(LoadUIBitmap(stem + "_click.png"));
        button->SetFocusBitmap(LoadUIBitmap(stem + "_focus.png"));
        button->SetDisabledBitmap(LoadUIBitmap(stem + "_disabled.png"));
    }
    return button;
}

wxBitmap PageBackgroundPicture() { return LoadUIBitmap("Vemra_Dravo_background.png"); }

void PaintPageBackground(wxPanel* page, const wxBitmap& background, int lineY)
{
    // A wxPaintDC is valid just inside a paint event, so this may be called from a paint handler
    // alone.
    wxPaintDC dc(page);
    page->SetBackgroundColour(*wxWHITE);
    if (background.IsOk()) {
        const wxPoint at = page->GetPosition();
        const wxSize size = page->GetClientSize();
        // The page's position in its parent serves as the offset into the picture. GetSubBitmap
        // needs a rectangle inside the bitmap, hence the intersection: a page at x = -10 gives
        // area.x = 0, and the piece is drawn at 0 - (-10) = 10.
        const wxRect area = wxRect(at, size).Intersect(wxRect(wxPoint(0, 0), background.GetSize()));
        if (!area.IsEmpty())
            dc.DrawBitmap(background.GetSubBitmap(area), area.x - at.x, area.y - at.y, true);
    }
    dc.SetPen(wxPen(wxColour(178, 178, 178), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(55, lineY, 591, lineY);
}

bool AskPageQuestion(wxWindow* parent, const wxString& text)
{
    if (PageQuestionHandlerSlot())
        return PageQuestionHandlerSlot()(parent, text);
    return wxMessageBox(text, "Vemra Dravo", wxYES_NO | wxICON_QUESTION | wxCENTRE, parent) == wxYES;
}

void SetPageQuestionHandler(std::function<bool(wxWindow* parent, const wxString& text)> handler)
{
    // Passing an empty function brings the real message box back.
    PageQuestionHandlerSlot() = std::move(handler);
}

void PageMessageBoxes::Show(const std::u16string& subject, int message)
{
    ShowProgramMessage(m_parent, ToWx(subject) + " " + PageText(message), wxOK | wxCENTRE);
}

bool PageMessageBoxes::AskReplace(const std::u16string& subject)
{
    return AskPageQuestion(m_parent, ToWx(subject) + " " + PageText(47));
}

CTovikMainFrame* PageFrame(wxWindow* page)
{
    // The walk starts at the page itself and climbs through any number of nested panels; a null
    // page skips the loop and gives null.
    for (wxWindow* w = page; w != nullptr; w = w->GetParent())
        if (auto* frame = dynamic_cast<CTovikMainFrame*>(w))
            return frame;
    return nullptr;
}

FileHistoryRecord* PageFileHistory()
{
    auto* app = dynamic_cast<CTovikApp*>(wxTheApp);
    return app != nullptr ? &app->GetFileHistory() : nullptr;
}

int PageNextJobId()
{
    if (auto* app = dynamic_cast<CTovikApp*>(wxTheApp))
        return app->NextJobId();
    // Static so that ids keep advancing from call to call when there is no CTovikApp to ask.
    static JobIdCounter pages;
    return pages.Next();
}

bool PageHasExtension(const std::u16string& path, const char16_t* extension)
{
    return HasExtension(path, extension);
}

void SortListByFirstColumn(CTovikListCtrl* list, bool ascending)
{
    list->SortAscending = ascending;
    PageListSortRows sort;
    // Read back from the list, so the sort follows the direction the list reports after the flag
    // was set.
    sort.ascending = list->IsSortAscending();
    for (long i = 0; i < list->GetItemCount(); ++i)
        sort.rows.emplace_back(static_cast<intptr_t>(list->GetItemData(i)), FromWx(list->GetItemText(i, 0)));
    list->SortItems(CompareListRowsOfSort, reinterpret_cast<wxIntPtr>(&sort));
}

void SelectOnlyRow(wxListCtrl* list, long row)
{
    // The other rows are cleared first because a list may hold several selected rows. With row -1
    // no index is skipped, so the whole selection goes.
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (i != row)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    if (row >= 0 && row < list->GetItemCount()) {
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list->EnsureVisible(row);
    }
}

long DeleteSelectedListRows(wxListCtrl* list)
{
    long first = -1;
    // Running backwards keeps the indexes still to be visited valid after a deletion, and leaves
    // `first` at the lowest deleted row.
    for (long i = list->GetItemCount() - 1; i >= 0; --i)
        if (list->GetItemState(i, wxLIST_STATE_SELECTED) != 0) {
            list->DeleteItem(i);
            first = i;
        }
    if (first < 0)
        return -2;
    const long n = list->GetItemCount();
    // Deleting rows 1 and 3 of five leaves n = 3 and gives 1, the former row 2. Deleting just row
    // 4 gives n - 1 = 3, and deleting all rows gives 0 - 1 = -1.
    return first < n ? first : n - 1;
}

bool QueuePageJob(wxWindow* page, std::unique_ptr<JobStartRecord> job, const std::u16string& source,
                  const std::u16string& target)
{
    CTovikMainFrame* frame = PageFrame(page);
    // The job was passed by value, so on this path it is destroyed on return and the caller cannot
    // retry with it.
    if (job == nullptr || frame == nullptr)
        return false;
    // The row must be filled before QueueJob, since moving the job away leaves the pointer null.
    TaskRowRequest row;
    row.Source = source;
    row.Target = target;
    row.JobId = job->JobId;
    row.JobType = job->Type;
    row.JobKind = job->Kind;
    frame->QueueJob(std::move(job));
    frame->AddTaskRow(row);
    return true;
}

int OpenFrameTemplateManager(wxWindow* page, const std::u16string& name, int kindFilter, std::u16string* chosen)
{
    CTovikMainFrame* frame = PageFrame(page);
    // Without a frame *chosen is left untouched, so callers should give it a value beforehand.
    return frame != nullptr ? frame->ShowTemplateManager(name, kindFilter, chosen) : wxID_CANCEL;
}

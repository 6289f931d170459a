#pragma once
// What the merge and split pages share: message texts, image buttons of four
// pictures, the painted background, the boxes and questions of their checks,
// and the frame, file history and job ids they reach.
#include <functional>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "MergeSplitJobs.h"
#include "TemplateLists.h"

class CTovikListCtrl;
class wxListCtrl;
class CTovikMainFrame;
class CTovikStaticBitmap;

// Message n of the table in the interface language.
wxString PageText(int n);
// An image button; fourPictures adds the "_click", "_focus" and "_disabled"
// pictures of the stem.
CTovikStaticBitmap* MakePageButton(wxWindow* parent, int id, const wxString& stem, const wxPoint& pos,
                                   const wxSize& size, bool fourPictures = true);
// The frame's background picture (the pages keep a copy for painting).
wxBitmap PageBackgroundPicture();
// The part of the frame's background under the page, then the grey line at y.
void PaintPageBackground(wxPanel* page, const wxBitmap& background, int lineY);

// A question with Yes and No (a question icon); true for Yes. Tests answer
// through SetPageQuestionHandler.
bool AskPageQuestion(wxWindow* parent, const wxString& text);
void SetPageQuestionHandler(std::function<bool(wxWindow* parent, const wxString& text)> handler);

// The checks' boxes: the subject, one blank, message n; the replace question.
class PageMessageBoxes : public IPageMessages
{
public:
    explicit PageMessageBoxes(wxWindow* parent) : m_parent(parent) {}
    void Show(const std::u16string& subject, int message) override;
    bool AskReplace(const std::u16string& subject) override;

private:
    wxWindow* m_parent;
};

// The main frame that owns a page (its top-level parent), or null.
CTovikMainFrame* PageFrame(wxWindow* page);
// The application's file history, or null outside the program.
FileHistoryRecord* PageFileHistory();
// The next job id (the application's counter; a counter of the pages outside it).
int PageNextJobId();
// An extension test without case (the settings library's rule).
bool PageHasExtension(const std::u16string& path, const char16_t* extension);

// Sorts a page's list by its first column (the rows' rule, CompareListRowTexts):
// the list's SortAscending is set from the page's flag first. The texts are
// taken before the toolkit reorders the rows.
void SortListByFirstColumn(CTovikListCtrl* list, bool ascending);

// Selects only `row` (none for -1 or a row past the end) and shows it.
void SelectOnlyRow(wxListCtrl* list, long row);
// Deletes the selected rows; the row to select after them (the one after the
// first deleted, else the last), -1 when the list is empty, -2 when nothing
// was selected.
long DeleteSelectedListRows(wxListCtrl* list);
// Queues a page's job with the frame and adds its task row (source and
// target shown); false without a job or outside the program.
bool QueuePageJob(wxWindow* page, std::unique_ptr<JobStartRecord> job, const std::u16string& source,
                  const std::u16string& target);
// Opens the frame's template manager on a template of a kind (0: all); the
// changed list comes back through the pages' ReloadTemplates. The result is
// the dialog's (wxID_OK ...), *chosen the template it held when it closed.
int OpenFrameTemplateManager(wxWindow* page, const std::u16string& name, int kindFilter,
                             std::u16string* chosen = nullptr);

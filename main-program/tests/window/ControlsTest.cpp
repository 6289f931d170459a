// The custom controls' own handlers, with fake pages behind them.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "TovikControls.h"
#include "TovikStaticBitmap.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;

// Fixed values that a refused field falls back to. The id is ignored, so the refusal test can
// expect "300", "210 mm" and "12.5 mm" whichever field asks.
class FakeValues : public ITemplateFieldValues
{
public:
    int Resolution(int) override { return 300; }
    double PageSizeMm(int) override { return 210.0; }
    double MarginMm(int) override { return 12.5; }
};

// A page whose window is the owner the controls find among their parents.
class CellPage : public wxPanel, public IListCellEditor, public IPageCellStore
{
public:
    explicit CellPage(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(560, 360)) {}
    void EditCell(ListCellAction action, long row) override { edits.emplace_back(action, row); }
    // Records the commit and leaves the list alone, so a test can tell a text handed to the page
    // from a changed cell.
    void CommitPageCell(int fieldId, long row, int column, const std::u16string& text) override
    {
        stored.push_back({fieldId, row, column, text});
    }
    struct Stored {
        int fieldId;
        long row;
        int column;
        std::u16string text;
    };
    std::vector<std::pair<ListCellAction, long>> edits;
    std::vector<Stored> stored;
};

// The message handler collects the controls' texts in `messages`, so a refusal can be compared as
// text and nothing waits for a click.
class Controls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(1);
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), wxSize(600, 400));
        frame->Show();
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
    }
    // The handler holds `this`, so it is cleared before the windows go. Destroy() on a frame only
    // queues the deletion; pumping events lets it happen before the next test makes its own frame.
    void TearDown() override
    {
        SetControlMessageHandler(nullptr);
        frame->Destroy();
        PumpEvents(30);
    }
    // Hands the event straight to the window's handler. The call is synchronous and the real focus
    // does not move, so the outcome can be checked on the next line.
    void LoseFocus(wxWindow* w)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, w->GetId());
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
    wxFrame* frame = nullptr;
    std::vector<wxString> messages;
    FakeValues values;
};

TEST_F(Controls, RefusedFieldsShowTheirMessageAndGetTheStoredValueBack)
{
    // The margin limit is tried from both sides: 558.8 mm is refused, 558.7 mm passes. A refused
    // text is replaced by the value from FakeValues, with its unit for sizes and margins; an
    // accepted text stays as typed, so "300dpi" is not rewritten.
    struct Case {
        int id;
        const char* text;
        const char* message;  // empty: passes
        const char* restored;
    } cases[] = {
        {6114, "71", "Illegal input!", "300"},
        {6115, "1200", "", "1200"},
        {6116, "300dpi", "", "300dpi"},
        {6130, "0", "Values of width and height must be positive, please re-enter!", "210 mm"},
        {6132, "558.8 mm", "Page margin must between: -558.7mm and 558.7mm, please enter again!", "12.5 mm"},
        {6133, "1.2.3", "Illegal input!", "12.5 mm"},
        {6134, "558.7 mm", "", "558.7 mm"},
        {6200, "anything", "", "anything"},
    };
    for (const Case& c : cases) {
        // The check reads messages[0], so a text left over from the case before would be taken for
        // this one's.
        messages.clear();
        auto* field = new CTovikTextCtrl(frame, c.id, &values, c.text);
        LoseFocus(field);
        EXPECT_EQ(messages.empty() ? std::string() : std::string(messages[0].utf8_str()), c.message) << c.id;
        EXPECT_EQ(std::string(field->GetValue().utf8_str()), c.restored) << c.id;
        field->Destroy();
    }
}

// Cells past the first column hold row * 10 + column, so a text tells where it came from: row 1,
// column 1 is "11" and row 0, column 2 is "2".
CTovikListCtrl* MakeList(wxWindow* parent, int id, const std::vector<int>& widths, int rows)
{
    auto* list = new CTovikListCtrl(parent, id, wxPoint(0, 0), wxSize(500, 200), wxLC_REPORT);
    for (size_t i = 0; i < widths.size(); ++i)
        list->InsertColumn(static_cast<long>(i), wxString::Format("c%zu", i), wxLIST_FORMAT_LEFT, widths[i]);
    for (int r = 0; r < rows; ++r) {
        list->InsertItem(r, wxString::Format("row%d", r));
        for (size_t c = 1; c < widths.size(); ++c)
            list->SetItem(r, static_cast<int>(c), wxString::Format("%d", r * 10 + static_cast<int>(c)));
    }
    return list;
}

TEST_F(Controls, ConstructedWithTheProgramsWindowNames)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6050, {100, 80}, 1);
    EXPECT_EQ(list->GetName(), "listCtrl");
    EXPECT_TRUE(list->SortAscending);
    EXPECT_TRUE(list->IsSortAscending());
    const wxString entries[] = {"Default", "Photo"};
    auto* combo = new CTovikPopUpComboBox(list, 6051, "", wxDefaultPosition, wxDefaultSize, 2, entries,
                                          wxCB_READONLY);
    EXPECT_EQ(combo->GetName(), "comboBox");
    EXPECT_EQ(combo->GetParent(), list);
    EXPECT_EQ(combo->GetCount(), 2u);
    auto* edit = new CTovikEditCtrl(list, 6052, "7", wxDefaultPosition, wxDefaultSize, 3, 2, 0);
    EXPECT_EQ(edit->GetName(), "text");
    EXPECT_EQ(edit->Row(), 3);
    EXPECT_EQ(edit->Column(), 2);
    EXPECT_EQ(edit->GetValue(), "7");
}

TEST_F(Controls, ListDoubleClicksReachTheirPage)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6050, {100, 80, 60, 60}, 1);
    PumpEvents(30);
    // With widths 100, 80, 60 and 60 the columns start at 0, 100, 180 and 240, and the last ends
    // at 300. Six clicks must give three edits: 120, 200 and 260 lie inside the last three
    // columns, while 50 is in the first, 100 on an edge and 320 past the end.
    for (int x : {50, 100, 120, 200, 260, 320}) {
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        // An event made by hand carries no sender, so the id and the object are filled in as a
        // real click would have them.
        click.SetId(6050);
        click.SetEventObject(list);
        click.m_x = x;
        click.m_y = 5;
        list->GetEventHandler()->ProcessEvent(click);
    }
    ASSERT_EQ(page->edits.size(), 3u);
    EXPECT_EQ(page->edits[0].first, ListCellAction::MeldTemplateCell);
    EXPECT_EQ(page->edits[1].first, ListCellAction::MeldPageCellFirst);
    EXPECT_EQ(page->edits[2].first, ListCellAction::MeldPageCellLast);
}

// The simulator's X events leave only with the next request: a small move
// after each action sends them.
void SimulatedDoubleClick(const wxPoint& screen)
{
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    // Gives the pointer time to arrive over the row before the clicks are sent.
    PumpEvents(50);
    sim.MouseDblClick();
    sim.MouseMove(screen + wxPoint(1, 0));
    PumpEvents(100);
}

TEST_F(Controls, RealDoubleClicksOnTheRowsReachThePage)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6053, {100, 80, 60}, 3);
    // The clicks need true screen positions, so the frame gets time to be shown and laid out
    // before the row is measured.
    PumpEvents(200);
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(1, row));
    // The Name column opens nothing; the first-page cell of row 1 does.
    SimulatedDoubleClick(list->ClientToScreen(wxPoint(40, row.y + row.height / 2)));
    PumpEvents(300);  // past the double-click time: the next clicks start afresh
    EXPECT_TRUE(page->edits.empty());
    SimulatedDoubleClick(list->ClientToScreen(wxPoint(140, row.y + row.height / 2)));
    // The clicks come back through the X server some time later, so the wait has to keep pumping
    // events; without that the handler would not run.
    EXPECT_TRUE(WaitUntil(
        [&] {
            PumpEvents(10);
            return !page->edits.empty();
        },
        std::chrono::seconds(3)));
    ASSERT_EQ(page->edits.size(), 1u);
    EXPECT_EQ(page->edits[0].first, ListCellAction::SplitPageCellFirst);
    EXPECT_EQ(page->edits[0].second, 1);
}

TEST_F(Controls, EditorsOpenOverTheirCellAndReplaceTheOldOne)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6053, {100, 80, 60}, 2);
    PumpEvents(30);
    // OpenCellEditor keeps the open field in this variable. Passing the same one again is what
    // lets the second call find and remove the first field.
    CTovikEditCtrl* slot = nullptr;
    EXPECT_EQ(OpenCellEditor(list, 6054, -1, 1, slot), nullptr);  // no selected row
    EXPECT_EQ(OpenCellEditor(list, 6054, 2, 1, slot), nullptr);   // past the rows
    CTovikEditCtrl* first = OpenCellEditor(list, 6054, 1, 1, slot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot, first);
    wxRect item;
    list->GetItemRect(1, item);
    // The field starts 2 pixels right of its column: 100 + 2 = 102 here, and 100 + 80 + 2 = 182
    // for column 2 below.
    EXPECT_EQ(first->GetPosition(), wxPoint(102, item.y));
    EXPECT_EQ(first->GetSize().x, 80);
    EXPECT_EQ(first->GetValue(), "11");
    long from = -1, to = -1;
    first->GetSelection(&from, &to);
    // The whole text is selected, 0 to 2 for "11", so typing replaces it.
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 2);
    // A second edit destroys the first without committing it.
    CTovikEditCtrl* second = OpenCellEditor(list, 6054, 0, 2, slot);
    ASSERT_NE(second, nullptr);
    // `first` must not be used from here on. The pumping lets late events of the removed field
    // arrive before the check that nothing was stored.
    PumpEvents(30);
    EXPECT_EQ(second->GetValue(), "2");
    EXPECT_EQ(second->GetPosition().x, 182);
    EXPECT_TRUE(page->stored.empty());

    CTovikPopUpComboBox* chooser = nullptr;
    // The cell's text decides the preselected entry, so row 1 gets "Photo" (entry 1), while row 0
    // keeps the "1" from MakeList.
    list->SetItem(1, 1, "Photo");
    CTovikPopUpComboBox* combo = OpenCellChooser(list, 6051, 1, 1, {u"Default", u"Photo"}, chooser);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_EQ(combo->GetParent(), list);
    combo = OpenCellChooser(list, 6051, 0, 1, {u"Default", u"Photo"}, chooser);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetSelection(), 0);  // "1" is no entry: the first
}

TEST_F(Controls, EditFieldCommitsToTheCellItWasOpenedOn)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6053, {100, 80, 60}, 3);
    PumpEvents(30);
    CTovikEditCtrl* slot = nullptr;
    CTovikEditCtrl* edit = OpenCellEditor(list, 6054, 2, 2, slot);
    ASSERT_NE(edit, nullptr);
    // ChangeValue sends no text event, so the commit below can come from the focus loss alone.
    edit->ChangeValue("5");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);  // the selection moves on
    LoseFocus(edit);
    // Row 0 is selected by now, yet the text must go to row 2: the field keeps the row and column
    // it was opened with.
    ASSERT_EQ(page->stored.size(), 1u);
    EXPECT_EQ(page->stored[0].fieldId, 6054);
    EXPECT_EQ(page->stored[0].row, 2);
    EXPECT_EQ(page->stored[0].column, 2);
    EXPECT_EQ(page->stored[0].text, u"5");
    // The field is hidden, not destroyed, by its own focus handler, so `edit` is still valid for
    // the second focus loss.
    EXPECT_FALSE(edit->IsShown());
    LoseFocus(edit);  // a hidden field commits nothing more
    EXPECT_EQ(page->stored.size(), 1u);
    // Other ids hand nothing over.
    auto* other = new CTovikEditCtrl(list, 6060, "x", wxDefaultPosition, wxDefaultSize, 0, 1, 0);
    LoseFocus(other);
    EXPECT_EQ(page->stored.size(), 1u);
    EXPECT_FALSE(other->IsShown());
}

TEST_F(Controls, ChooserLosingTheFocusHidesAndLeavesTheCell)
{
    auto* page = new CellPage(frame);
    auto* list = MakeList(page, 6050, {100, 80}, 1);
    CTovikPopUpComboBox* slot = nullptr;
    CTovikPopUpComboBox* combo = OpenCellChooser(list, 6051, 0, 1, {u"Default", u"Photo"}, slot);
    ASSERT_NE(combo, nullptr);
    LoseFocus(combo);
    EXPECT_FALSE(combo->IsShown());
    // The cell keeps the "1" from MakeList although the chooser stood on "Default": losing the
    // focus is no choice.
    EXPECT_EQ(list->GetItemText(0, 1), "1");
    EXPECT_TRUE(page->stored.empty());
}

TEST_F(Controls, ImageButtonsFollowTheMouseAndTheirState)
{
    // The test asks State() for the image and does not look at pixels, so blank bitmaps of the
    // button's size will do.
    wxBitmap normal(8, 8), focus(8, 8), click(8, 8), disabled(8, 8);
    auto* button = new CTovikStaticBitmap(frame, 6007, normal, wxPoint(10, 10), wxSize(8, 8));
    button->SetFocusBitmap(focus);
    button->SetClickBitmap(click);
    button->SetDisabledBitmap(disabled);
    auto send = [&](wxEventType type) {
        wxMouseEvent e(type);
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    };
    send(wxEVT_ENTER_WINDOW);
    EXPECT_EQ(button->State().Shown(), ButtonImage::Focus);
    send(wxEVT_LEFT_DOWN);
    EXPECT_EQ(button->State().Shown(), ButtonImage::Click);
    // Leaving while the button is still down must drop the pressed image too, not fall back to the
    // focus one.
    send(wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(button->State().Shown(), ButtonImage::Normal);
    button->DisableButton();
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(button->State().Shown(), ButtonImage::Disabled);
    button->EnableButton();
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(button->State().Shown(), ButtonImage::Normal);
}

}  // namespace

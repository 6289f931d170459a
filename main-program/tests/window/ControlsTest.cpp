// The custom controls' own handlers, with fake pages behind them.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "TovikControls.h"
#include "TovikStaticBitmap.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;

class FakeValues : public ITemplateFieldValues
{
public:
    int Resolution(int) override { return 300; }
    double PageSizeMm(int) override { return 210.0; }
    double MarginMm(int) override { return 12.5; }
};

class FakeCells : public IListCellEditor, public IPageCellStore
{
public:
    void EditCell(ListCellAction action, long row) override { edits.emplace_back(action, row); }
    void StorePageCell(int fieldId, long row, int column, const std::u16string& text) override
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
    void TearDown() override
    {
        SetControlMessageHandler(nullptr);
        frame->Destroy();
        PumpEvents(30);
    }
    void LoseFocus(wxWindow* w)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, w->GetId());
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
    wxFrame* frame = nullptr;
    std::vector<wxString> messages;
    FakeValues values;
    FakeCells cells;
};

TEST_F(Controls, RefusedFieldsShowTheirMessageAndGetTheStoredValueBack)
{
    struct Case {
        int id;
        const char* text;
        const char* message;  // empty: passes
        const char* restored;
    } cases[] = {
        {6114, "71", "Illegal input!", "300"},
        {6115, "1200", "", "1200"},
        {6116, "300dpi", "", "300dpi"},
        {6130, "0", "Values of width and height must be positive, please re-enter!", "210.0 mm"},
        {6132, "558.8 mm", "Page margin must between: -558.7mm and 558.7mm, please enter again!", "12.5 mm"},
        {6133, "1.2.3", "Illegal input!", "12.5 mm"},
        {6134, "558.7 mm", "", "558.7 mm"},
        {6200, "anything", "", "anything"},
    };
    for (const Case& c : cases) {
        messages.clear();
        auto* field = new CTovikTextCtrl(frame, c.id, &values, c.text);
        LoseFocus(field);
        EXPECT_EQ(messages.empty() ? std::string() : std::string(messages[0].utf8_str()), c.message) << c.id;
        EXPECT_EQ(std::string(field->GetValue().utf8_str()), c.restored) << c.id;
        field->Destroy();
    }
}

TEST_F(Controls, ListDoubleClicksReachTheirCells)
{
    auto* list = new CTovikListCtrl(frame, 6050, &cells, wxPoint(0, 0), wxSize(500, 200));
    const int widths[4] = {100, 80, 60, 60};
    for (int i = 0; i < 4; ++i)
        list->InsertColumn(i, wxString::Format("c%d", i), wxLIST_FORMAT_LEFT, widths[i]);
    list->InsertItem(0, "row");
    PumpEvents(30);
    for (int x : {50, 100, 120, 200, 260, 320}) {
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetId(6050);
        click.SetEventObject(list);
        click.m_x = x;
        click.m_y = 5;
        list->GetEventHandler()->ProcessEvent(click);
    }
    ASSERT_EQ(cells.edits.size(), 3u);
    EXPECT_EQ(cells.edits[0].first, ListCellAction::MeldTemplateCell);
    EXPECT_EQ(cells.edits[1].first, ListCellAction::MeldPageCellFirst);
    EXPECT_EQ(cells.edits[2].first, ListCellAction::MeldPageCellLast);
}

TEST_F(Controls, InPlaceFieldsHandOverAndHide)
{
    auto* edit = new CTovikEditCtrl(frame, 6054, &cells);
    edit->SetCell(2, 3);
    edit->SetValue("5-9");
    LoseFocus(edit);
    ASSERT_EQ(cells.stored.size(), 1u);
    EXPECT_EQ(cells.stored[0].fieldId, 6054);
    EXPECT_EQ(cells.stored[0].row, 2);
    EXPECT_EQ(cells.stored[0].column, 3);
    EXPECT_EQ(cells.stored[0].text, u"5-9");
    EXPECT_FALSE(edit->IsShown());
    auto* combo = new CTovikPopUpComboBox(frame, 6051);
    LoseFocus(combo);
    EXPECT_FALSE(combo->IsShown());
}

TEST_F(Controls, ImageButtonsFollowTheMouseAndTheirState)
{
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

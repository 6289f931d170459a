// The command-bar model the add-ins are tested against: bars by name,
// controls, popups, click sinks, deleted objects and scripted failures.
#include <gtest/gtest.h>

#include "platform/automation/addins/CommandBars.h"

namespace {

using namespace platform::automation::addins;
using platform::automation::AutomationError;

// Counts calls and ignores both arguments, so a test can tell from the number alone which of
// several sinks a click reached and how often.
struct CountingSink : IClickSink {
    int clicks = 0;
    void Click(ICommandBarControl*, bool*) override { ++clicks; }
};

TEST(CommandBarModel, BarsByNameAndIndex)
{
    // The two names give three bars: the menu bar is there from the start at index 1, and the
    // named bars follow it from index 2 in the order given.
    CommandBarModel bars({u"Standard", u"Formatting"});
    EXPECT_EQ(bars.Count(), 3);
    EXPECT_EQ(bars.Item(1), bars.ActiveMenuBar());
    EXPECT_EQ(bars.Item(2)->Name(), u"Standard");
    EXPECT_EQ(bars.ItemByName(u"standard"), bars.Item(2));
    // A lookup by name throws when nothing matches, whereas Find below returns nullptr. Indexes
    // run from 1 to Count(), so with three bars both 4 and 0 are out of range.
    EXPECT_THROW(bars.ItemByName(u"Vemra Dravo"), AutomationError);
    EXPECT_THROW(bars.Item(4), AutomationError);
    EXPECT_THROW(bars.Item(0), AutomationError);
    ICommandBar* added = bars.Add(u"Vemra Dravo 5.0", 1, false, true);
    EXPECT_EQ(bars.Count(), 4);
    // The name differs from the existing bar's in case alone and still counts as a duplicate. The
    // refused Add leaves nothing behind: one Delete brings the count back to 3.
    EXPECT_THROW(bars.Add(u"vemra dravo 5.0", 1, false, true), AutomationError);
    added->Delete();
    EXPECT_EQ(bars.Count(), 3);
    EXPECT_EQ(bars.Find(u"Vemra Dravo 5.0"), nullptr);
    // The pointer is used after the deletion on purpose: the model has to keep a deleted bar
    // callable so that its methods can throw.
    EXPECT_THROW(added->Name(), AutomationError);
    EXPECT_THROW(bars.ActiveMenuBar()->Delete(), AutomationError);
}

TEST(CommandBarModel, ControlsPopupsAndFind)
{
    CommandBarModel bars;
    ICommandBar* menu = bars.ActiveMenuBar();
    ICommandBarControl* popup = menu->Controls()->Add(kControlPopup, 0, u"", 0, true);
    popup->SetCaption(u"Vemra Dravo (&M)");
    popup->SetTag(u"MenuDravo");
    ICommandBarControl* item = popup->Controls()->Add(kControlButton, 0, u"", 0, true);
    item->SetCaption(u"Create QUIR");
    item->SetTag(u"MenuItemQUIR");
    EXPECT_EQ(menu->FindControl(kControlPopup, 0, u"MenuDravo", false, false), popup);
    // The last argument asks for a search inside popups. The item sits one level down, so its tag
    // is missed here and found with true; type 0 still matches a button.
    EXPECT_EQ(menu->FindControl(0, 0, u"MenuItemQUIR", false, false), nullptr);
    EXPECT_EQ(menu->FindControl(0, 0, u"MenuItemQUIR", false, true), item);
    EXPECT_EQ(menu->Controls()->ItemByCaption(u"Vemra Dravo (&M)"), popup);
    EXPECT_EQ(menu->Controls()->ItemByCaption(u"none"), nullptr);
    EXPECT_THROW(item->Controls(), AutomationError);
    // Before 1 puts the new control first.
    ICommandBarControl* first = menu->Controls()->Add(kControlButton, 0, u"", 1, true);
    EXPECT_EQ(menu->Controls()->Item(1), first);
    EXPECT_THROW(menu->Controls()->Add(4, 0, u"", 0, true), AutomationError);
    // Deleting the popup deletes what it holds.
    popup->Delete(false);
    EXPECT_EQ(menu->Controls()->Count(), 1);
    // The item was not deleted by name but went with its popup, and its old pointer must throw as
    // a deleted bar's does.
    EXPECT_THROW(item->Caption(), AutomationError);
    EXPECT_EQ(menu->FindControl(0, 0, u"MenuItemQUIR", false, true), nullptr);
    EXPECT_FALSE(bars.Click(u"Create QUIR"));
}

TEST(CommandBarModel, ClickReachesConnectedSinks)
{
    CommandBarModel bars({u"Standard"});
    ICommandBarControl* button = bars.ItemByName(u"Standard")->Controls()->Add(kControlButton, 0, u"", 0, true);
    button->SetCaption(u"转换为QUIR");
    CountingSink a, b;
    const int32_t cookieA = button->Advise(&a);
    const int32_t cookieB = button->Advise(&b);
    EXPECT_NE(cookieA, cookieB);
    EXPECT_EQ(bars.SinkCount(), 2);
    EXPECT_TRUE(bars.Click(u"转换为QUIR"));
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 1);
    button->Unadvise(cookieA);
    // A cookie works once: giving it back again throws instead of being ignored. The next click
    // then reaches b alone, so a stays at 1 and b goes to 2.
    EXPECT_THROW(button->Unadvise(cookieA), AutomationError);
    EXPECT_TRUE(bars.Click(u"转换为QUIR"));
    EXPECT_EQ(a.clicks, 1);
    EXPECT_EQ(b.clicks, 2);
    ICommandBarControl* popup = bars.ActiveMenuBar()->Controls()->Add(kControlPopup, 0, u"", 0, true);
    EXPECT_THROW(popup->Advise(&a), AutomationError);
    button->Delete(true);
    // b was still connected when the button was deleted, so the deletion itself has to drop the
    // sink.
    EXPECT_EQ(bars.SinkCount(), 0);
    EXPECT_FALSE(bars.Click(u"转换为QUIR"));
}

TEST(CommandBarModel, ScriptedFailuresAndDescription)
{
    CommandBarModel bars({u"Standard"});
    // Fails the second Add and no other: of the three calls below the first and third succeed. A
    // count of 0, used for SetCaption at the end, fails each call.
    bars.FailOn("Add", 2);
    ICommandBarControls* controls = bars.ItemByName(u"Standard")->Controls();
    ICommandBarControl* button = controls->Add(kControlButton, 0, u"", 0, true);
    EXPECT_THROW(controls->Add(kControlButton, 0, u"", 0, true), AutomationError);
    EXPECT_NO_THROW(controls->Add(kControlButton, 0, u"", 0, true));
    button->SetCaption(u"Converted to QUIR");
    button->SetTooltipText(u"Converted to QUIR");
    button->SetPicture(AddInPicture{AddInPicture::kIcon, {1, 2, 3}});
    button->SetBeginGroup(true);
    bars.ItemByName(u"Standard")->SetVisible(true);
    // Two buttons are listed after three Add calls, since the failed one leaves no control. The
    // words "group" and "picture" appear just for the button that has them set.
    EXPECT_EQ(bars.Describe(),
              "bar \"Menu Bar\" visible\n"
              "bar \"Standard\" visible\n"
              "  button \"Converted to QUIR\" tag=\"\" tip=\"Converted to QUIR\" group picture\n"
              "  button \"\" tag=\"\" tip=\"\"\n");
    bars.FailOn("SetCaption", 0);
    EXPECT_THROW(button->SetCaption(u"x"), AutomationError);
    EXPECT_THROW(button->SetCaption(u"y"), AutomationError);
}

}  // namespace

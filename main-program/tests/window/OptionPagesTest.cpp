// The template manager's five option pages alone, inside a host that counts
// their change reports: each page's load and commit edge cases, the image and
// page fields' focus checks restoring the stored values (messages 163, 219,
// 220), and the font page's download states.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "EditorTemplate.h"
#include "MainFolders.h"
#include "TPLAdvancePanel.h"
#include "TPLFontPanel.h"
#include "TPLGeneralPanel.h"
#include "TPLImagePanel.h"
#include "TPLPagePanel.h"
#include "TemplatePageHost.h"
#include "TovikControls.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;
using tpleditor::CParaTPLX;

std::string U8(const wxString& s) { return s.utf8_string(); }

// The frame is both the wx parent of the pages and the host they report to. Pages created with new
// belong to it as children and go when it is destroyed. The change count runs on through a test,
// so a test either compares it with an earlier value or sets it back to 0.
class PageHost : public wxFrame, public ITemplatePageHost
{
public:
    PageHost() : wxFrame(nullptr, wxID_ANY, "host") {}
    void SetModified() override { ++changes; }
    int GetPageWidth() const override { return 410; }
    int changes = 0;
};

class OptionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is set before any page exists, because the pages build their controls and
        // texts according to it.
        SetLanguageFile("ENU");
        // Messages land in a list instead of needing someone to answer them, so a check can be
        // triggered and its text compared in the next statement.
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(U8(text)); });
        host = new PageHost;
    }
    void TearDown() override
    {
        host->Destroy();
        // Destroy on a frame only schedules the deletion; pumping events lets it happen while the
        // fixture and its message handler still exist.
        PumpEvents(30);
        // The handler captures this fixture, so it must not stay registered after the fixture is
        // gone.
        SetControlMessageHandler(nullptr);
    }
    // The file has to be written before the reload, and the reload has to come before SetLanguage,
    // which takes the cached value. Calling it in mid-test affects pages built afterwards, which
    // is how the Chinese page is made.
    void SetLanguageFile(const char* language)
    {
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          std::string("[LanguageVersion]\r\nLanguage=") + language + "\r\n");
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
    }
    // Builds a record from the smallest text that carries a kind; the tests then set the fields
    // they need before loading it into a page.
    static CParaTPLX Record(int kind)
    {
        CParaTPLX r;
        r.LoadFromText("[GeneralInformation]\r\nQUIRFileType=" + std::to_string(kind) + "\r\n", true, true);
        return r;
    }
    // Delivers a command event as if the user had used the control. ProcessEvent runs the handlers
    // before it returns, so the outcome can be checked on the next line.
    static void Send(wxWindow* control, wxEventType type)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        // A check box event carries its state in the event's integer, which is what IsChecked
        // reads; without this a handler would see every tick as an untick.
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
            event.SetInt(box->GetValue());
        control->GetEventHandler()->ProcessEvent(event);
    }
    static void Choose(wxComboBox* box, int entry)
    {
        // Setting a selection from code sends no event, so the page learns of it only through the
        // Send that follows. Tick works the same way for check boxes.
        box->SetSelection(entry);
        Send(box, wxEVT_COMBOBOX);
    }
    static void Tick(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        Send(box, wxEVT_CHECKBOX);
    }
    // Gives null when the id is not on the page or belongs to another control type. Callers use
    // the result unchecked, so the id and type must match the page.
    template <class T>
    static T* Child(wxWindow* page, int id)
    {
        return dynamic_cast<T*>(page->FindWindow(id));
    }
    // A field left with a text: its focus check runs.
    static void Leave(wxTextCtrl* field, const wxString& text)
    {
        // ChangeValue sends no text event, so the page reacts to the loss of focus alone; SetValue
        // would also run its text handler.
        field->ChangeValue(text);
        wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
        lost.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(lost);
    }

    Sandbox sandbox;
    // Owned by wx and released through Destroy, hence a raw pointer that the fixture never
    // deletes.
    PageHost* host = nullptr;
    std::vector<std::string> messages;
};

// One page takes five loads in a row, so the test also shows that a load replaces what the
// previous record left in the controls.
TEST_F(OptionPages, GeneralPageByKind)
{
    auto* page = new CTPLGeneralPanel(host);
    auto* master = Child<wxCheckBox>(page, kIdGeneralStructure);
    auto* paragraph = Child<wxCheckBox>(page, kIdGeneralParagraph);
    auto* content = Child<wxCheckBox>(page, kIdGeneralContentBox);
    auto* contents = Child<wxCheckBox>(page, kIdGeneralContents);
    auto* word = Child<wxCheckBox>(page, kIdGeneralWord);

    // Kind 1 stored with version 0: "QUIR 1.1", saved as 1, no reading group until 1.2.
    CParaTPLX full = Record(1);
    full.GetNormalSettings().QUIRVersion = 0;
    page->LoadFromRecord(&full);
    EXPECT_EQ(page->VersionBox()->GetCount(), 2u);
    EXPECT_EQ(U8(page->VersionBox()->GetValue()), "QUIR 1.1");
    EXPECT_FALSE(page->ReadingShown());
    EXPECT_TRUE(page->StructureShown());
    EXPECT_FALSE(paragraph->IsEnabled());  // PDFSac off
    page->SaveToRecord(&full);
    EXPECT_EQ(full.GetNormalSettings().QUIRVersion, 1);
    EXPECT_TRUE(full.GetNormalSettings().TXTSac);
    Choose(page->VersionBox(), 1);
    EXPECT_TRUE(page->ReadingShown());
    // Loading and saving reported nothing; the single change is the version choice.
    EXPECT_EQ(host->changes, 1);

    // Checking contents while paragraph is off turns paragraph on.
    Tick(master, true);
    EXPECT_TRUE(paragraph->GetValue() && content->GetValue());
    // Ticking master has already turned paragraph on. It is switched off first so that the next
    // check can pass only because of the contents tick.
    Tick(paragraph, false);
    Tick(contents, true);
    EXPECT_TRUE(paragraph->GetValue());

    // Kind 1 with PDFSac on and no analysis: paragraph and content box come up checked.
    CParaTPLX sac = Record(1);
    sac.GetNormalSettings().PDFSac = true;
    page->LoadFromRecord(&sac);
    EXPECT_TRUE(paragraph->GetValue() && content->GetValue());
    // Moves the page away from its loaded state, so the version change has something to restore.
    Tick(paragraph, false);
    Choose(page->VersionBox(), 0);  // a version change restores the loaded state
    EXPECT_TRUE(paragraph->GetValue() && content->GetValue());

    // QUIR/M stored with version 0: 1.2, reading shown, the forced options.
    CParaTPLX m = Record(3);
    m.GetNormalSettings().QUIRVersion = 0;
    page->LoadFromRecord(&m);
    EXPECT_EQ(U8(page->VersionBox()->GetValue()), "QUIR 1.2");
    EXPECT_TRUE(page->ReadingShown());
    EXPECT_TRUE(master->GetValue() && !master->IsEnabled() && word->GetValue() && !word->IsEnabled());
    page->SaveToRecord(&m);
    EXPECT_EQ(m.GetNormalSettings().QUIRVersion, 2);
    EXPECT_TRUE(m.GetNormalSettings().PDFSac && m.GetNormalSettings().PDFPara && m.GetNormalSettings().WORDSac);

    // QUIR/A: three versions, no structure group, no reading group; a kind 1 after it keeps two entries.
    CParaTPLX a = Record(2);
    a.GetNormalSettings().PDFTable = true;
    page->LoadFromRecord(&a);
    EXPECT_EQ(page->VersionBox()->GetCount(), 3u);
    EXPECT_FALSE(page->StructureShown());
    EXPECT_FALSE(page->ReadingShown());
    page->SaveToRecord(&a);
    EXPECT_TRUE(a.GetNormalSettings().PDFTable);
    page->LoadFromRecord(&full);
    // The list went from three entries back to two, so it is rebuilt on each load and not just
    // extended.
    EXPECT_EQ(page->VersionBox()->GetCount(), 2u);
}

TEST_F(OptionPages, ImagePageListsByKindAndTheResolutionCheck)
{
    auto* page = new CTPLImagePanel(host);
    CParaTPLX a = Record(2);
    a.GetImageSettings().ColorImageType = 4;
    a.GetImageSettings().UnchangeImage = true;
    page->LoadFromRecord(&a);
    EXPECT_EQ(page->FormatBox(0)->GetCount(), 2u);
    EXPECT_EQ(U8(page->FormatBox(0)->GetValue()), "BMP");
    EXPECT_TRUE(Child<wxCheckBox>(page, kIdImageUnchanged)->IsEnabled());
    EXPECT_EQ(page->FormatBox(2)->GetCount(), 4u);
    // No event is sent here, so the change count stays 0, yet the save still picks up the entry:
    // it reads the control itself. Entry 0 is stored as 3, while the loaded 4 was shown as BMP.
    page->FormatBox(0)->SetSelection(0);
    page->SaveToRecord(&a);
    EXPECT_EQ(a.GetImageSettings().ColorImageType, 3);
    EXPECT_EQ(host->changes, 0);

    CParaTPLX full = Record(1);
    full.GetImageSettings().UnchangeImage = true;
    full.GetImageSettings().ColorImageResolution = 300;
    page->LoadFromRecord(&full);
    ASSERT_EQ(page->FormatBox(0)->GetCount(), 5u);
    EXPECT_EQ(U8(page->FormatBox(0)->GetString(0)), "JPG (High)");
    EXPECT_EQ(U8(page->FormatBox(0)->GetString(2)), "JPG (Low)");
    EXPECT_FALSE(Child<wxCheckBox>(page, kIdImageUnchanged)->IsEnabled());
    page->SaveToRecord(&full);
    // The record came in with the flag set. For kind 1 the box is disabled and the save clears the
    // flag, whereas for kind 2 the box could be used.
    EXPECT_FALSE(full.GetImageSettings().UnchangeImage);
    EXPECT_EQ(host->changes, 0);

    // The same resolution (or 300 followed by letters) reports nothing; another one does.
    auto* color = Child<CTovikTextCtrl>(page, kIdImageColorDpi);
    // SetValue sends a text event, so the comparison runs at once. Only the leading number counts:
    // "300dpi" reads as 300, equal to the stored value.
    color->SetValue("300dpi");
    EXPECT_EQ(host->changes, 0);
    color->SetValue("600");
    EXPECT_EQ(host->changes, 1);
    // Leaving the field with 50 shows message 163 and restores the stored 300.
    Leave(color, "50");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Illegal input!");
    // The field returns to 300 from the record, not to the 600 typed just before, because typing
    // does not update the stored value.
    EXPECT_EQ(U8(color->GetValue()), "300");
}

TEST_F(OptionPages, PagePageSizesDefaultAndTheFieldChecks)
{
    auto* page = new CTPLPagePanel(host);
    CParaTPLX r = Record(1);
    r.GetPageSettings().PageSizeIndex = 6;
    r.GetPageSettings().PageMarginTop = 5;
    page->LoadFromRecord(&r);
    EXPECT_EQ(U8(page->SizeList()->GetValue()), "A4");
    EXPECT_EQ(U8(page->Field(kIdPageWidth)->GetValue()), "210 mm");
    EXPECT_FALSE(page->Field(kIdPageWidth)->IsEditable());
    EXPECT_EQ(host->changes, 0);
    // "Custom" shows the loaded size, editable.
    Choose(page->SizeList(), 0);
    EXPECT_EQ(U8(page->Field(kIdPageHeight)->GetValue()), "297 mm");
    EXPECT_TRUE(page->Field(kIdPageWidth)->IsEditable());
    EXPECT_EQ(host->changes, 1);
    // Default: A5; again nothing.
    auto* def = Child<wxButton>(page, kIdPageDefault);
    Send(def, wxEVT_BUTTON);
    EXPECT_EQ(U8(page->SizeList()->GetValue()), "A5");
    EXPECT_EQ(U8(page->Field(kIdPageWidth)->GetValue()), "148 mm");
    // The count is taken after the first press, so the comparison covers the second press alone,
    // which finds A5 already set.
    const int after = host->changes;
    Send(def, wxEVT_BUTTON);
    EXPECT_EQ(host->changes, after);
    // B3 is saved as index 9 and 364 x 514.
    Choose(page->SizeList(), 8);
    // Saving into a separate object leaves r with its A4 size and 5 mm margin, which the later
    // checks load again.
    tpleditor::TemplatePageSettings saved;
    page->SaveToRecord(&saved);
    EXPECT_EQ(saved.PageSizeIndex, 9);
    EXPECT_EQ(saved.PageSizeWidth, 364.0f);
    EXPECT_EQ(saved.PageSizeHeight, 514.0f);
    EXPECT_EQ(saved.PageMarginTop, 5.0f);

    // Typing the stored value again (within 0.0001) reports nothing.
    page->LoadFromRecord(&r);
    const int before = host->changes;
    // The difference is 0.00005, half of the tolerance, so it counts as the same value.
    page->Field(kIdPageTop)->SetValue("5.00005 mm");
    EXPECT_EQ(host->changes, before);

    // Focus checks: a width not above 0 (219), a bad margin (163), a margin out of range (220);
    // each field gets the template's stored value back.
    struct Case {
        // One row per refused input: the field, the text left in it, the message expected and the
        // text the field must show afterwards.
        int field;
        const char* text;
        const char* message;
        const char* restored;
    };
    // The page is not loaded again between rows, so each row starts from what the one before
    // restored. "12mm" fails for want of the space before the unit, and 600 is well formed but
    // above the limit of 558.7.
    const Case cases[] = {
        {kIdPageWidth, "0 mm", "Values of width and height must be positive, please re-enter!", "210 mm"},
        {kIdPageTop, "1.2.3", "Illegal input!", "5 mm"},
        {kIdPageTop, "12mm", "Illegal input!", "5 mm"},
        {kIdPageLeft, "600 mm", "Page margin must between: -558.7mm and 558.7mm, please enter again!", "0 mm"},
    };
    for (const Case& c : cases) {
        messages.clear();
        Leave(page->Field(c.field), wxString::FromUTF8(c.text));
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(U8(page->Field(c.field)->GetValue()), c.restored);
    }
    messages.clear();
    // A negative margin within the range is accepted, and so is a bare number without a unit; a
    // number must have a digit before its point.
    Leave(page->Field(kIdPageTop), "-3.5 mm");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(CTPLPagePanel::IsMarginText("12"));
    EXPECT_FALSE(CTPLPagePanel::IsMarginText(".5"));
}

TEST_F(OptionPages, AdvancedPageSizesSpacingAndTheIndent)
{
    auto* page = new CTPLAdvancePanel(host);
    // English: no indent box; a custom size shows with one decimal and stays custom.
    EXPECT_EQ(page->IndentBox(), nullptr);
    CParaTPLX r = Record(1);
    // Index -1 marks a custom size, in which case the size is taken from FONTSIZE.
    r.GetTextSettings().FontSizeIndex = -1;
    r.GetTextSettings().FONTSIZE = 13;
    r.GetTextSettings().LineValue = 0.75f;
    r.GetTextSettings().IndentCharSize = 3;
    page->LoadFromRecord(&r);
    EXPECT_EQ(U8(page->SizeBox()->GetValue()), "13.0");
    // The copy starts with the record's values, so the indent of 3 coming back shows that saving
    // keeps it even though this page has no box for it.
    tpleditor::TemplateTextSettings t = r.GetTextSettings();
    page->SaveToRecord(&t);
    EXPECT_EQ(t.FontSizeIndex, -1);
    EXPECT_EQ(t.FONTSIZE, 13.0f);
    EXPECT_EQ(t.LineValue, 0.5f);  // 0.75 selects nothing new: the shown entry
    EXPECT_EQ(t.IndentCharSize, 3.0f);
    // FONTSIZE is still 13 here, but an index of 0 or more decides the size: entry 7 shows 10.5.
    r.GetTextSettings().FontSizeIndex = 7;
    page->LoadFromRecord(&r);
    EXPECT_EQ(U8(page->SizeBox()->GetValue()), "10.5");
    host->changes = 0;
    Choose(page->SizeBox(), 7);
    EXPECT_EQ(host->changes, 0);  // the stored size
    Choose(page->SizeBox(), 8);
    EXPECT_EQ(host->changes, 1);

    // Chinese: the size names and the indent box with its checks.
    SetLanguageFile("CHS");
    // A second page is needed because the indent box is created, or left out, when the page is
    // built. The English page stays under the same host.
    auto* chinese = new CTPLAdvancePanel(host);
    r.GetTextSettings().FontSizeIndex = 10;
    r.GetTextSettings().IndentCharSize = 2;
    chinese->LoadFromRecord(&r);
    EXPECT_EQ(U8(chinese->SizeBox()->GetValue()), "\xe4\xba\x94\xe5\x8f\xb7");  // 五号
    ASSERT_NE(chinese->IndentBox(), nullptr);
    EXPECT_EQ(U8(chinese->IndentBox()->GetValue()), "2.0 \xe5\xad\x97\xe7\xac\xa6");
    messages.clear();
    // This box checks on every text change, not on loss of focus, so SetValue alone brings up the
    // message and puts the stored 2.0 back. The value 11 is refused with a different text, and 2.5
    // is accepted and reported.
    chinese->IndentBox()->SetValue("2.3");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], U8(ToWx(LoadUIText(163))));
    EXPECT_EQ(U8(chinese->IndentBox()->GetValue()), "2.0 \xe5\xad\x97\xe7\xac\xa6");
    chinese->IndentBox()->SetValue("11");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], U8(ToWx(LoadUIText(234))));
    host->changes = 0;
    chinese->IndentBox()->SetValue("2.5");
    EXPECT_EQ(host->changes, 1);
    tpleditor::TemplateTextSettings c = r.GetTextSettings();
    chinese->SaveToRecord(&c);
    EXPECT_EQ(c.IndentCharSize, 2.5f);
    EXPECT_EQ(c.FontSizeIndex, 10);
}

TEST_F(OptionPages, FontPageDownloadStatesAndMappings)
{
    const std::vector<std::u16string>& installed = InstalledFontNames();
    // Rows 0 and 1 are both read below, and the list has one row per installed font.
    ASSERT_GE(installed.size(), 2u);
    auto* page = new CTPLFontPanel(host);
    wxListCtrl* list = page->OpenTypeList();
    // Reads the state column of a row. The row, column and mask must be set before GetItem, since
    // they tell the control which text to fetch.
    auto state = [&](long row) {
        wxListItem item;
        item.SetId(row);
        item.SetColumn(1);
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetItem(item);
        return U8(item.GetText());
    };
    // A QUIR/A template: every row "Download", the box disabled, toggles change nothing.
    CParaTPLX a = Record(2);
    page->LoadFromRecord(&a);
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(installed.size()));
    EXPECT_EQ(state(0), "Download");
    EXPECT_FALSE(page->DownloadAllBox()->IsEnabled());
    page->EditCell(ListCellAction::TemplateFontToggle, 0);
    EXPECT_EQ(host->changes, 0);

    // Embed all: ticked, all "Download"; a toggle clears it, marks every font, then the row not.
    CParaTPLX all = Record(1);
    all.GetFontSettings().EmbeddedAllTruetype = true;
    page->LoadFromRecord(&all);
    EXPECT_TRUE(page->DownloadAllBox()->GetValue());
    page->EditCell(ListCellAction::TemplateFontToggle, 0);
    EXPECT_FALSE(page->DownloadAllBox()->GetValue());
    EXPECT_EQ(state(0), "Do not download");
    EXPECT_EQ(state(1), "Download");
    // Clearing "all" first turns it into a list of every font, then row 0 is taken out: with 5
    // fonts installed, 4 remain.
    EXPECT_EQ(page->WorkingEmbedded().size(), installed.size() - 1);

    // An embedded name matches the installed one without its spaces.
    CParaTPLX one = Record(1);
    // The name comes from the list itself, so it is sure to be installed. It also serves as the
    // font for the mappings below.
    const std::u16string name = FromWx(list->GetItemText(1));
    one.GetFontSettings().AddEmbedded(name);
    page->LoadFromRecord(&one);
    EXPECT_EQ(state(1), "Download");
    EXPECT_EQ(state(0), "Do not download");

    // Mappings: a name differing by case is refused, a mapped one too; edit and delete.
    std::u16string lower = name;
    // Only the letters A to Z are lowered. A name without any stays the same, and the refusal
    // check is then skipped because there would be no difference in case to test.
    for (char16_t& ch : lower)
        if (ch >= u'A' && ch <= u'Z')
            ch = static_cast<char16_t>(ch - u'A' + u'a');
    std::vector<std::u16string> asked;
    // The page calls these two hooks for its answers, so no dialog opens; an empty optional would
    // be the way to give no answer.
    page->askMapping = [&](const std::u16string& font) -> std::optional<wxString> {
        asked.push_back(font);
        return wxString("Substitute");
    };
    auto add = [&](const std::u16string& font) {
        page->askFontName = [&]() -> std::optional<wxString> { return ToWx(font); };
        // The click is handled before Send returns, while the font that the hook refers to is
        // still alive.
        Send(Child<wxButton>(page, kIdFontAddMapping), wxEVT_BUTTON);
    };
    messages.clear();
    if (lower != name) {
        add(lower);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Font does not exist");
    }
    add(name);
    EXPECT_EQ(page->MappingList()->GetItemCount(), 1);
    EXPECT_TRUE(page->IsMapped(name));
    messages.clear();
    add(name);
    EXPECT_EQ(messages, (std::vector<std::string>{"Font library already exists"}));
    page->askMapping = [&](const std::u16string&) -> std::optional<wxString> { return wxString("Other"); };
    // No row is selected by hand: the mapping just added is the one that Edit, and later Delete,
    // acts on.
    Send(Child<wxButton>(page, kIdFontEditMapping), wxEVT_BUTTON);
    tpleditor::TemplateFontSettings fonts;
    page->SaveToRecord(&fonts);
    // The map is keyed by the installed font's name, and the edited substitute has replaced the
    // first one, so the count stays 1.
    EXPECT_EQ(fonts.Substitutes.at(name), u"Other");
    EXPECT_EQ(fonts.SubstituteFontCount, 1);
    Send(Child<wxButton>(page, kIdFontDeleteMapping), wxEVT_BUTTON);
    // With the last mapping gone there is nothing to edit or delete, so both buttons go grey.
    EXPECT_FALSE(Child<wxButton>(page, kIdFontEditMapping)->IsEnabled());
    EXPECT_FALSE(Child<wxButton>(page, kIdFontDeleteMapping)->IsEnabled());
    // Ticking the box saves EmbeddedAllTruetype with a count of 0.
    Tick(page->DownloadAllBox(), true);
    // The same object still holds the mapping from the earlier save. Finding it empty afterwards
    // shows that a save replaces the substitutes and does not merge them.
    page->SaveToRecord(&fonts);
    EXPECT_TRUE(fonts.Substitutes.empty());
    EXPECT_EQ(fonts.SubstituteFontCount, 0);
    EXPECT_TRUE(fonts.EmbeddedAllTruetype);
    EXPECT_EQ(fonts.EmbeddedTTFFontCount, 0);
}

}  // namespace

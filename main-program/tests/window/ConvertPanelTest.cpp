// The convert page in process, alone under a plain frame: the Start state,
// the derived target, drops, the checks' messages and the job lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/frame.h>

#include "ConvertPanel.h"
#include "TovikControls.h"
#include "TovikStaticBitmap.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "jobdeck/JobModel.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;

// The page's messages and yes/no questions go to the two handlers, so a test reads what was said
// and sets `answer` beforehand.
class ConvertPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(1);
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's inside `pattern`
        // itself, so `dir` is taken from it after the call.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/convert-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        frame = new wxFrame(nullptr, wxID_ANY, "convert", wxPoint(0, 0), wxSize(640, 400));
        page = new CConvertPanel(frame, 6067, wxPoint(0, 0), wxSize(610, 354));
        frame->Show();
        PumpEvents(30);
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
        // `answer` is read when the question comes, not when the handler is set, so a test can
        // change it between two OnStart() calls.
        SetControlQuestionHandler([this](wxWindow*, const wxString& text) {
            questions.push_back(text);
            return answer;
        });
    }
    // Both handlers hold `this` and are cleared before the page goes. The error code overload
    // keeps a failed removal of the folder from throwing out of the teardown.
    void TearDown() override
    {
        SetControlMessageHandler(nullptr);
        SetControlQuestionHandler(nullptr);
        frame->Destroy();
        PumpEvents(30);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Makes a file of one byte; the tests need its existence and its extension, not a real PDF.
    // The stream is a temporary, so the file is closed before the path is returned.
    std::string File(const std::string& name)
    {
        std::ofstream(dir + "/" + name) << "x";
        return dir + "/" + name;
    }
    static wxString W(const std::string& s) { return wxString::FromUTF8(s); }
    std::string dir;
    wxFrame* frame = nullptr;
    CConvertPanel* page = nullptr;
    std::vector<wxString> messages, questions;
    bool answer = false;
};

TEST_F(ConvertPage, ControlsAndTheStartState)
{
    std::vector<WindowNode> tree = CollectWindowTree(page);
    struct Where {
        int id, x, y, w, h;
    } places[] = {{6011, 2, 6, 470, 22},    {6010, 488, 3, 103, 27},  {6012, 2, 45, 470, 22},
                  {6029, 488, 42, 103, 27}, {6007, 488, 81, 103, 27}, {6014, 2, 123, 470, 22},
                  {6013, 488, 120, 103, 27}, {6030, 400, 292, 207, 61}};
    // The places are relative to the page: the last one ends at 400 + 207 = 607 and 292 + 61 =
    // 353, just inside its 610 by 354.
    for (const Where& p : places) {
        const WindowNode* node = FindNode(tree, p.id);
        ASSERT_NE(node, nullptr) << p.id;
        EXPECT_EQ(node->x, p.x) << p.id;
        EXPECT_EQ(node->y, p.y) << p.id;
        EXPECT_EQ(node->width, p.w) << p.id;
        EXPECT_EQ(node->height, p.h) << p.id;
    }
    EXPECT_EQ(page->GetName(), "panel");
    EXPECT_EQ(page->SourceText()->GetName(), "text");
    EXPECT_EQ(page->Templates()->GetName(), "comboBox");
    EXPECT_EQ(page->Templates()->GetValue(), "QUIR");
    EXPECT_FALSE(page->StartButton()->IsEnabled());
    const std::string book = File("book.pdf");
    // SetValue sends a text event, as typing does, and the page's reaction to it fills the target
    // and enables Start. ChangeValue would send none.
    page->SourceText()->SetValue(W(book));
    EXPECT_EQ(page->TargetText()->GetValue(), W(dir + "/book.quir"));
    EXPECT_TRUE(page->StartButton()->IsEnabled());
    page->TargetText()->SetValue("");
    // A source alone is not enough for Start; emptying the target disables it again.
    EXPECT_FALSE(page->StartButton()->IsEnabled());
    // A source that is no file derives nothing.
    page->SourceText()->SetValue(W(dir + "/a.b/missing"));
    // The target was emptied above and has to stay so. The dot in the folder name "a.b" must not
    // be taken for the start of an extension.
    EXPECT_EQ(page->TargetText()->GetValue(), "");
}

TEST_F(ConvertPage, DropsByFieldWithTheirMessages)
{
    const std::string book = File("book.pdf");
    // The rows build on each other, since the page is not emptied between them: the refused drops
    // come first, and the last row still expects the source and target set by the row before.
    // Heights 10, 50 and 130 hit the source, target and cover fields. The file c.PNG is not
    // created, so a cover drop is judged by its extension, in either case, and not by its
    // existence.
    struct Case {
        wxPoint at;
        std::string path;
        std::string source, target, cover, message;
    } cases[] = {
        {{10, 10}, dir + "/notes.xyz", "", "", "", dir + "/notes.xyz Extension is not valid!"},
        {{10, 130}, dir + "/pic.gif", "", "", "", dir + "/pic.gif Extension is not valid!"},
        {{10, 50}, book, "", "", "", ""},            // a PDF on the target text
        {{10, 35}, book, "", "", "", ""},            // between the fields
        {{10, 10}, "rel/book.pdf", "", "", "", ""},  // a relative path
        {{10, 10}, book, book, dir + "/book.quir", "", ""},
        {{10, 130}, dir + "/c.PNG", book, dir + "/book.quir", dir + "/c.PNG", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        wxArrayString paths;
        paths.Add(W(c.path));
        page->DropFiles(c.at, paths);
        EXPECT_EQ(page->SourceText()->GetValue(), W(c.source)) << c.path;
        EXPECT_EQ(page->TargetText()->GetValue(), W(c.target)) << c.path;
        EXPECT_EQ(page->CoverText()->GetValue(), W(c.cover)) << c.path;
        EXPECT_EQ(messages.empty() ? wxString() : messages[0], W(c.message)) << c.path;
    }
}

TEST_F(ConvertPage, StartChecksAskAndEmptyThePage)
{
    // book.quir is the name the page derives from book.pdf, so the target exists from the start
    // and the replace question is due.
    const std::string book = File("book.pdf"), existing = File("book.quir");
    page->SourceText()->SetValue(W(book));
    page->CoverText()->SetValue(W(dir + "/nocover.png"));
    // The missing cover stops the start before the target is looked at: after the next OnStart()
    // the count of questions is 1, so none was asked here.
    page->OnStart();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], W(dir + "/nocover.png File does not exist!"));
    page->CoverText()->SetValue("");
    answer = false;
    page->OnStart();  // the target exists: No keeps the page
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], W(existing + " File already exists, replace it?"));
    // The answer No must leave the source in place, so the user can pick another target and start
    // again.
    EXPECT_EQ(page->SourcePath(), std::u16string(book.begin(), book.end()));
    answer = true;
    page->TargetText()->SetValue(W(dir + "/out/book"));
    page->OnStart();
    // The message names the folder part of the target, up to and including the last slash, since
    // "out" was not created.
    EXPECT_EQ(messages.back(), W(dir + "/out/ Directory does not exist!"));
    page->TargetText()->SetValue(W(dir + "/fresh"));
    page->OnStart();  // accepted: the page empties itself
    EXPECT_EQ(page->SourceText()->GetValue(), "");
    EXPECT_EQ(page->TargetText()->GetValue(), "");
    EXPECT_FALSE(page->StartButton()->IsEnabled());
    // The two messages are those for the cover and the folder; the accepted start adds none.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ConvertPage, JobListsRoundTrip)
{
    const std::string book = File("book.pdf"), cover = File("cover.png");
    page->SourceText()->SetValue(W(book));
    page->CoverText()->SetValue(W(cover));
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    // The page hands over plain pointers and the test frees them below. The cover leads the file
    // list and the source follows it. With a single source there is no merge list.
    ASSERT_TRUE(page->BuildJobModel(&zid, &ps, &merge));
    ASSERT_NE(zid, nullptr);
    EXPECT_EQ(std::string(zid->ZidFile), dir + "/book.quir");
    ASSERT_NE(zid->PsFiles, nullptr);
    EXPECT_EQ(zid->PsFiles->IsCover, 1);
    EXPECT_EQ(std::string(zid->PsFiles->PsFile), cover);
    ASSERT_NE(zid->PsFiles->Next, nullptr);
    EXPECT_EQ(zid->PsFiles->Next->PageNumberEnd, -1);
    EXPECT_EQ(std::string(ps->JobParameter), "QUIR");
    EXPECT_EQ(merge, nullptr);
    // Emptied so that the book's path can only come back from the lists in LoadJob().
    page->SourceText()->SetValue("");
    page->LoadJob(zid, ps, merge);
    EXPECT_EQ(page->SourceText()->GetValue(), W(book));
    EXPECT_EQ(page->CoverText()->GetValue(), W(cover));
    EXPECT_EQ(page->TargetText()->GetValue(), W(dir + "/book.quir"));
    EXPECT_TRUE(page->StartButton()->IsEnabled());
    // The second entry is deleted before the first, as it is reached through the first one's Next
    // pointer.
    delete zid->PsFiles->Next;
    delete zid->PsFiles;
    delete zid;
    delete ps;
    // A path the lists cannot hold is refused, not cut.
    page->TargetText()->SetValue(W(dir + "/" + std::string(300, 'a') + ".quir"));
    EXPECT_FALSE(page->BuildJobModel(&zid, &ps, &merge));
    // `zid` still held the address of the deleted job, so a refused build has to set it to null
    // and not leave it as it was.
    EXPECT_EQ(zid, nullptr);
    EXPECT_NE(messages.back().Find("The absolute path name is too long"), wxNOT_FOUND);
}

}  // namespace

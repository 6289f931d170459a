// Action lists: events by subset, kinds by subset and version, destinations
// and the checks of every kind; and the actions of documents, pages,
// graphic units and outline entries in saved books.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "FamilyTestSupport.h"
#include "GraphicsTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/ActionObjects.h"
#include "objects/Attachments.h"
#include "objects/ScriptObject.h"
#include "qob/objects/Action.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"

namespace {

std::string WriteList(CQOBActionList& list, int32_t subset, int32_t version, int32_t* code)
{
    // The list is written inside an Actions element, as its owners have it, and the result of
    // WriteActionList is what the tests compare with their expected code.
    return WriteInElement(u"Actions", [&](IXmlWriter* w) { return WriteActionList(w, &list, subset, version); },
                          code);
}

// One action, where it is written, and what must come of it. The description also becomes the
// test's name, so it has to stay unique after its punctuation and blanks are replaced.
struct ActionCase {
    const char* what;
    std::function<void(IQOBAction&)> build;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* expected;  // the Action element written (code 0 only)
};

// Gives the action a valid event and a Goto without destination type. A case that wants success
// must still set the type, or the result is 4011.
IQOBActionGoto* Goto(IQOBAction& a)
{
    a.SetEvent(QOB_EVENT_LEFT_DOWN);
    return a.AddGotoAction();
}

// Each row builds the single action of a fresh list. A failing row leaves everything else valid
// where it can, so that the code points to one cause.
const ActionCase kActionCases[] = {
    {"event 9 in A becomes LMD",
     [](IQOBAction& a) {
         // An event the subset does not have is replaced, not refused. This row and the next build
         // the same action and differ only in the subset.
         a.SetEvent(QOB_EVENT_DOCUMENT_OPEN);
         a.AddGotoAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_A, QOB_VERSION_11, 0, "<Action Event=\"LMD\"><Goto><Dest Type=\"Fit\"/></Goto></Action>"},
    {"event 9 in M keeps DO",
     [](IQOBAction& a) {
         // The expected text ends with the opening tag, since only the event matters here.
         a.SetEvent(QOB_EVENT_DOCUMENT_OPEN);
         a.AddGotoAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_M, QOB_VERSION_11, 0, "<Action Event=\"DO\">"},
    {"event 13 in M becomes LMD",
     [](IQOBAction& a) {
         // M has the document's opening event but not this one; the next row shows that Full keeps
         // it.
         a.SetEvent(QOB_EVENT_WILL_PRINT);
         a.AddGotoAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_M, QOB_VERSION_12, 0, "<Action Event=\"LMD\">"},
    {"event 13 in Full keeps WP",
     [](IQOBAction& a) {
         a.SetEvent(QOB_EVENT_WILL_PRINT);
         a.AddGotoAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Action Event=\"WP\">"},
    {"event 16 in Full keeps FDC",
     [](IQOBAction& a) {
         // Uses version 1.0 to show that this event depends on the subset and not on a later
         // version.
         a.SetEvent(QOB_EVENT_FIELD_DID_CHANGE);
         a.AddGotoAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_FULL, QOB_VERSION_10, 0, "<Action Event=\"FDC\">"},
    {"event never set", [](IQOBAction& a) { a.AddGotoAction()->SetDestType(QOB_DEST_FIT); }, QOB_SUBSET_FULL,
     QOB_VERSION_12, 4001, nullptr},
    {"event 17", [](IQOBAction& a) { a.SetEvent(17); a.AddGotoAction()->SetDestType(QOB_DEST_FIT); },
     QOB_SUBSET_FULL, QOB_VERSION_12, 4001, nullptr},
    {"no kind", [](IQOBAction& a) { a.SetEvent(1); }, QOB_SUBSET_FULL, QOB_VERSION_12, 4002, nullptr},
    {"only Submit in M",
     [](IQOBAction& a) {
         // The Submit is complete, so the failure comes from the subset: with its only kind left
         // out, the action counts as having none and gives the same 4002 as the empty one above.
         a.SetEvent(1);
         IQOBActionSubmit* submit = a.AddSubmitAction();
         submit->SetType(1);
         submit->SetURI(u"http://example.org/form");
     },
     QOB_SUBSET_M, QOB_VERSION_12, 4002, nullptr},
    {"URI left out of A, Goto kept",
     [](IQOBAction& a) {
         // Leaving out a kind is no error while another remains. The expected text runs from the
         // start of the action to its end, so a URI anywhere in it would break the match.
         Goto(a)->SetDestType(QOB_DEST_FIT);
         a.AddURIAction()->SetURI(u"http://example.org");
     },
     QOB_SUBSET_A, QOB_VERSION_12, 0, "<Action Event=\"LMD\"><Goto><Dest Type=\"Fit\"/></Goto></Action>"},
    {"null page keeps the page number",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_FIT);
         go->SetDestPageNum(3);
         // Called after the page number is set, to show that a null page does not displace it.
         static_cast<CQOBActionGoto*>(go)->SetPageID(nullptr);
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 0, "<Dest PageNum=\"3\" Type=\"Fit\"/>"},
    {"XYZ with zoom 0 and only Left",
     [](IQOBAction& a) {
         // A zoom of 0 and a Top that was not set both leave no attribute, while the Left that was
         // set is written.
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_XYZ);
         go->SetDestLeft(12.5);
         go->SetDestZoom(0);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Dest Type=\"XYZ\" Left=\"12.5\"/>"},
    {"XYZ with zoom 2, Top before Left",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_XYZ);
         go->SetDestLeft(1);
         go->SetDestTop(2);
         go->SetDestZoom(2);
         // XYZ has no use for a right side, so the value set here must not appear. Left is set
         // before Top but written after it.
         go->SetDestRight(9);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Dest Type=\"XYZ\" Top=\"2\" Left=\"1\" Zoom=\"2\"/>"},
    {"XYZ with zoom -1",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_XYZ);
         // Only a negative zoom is an error; the row with zoom 0 merely leaves the attribute out.
         go->SetDestZoom(-1);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 4009, nullptr},
    {"FitR with all four sides",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_FIT_R);
         // The sides are set in the reverse of their written order, so the output shows that the
         // order does not come from the calls.
         go->SetDestBottom(4);
         go->SetDestTop(3);
         go->SetDestRight(2);
         go->SetDestLeft(1);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Dest Type=\"FitR\" Left=\"1\" Right=\"2\" Top=\"3\" Bottom=\"4\"/>"},
    {"FitH and FitV",
     [](IQOBAction& a) {
         IQOBActionGoto* first = Goto(a);
         first->SetDestType(QOB_DEST_FIT_H);
         first->SetDestTop(7);
         first->SetDestLeft(8);
         // Both destinations get Top and Left, and each type writes only the one it uses. The
         // expected text spans the two Goto elements, which also checks that an action keeps
         // several kinds in the order they were added.
         IQOBActionGoto* second = a.AddGotoAction();
         second->SetDestType(QOB_DEST_FIT_V);
         second->SetDestTop(7);
         second->SetDestLeft(8);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Dest Type=\"FitH\" Top=\"7\"/></Goto><Goto><Dest Type=\"FitV\" Left=\"8\"/>"},
    {"destination type unset", [](IQOBAction& a) { Goto(a); }, QOB_SUBSET_FULL, QOB_VERSION_12, 4011, nullptr},
    {"anchor name left out of A",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_FIT);
         // The name is dropped without an error in A; the next row writes it in M from the same
         // calls.
         go->SetAnchorName(u"chapter-1");
     },
     QOB_SUBSET_A, QOB_VERSION_12, 0, "<Dest Type=\"Fit\"/>"},
    {"anchor name in M",
     [](IQOBAction& a) {
         IQOBActionGoto* go = Goto(a);
         go->SetDestType(QOB_DEST_FIT);
         go->SetAnchorName(u"chapter-1");
     },
     QOB_SUBSET_M, QOB_VERSION_12, 0, "<Dest AnchorName=\"chapter-1\" Type=\"Fit\"/>"},
    {"GotoR in a new window",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // A new window is the default: nothing sets it here, and the element carries no NewWindow
         // attribute.
         IQOBActionGotoR* go = a.AddGotoRAction();
         go->SetFile(u"other.quir");
         go->SetDestType(QOB_DEST_FIT);
         go->SetDestPageNum(2);
     },
     QOB_SUBSET_M, QOB_VERSION_11, 0, "<GotoR><File>other.quir</File><Dest PageNum=\"2\" Type=\"Fit\"/></GotoR>"},
    {"GotoR in the same window",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionGotoR* go = a.AddGotoRAction();
         // Only the value that differs from the default is written.
         go->SetNewWindow(false);
         go->SetFile(u"other.quir");
         go->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_M, QOB_VERSION_11, 0, "<GotoR NewWindow=\"false\"><File>"},
    {"GotoR without file",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // The destination is complete, so the missing file alone is to blame.
         a.AddGotoRAction()->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_M, QOB_VERSION_11, 4012, nullptr},
    {"Launch on Unix with parameters",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionLaunch* launch = a.AddLaunchAction();
         // Type 2 is written as Unix.
         launch->SetOSType(2);
         launch->SetFile(u"viewer");
         launch->SetParameters(u"-n 1");
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 0,
     "<Launch OSType=\"Unix\"><File>viewer</File><Parameters>-n 1</Parameters></Launch>"},
    {"Launch OS 3",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionLaunch* launch = a.AddLaunchAction();
         launch->SetOSType(3);
         // The file is set, so 4003 can only come from the system type, the first value past Unix.
         launch->SetFile(u"viewer");
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 4003, nullptr},
    {"Launch without file", [](IQOBAction& a) { a.SetEvent(1); a.AddLaunchAction(); }, QOB_SUBSET_FULL,
     QOB_VERSION_11, 4013, nullptr},
    {"URI with base, escaped",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionURI* uri = a.AddURIAction();
         // The ampersand must come out escaped in the attribute value.
         uri->SetURI(u"page?a=1&b=2");
         uri->SetBase(u"http://example.org/");
     },
     QOB_SUBSET_M, QOB_VERSION_12, 0, "<URI URI=\"page?a=1&amp;b=2\" Base=\"http://example.org/\"/>"},
    {"URI empty", [](IQOBAction& a) { a.SetEvent(1); a.AddURIAction()->SetURI(u""); }, QOB_SUBSET_M, QOB_VERSION_12,
     4017, nullptr},
    {"Sound at volume 100, repeat wins",
     [](IQOBAction& a) {
         a.SetEvent(1);
         auto* sound = static_cast<CQOBActionSound*>(a.AddSoundAction());
         // The volume is left at its default of 100 and is not written. Repeat and Synchronous are
         // both set, and only Repeat may appear.
         sound->SetRepeat(true);
         sound->SetSynchronous(true);
         CQOBScript audio;  // any object with an ID stands for the audio here
         // The object lives only until this function ends, before the list is written; the 31
         // expected in the output is its ID.
         audio.SetID(31);
         sound->SetSound(&audio);
     },
     QOB_SUBSET_M, QOB_VERSION_12, 0, "<Sound Repeat=\"true\"><Sound>31</Sound></Sound>"},
    {"Sound at volume 40, synchronous",
     [](IQOBAction& a) {
         a.SetEvent(1);
         auto* sound = a.AddSoundAction();
         sound->SetVolume(40);
         // Without Repeat the synchronous flag is written, after the volume that differs from 100.
         sound->SetSynchronous(true);
         CQOBScript audio;
         audio.SetID(31);
         sound->SetSound(&audio);
     },
     QOB_SUBSET_M, QOB_VERSION_12, 0, "<Sound Volume=\"40\" Synchronous=\"true\"><Sound>31</Sound></Sound>"},
    {"Sound at volume 101",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // No sound is set either, so 4007 rather than 4008 shows that the volume is checked
         // first.
         a.AddSoundAction()->SetVolume(101);
     },
     QOB_SUBSET_M, QOB_VERSION_12, 4007, nullptr},
    {"Sound without sound", [](IQOBAction& a) { a.SetEvent(1); a.AddSoundAction(); }, QOB_SUBSET_M, QOB_VERSION_12,
     4008, nullptr},
    {"Movie paused",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionMovie* movie = a.AddMovieAction();
         CQOBScript video;
         video.SetID(9);
         movie->SetMovie(&video);
         // Operator 2 is written as Pause. The inner Movie element holds the ID of the video, the
         // outer one is the action.
         movie->SetOperator(2);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<Movie><Movie>9</Movie><Operator>Pause</Operator></Movie>"},
    {"Movie without movie", [](IQOBAction& a) { a.SetEvent(1); a.AddMovieAction(); }, QOB_SUBSET_FULL,
     QOB_VERSION_12, 4015, nullptr},
    {"Movie operator 4",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionMovie* movie = a.AddMovieAction();
         CQOBScript video;
         video.SetID(9);
         movie->SetMovie(&video);
         // The movie is set, so the operator is the only thing wrong.
         movie->SetOperator(4);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 4016, nullptr},
    {"Submit by mail with fields",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionSubmit* submit = a.AddSubmitAction();
         submit->SetType(2);
         submit->SetURI(u"mailto:a@example.org");
         submit->AddField(u"name");
         // The empty name and the null after it must leave no Fields element, without ending the
         // list: the name added after them is still written.
         submit->AddField(u"");
         submit->AddField(nullptr);
         submit->AddField(u"mail");
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 0,
     "<Submit Type=\"Mail\"><URI>mailto:a@example.org</URI><Fields>name</Fields><Fields>mail</Fields></Submit>"},
    {"Submit type 0",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // The type is left unset, which counts as 0 and is refused even though a URI is there.
         a.AddSubmitAction()->SetURI(u"x");
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 4004, nullptr},
    {"Submit without URI", [](IQOBAction& a) { a.SetEvent(1); a.AddSubmitAction()->SetType(1); }, QOB_SUBSET_FULL,
     QOB_VERSION_11, 4005, nullptr},
    {"Reset fields",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // Reset already works in version 1.0, unlike RunScript below.
         a.AddResetAction()->AddField(u"all");
     },
     QOB_SUBSET_FULL, QOB_VERSION_10, 0, "<Reset><Fields>all</Fields></Reset>"},
    {"RunScript in 1.2",
     [](IQOBAction& a) {
         a.SetEvent(1);
         IQOBActionRunScript* run = a.AddRunScriptAction();
         // Refresh is written because it is set; the script is named by its ID.
         run->SetRefresh(true);
         CQOBScript script;
         script.SetID(14);
         run->SetScript(&script);
     },
     QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<RunScript Refresh=\"true\"><Script>14</Script></RunScript>"},
    {"RunScript in 1.1",
     [](IQOBAction& a) {
         a.SetEvent(1);
         CQOBScript script;
         script.SetID(14);
         // The same script is accepted in 1.2 by the row above. Here the version makes the writing
         // fail with the general code 1, not with one of the action codes.
         a.AddRunScriptAction()->SetScript(&script);
     },
     QOB_SUBSET_FULL, QOB_VERSION_11, 1, nullptr},
    {"RunScript without script", [](IQOBAction& a) { a.SetEvent(1); a.AddRunScriptAction(); }, QOB_SUBSET_FULL,
     QOB_VERSION_12, 4014, nullptr},
    {"RunScript left out of M, no kind left",
     [](IQOBAction& a) {
         a.SetEvent(1);
         // The missing script would give 4014 in Full. In M the kind is left out before it is
         // checked, so the action fails with 4002 for having no kind.
         a.AddRunScriptAction();
     },
     QOB_SUBSET_M, QOB_VERSION_12, 4002, nullptr},
    {"region of two areas before the kinds",
     [](IQOBAction& a) {
         // The two areas must appear in the order they were added, inside one Region. The expected
         // text ends with the opening of the Goto, which proves that the region comes before the
         // kinds.
         IQOBAreaPath* first = a.AddArea();
         first->SetStart(0, 0);
         first->AddLine(10, 0);
         IQOBAreaPath* second = a.AddArea();
         second->SetStart(5, 5);
         second->AddLine(6, 6);
         Goto(a)->SetDestType(QOB_DEST_FIT);
     },
     QOB_SUBSET_M, QOB_VERSION_11, 0,
     "<Action Event=\"LMD\"><Region><Area Start=\"0 0\"><Line>10 0</Line></Area>"
     "<Area Start=\"5 5\"><Line>6 6</Line></Area></Region><Goto>"},
};

class ActionCases : public testing::TestWithParam<ActionCase>
{
};

TEST_P(ActionCases, WriteTheirElementsOrCode)
{
    const ActionCase& c = GetParam();
    CQOBActionList list;
    c.build(*list.AddAction());
    // No row expects -1, so a code that was not filled in cannot pass.
    int32_t code = -1;
    std::string xml = WriteList(list, c.subset, c.version, &code);
    EXPECT_EQ(code, c.code) << c.what;
    // For a failing row only the code counts; its expected text is null and must not reach the
    // search.
    if (c.code == 0) {
        // The expected text may be any part of the output, so a row can check just the piece it is
        // about.
        EXPECT_NE(xml.find(c.expected), std::string::npos) << c.what << "\n" << xml;
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionCases, testing::ValuesIn(kActionCases),
                         [](const testing::TestParamInfo<ActionCase>& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names: "XYZ with zoom -1" becomes XYZ_with_zoom__1.
                             std::string name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative char values.
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(ActionList, HighlightModes)
{
    CQOBActionList list;
    int32_t code = -1;
    // A list without an action fails with 1, yet the mode is already in the output: it is written
    // before the actions are looked at.
    list.SetHighlightMode(QOB_HIGHLIGHT_INVERT_BORDER);
    std::string xml = WriteList(list, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 1) << "a list without action";
    EXPECT_NE(xml.find("<HighlightMode>InvertBorder</HighlightMode>"), std::string::npos) << xml;

    IQOBAction* action = list.AddAction();
    action->SetEvent(2);
    action->AddGotoAction()->SetDestType(QOB_DEST_FIT);
    list.SetHighlightMode(QOB_HIGHLIGHT_INVERT_CONTENT);
    xml = WriteList(list, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    // Compares the whole output, so it also fixes that the mode precedes the action and that the
    // replaced mode leaves no trace.
    EXPECT_EQ(xml, "<Actions><HighlightMode>InvertContent</HighlightMode><Action Event=\"MX\"><Goto><Dest "
                   "Type=\"Fit\"/></Goto></Action></Actions>");
    // The list still holds the valid action from above, so the code 1 comes from the mode being
    // out of range.
    list.SetHighlightMode(3);
    WriteList(list, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 1);
    // Called directly because WriteList supplies a writer of its own.
    EXPECT_EQ(WriteActionList(nullptr, &list, QOB_SUBSET_M, QOB_VERSION_11), 5);
}

TEST(ActionList, FirstFailingActionEndsTheList)
{
    CQOBActionList list;
    IQOBAction* good = list.AddAction();
    good->SetEvent(1);
    good->AddGotoAction()->SetDestType(QOB_DEST_FIT);
    IQOBAction* bad = list.AddAction();
    bad->SetEvent(1);
    // A URI that was not set gives the same 4017 as the empty one in the table.
    bad->AddURIAction();
    IQOBAction* never = list.AddAction();
    // This event would give 4001. Getting 4017 instead shows that the list stops at the second
    // action and reports its code.
    never->SetEvent(99);
    int32_t code = -1;
    WriteList(list, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4017);
}

// Actions of the document, a page, a graphic unit and an outline entry in a
// saved book; the Goto of the outline names a page by ID in version 1.2.
class ActionBook : public BookTest
{
protected:
    // Gives one action to each of four owners. The tests call it before saving and then look for
    // each action in the part of the book where its owner is written.
    void Fill()
    {
        IQOBAction* open = m_doc->GetActions()->AddAction();
        open->SetEvent(QOB_EVENT_DOCUMENT_OPEN);
        // The document's only kind is a URI, which subset A leaves out; the test for A depends on
        // that.
        IQOBActionURI* uri = open->AddURIAction();
        uri->SetURI(u"http://example.org/start");

        IQOBAction* onPage = m_page->GetActions()->AddAction();
        onPage->SetEvent(QOB_EVENT_MOUSE_ENTER);
        IQOBActionGoto* go = onPage->AddGotoAction();
        go->SetDestType(QOB_DEST_FIT_H);
        go->SetDestTop(10);
        // Names its page by number, which needs no particular version, in contrast to the outline
        // below.
        go->SetDestPageNum(1);

        auto* path = Make<IQOBPath>(QOB_KIND_PATH);
        path->AddRect(0, 0, 5, 5);
        IQOBAction* onPath = path->GetActions()->AddAction();
        onPath->SetEvent(QOB_EVENT_LEFT_UP);
        onPath->AddGotoAction()->SetDestType(QOB_DEST_FIT);
        // Added to the resources, so the path and its action are written there and not in the
        // page's content.
        m_res->AddObject(path);

        IQOBOutline* entry = m_doc->GetOutlines()->AddOutlineItem();
        entry->SetTitle(u"Start");
        IQOBAction* jump = entry->GetActions()->AddAction();
        jump->SetEvent(QOB_EVENT_LEFT_DOWN);
        IQOBActionGoto* toPage = jump->AddGotoAction();
        toPage->SetDestType(QOB_DEST_FIT);
        // Passes the page object, which ends up as a page ID. This one call ties the book to
        // version 1.2 and makes the save in 1.1 fail.
        toPage->SetPageID(m_page);
    }
};

TEST_F(ActionBook, OwnersWriteTheirActions)
{
    Fill();
    // Asserted rather than expected, because the checks that follow read the saved file.
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string document = Collapsed(ReadBookItem(BookPath(), "/Doc_1/Document.xml"));
    EXPECT_NE(document.find("<Actions><Action Event=\"DO\"><URI URI=\"http://example.org/start\"/></Action></Actions>"),
              std::string::npos)
        << document;
    // Comes from the outline entry, the only destination in this book that names a page by ID.
    EXPECT_NE(document.find("<Dest PageID=\"1\" Type=\"Fit\"/>"), std::string::npos) << document;
    // Outlines before the document's actions.
    EXPECT_LT(document.find("<Outlines>"), document.find("<Actions>"));
    std::string page = Collapsed(ReadBookItem(BookPath(), "/Doc_1/Page_1/Content.xml"));
    EXPECT_NE(page.find("<Actions><Action Event=\"ME\"><Goto><Dest PageNum=\"1\" Type=\"FitH\" Top=\"10\"/>"),
              std::string::npos)
        << page;
    // The path's action is looked for in the page's resources.
    std::string resources = PageRes();
    EXPECT_NE(resources.find("<Actions><Action Event=\"LMU\"><Goto>"), std::string::npos) << resources;
}

TEST_F(ActionBook, SubsetAKeepsPageActionsAndDropsTheDocuments)
{
    Fill();
    // The save succeeds although the document's only action has no kind left in A; its actions are
    // dropped instead of failing the book.
    ASSERT_EQ(SaveBook(QOB_SUBSET_A, QOB_VERSION_12), 0);
    std::string document = ReadBookItem(BookPath(), "/Doc_1/Document.xml");
    // Looks for the bare word, which covers the element as well as its attribute.
    EXPECT_EQ(document.find("URI"), std::string::npos) << document;
    EXPECT_NE(document.find("<Outlines>"), std::string::npos) << document;
    std::string page = ReadBookItem(BookPath(), "/Doc_1/Page_1/Content.xml");
    // The page's action survives with its event unchanged, so ME is not one of the events that A
    // replaces.
    EXPECT_NE(page.find("<Action Event=\"ME\">"), std::string::npos) << page;
}

TEST_F(ActionBook, PageIdBeforeVersion12FailsTheSave)
{
    Fill();
    // The code of the outline's destination comes through the save unchanged.
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 4019);
    // A failed save must not leave a file at the book's path.
    EXPECT_FALSE(FileExists(BookPath()));
}

}  // namespace

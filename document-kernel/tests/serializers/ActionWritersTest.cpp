// The Actions writer: read, write, read round trips per target, the gates
// that leave out events and operations, the faults that stop it, and the
// edits that follow pages when they move.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "serializers/ActionWriters.h"
#include "serializers/RoundTrip.h"

namespace {

using roundtrip::WriteXml;

// In the version numbers the major number stands in the high byte and the minor number in the low
// byte, so 0x102 is 1.2.
constexpr int32_t k10 = 0x100, k11 = 0x101, k12 = 0x102;
constexpr int32_t kA = 1, kM = 8, kFull = 16;

std::string Page(const std::string& body) { return "<Page>" + body + "</Page>"; }

// The page's Actions written back as the element.
std::string WrittenActions(CQuirPagePart& page, int32_t subset, int32_t version, int32_t* code)
{
    // WriteXml supplies the writer, returns the text produced and puts the result of the lambda
    // into code.
    return WriteXml([&](IXmlWriter* w) { return WriteActionsElement(page.Actions.get(), w, subset, version); }, code);
}

// Compares the models of two reads and not the texts, because the writer may format numbers
// differently: a start of 10 20 comes out as 10.000 20.000.
TEST(ActionWritersTest, ActionsReadBackAsTheyWereRead)
{
    // Holds lines, both kinds of curve and an arc, besides a cubic curve that gives only its third
    // point and a second area, so that optional points and the order of the areas are covered too.
    const std::string region =
        R"(<Region><Area Start="10 20"><Line>30 40</Line><QuadraticBezier Point1="1 2" Point2="3 4"/>)"
        R"(<CubicBezier Point1="1 1" Point2="2 2" Point3="5 6"/><CubicBezier Point3="7 8"/>)"
        R"(<Arc EndPoint="7 8" EllipseSize="[3 4]" RotationAngle="30" LargeArc="true" SweepDirection="false"/>)"
        R"(</Area><Area Start="0 0"><Line>1 1</Line></Area></Region>)";
    // For the QUIR_A row, where the writer leaves arcs out: with the full region the second read
    // could not match the first.
    const std::string plainRegion = R"(<Region><Area Start="10 20"><Line>30 40</Line></Area></Region>)";
    const std::string outside =
        R"(<GotoR NewWindow="false"><File>other.quir</File><Dest PageNum="3" AnchorName="a1" Type="FitR" )"
        R"(Left="1" Right="2" Top="3" Bottom="4"/></GotoR>)"
        R"(<Launch OSType="Unix"><File>file:///usr/bin/env</File><Parameters>-i sh</Parameters></Launch>)"
        R"(<URI URI="http://example.com/x?a=1&amp;b=2" Base="http://example.com/"/>)"
        R"(<Sound Volume="50" Repeat="true"><Sound>21</Sound></Sound>)"
        R"(<Sound Synchronous="true"><Sound>23</Sound></Sound>)"
        R"(<Movie><Movie>22</Movie><Operator>Pause</Operator></Movie><Movie><Movie>24</Movie></Movie>)";
    const std::string forms = R"(<Submit Type="Mail"><URI>mailto:a@b</URI><Fields>f1</Fields><Fields>f2</Fields>)"
                              R"(</Submit><Submit Type="WebService"><URI>http://s</URI></Submit><Reset><Fields>f3</Fields></Reset>)";
    // Each row holds only what its target can keep, since anything the writer drops would make the
    // models differ. So page IDs and RunScript appear in the 1.2 row alone, form operations in the
    // QUIR_Full rows, and the QUIR_A row has no operation but Goto.
    const struct {
        int32_t version, subset;
        std::string actions;
    } cases[] = {
        {k12, kFull,
         "<Actions><HighlightMode>InvertBorder</HighlightMode><Action Event=\"LMU\">" + region +
             R"(<Goto><Dest PageID="12" Type="XYZ" Left="10.5" Top="20" Zoom="1.5"/></Goto>)" + outside + forms +
             R"(<RunScript Refresh="true"><Script>40</Script></RunScript></Action>)"
             R"(<Action Event="DP"><Goto><Dest PageID="2" Type="Fit"/></Goto></Action>)"
             R"(<Action Event="FWC"><Goto><Dest Type="FitH" Top="5"/></Goto></Action></Actions>)"},
        {k10, kFull,
         "<Actions><Action Event=\"ME\">" + region +
             R"(<Goto><Dest PageNum="4" Type="FitV" Left="3"/></Goto>)" + outside + forms +
             R"(</Action><Action Event="WP"><Reset/></Action></Actions>)"},
        {k11, kM,
         "<Actions><HighlightMode>InvertContent</HighlightMode><Action Event=\"WC\">" + region +
             R"(<Goto><Dest PageNum="2" AnchorName="x" Type="XYZ" Top="1" Left="2"/></Goto>)" + outside +
             "</Action></Actions>"},
        {k11, kA,
         "<Actions><Action Event=\"RMD\">" + plainRegion +
             R"(<Goto><Dest PageNum="7" Type="FitR" Left="1" Right="9" Top="2" Bottom="8"/></Goto>)"
             R"(<Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actions);
        PartRead first = ReadPartText(c.version, c.subset, Page(c.actions));
        ASSERT_EQ(first.result, 0);
        // An empty log means that the reader had no complaint, so the input itself fits the
        // version and subset of the row.
        EXPECT_TRUE(first.log.empty());
        auto* page = first.part.As<CQuirPagePart>();
        ASSERT_TRUE(page && page->Actions);
        // Starts at -1 so that the 0 checked below must come from the writer.
        int32_t code = -1;
        const std::string written = WrittenActions(*page, c.subset, c.version, &code);
        ASSERT_EQ(code, 0);
        // The text is checked for well-formed XML and against the schema of the same target before
        // it is read again, so a failure shows which stage went wrong.
        EXPECT_TRUE(roundtrip::XmllintAccepts(Page(written))) << written;
        EXPECT_TRUE(roundtrip::SchemaCodes(c.version, c.subset, Page(written))) << written;
        PartRead second = ReadPartText(c.version, c.subset, Page(written));
        ASSERT_EQ(second.result, 0);
        EXPECT_TRUE(second.log.empty()) << written;
        const std::string before = roundtrip::ModelText(c.version, c.subset, first.part);
        // Two dumps without any actions would also be equal. This makes sure that the comparison
        // below covers the entries.
        EXPECT_NE(before.find("/Page/Actions/Action"), std::string::npos);
        EXPECT_EQ(roundtrip::ModelText(c.version, c.subset, second.part), before) << written;
    }
}

// The other tests rely on SchemaCodes to accept what was written, so this one shows that it can
// also refuse: an unknown element, and a URI operation in QUIR_A. The bare Page shows that it does
// not refuse everything.
TEST(ActionWritersTest, TheSchemaCheckRefusesWhatItDoesNotDescribe)
{
    EXPECT_TRUE(roundtrip::SchemaCodes(k12, kFull, "<Page/>"));
    EXPECT_FALSE(roundtrip::SchemaCodes(k12, kFull, "<Page><Actions><Bogus/></Actions></Page>"));
    EXPECT_FALSE(roundtrip::SchemaCodes(k11, kA, R"(<Page><Actions><Action Event="ME"><URI URI="u"/></Action></Actions></Page>)"));
}

// One Actions list of the given entries, read in QUIR_Full 1.2.
struct ReadActions {
    PartRead read;
    // Points into the part held by read, so it is valid only as long as this object. It stays null
    // when the text gave no page part or the page has no actions, and the tests check for that
    // before use.
    CQuirActions* actions = nullptr;
    explicit ReadActions(const std::string& entries, int32_t version = k12, int32_t subset = kFull)
        : read(ReadPartText(version, subset, Page("<Actions>" + entries + "</Actions>")))
    {
        if (auto* page = read.part.As<CQuirPagePart>())
            actions = page->Actions.get();
    }
};

// Like WrittenActions but for a bare list, so it also serves lists built in memory without a page.
std::string Written(CQuirActions* actions, int32_t subset, int32_t version, int32_t* code)
{
    return WriteXml([&](IXmlWriter* w) { return WriteActionsElement(actions, w, subset, version); }, code);
}

TEST(ActionWritersTest, GatesDropWhatTheTargetCannotHold)
{
    // The entries are read in QUIR_Full 1.2, the defaults of ReadActions, and then written for the
    // target of the row. Whatever is missing from the expected text was therefore dropped by the
    // writer and not by the reader.
    const struct {
        const char* entries;
        int32_t subset, version;
        const char* expected;
    } cases[] = {
        // Document events outside QUIR_Full fall back to a press of the left button.
        {R"(<Action Event="WP"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action>)", kM, k11,
         R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)"},
        {R"(<Action Event="DO"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action>)", kA, k11,
         R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)"},
        {R"(<Action Event="DO"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action>)", kM, k11,
         R"(<Actions><Action Event="DO"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)"},
        // In QUIR_A only Gotos are written: an entry of a URI alone goes, and
        // an owner with nothing else writes no Actions.
        {R"(<Action Event="ME"><URI URI="http://a"/></Action><Action Event="MX"><URI URI="http://b"/>)"
         R"(<Goto><Dest PageNum="2" Type="Fit"/></Goto></Action>)",
         kA, k11, R"(<Actions><Action Event="MX"><Goto><Dest PageNum="2" Type="Fit"/></Goto></Action></Actions>)"},
        {R"(<Action Event="ME"><URI URI="http://a"/></Action>)", kA, k11, ""},
        // A script runs only from 1.2 on.
        {R"(<Action Event="ME"><RunScript><Script>4</Script></RunScript></Action>)", kFull, k11, ""},
        {R"(<Action Event="ME"><Submit Type="Http"><URI>u</URI></Submit><Reset/></Action>)", kM, k11, ""},
        // Only the coordinates of the type that reach 0.0001 are written.
        {R"(<Action Event="ME"><Goto><Dest PageNum="1" Type="XYZ" Top="0" Left="0.00005" Zoom="0" Right="4"/>)"
         R"(</Goto></Action>)",
         kFull, k11, R"(<Actions><Action Event="ME"><Goto><Dest PageNum="1" Type="XYZ"/></Goto></Action></Actions>)"},
        // A remote destination names its page by number in every version.
        {R"(<Action Event="ME"><GotoR><File>f</File><Dest PageNum="4" Type="Fit"/></GotoR></Action>)", kFull, k12,
         R"(<Actions><Action Event="ME"><GotoR><File>f</File><Dest PageNum="4" Type="Fit"/></GotoR></Action></Actions>)"},
        // Repeat wins over Synchronous; the full volume is not written.
        {R"(<Action Event="ME"><Sound Repeat="true" Synchronous="true"><Sound>3</Sound></Sound></Action>)", kFull,
         k12, R"(<Actions><Action Event="ME"><Sound Repeat="true"><Sound>3</Sound></Sound></Action></Actions>)"},
        {R"(<Action Event="ME"><Sound Volume="-4"><Sound>3</Sound></Sound></Action>)", kFull, k12,
         R"(<Actions><Action Event="ME"><Sound Volume="0"><Sound>3</Sound></Sound></Action></Actions>)"},
        {R"(<Action Event="ME"><Reset/></Action>)", kFull, k12,
         R"(<Actions><Action Event="ME"><Reset/></Action></Actions>)"},
    };
    for (const auto& c : cases) {
        ReadActions read(c.entries);
        ASSERT_TRUE(read.actions) << c.entries;
        // The question asked in advance must agree with the writer: it is true exactly when the
        // row expects some text. An empty expected string starts with the terminating zero, so the
        // comparison gives false.
        EXPECT_EQ(HasWritableActions(read.actions, c.subset, c.version), *c.expected != 0) << c.entries;
        int32_t code = -1;
        EXPECT_EQ(Written(read.actions, c.subset, c.version, &code), c.expected) << c.entries;
        // Leaving something out is not a fault: even a list that writes nothing at all ends with
        // 0.
        EXPECT_EQ(code, 0) << c.entries;
    }
}

TEST(ActionWritersTest, PageIdentifiersNeedThePageTableAndVersionOnePointTwo)
{
    CQuirActions actions;
    auto* entry = new CQuirAction();
    // Event 1 is written as "ME" and destination type 2 as "Fit", as the expected texts below
    // show.
    entry->Event = 1;
    auto* go = new CQuirGotoAction();
    go->Dest.Type = 2;
    go->Dest.SetPageNumber(4);
    entry->Operations.emplace_back(go);
    actions.Action.emplace_back(entry);
    int32_t code = -1;
    // Without an open document the number resolves to no page ID: it stays
    // the number rather than leave the Goto without its page.
    EXPECT_EQ(Written(&actions, kFull, k12, &code),
              R"(<Actions><Action Event="ME"><Goto><Dest PageNum="4" Type="Fit"/></Goto></Action></Actions>)");
    EXPECT_EQ(Written(&actions, kFull, k11, &code),
              R"(<Actions><Action Event="ME"><Goto><Dest PageNum="4" Type="Fit"/></Goto></Action></Actions>)");
    // From here the destination holds an ID instead of a number. It needs no lookup, so version
    // 1.2 writes it even though no document is open.
    go->Dest.SetPageID(9);
    EXPECT_EQ(Written(&actions, kFull, k12, &code),
              R"(<Actions><Action Event="ME"><Goto><Dest PageID="9" Type="Fit"/></Goto></Action></Actions>)");
}

// Builds a region of three areas in memory: a rectangle, an empty path, and a start point with an
// arc and a close. Only the first and the last are written.
TEST(ActionWritersTest, RegionsWriteTheirDrawingSegments)
{
    CQuirActions actions;
    auto* entry = new CQuirAction();
    entry->Event = 3;
    entry->Region = std::make_unique<CQuirRegion>();
    auto* rect = new CQuirPath();
    auto* box = new CQuirRectSegment();
    box->Rect = CGeoRect(0, 0, 5, 5);
    // The lists take ownership of the objects made with new. The raw pointers are kept only to
    // fill the objects in and must not be deleted here.
    rect->Operations.emplace_back(box);
    entry->Region->Area.emplace_back(rect);
    entry->Region->Area.emplace_back(new CQuirPath());  // no path data: left out
    auto* arcs = new CQuirPath();
    auto* start = new CQuirStartSegment();
    start->Point = CGeoPoint(10, 20);
    arcs->Operations.emplace_back(start);
    auto* arc = new CQuirArcSegment();
    arc->EndPoint = CGeoPoint(1, 2);
    arcs->Operations.emplace_back(arc);
    arcs->Operations.emplace_back(new CQuirCloseSegment());
    entry->Region->Area.emplace_back(arcs);
    auto* go = new CQuirGotoAction();
    // The region belongs to an entry with a Goto, an operation that each target of the table can
    // hold, so the entry itself is not dropped for want of operations.
    go->Dest.Type = 2;
    entry->Operations.emplace_back(go);
    actions.Action.emplace_back(entry);
    int32_t code = -1;
    // Arcs are written in QUIR_Full and from 1.1 on, never in QUIR_A.
    const struct {
        int32_t subset, version;
        bool arc;
    } cases[] = {{kFull, k10, true}, {kM, k11, true}, {kM, 0x100 + 0, false}, {kA, k12, false}};
    for (const auto& c : cases) {
        // The same list is written once for each target, so writing must not use up or change the
        // segments.
        const std::string xml = Written(&actions, c.subset, c.version, &code);
        EXPECT_EQ(code, 0);
        // The rectangle has no segment of its own in the text and leaves an empty Area. The area
        // after it starts at the start point, with three decimals: 10 becomes 10.000.
        EXPECT_NE(xml.find(R"(<Region><Area/><Area Start="10.000 20.000")"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<Arc ") != std::string::npos, c.arc) << xml;
        EXPECT_TRUE(roundtrip::XmllintAccepts(xml));
    }
}

// Units that operations name take the written form of their IDs: without a
// context MaxUnitID is 0, so temporary -3 is written as 3, as the unit's own.
TEST(ActionWritersTest, NamedUnitsTakeTheWrittenFormOfTemporaryIds)
{
    // The three operations name a sound, a movie and a script by different negative IDs. The
    // expected 3, 4 and 5 show that each one is converted, and that no value lands in the wrong
    // operation.
    CQuirActions actions;
    auto* entry = new CQuirAction();
    entry->Event = 3;
    auto* sound = new CQuirSoundAction();
    sound->Sound = -3;
    auto* movie = new CQuirMovieAction();
    movie->Movie = -4;
    auto* run = new CQuirRunScriptAction();
    run->Script = -5;
    entry->Operations.emplace_back(sound);
    entry->Operations.emplace_back(movie);
    entry->Operations.emplace_back(run);
    actions.Action.emplace_back(entry);
    int32_t code = -1;
    EXPECT_EQ(Written(&actions, kFull, k12, &code),
              R"(<Actions><Action Event="LMD"><Sound><Sound>3</Sound></Sound><Movie><Movie>4</Movie></Movie>)"
              R"(<RunScript><Script>5</Script></RunScript></Action></Actions>)");
    EXPECT_EQ(code, 0);
}

// A hit test folds a region's segments into compiled commands: the areas
// are written from those as they were read.
TEST(ActionWritersTest, HitTestedRegionsWriteTheirAreasAsRead)
{
    // The coordinates already have the three decimals of the writer. The figure runs from 10 20
    // along the top, around its right and lower sides and back to 10 20, so it encloses the point
    // that is tested below.
    const std::string actions =
        R"(<Actions><Action Event="LMD"><Region><Area Start="10.000 20.000"><Line>30.000 20.000</Line>)"
        R"(<QuadraticBezier Point1="35.000 25.000" Point2="30.000 30.000"/>)"
        R"(<CubicBezier Point1="28.000 32.000" Point2="20.000 35.000" Point3="10.000 30.000"/>)"
        R"(<Arc EndPoint="10.000 20.000" EllipseSize="[5 6]" RotationAngle="30" LargeArc="false" )"
        R"(SweepDirection="true"/></Area></Region><URI URI="https://example.org/"/></Action></Actions>)";
    // These two subsets keep arcs at version 1.1, so the whole outline can be compared in both.
    for (int32_t subset : {kFull, kM}) {
        SCOPED_TRACE(subset);
        PartRead read = ReadPartText(k11, subset, Page(actions));
        ASSERT_EQ(read.result, 0);
        auto* page = read.part.As<CQuirPagePart>();
        ASSERT_TRUE(page && page->Actions);
        int32_t code = -1;
        // Written before the hit test, while the area still has its segments, as the text that the
        // compiled form has to reproduce.
        const std::string before = WrittenActions(*page, subset, k11, &code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(page->Actions->HitTestRegions(CGeoPoint(20, 25)));
        // Proves the starting condition of the second write. If the segments were still there, the
        // writer could use them again and the compiled form would go untested.
        ASSERT_TRUE(page->Actions->Action[0]->Region->Area[0]->Operations.empty()) << "the hit test compiled the area";
        EXPECT_EQ(WrittenActions(*page, subset, k11, &code), before);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(roundtrip::SchemaCodes(k11, subset, Page(before))) << before;
    }
}

TEST(ActionWritersTest, FaultsStopTheWriter)
{
    // An empty URI gives 1093, an empty file name 1092 and a script with ID 0 gives 1094. The
    // other faults share 1: a sound or movie with ID 0, a Submit with an unknown type or no
    // address, and a destination type or event that is not in its list.
    const struct {
        const char* entries;
        int32_t expected;
    } cases[] = {
        {R"(<Action Event="ME"><URI URI=""/></Action>)", 1093},
        {R"(<Action Event="ME"><GotoR><File></File><Dest Type="Fit"/></GotoR></Action>)", 1092},
        {R"(<Action Event="ME"><Launch><File></File></Launch></Action>)", 1092},
        {R"(<Action Event="ME"><RunScript><Script>0</Script></RunScript></Action>)", 1094},
        {R"(<Action Event="ME"><Sound><Sound>0</Sound></Sound></Action>)", 1},
        {R"(<Action Event="ME"><Movie><Movie>0</Movie></Movie></Action>)", 1},
        {R"(<Action Event="ME"><Submit Type="Ftp"><URI>u</URI></Submit></Action>)", 1},
        {R"(<Action Event="ME"><Submit Type="Http"><URI></URI></Submit></Action>)", 1},
        {R"(<Action Event="ME"><Goto><Dest Type="Page"/></Goto></Action>)", 1},
        {R"(<Action Event="Hover"><Goto><Dest Type="Fit"/></Goto></Action>)", 1},
    };
    for (const auto& c : cases) {
        ReadActions read(c.entries);
        // The faulty entries have to pass the reader. If they were dropped while reading, there
        // would be nothing left for the writer to refuse.
        ASSERT_TRUE(read.actions) << c.entries;
        int32_t code = -1;
        // The returned text does not matter here, only the code.
        Written(read.actions, kFull, k12, &code);
        EXPECT_EQ(code, c.expected) << c.entries;
    }
    ReadActions read(R"(<Action Event="ME"><Goto><Dest Type="Fit"/></Goto></Action>)");
    ASSERT_TRUE(read.actions);
    // The entry itself can be written, so the 1 that follows comes from the highlight mode alone.
    read.actions->HighlightMode = 3;
    int32_t code = -1;
    Written(read.actions, kFull, k12, &code);
    EXPECT_EQ(code, 1);
    // A missing writer is refused with 5 by both functions, the one for the list and the one for
    // the whole element.
    EXPECT_EQ(WriteActions(*read.actions, nullptr, kFull, k12), 5);
    EXPECT_EQ(WriteActionsElement(read.actions, nullptr, kFull, k12), 5);
    // WriteActions treats an empty list as a fault and gives 1. This differs from
    // WriteActionsElement, which gives 0 and no text when the target can hold none of the entries.
    CQuirActions empty;
    EXPECT_EQ(WriteXml([&](IXmlWriter* w) { return WriteActions(empty, w, kFull, k12); }, &code), "");
    EXPECT_EQ(code, 1);
}

// An outside reference stays a text: the writer neither reads nor runs the
// file a Launch names.
TEST(ActionWritersTest, LaunchFilesAreWrittenAsTextOnly)
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR may be unset or set to an empty string; both lead to /tmp.
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string name = folder + "/launchXXXXXX";
    // mkstemp replaces the six X in place, so it needs a writable buffer with a terminating zero
    // and not the constant text of a string.
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    // The length is written out: 10 bytes for the first line and 12 for the second, both with
    // their line feed and without the terminating zero.
    ASSERT_EQ(write(fd, "#!/bin/sh\necho SECRET\n", 22), 22);
    close(fd);
    const std::string file = pattern.data();
    // The file name goes into the markup without escaping, so the temporary folder must not
    // contain characters such as an ampersand or a less-than sign.
    ReadActions read(R"(<Action Event="ME"><Launch><File>)" + file +
                     R"(</File><Parameters>; rm -rf /</Parameters></Launch></Action>)");
    ASSERT_TRUE(read.actions);
    int32_t code = -1;
    const std::string xml = Written(read.actions, kFull, k12, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml, R"(<Actions><Action Event="ME"><Launch><File>)" + file +
                       R"(</File><Parameters>; rm -rf /</Parameters></Launch></Action></Actions>)");
    // The word stands in the file and would also be printed if the file were run, so it would show
    // either way if its content or output reached the text.
    EXPECT_EQ(xml.find("SECRET"), std::string::npos);
    std::remove(file.c_str());
}

// Gotos of a list with the pages of `numbers` (0: no page), in order.
std::unique_ptr<CQuirActions> GotoList(std::initializer_list<int32_t> numbers)
{
    // Builds one entry whose Gotos carry the same rectangle, left 1, top 2, right 3 and bottom 4,
    // so that a test can work out by hand how the coordinates are scaled.
    auto actions = std::make_unique<CQuirActions>();
    auto* entry = new CQuirAction();
    entry->Event = 1;
    // Lists built by hand need their parent links set explicitly: the entry to the list here, and
    // each Goto to the entry below.
    entry->Attach(actions.get());
    for (int32_t number : numbers) {
        auto* go = new CQuirGotoAction();
        go->Dest.Type = 5;
        go->Dest.SetPageNumber(number);
        go->Dest.Left = 1;
        go->Dest.Top = 2;
        go->Dest.Right = 3;
        go->Dest.Bottom = 4;
        go->Attach(entry);
        entry->Operations.emplace_back(go);
    }
    actions->Action.emplace_back(entry);
    return actions;
}

// Looks at the first entry only and casts each operation without a check, so the list may hold
// nothing but Gotos when this is called.
std::vector<int32_t> Pages(const CQuirActions& actions)
{
    std::vector<int32_t> pages;
    for (const auto& item : actions.Action[0]->Operations)
        pages.push_back(static_cast<const CQuirGotoAction&>(*item).Dest.PageNum);
    return pages;
}

TEST(ActionWritersTest, GotosFollowPagesThatMove)
{
    auto actions = GotoList({1, 2, 3, 4, 5, 6, 0});
    // The list owns the operation; the raw pointer is kept to recognize it after the removal.
    auto* uri = new CQuirURIAction();
    uri->URI = u"http://a";
    actions->Action[0]->Operations.emplace_back(uri);
    // The range takes in its start but not its end: pages 3, 4 and 5 go and 6 stays. The Goto
    // without a page goes as well, which leaves 1, 2, 6 and the URI, four operations.
    RemoveGotosInto(*actions, 3, 6);
    ASSERT_EQ(actions->Action[0]->Operations.size(), 4u);
    EXPECT_EQ(actions->Action[0]->Operations.back().get(), uri);
    // The URI has to be taken off before Pages is called, which treats each operation as a Goto.
    actions->Action[0]->Operations.pop_back();
    EXPECT_EQ(Pages(*actions), (std::vector<int32_t>{1, 2, 6}));

    actions = GotoList({1, 2, 3});
    // Destinations from page 2 on move by 10, so 2 becomes 12 and 3 becomes 13, and their
    // coordinates are halved: left 1 becomes 0.5 and bottom 4 becomes 2. Page 1 lies before the
    // range and keeps both its number and its rectangle.
    EXPECT_EQ(ShiftGotoDestinations(*actions, 2, 10, 0.5), 0);
    EXPECT_EQ(Pages(*actions), (std::vector<int32_t>{1, 12, 13}));
    const CQuirDest& first = static_cast<CQuirGotoAction&>(*actions->Action[0]->Operations[0]).Dest;
    const CQuirDest& moved = static_cast<CQuirGotoAction&>(*actions->Action[0]->Operations[1]).Dest;
    EXPECT_DOUBLE_EQ(first.Right, 3);
    EXPECT_DOUBLE_EQ(moved.Left, 0.5);
    EXPECT_DOUBLE_EQ(moved.Bottom, 2);
    // A number past the 32-bit range is refused and nothing moves.
    EXPECT_EQ(ShiftGotoDestinations(*actions, 1, 0x7FFFFFF5, 1), 5);
    // The shift was 2147483637. Page 1 would still fit, but 12 and 13 would pass the limit of
    // 2147483647, so the range must be checked for all destinations before the first one is
    // changed.
    EXPECT_EQ(Pages(*actions), (std::vector<int32_t>{1, 12, 13}));
}

TEST(ActionWritersTest, CopiedEntriesTakeTheSourcesOperations)
{
    auto source = GotoList({4, 5});
    source->Action[0]->Region = std::make_unique<CQuirRegion>();
    // One empty path is enough to see where the areas end up, since only their number is compared.
    source->Action[0]->Region->Area.emplace_back(new CQuirPath());
    CQuirActions target;
    EXPECT_EQ(CopyActionsFrom(target, nullptr), 5);
    // The operations and areas are moved and not duplicated. The source keeps its entry and its
    // region object, but both are empty afterwards, so the source cannot be used as an unchanged
    // original.
    EXPECT_EQ(CopyActionsFrom(target, source.get()), 0);
    ASSERT_EQ(target.Action.size(), 1u);
    EXPECT_EQ(Pages(target), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(target.Action[0]->Event, 1);
    ASSERT_TRUE(target.Action[0]->Region);
    EXPECT_EQ(target.Action[0]->Region->Area.size(), 1u);
    EXPECT_TRUE(source->Action[0]->Operations.empty());
    EXPECT_TRUE(source->Action[0]->Region->Area.empty());
    // The operations still pointed to the entry of the source when they were taken over. Their
    // parent must now be the new entry, or it would dangle once the source is gone.
    EXPECT_EQ(target.Action[0]->Operations[0]->GetParent(), target.Action[0].get());
}

}  // namespace

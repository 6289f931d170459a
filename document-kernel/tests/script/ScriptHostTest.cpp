// Scripts of a small book run by the script host: page objects moved, units
// and controls changed, binding values read and set, the changes stored in
// the saved book; failures, the time budget and what scripts cannot reach.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "ScriptBook.h"
#include "parts/BookMaker.h"
#include "model/QuirControls.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "api/KernelState.h"
#include "script/ScriptEngine.h"
#include "text/TextLayout.h"

namespace {

// Puts the items into a container keyed by part name, so that a test can pick one part and edit
// its text before the book is opened.
BookItems ScriptBook()
{
    BookItems items;
    for (const auto& [name, text] : ScriptBookItems())
        items.emplace(name, text);
    return items;
}

// The script book with a text unit "caption" in a Font resource named
// "DejaVu Sans", placed by page object 54.
BookItems ScriptBookWithText()
{
    BookItems items = ScriptBook();
    // This is a reference, so the replacement below changes the part inside items.
    std::string& content = items[u"/Doc_0/Page_1/Content.xml"];
    const std::string last = R"(<PageObject ID="53" BaseRef="4"/>)";
    // The searched text has to occur in the part exactly as written here. If the markup of the
    // book changes, find returns npos and replace throws std::out_of_range.
    content.replace(content.find(last), last.size(), last + R"(<PageObject ID="54" BaseRef="6"/>)");
    std::string& res = items[u"/Doc_0/Page_1/Res.xml"];
    const std::string paths = "<Paths>";
    // Object 54 refers to text 6, and text 6 refers to font 5. The insertion goes in front of the
    // Paths tag and keeps that tag.
    res.replace(res.find(paths), paths.size(),
                R"(<Fonts><Font ID="5" FontName="DejaVu Sans"/></Fonts><Paths>)");
    const std::string images = "<Images>";
    res.replace(res.find(images), images.size(),
                R"(<Texts><Text ID="6" Name="caption" Font="5" Size="10"><TextCode>iiiiWWWW</TextCode></Text></Texts>)"
                "<Images>");
    return items;
}

// Each test starts with its own open book and a loaded page 1. The book has to outlive the page
// taken from its document, so the page is released first, both when another book is opened and at
// the end of the test.
class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override { OpenItems(ScriptBook()); }
    // Opens the book of the items in place of the one open, its page 1 loaded.
    void OpenItems(const BookItems& items)
    {
        // The page came from the document of the old book, so it goes back before m_book is
        // replaced below.
        if (m_face)
            m_document->ReleasePageObject(m_face);
        // Cleared at once, because a failed assertion further down leaves this method early and
        // TearDown would otherwise release the old page a second time.
        m_face = nullptr;
        m_book = std::make_unique<OpenBook>(items);
        m_document = static_cast<CQuirDocument*>(m_book->Document());
        ASSERT_NE(m_document, nullptr);
        m_face = m_document->GetPage(1);
        // Both pointers name the same page: m_face is the interface that is handed back on
        // release, m_page the concrete class with the loading and script calls.
        m_page = dynamic_cast<CQuirPage*>(m_face);
        ASSERT_NE(m_page, nullptr);
        ASSERT_EQ(m_page->EnsureLoaded(2), 0);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the document still exists
        // here. The pointer is null when no page was obtained or the test has released it itself.
        if (m_face)
            m_document->ReleasePageObject(m_face);
    }

    // Runs the script on a new engine: its result.
    int32_t Run(const char16_t* script, int32_t budgetMs = CZemScriptEngine::kDefaultTimeBudgetMs)
    {
        // With a new engine for each call, a script has to look up its objects again, while its
        // changes to the document remain for the next call.
        std::unique_ptr<CZemScriptEngine> engine(CreateScriptEngine(0, m_document));
        EXPECT_NE(engine, nullptr);
        // EXPECT_NE records the failure but does not leave the method, so null still has to be
        // caught before the engine is used.
        if (!engine)
            return -1;
        engine->SetTimeBudget(budgetMs);
        bool ok = false;
        const int32_t result = engine->RunScript(CWideString(script), &ok);
        // The flag and the result must agree: ok is true exactly when the result is 0.
        EXPECT_EQ(ok, result == 0);
        return result;
    }
    // Needs a loaded page holding object 51, the red square of the book. The object is looked up
    // on each call rather than kept, so it stays right after OpenItems.
    CQuirPageObject& Box() { return *dynamic_cast<CQuirPageObject*>(m_page->GetObjectByID(51)); }

    std::unique_ptr<OpenBook> m_book;
    CQuirDocument* m_document = nullptr;
    IQuirPage* m_face = nullptr;
    CQuirPage* m_page = nullptr;
};

TEST_F(ScriptHostTest, EngineResults)
{
    EXPECT_EQ(CreateScriptEngine(1, m_document), nullptr);  // JavaScript only
    EXPECT_EQ(CreateScriptEngine(0, nullptr), nullptr);
    CZemScriptEngine engine;
    bool ok = false;
    // A failed Init leaves the engine without a context, and running a script on it then gives 8.
    // An engine that has a context gives 5 for an empty script.
    EXPECT_EQ(engine.Init(nullptr), 5);
    EXPECT_FALSE(engine.HasContext());
    EXPECT_EQ(engine.RunScript(CWideString(u"1"), &ok), 8);
    std::unique_ptr<CZemScriptEngine> fresh(CreateScriptEngine(0, m_document));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->RunScript(CWideString(), &ok), 5);
    EXPECT_FALSE(ok);

    struct Case {
        const char16_t* script;
        int32_t result;
    };
    // A syntax error, a thrown error and endless recursion all end in 1. The scripts that check
    // something throw when the check fails, so for them 0 means that each condition held.
    const Case cases[] = {
        {u"var a = [1, 2, 3].map(function (x) { return x * 2; }); if (a[2] != 6) throw 1;", 0},
        {u"this is not a script", 1},
        {u"throw new Error('stop');", 1},
        {u"function f(n) { return f(n + 1) + 1; } f(0);", 1},
        // Nothing of files, processes or the network is there to reach.
        {u"for (var name of ['load', 'read', 'readline', 'print', 'os', 'quit', 'system', 'run', 'snarf', "
         u"'XMLHttpRequest', 'fetch', 'require', 'process', 'Components', 'File']) "
         u"if (typeof this[name] !== 'undefined') throw name;",
         0},
        {u"if (typeof GetObjectByName != 'function' || GetObjectByName('') !== null ||"
         u" GetObjectByAnchorName('nothing') !== null || GetObjectByName.length != 1 ||"
         u" SetBindingValue.length != 2) throw 0;",
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << static_cast<const void*>(c.script);
}

TEST_F(ScriptHostTest, EndlessLoopStopsAtItsBudget)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(u"for (;;) {}", 200), 1);
    // The second script tries to catch whatever interrupts its inner loop and start over. It still
    // has to end with 1, so the stop must not be something a script can catch.
    EXPECT_EQ(Run(u"while (true) { try { for (;;) {} } catch (e) {} }", 200), 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Two runs of 200 ms need about 0.4 seconds. The limit of 10 seconds leaves room for a slow
    // machine and still tells a stopped loop from an endless one.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 10);
    // A run within its budget is not stopped.
    EXPECT_EQ(Run(u"for (var i = 0; i < 1000; ++i) {}", 200), 0);
}

struct MatrixCase {
    const char16_t* script;
    CFloatMatrix expected;
};

TEST_F(ScriptHostTest, GraphicRefMovesThePageObject)
{
    // Y grows downward, so MOVEDOWN adds to the last value and MOVEUP subtracts. ROTATE 450 acts
    // as 90, with cosine 0 and sine 1, and ANTIROTATE -30 equals ROTATE 30. A value of the wrong
    // type, a zero or non-finite divisor and a factor too large for a float leave the matrix alone
    // without failing the script. CTM takes six numbers even when the bracket is not closed, but
    // not three numbers or a plain number.
    const MatrixCase cases[] = {
        {u"r.MOVELEFT = 5; r.MOVEDOWN = 10;", CFloatMatrix(1, 0, 0, 1, -5, 10)},
        {u"r.MOVERIGHT = 3; r.MOVEUP = 4;", CFloatMatrix(1, 0, 0, 1, 3, -4)},
        {u"r.SCALEUP = 2;", CFloatMatrix(2, 0, 0, 2, 0, 0)},
        {u"r.SCALEUP = '2'; r.MOVELEFT = true;", CFloatMatrix(1, 0, 0, 1, 0, 0)},
        {u"r.SCALEDOWN = 4;", CFloatMatrix(0.25f, 0, 0, 0.25f, 0, 0)},
        {u"r.SCALEDOWN = 0; r.SCALEDOWN = Infinity; r.SCALEDOWN = NaN; r.SCALEUP = 1e300;",
         CFloatMatrix(1, 0, 0, 1, 0, 0)},
        {u"r.ROTATE = 450;", CFloatMatrix(0, 1, -1, 0, 0, 0)},
        {u"r.ANTIROTATE = -30;", CFloatMatrix(0.8660254f, 0.5f, -0.5f, 0.8660254f, 0, 0)},
        {u"r.ROTATE = 30;", CFloatMatrix(0.8660254f, 0.5f, -0.5f, 0.8660254f, 0, 0)},
        {u"r.CTM = '[1 0 0 1 10 20';", CFloatMatrix(1, 0, 0, 1, 10, 20)},
        {u"r.CTM = '1 0 0'; r.CTM = 7;", CFloatMatrix(1, 0, 0, 1, 0, 0)},
        {u"if (r.CTM != '1 0 0 1 0 0' || r.SCALEUP !== undefined) throw 0;"
         u" var keys = Object.keys(r).join(); if (keys.indexOf('MOVEDOWN') < 0) throw keys;",
         CFloatMatrix(1, 0, 0, 1, 0, 0)},
    };
    for (const MatrixCase& c : cases) {
        // The page keeps its changes between runs, so each case starts again from the identity.
        // Without this the second case would start at -5, 10 and end at -2, 6 instead of 3, -4.
        SetPageObjectCTM(Box(), CFloatMatrix());
        std::u16string script = u"var r = GetObjectByAnchorName('box'); ";
        script += c.script;
        ASSERT_EQ(Run(script.c_str()), 0) << static_cast<const void*>(c.script);
        const CFloatMatrix& m = Box().CTM;
        const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        const float want[6] = {c.expected.a, c.expected.b, c.expected.c,
                               c.expected.d, c.expected.e, c.expected.f};
        // The tolerance covers the rounding of sines and cosines, such as 0.8660254 for 30
        // degrees.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5) << static_cast<const void*>(c.script) << " value " << i;
    }
    // An accessor taken off its object fails the script instead of reading memory.
    EXPECT_EQ(Run(u"var r = GetObjectByAnchorName('box');"
                  u" Object.getOwnPropertyDescriptor(r, 'CTM').get.call({});"),
              1);
}

TEST_F(ScriptHostTest, UnitsControlsAndBindingValues)
{
    // The script first checks the starting values and then writes. Two of its writes must have no
    // effect: Name cannot be changed, and the text 'x' is no number, so Alpha keeps the 0.25 set
    // just before.
    ASSERT_EQ(Run(u"var u = GetObjectByName('Square');"
                  u" if (u.Name != 'Square' || u.Alpha != 1 || u.Invisible !== false) throw 0;"
                  u" u.Alpha = 0.25; u.Invisible = true; u.Name = 'other'; u.Alpha = 'x';"),
              0);
    // Page object 51 refers to path 3, which is named "Square", so the unit found by name in the
    // script is looked at here through the object that places it.
    CQuirGraphic* unit = Box().Unit;
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->Alpha, 0.25f);
    EXPECT_EQ(unit->Invisible, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(u"Square"), reinterpret_cast<const char*>(unit->GetName()));

    // The field is bound to "F:name", so its Value and the binding functions work on the same data
    // in both directions. Reading a path with no colon, an empty path or a name that is not there
    // gives null. Writing to an empty path or to the unknown form Z gives false instead of failing
    // the script.
    ASSERT_EQ(Run(u"var f = GetObjectByName('field');"
                  u" if (f.Value != 'Ann' || GetDefaultBindingValue('F:name') != '-') throw 0;"
                  u" f.Value = 'Bob';"
                  u" if (GetBindingValue('F:name') != 'Bob' || GetBindingValue('F:none') !== null) throw 1;"
                  u" if (GetBindingValue('nocolon') !== null || GetBindingValue('') !== null) throw 2;"
                  u" if (SetBindingValue('', 'x') !== false || SetBindingValue('Z:name', 'x') !== false) throw 3;"
                  u" if (SetBindingValue('F:name', 'Cy') !== true || f.Value != 'Cy') throw 4;"
                  u" if (typeof f.Alpha != 'number' || f.Name != 'field') throw 5;"),
              0);
}

TEST_F(ScriptHostTest, PageScriptChangesReachTheSavedBook)
{
    // Only the ID is filled in: the page uses it to find script 30 among its resources. An ID with
    // no script, like a null reference, gives 5.
    CQuirScript reference;
    reference.ID = 30;
    ASSERT_EQ(m_page->RunScript(&reference, nullptr), 0);
    EXPECT_FLOAT_EQ(Box().CTM.e, 15.0f);
    CQuirScript missing;
    missing.ID = 99;
    EXPECT_EQ(m_page->RunScript(&missing, nullptr), 5);
    EXPECT_EQ(m_page->RunScript(nullptr, nullptr), 5);

    auto* edit = static_cast<IQuirDocumentEdit*>(m_document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    m_document->ReleasePageObject(m_face);
    // TearDown releases m_face when it is set, so it has to be null after the page has been given
    // back here.
    m_face = nullptr;

    // The book opened again holds the moved object and the new value.
    CQuirFile file(u"/nonexistent", nullptr);
    // If the folder name cannot be converted, the path becomes empty and the Open below fails the
    // test.
    const std::u16string path = platform::Utf8ToUtf16(m_book->Folder() + "/book.quir").value_or(u"");
    // The saved book is read through a CQuirFile of its own, so the values checked below come from
    // the saved file and not from the document still open in the fixture.
    ASSERT_EQ(file.Open(path.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    IQuirPage* page = document->GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* box = dynamic_cast<CQuirPageObject*>(page->GetObjectByID(51));
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->CTM.e, 15.0f);
    EXPECT_FLOAT_EQ(box->CTM.f, 5.0f);
    // The form value is checked through a script as well, on an engine made for the reopened
    // document.
    std::unique_ptr<CZemScriptEngine> engine(CreateScriptEngine(0, static_cast<CQuirDocument*>(document)));
    ASSERT_NE(engine, nullptr);
    bool ok = false;
    EXPECT_EQ(engine->RunScript(CWideString(u"if (GetBindingValue('F:name') != 'Bob') throw 0;"), &ok), 0);
    // The engine was made for this document, so it goes first. Then the page, the document and the
    // file are given back in the reverse order of their opening.
    engine.reset();
    document->ReleasePageObject(page);
    file.ReleaseDocument(document);
    file.Close();
}

// "FontName" renames the text's Font resource: the cache drops its face and
// the runs are measured again in the face the new name selects;
// "CharDirection" turns the characters.
TEST_F(ScriptHostTest, TextFontNameAndCharacterDirection)
{
    // The font manager finds the faces by name.
    ASSERT_EQ(zem::KernelInitialize(nullptr, nullptr), 0);
    // The assertions below return from the test when they fail, so the kernel is shut down by a
    // destructor, which runs on those paths too.
    struct KernelGuard {
        ~KernelGuard() { zem::KernelDestroy(); }
    } guard;
    OpenItems(ScriptBookWithText());
    // An assertion that fails inside OpenItems leaves only OpenItems. Without this check the test
    // would go on with a page that may be null.
    ASSERT_FALSE(HasFatalFailure());
    auto* object = dynamic_cast<CQuirPageObject*>(m_page->GetObjectByID(54));
    ASSERT_NE(object, nullptr);
    auto* text = dynamic_cast<CQuirTextUnit*>(object->Unit);
    ASSERT_NE(text, nullptr);
    // The runs' advances are pen positions from the run's start.
    auto width = [text] {
        double sum = 0;
        // The last advance of a run is the position after its final character, so it equals the
        // width of the run. Runs without advances add nothing.
        for (TextRun* run = text->FirstRun.get(); run; run = run->next.get())
            if (!run->advances.empty())
                sum += run->advances.back();
        return sum;
    };
    MeasureAll(*text);
    // Kept as the width in the proportional face, to be compared after the script has changed the
    // font name.
    const double proportional = width();
    ASSERT_GT(proportional, 0);

    ASSERT_EQ(Run(u"var t = GetObjectByName('caption');"
                  u" if (t.FontName != 'DejaVu Sans') throw 0;"
                  u" t.FontName = 'DejaVu Sans Mono'; if (t.FontName != 'DejaVu Sans Mono') throw 1;"),
              0);
    // Font 5 is the resource that text 6 refers to. Finding the new name here shows that the
    // script changed the resource and not just a value of its own.
    auto* font = dynamic_cast<CQuirFont*>(QuirFindResource(m_page->GetResourceContainer(), 10, 5));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->FontName == u"DejaVu Sans Mono");
    // Monospaced: the narrow and wide letters now take the same room, and a
    // measure from scratch finds the same advances.
    EXPECT_NE(width(), proportional);
    // A copy, because the MeasureAll below works on the run that holds the original.
    std::vector<double> advances = text->FirstRun->advances;
    // At least three positions are needed, so that the loop has a second step to compare with the
    // first.
    ASSERT_GT(advances.size(), 2u);
    for (size_t i = 1; i < advances.size(); ++i)
        EXPECT_NEAR(advances[i] - advances[i - 1], advances[1] - advances[0], 1e-6);
    MeasureAll(*text);
    EXPECT_EQ(text->FirstRun->advances, advances);

    // A quarter turn (450 counts as 90): drawing turns the characters.
    ASSERT_EQ(Run(u"var t = GetObjectByName('caption'); if (t.CharDirection != 0) throw 0;"
                  u" t.CharDirection = 450; if (t.CharDirection != 90) throw 1; t.CharDirection = 45;"),
              0);
    // The last write of the script, 45, is no quarter turn and is ignored, so the 90 that came
    // from 450 - 360 remains.
    EXPECT_EQ(text->CharDirection, 90);
    TextDrawState state;
    BuildDrawState(state, *text);
    EXPECT_TRUE(state.rotate);
    // The expected values come from the matrix class itself. Only b and c are compared, the
    // entries that hold the sine of the turn and so differ from zero at 90 degrees.
    CFloatMatrix quarter;
    CFloatMatrix::SetRightAngleRotation(quarter, 90);
    ASSERT_NE(state.rotation, nullptr);
    EXPECT_EQ(state.rotation->b, quarter.b);
    EXPECT_EQ(state.rotation->c, quarter.c);
    // Any value is taken as a name: a number too.
    ASSERT_EQ(Run(u"var t = GetObjectByName('caption'); t.FontName = 7; if (t.FontName != '7') throw 0;"), 0);
}

}  // namespace

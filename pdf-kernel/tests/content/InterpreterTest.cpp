// Operator tables, the interpreter's run loop and operand checks, the
// graphics-state and colour operators, resource contexts and the document cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/DocObjectCache.h"
#include "content/GraphicsState.h"
#include "content/Path.h"
#include "content/StateMarker.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"

namespace {

// Length is taken from the data, so a content can be changed without editing a number: "q Q" gives
// /Length 3. The extra text is pasted straight after that number inside the dictionary, which is
// why callers begin it with a space.
std::string Stream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Keeps the groups of a run: names and entries.
struct GroupSink : ISLGroupSink {
    // The items are shallow copies: object and state are still the pointers that the interpreter
    // handed over, so their lifetime is settled in AddGroup and the destructor.
    struct Group {
        std::string name;
        std::vector<CSLDisplayItem> items;
    };
    // Gives back what AddGroup took: one reference for each entry, and the state copy, which
    // belongs to the sink once the group is delivered.
    ~GroupSink() override
    {
        for (Group& group : groups)
            for (CSLDisplayItem& item : group.items) {
                item.object->Release();
                // Save and restore entries carry a null state, for which delete does nothing.
                delete item.state;
            }
    }
    void AddGroup(const char* name, const std::vector<CSLDisplayItem>& items) override
    {
        groups.push_back({name, items});
        // One reference is taken for each entry, not for each distinct object, because the same
        // state marker can stand in several entries. The destructor releases by the same count.
        // Without these references the objects could go when the interpreter does, while the test
        // still reads them.
        for (const CSLDisplayItem& item : items)
            item.object->AddRef();
    }
    // Joins each group's name and entry count, so a group oc1 with two entries reads "oc1:2".
    // Empty groups are listed too, with a count of 0.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Group& group : groups)
            names.push_back(group.name + ":" + std::to_string(group.items.size()));
        return names;
    }
    std::vector<Group> groups;
};

// A document whose object 3 is the content, 4 the page's resources, 5 a font,
// 6 a colour space and 7 a form whose resources name the font /G1.
struct ContentDoc {
    // The content is run directly, so the page tree can stay empty. contentsValue is a switch and
    // is not written into the document: "3 0 R" selects the stream in object 3, and any other text
    // selects the array in object 9.
    explicit ContentDoc(const std::string& content, const std::string& contentsValue = "3 0 R")
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, Stream(content)},
                        {4, "<< /Font << /F1 5 0 R /F2 5 0 R >> /ColorSpace << /CS0 [/DeviceRGB] /CS1 6 0 R "
                            "/CS2 6 0 R /Odd 7 >> >>"},
                        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                        {6, "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"},
                        {7, Stream("", " /Subtype /Form /Resources << /Font << /G1 5 0 R /F1 8 0 R >> >>")},
                        {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                        {9, "[3 0 R 4 0 R]"}},
                       "/Root 1 0 R"))
    {
        EXPECT_TRUE(doc.opened);
        // The parameter hides the member of the same name, hence the explicit this.
        this->content = Fetch(contentsValue == "3 0 R" ? 3 : 9);
        resources = Fetch(4);
    }
    CHULObjectHandle Fetch(int32_t number)
    {
        CHULObjectHandle out;
        doc.doc.GetXRef()->FetchObject(&out, number, 0);
        return out;
    }
    // Runs the content as a page content of the mode; entries kept when keep is set.
    bool Run(CSLContentStream& interpreter, int32_t mode, bool keep = false)
    {
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        // An identity matrix at the start makes the expected matrices equal to the operands: "2 0
        // 0 2 5 5 cm" must leave exactly {2, 0, 0, 2, 5, 5}.
        base.SetCTM(1, 0, 0, 1, 0, 0);
        // Elements 4 and 5 are the translation of the base matrix; clearing them keeps an offset
        // of the page box out of the run.
        base.baseMatrix[4] = base.baseMatrix[5] = 0;
        return interpreter.RunContent(&doc.doc, content, resources, base, mode, keep ? &groups : nullptr);
    }
    // Declared before the handles and the groups, so it is built before Fetch is called and
    // destroyed after them. The kept objects are therefore released while the document still
    // exists.
    MemoryDoc doc;
    CHULObjectHandle content;
    CHULObjectHandle resources;
    GroupSink groups;
};

// A null pointer gives an empty vector whatever the count is, so a state without a dash array
// compares equal to {}.
std::vector<double> Values(const double* values, int32_t count)
{
    return values ? std::vector<double>(values, values + count) : std::vector<double>{};
}

}  // namespace

// Walks the table of each mode and checks its size, its order and its agreement with the table of
// mode 0, then probes single names for membership.
TEST(PdfOperatorTables, SortedWithTheCountsAndMembersOfEachMode)
{
    // Pairs of mode and expected operator count. Modes 5, 8 and -1 expect the same 73 operators as
    // mode 0.
    const std::vector<std::pair<int32_t, int32_t>> counts = {{0, 73}, {1, 21}, {2, 40}, {3, 44},
                                                             {4, 71}, {6, 1},  {7, 40}, {5, 73}, {8, 73}, {-1, 73}};
    for (auto [mode, expected] : counts) {
        int32_t count = 0;
        const CSLOperatorDef* table = CSLContentStream::Table(mode, &count);
        EXPECT_EQ(count, expected) << mode;
        for (int32_t i = 0; i < count; ++i) {
            // The comparison is strict, so besides being sorted a table can't hold the same name
            // twice. The first entry has no predecessor to compare with.
            if (i > 0) {
                EXPECT_LT(std::strcmp(table[i - 1].name, table[i].name), 0) << mode << " " << table[i].name;
            }
            // Compares addresses: the lookup must find this very entry in the table of the mode,
            // not an equal one from another table.
            EXPECT_EQ(CSLContentStream::Lookup(table[i].name, mode), &table[i]);
            EXPECT_NE(table[i].handler, nullptr);
            // One count and the same kinds in every table that holds the operator.
            const CSLOperatorDef* full = CSLContentStream::Lookup(table[i].name, 0);
            // Stops the test here, because the next lines read through the pointer. It also shows
            // that mode 0 holds the operators of the other modes.
            ASSERT_NE(full, nullptr);
            EXPECT_EQ(full->argCount, table[i].argCount);
            // Compares the whole array of kinds, including any slots beyond argCount, so unused
            // slots must agree between the tables as well.
            EXPECT_EQ(0, std::memcmp(full->argKinds, table[i].argKinds, sizeof(full->argKinds)));
        }
    }
    struct Member {
        const char* name;
        int32_t mode;
        bool held;
    };
    // Besides the differences between modes, the rows show that names match whole and by case:
    // "tj" and "BDCX" are not found although "Tj" and "BDC" exist, and neither is the empty name.
    const Member members[] = {
        {"re", 2, false}, {"f", 2, false}, {"Tj", 3, false}, {"Tz", 3, true},  {"Tr", 1, false}, {"Tr", 2, true},
        {"G", 2, false},  {"g", 2, true},  {"EI", 4, false}, {"ID", 4, false}, {"EI", 0, true},  {"Tf", 6, true},
        {"Tj", 6, false}, {"sh", 3, true}, {"BDC", 3, false}, {"Do", 1, true}, {"tj", 0, false}, {"TJ", 7, true},
        {"", 0, false},   {"BDCX", 0, false},
    };
    for (const Member& m : members)
        EXPECT_EQ(CSLContentStream::Lookup(m.name, m.mode) != nullptr, m.held) << m.name << " in " << m.mode;
    EXPECT_EQ(CSLContentStream::Lookup(nullptr, 0), nullptr);
    // Shared handlers.
    for (const auto& [a, b] : {std::pair{"F", "f"}, {"BDC", "BMC"}, {"DP", "MP"}})
        EXPECT_TRUE(CSLContentStream::Lookup(a, 0)->handler == CSLContentStream::Lookup(b, 0)->handler) << a;
}

TEST(PdfOperatorTables, OperandKinds)
{
    CHULObjectHandle integer, real, name, string;
    // The order of these seven operands is the order of the columns below, with true as the last
    // one. "1.0" is there because a real with a whole value must still not pass as an integer:
    // kind 1 takes 1 and refuses 1.0, while kind 2 takes both.
    TextLexer lexer("1 1.0 /N (s) [1] << /A 1 >> true");
    CPDFParser parser(nullptr, lexer.Lexer());
    std::vector<CHULObjectHandle> values(7);
    // Each call reads one object and leaves the lexer behind it, so seven calls fill the vector in
    // text order, with the array and the dictionary as one value each.
    for (auto& v : values)
        parser.GetObject(&v, nullptr, false, 0, 0);
    // kinds 0..8 against boolean-free operands: integer, real, name, string, array, dictionary, boolean
    const std::vector<std::vector<bool>> accepted = {
        {false, false, false, false, false, false, true},  // 0
        {true, false, false, false, false, false, false},  // 1
        {true, true, false, false, false, false, false},   // 2
        {false, false, false, true, false, false, false},  // 3
        {false, false, true, false, false, false, false},  // 4
        {false, false, false, false, true, false, false},  // 5
        {false, false, true, false, false, true, false},   // 6
        {true, true, true, false, false, false, false},    // 7
        {false, false, false, false, false, false, false}, // 8
    };
    for (int32_t kind = 0; kind <= 8; ++kind)
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(CSLContentStream::CheckOperand(values[i], kind), accepted[kind][i]) << kind << " " << i;
}

// Each content is run by itself and judged by the state it leaves. A skipped operator shows up as
// an unchanged default: width 1, identity matrix, black fill, cap 0.
TEST(PdfInterpreter, OperandsAreCountedAndCheckedBeforeTheHandler)
{
    struct Case {
        const char* content;
        int32_t mode;
        // Doubles as a probe that the run went on: in "8 wxyz 2 w" the unknown keyword uses up the
        // 8, and the following w still sees exactly one operand and sets 2.
        double lineWidth;
        std::vector<double> ctm;
        // The first three components of the fill colour. Components that were not given are 0, so
        // a grey of 0.5 reads {0.5, 0, 0}, and so does one operand for DeviceRGB.
        std::vector<double> fill;
        int32_t cap;
    };
    const std::vector<double> id = {1, 0, 0, 1, 0, 0};
    const std::vector<Case> cases = {
        {"1 2 3 4 5 6 7 8 9 10 cm", 0, 1, id, {0, 0, 0}, 0},      // eight kept, cm wants six
        {"2 0 0 2 5 5 cm 3 w", 0, 3, {2, 0, 0, 2, 5, 5}, {0, 0, 0}, 0},
        {"1.0 J", 0, 1, id, {0, 0, 0}, 0},                        // J wants an integer
        {"2 J", 0, 1, id, {0, 0, 0}, 2},
        {"(x) g", 0, 1, id, {0, 0, 0}, 0},                        // a string fails the kind check
        {"0.5 g", 2, 1, id, {0.5, 0, 0}, 0},
        {"0.5 G 4 w", 1, 1, id, {0, 0, 0}, 0},                    // mode 1 has neither
        {"5 ] w", 0, 1, id, {0, 0, 0}, 0},                        // a stray marker drops the operands
        {"5 >> 6 w", 0, 6, id, {0, 0, 0}, 0},
        {"/DeviceRGB cs 0.5 sc", 0, 1, id, {0.5, 0, 0}, 0},
        {"1 1 1 rg sc", 0, 1, id, {0, 0, 0}, 0},                  // sc with no operand sets zeros
        {"1 1 1 rg 1 1 1 1 1 1 scn", 0, 1, id, {1, 1, 1}, 0},     // six operands: skipped
        {"/P0 scn", 0, 1, id, {0, 0, 0}, 0},
        {"7 w 4", 0, 7, id, {0, 0, 0}, 0},                        // trailing operands dropped
        {"8 wxyz 2 w", 0, 2, id, {0, 0, 0}, 0},                   // a long keyword is cut to "wxy"
    };
    for (const Case& c : cases) {
        ContentDoc doc(c.content);
        // A new interpreter for each case, because one that is run again without Reset carries on
        // from its old state.
        CSLContentStream interpreter;
        // A wrong operand or an unknown operator is skipped and does not fail the run, so success
        // is expected for all these contents.
        ASSERT_TRUE(doc.Run(interpreter, c.mode)) << c.content;
        const CSLState* state = interpreter.GetState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->lineWidth, c.lineWidth) << c.content;
        EXPECT_EQ(Values(state->ctm, 6), c.ctm) << c.content;
        EXPECT_EQ(Values(state->fillColor, 3), c.fill) << c.content;
        EXPECT_EQ(state->lineCap, c.cap) << c.content;
    }
}

TEST(PdfInterpreter, ContentsThatAreNotStreamsRunNothing)
{
    // The second argument makes ContentDoc hand over object 9, an array of references. RunContent
    // refuses it even though its first element is a stream.
    ContentDoc array("2 w", "[3 0 R 4 0 R]");
    CSLContentStream interpreter;
    EXPECT_FALSE(array.Run(interpreter, 0));
    ContentDoc doc("2 w");
    CSLContentStream other;
    // The resources are a plain dictionary, so they are refused as content; the next call has a
    // proper stream but no document.
    EXPECT_FALSE(other.RunContent(&doc.doc.doc, doc.resources, doc.resources, CSLState(), 0, nullptr));
    EXPECT_FALSE(other.RunContent(nullptr, doc.content, doc.resources, CSLState(), 0, nullptr));
}

TEST(PdfInterpreter, DashesAndColourSpaces)
{
    struct Case {
        const char* content;
        std::vector<double> dash;
        double phase;
        int32_t strokeFamily;
        std::vector<double> stroke;
    };
    // A single dash length is doubled, so [3] becomes {3, 3}. In a longer array an element that is
    // no number counts as 0: [2 /x 4] gives {2, 0, 4}. With [/x] the dash is empty, yet the phase
    // of 1 is still set. A colour space name that isn't found keeps the current space but resets
    // the colour: after "1 1 1 RG /Missing CS" the family is still DeviceRGB and the colour is
    // zeros.
    const std::vector<Case> cases = {
        {"[3] 0 d", {3, 3}, 0, PDFCS_DEVICEGRAY, {0, 0, 0}},
        {"[] 0 d", {}, 0, PDFCS_DEVICEGRAY, {0, 0, 0}},
        {"[/x] 1 d", {}, 1, PDFCS_DEVICEGRAY, {0, 0, 0}},  // no dash rather than two missing values
        {"[2 /x 4] 1 d", {2, 0, 4}, 1, PDFCS_DEVICEGRAY, {0, 0, 0}},
        {"0 [2] d", {}, 0, PDFCS_DEVICEGRAY, {0, 0, 0}},    // operands in the wrong order
        {"/CS0 CS 1 0 0 SC", {}, 0, PDFCS_DEVICERGB, {1, 0, 0}},
        {"1 1 1 RG /Missing CS", {}, 0, PDFCS_DEVICERGB, {0, 0, 0}},
        {"/DeviceCMYK CS 0.5 SC", {}, 0, PDFCS_DEVICECMYK, {0.5, 0, 0}},
        {"0 0.5 1 RG", {}, 0, PDFCS_DEVICERGB, {0, 0.5, 1}},
        {"0.1 0.2 0.3 0.4 K", {}, 0, PDFCS_DEVICECMYK, {0.1, 0.2, 0.3}},
        {"0.25 G", {}, 0, PDFCS_DEVICEGRAY, {0.25, 0, 0}},
        {"/CS1 CS", {}, 0, PDFCS_CALRGB, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ContentDoc doc(c.content);
        CSLContentStream interpreter;
        ASSERT_TRUE(doc.Run(interpreter, 0));
        const CSLState* state = interpreter.GetState();
        EXPECT_EQ(Values(state->dashArray, state->dashCount), c.dash) << c.content;
        EXPECT_EQ(state->dashPhase, c.phase) << c.content;
        ASSERT_NE(state->strokeColorSpace, nullptr) << c.content;
        EXPECT_EQ(state->strokeColorSpace->GetFamily(), c.strokeFamily) << c.content;
        // Compares three components, so for "0.1 0.2 0.3 0.4 K" the fourth value is not looked at.
        EXPECT_EQ(Values(state->strokeColor, 3), c.stroke) << c.content;
    }
}

TEST(PdfInterpreter, SavesAndRestoresAreRecordedAndBalanced)
{
    struct Case {
        const char* content;
        // One step for each recorded save (true) or restore (false). A Q without an open q records
        // nothing, so "Q Q q Q" leaves just {true, false}.
        std::vector<bool> steps;
        int32_t entries;
        // For "q 2 w q 3 w Q" the width goes 1, 2, 3 and back to 2. The save still open at the end
        // gets a closing step in the record, but the state is not restored, or the width would be
        // 1.
        double lineWidth;
    };
    const std::vector<Case> cases = {
        {"Q Q q Q", {true, false}, 2, 1},
        {"q 2 w Q", {true, false}, 2, 1},
        {"q 2 w q 3 w Q", {true, true, false, false}, 4, 2},  // the open save closed at the end
        {"3 w Q", {}, 0, 3},
    };
    for (const Case& c : cases) {
        ContentDoc doc(c.content);
        CSLContentStream interpreter;
        ASSERT_TRUE(doc.Run(interpreter, 0, true));
        const CPdfStateMarker* marker = interpreter.GetSaveGroup();
        ASSERT_NE(marker, nullptr);
        std::vector<bool> steps;
        for (int32_t i = 0; i < marker->StepCount(); ++i)
            steps.push_back(marker->StepAt(i));
        EXPECT_EQ(steps, c.steps) << c.content;
        EXPECT_EQ(interpreter.GetEntryCount(), 0);  // handed to the group
        // A page run delivers its PageContent group even when it has no entries, as "3 w Q" shows.
        ASSERT_EQ(doc.groups.groups.size(), 1u);
        const auto& items = doc.groups.groups[0].items;
        EXPECT_EQ(doc.groups.groups[0].name, "PageContent");
        EXPECT_EQ(static_cast<int32_t>(items.size()), c.entries) << c.content;
        for (const CSLDisplayItem& item : items) {
            // All saves and restores of a run share one marker object. An entry says only that a
            // step happens at this place in the drawing order; which step it is stands in the
            // marker.
            EXPECT_EQ(item.object, marker);
            EXPECT_EQ(item.state, nullptr);
            EXPECT_EQ(item.origin, 1);
        }
        EXPECT_EQ(interpreter.GetState()->lineWidth, c.lineWidth) << c.content;
    }
    // Without groups a page run keeps no entries.
    ContentDoc doc("q Q");
    CSLContentStream interpreter;
    ASSERT_TRUE(doc.Run(interpreter, 0));
    EXPECT_EQ(interpreter.GetEntryCount(), 0);
    // Text modes save and restore the state only.
    ContentDoc text("q 2 0 0 2 0 0 cm Q Q 3 0 0 3 0 0 cm");
    CSLContentStream textRun;
    ASSERT_TRUE(text.Run(textRun, 1, true));
    // The matrix is {3, ...} and not {6, ...}, so the Q did undo the scaling by 2, and the second
    // Q found nothing to restore.
    EXPECT_EQ(Values(textRun.GetState()->ctm, 6), (std::vector<double>{3, 0, 0, 3, 0, 0}));
    EXPECT_EQ(textRun.GetSaveGroup()->StepCount(), 0);
}

TEST(PdfInterpreter, APreparedDisplayRunIsReusedUntilReset)
{
    ContentDoc doc("2 0 0 2 0 0 cm");
    CSLContentStream interpreter;
    // The first run scales by 2. The second starts from that result and not from the base state
    // passed in, giving 2 * 2 = 4. Reset drops the state, so the run after it is back at 2.
    ASSERT_TRUE(doc.Run(interpreter, 0));
    ASSERT_TRUE(doc.Run(interpreter, 0));  // the state chain is kept: the matrix applies twice
    EXPECT_EQ(interpreter.GetState()->ctm[0], 4);
    interpreter.Reset();
    EXPECT_EQ(interpreter.GetState(), nullptr);
    ASSERT_TRUE(doc.Run(interpreter, 0));
    EXPECT_EQ(interpreter.GetState()->ctm[0], 2);
}

TEST(PdfInterpreter, NestedRunsUseTheirOwnResourcesOrTheCallers)
{
    ContentDoc doc("");
    CPdfDocObjectCache* cache = doc.doc.doc.GetObjectCache();
    ASSERT_NE(cache, nullptr);
    // The page context has no parent. The form's context below names it as parent, so lookups can
    // pass from the form's resources to the page's.
    CPdfContentContext page(&doc.doc.doc, doc.resources, nullptr, cache, 0);
    CHULObjectHandle form = doc.Fetch(7);
    CPdfContentContext inner(&doc.doc.doc, form.GetStreamDict().DictGetResolvedByName("Resources"), &page, cache, 0);
    CPdfNameTable* names = doc.doc.doc.GetNameTable();

    // The innermost context that has the name wins; others come from the parent.
    CPDFFont* f1 = inner.GetFontByName(names->Intern("F1"), 0);
    // G1 exists only in the form and F2 only in the page, yet both refer to object 5. F1 is in
    // both: object 8 in the form, object 5 in the page.
    CPDFFont* g1 = inner.GetFontByName(names->Intern("G1"), 0);
    CPDFFont* f2 = page.GetFontByName(names->Intern("F2"), 0);
    // Must stay the last lookup of object 5, since each lookup renames the shared font and the tag
    // is expected to be F1 below.
    CPDFFont* pageF1 = page.GetFontByName(names->Intern("F1"), 0);
    ASSERT_TRUE(f1 && g1 && f2 && pageF1);
    EXPECT_EQ(f1->GetBaseName(), "Courier");
    EXPECT_EQ(pageF1->GetBaseName(), "Helvetica");
    // One font object per reference for the whole document; its tag is the last name asked.
    EXPECT_EQ(g1, f2);
    EXPECT_EQ(g1, pageF1);
    EXPECT_EQ(pageF1->GetTag(), "F1");
    EXPECT_EQ(inner.GetFontByName(names->Intern("Nope"), 0), nullptr);
    // Each successful lookup returned a reference of its own, so the font shared by three of these
    // pointers is released three times.
    for (CPDFFont* font : {f1, g1, f2, pageF1})
        font->Release();
    std::vector<CPdfDocFontEntry> fonts;
    // The return value is the total number of fonts, while the vector receives just those not
    // taken before: the second call returns 2 again but adds nothing. Fonts come in the order of
    // first use, so Courier, asked for through the inner context, is first.
    EXPECT_EQ(cache->TakeNewFonts(&fonts), 2);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, u"Courier");
    std::vector<CPdfDocFontEntry> again;
    EXPECT_EQ(cache->TakeNewFonts(&again), 2);
    EXPECT_TRUE(again.empty());

    // One colour space per reference; names without an entry are built and cached by name.
    CPdfColorSpace* cs1 = inner.GetColorSpaceByName(names->Intern("CS1"));
    CPdfColorSpace* cs2 = page.GetColorSpaceByName(names->Intern("CS2"));
    CPdfColorSpace* rgb1 = page.GetColorSpaceByName("DeviceRGB");
    CPdfColorSpace* rgb2 = inner.GetColorSpaceByName("DeviceRGB");
    ASSERT_TRUE(cs1 && cs2 && rgb1 && rgb2);
    EXPECT_EQ(cs1, cs2);
    EXPECT_EQ(rgb1, rgb2);
    // Odd is the plain number 7, not a reference to object 7, and a number can't be made into a
    // colour space.
    EXPECT_EQ(page.GetColorSpaceByName(names->Intern("Odd")), nullptr);
    EXPECT_EQ(page.GetColorSpace(CHULObjectHandle()), nullptr);
    for (CPdfColorSpace* space : {cs1, cs2, rgb1, rgb2})
        space->Release();
    EXPECT_EQ(page.GetResourceDict(6).GetType(), PDFOBJ_EMPTY);
    // Looks at the context's own resources and does not go on to the parent, unlike the lookups by
    // name above.
    EXPECT_EQ(inner.GetResourceDict(PDFRES_COLORSPACE).GetType(), PDFOBJ_EMPTY);
    EXPECT_EQ(page.GetResourceDict(PDFRES_COLORSPACE).GetType(), PDFOBJ_DICTIONARY);
    // CS0 is written in place as an array and not as a reference. The raw lookup returns an empty
    // handle for such an entry; FindResource returns the array itself.
    EXPECT_EQ(page.FindResourceRaw(PDFRES_COLORSPACE, names->Intern("CS0")).GetType(), PDFOBJ_EMPTY);
    EXPECT_EQ(page.FindResource(PDFRES_COLORSPACE, names->Intern("CS0")).GetType(), PDFOBJ_ARRAY);

    // A nested run of a form: its own resources, then the caller's state.
    CSLState caller;
    // The form's content is empty, so a width of 4 after the run can have come only from this
    // state.
    caller.SetLineWidth(4);
    CSLContentStream nested;
    nested.RunNested(nullptr, &doc.doc.doc, form, &caller, nullptr, &page, 0);
    ASSERT_NE(nested.GetState(), nullptr);
    EXPECT_EQ(nested.GetState()->lineWidth, 4);
    // The form has its own Resources, so the run made a new context for them with the caller's
    // context as parent.
    EXPECT_EQ(nested.GetResourceContext()->GetParent(), &page);
    // Without a caller state the run starts with DeviceGray for fill and stroke.
    CSLContentStream fresh;
    fresh.RunNested(nullptr, &doc.doc.doc, doc.content, nullptr, nullptr, &page, 0);
    ASSERT_NE(fresh.GetState(), nullptr);
    EXPECT_EQ(fresh.GetState()->fillColorSpace->GetFamily(), PDFCS_DEVICEGRAY);
    EXPECT_EQ(fresh.GetResourceContext(), &page);  // no Resources: the caller's
    CSLContentStream none;
    // With an empty content handle nothing is run and no state is set up.
    none.RunNested(nullptr, &doc.doc.doc, CHULObjectHandle(), nullptr, nullptr, &page, 0);
    EXPECT_EQ(none.GetState(), nullptr);
}

TEST(PdfInterpreter, PathsAreBuiltPaintedAndClipped)
{
    // Each case gives the paths that were emitted, the clip left in the state, and the size of the
    // first path.
    struct Case {
        const char* content;
        std::vector<int32_t> paintKinds;   // of the paths emitted, in order
        std::vector<int32_t> clipMarkers;  // the kinds of the state's clip list at the end
        // One item for each segment's opcode plus one for each operand: "10 10 m 20 10 l" has 3 +
        // 3 = 6, and the curve case 3 + 3 + 7 + 1 = 14, the last one for h. A rectangle counts 16,
        // so extending a path of 6 items with re gives 22.
        size_t items;                      // segment items of the first path
    };
    const std::vector<Case> cases = {
        {"10 10 m 20 10 l S", {3}, {}, 6},
        {"10 10 m 20 10 l 30 30 40 40 50 50 c h f", {1}, {}, 14},
        {"0 0 10 10 re f*", {2}, {}, 16},
        {"0 0 10 10 re b", {7}, {}, 16},     // b adds no close item
        {"0 0 m 5 5 l s", {6}, {}, 7},       // s does
        {"0 0 10 10 re W n", {9}, {7}, 16},  // clip only, nonzero marker
        {"0 0 10 10 re W* f", {1}, {8}, 16}, // painted and clipping
        {"q 0 0 10 10 re W n Q", {9}, {}, 16},
        {"5 5 l 1 1 2 2 v h S", {}, {}, 0},  // no path was started
        {"0 0 m 1 1 l n", {}, {}, 0},        // ended unpainted: not emitted
        {"0 0 m 1 1 l", {}, {}, 0},          // left open at the end: dropped
        {"0 0 m 1 1 l 0 0 5 5 re B*", {5}, {}, 22},  // re extends the current path
    };
    for (const Case& c : cases) {
        ContentDoc doc(c.content);
        CSLContentStream interpreter;
        ASSERT_TRUE(doc.Run(interpreter, 0, true)) << c.content;
        std::vector<int32_t> kinds;
        size_t items = 0;
        for (const CSLDisplayItem& item : doc.groups.groups.at(0).items) {
            // The q and Q of a content are entries of the same group, so entries of other kinds
            // are passed over.
            if (item.object->GetKind() != GRAPHIC_PATH)
                continue;
            auto* path = static_cast<CSLPath*>(item.object);
            if (kinds.empty())
                items = path->Items().size();
            kinds.push_back(path->paintKind);
            // Unlike a save or restore entry, a path entry carries a copy of the state it was
            // painted with.
            EXPECT_NE(item.state, nullptr);
        }
        EXPECT_EQ(kinds, c.paintKinds) << c.content;
        EXPECT_EQ(items, c.items) << c.content;
        std::vector<int32_t> clip;
        // The clip is a linked list. Q brings back the earlier list, which is why the case with "q
        // ... Q" emits its clipping path but ends with no clip.
        for (const __HULLINE* line = interpreter.GetState()->GetClipPath(); line; line = line->next)
            clip.push_back(line->kind);
        EXPECT_EQ(clip, c.clipMarkers) << c.content;
    }
    // A clipping path carries the new clip in its own state copy.
    ContentDoc doc("0 0 10 10 re W n");
    CSLContentStream interpreter;
    ASSERT_TRUE(doc.Run(interpreter, 0, true));
    const CSLDisplayItem& clip = doc.groups.groups.at(0).items.at(0);
    ASSERT_NE(clip.state->GetClipPath(), nullptr);
    EXPECT_EQ(clip.state->GetClipPath()->kind, HUL_GRAOP_NONZERO);
    EXPECT_EQ(static_cast<CSLPath*>(clip.object)->clipMode, 1);
    // Segment items: the opcode first, then the operands as given.
    ContentDoc curve("1 2 m 3 4 5 6 v S");
    CSLContentStream run;
    ASSERT_TRUE(curve.Run(run, 0, true));
    const auto& items = static_cast<CSLPath*>(curve.groups.groups.at(0).items.at(0).object)->Items();
    // Each item is a pair of opcode and value. The first pair of a segment has the value 0, and
    // its operands follow under the same opcode: "1 2 m" is {0, 0}, {0, 1}, {0, 2}. The v curve
    // keeps its four operands and is not widened to six.
    const std::vector<std::pair<int32_t, double>> expected = {{0, 0}, {0, 1}, {0, 2}, {3, 0},
                                                              {3, 3}, {3, 4}, {3, 5}, {3, 6}};
    EXPECT_EQ(items, expected);
}

TEST(PdfInterpreter, MarkedSectionsBecomeNamedGroups)
{
    // The spaces at both ends let the snippet be joined to operators without running into them. It
    // adds exactly one entry.
    const char* draw = " 0 0 1 1 re f ";
    struct Case {
        std::string content;
        std::vector<std::string> groups;
    };
    // Entries collect until an optional section opens or closes. In the nested case a and Span
    // gather two entries, which go out as a:2 when b opens; b:1 follows, then the two drawn around
    // the end of Span as a second a:2. Nothing goes out ahead of a section if nothing was drawn
    // before it, but the closing PageContent is delivered even when empty.
    const std::vector<Case> cases = {
        {std::string("/OC /oc1 BDC") + draw + "EMC" + draw, {"oc1:1", "PageContent:1"}},
        {std::string(draw) + "/OC /oc1 BDC" + draw + "EMC", {"PageContent:1", "oc1:1", "PageContent:0"}},
        {std::string("/OC /oc1 BDC /Span BMC") + draw + "EMC" + draw + "EMC", {"oc1:2", "PageContent:0"}},
        {std::string("/OC << /Type /OCMD >> BDC") + draw + "EMC" + draw, {"PageContent:2"}},
        // The innermost section closes, optional or not.
        {std::string("/OC /a BDC") + draw + "/Span BMC" + draw + "/OC /b BDC" + draw + "EMC" + draw + "EMC" + draw +
             "EMC",
         {"a:2", "b:1", "a:2", "PageContent:0"}},
        {std::string("EMC EMC") + draw, {"PageContent:1"}},
        {std::string("/OC /open BDC") + draw, {"PageContent:1"}},  // left open: the rest joins PageContent
        {std::string("/Tag /Prop BDC /Tag BMC") + draw + "EMC EMC", {"PageContent:1"}},
    };
    for (const Case& c : cases) {
        ContentDoc doc(c.content);
        CSLContentStream interpreter;
        ASSERT_TRUE(doc.Run(interpreter, 0, true)) << c.content;
        EXPECT_EQ(doc.groups.Names(), c.groups) << c.content;
    }
    // Other modes group nothing.
    ContentDoc doc(std::string("/OC /oc1 BDC") + draw + "EMC");
    CSLContentStream interpreter;
    ASSERT_TRUE(doc.Run(interpreter, 4, true));
    // Not even PageContent is delivered in this mode, although a sink was passed.
    EXPECT_TRUE(doc.groups.groups.empty());
}

// A content that runs itself again whenever a section closes.
struct RecursingSink : ISLGroupSink {
    // Starts the next run from inside the callback, while the run that reported the group is still
    // active, so the depth grows by one with each call. The recursion ends when a run at the limit
    // no longer reports a group.
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& items) override
    {
        // The state copies belong to the sink even if it keeps nothing. The objects are not kept,
        // so no reference is taken.
        for (const CSLDisplayItem& item : items)
            delete item.state;
        deepest = std::max(deepest, CSLContentStream::NestingDepth());
        ++runs;
        CSLContentStream nested;
        nested.RunNested(this, doc, content, nullptr, nullptr, context, 0);
    }
    // The test sets the document, content and context before the first run, because the callback
    // uses them for each nested run.
    CDLDoc* doc = nullptr;
    CHULObjectHandle content;
    CPdfContentContext* context = nullptr;
    int32_t deepest = 0;
    int32_t runs = 0;
};

TEST(PdfInterpreter, NestedRunsStopAtTheDepthLimit)
{
    ContentDoc doc("/OC /x BDC EMC");
    CPdfContentContext page(&doc.doc.doc, doc.resources, nullptr, doc.doc.doc.GetObjectCache(), 0);
    RecursingSink sink;
    sink.doc = &doc.doc.doc;
    sink.content = doc.content;
    sink.context = &page;
    CSLContentStream outer;
    outer.RunNested(&sink, &doc.doc.doc, doc.content, nullptr, nullptr, &page, 0);
    EXPECT_EQ(sink.deepest, CSLContentStream::kMaxNesting);
    // Equal to the limit only if each run reports exactly one group; a second report would start
    // another chain of runs and raise the count.
    EXPECT_EQ(sink.runs, CSLContentStream::kMaxNesting);
    // The depth belongs to the class and not to one interpreter, so it must be back at 0 after the
    // runs unwind, or later runs would reach the limit too early.
    EXPECT_EQ(CSLContentStream::NestingDepth(), 0);
}

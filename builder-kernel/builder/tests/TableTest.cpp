/*
 * Checks the XML written for a table, the codes for bad grids, rows, cells and parts, and the
 * saves in which tables appear. The setters take bad values without reporting them, so a case
 * first sets up the table and then calls Write, which returns the XML and the code. Prepare
 * supplies a table that is valid as it stands, and a case built on it changes one thing, so the
 * code can be traced to that change. The TableBook cases use a real document instead, for the
 * objects a table depends on and for the rules of subset and version.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "objects/GraphicRef.h"
#include "objects/PathObject.h"
#include "objects/TableObjects.h"
#include "qob/objects/Layer.h"

namespace {

// Subset and version are fixed to a pair that allows tables, so a code can only come from the
// table itself.
std::string Write(CQOBTable& table, int32_t* code)
{
    return WriteInElement(
        u"Table", [&](IXmlWriter* w) { return WriteTableElement(w, &table, QOB_SUBSET_FULL, QOB_VERSION_12); }, code);
}

// A table of ID 7, 300 by 100 on a grid of 3 by 2, with content and one row
// of one cell.
IQOBTableCell* Prepare(CQOBTable& table)
{
    // These values are all needed: a missing grid count or start position gives 4171, a table
    // without rows 4172, and missing content 1. GetContent creates the content when first asked,
    // which is why its result can be ignored. The returned cell sits in row 0, column 0.
    table.SetID(7);
    table.SetWidth(300);
    table.SetHeight(100);
    table.SetGridV(3, nullptr);
    table.SetGridH(2, nullptr);
    table.GetContent();
    IQOBTableRow* row = table.AddTableRow();
    row->SetStartGridH(0);
    IQOBTableCell* cell = row->AddTableCell();
    cell->SetStartGridV(0);
    cell->GetContent();
    return cell;
}

TEST(Table, TheDescribedExample)
{
    CQOBTable table;
    IQOBTableCell* cell = Prepare(table);
    double columns[] = {1, 0.5, 0.5};
    // Sets the same count of 3 again, now with proportions, which adds GridVGroup to the output.
    table.SetGridV(3, columns);
    // The members are width, height, x and y in this order, as the Header element below shows.
    TableInfoPart header{300, 20, 0, 0};
    table.SetTableInfo(QOB_TABLE_HEADER, &header);
    TableSpan span{2, 1};
    cell->SetSpan(&span);
    int32_t code = -1;
    // MaxHeight="1" was never set here: a row writes its initial height, unlike a cell, which
    // writes Spans only once it has a span.
    EXPECT_EQ(Write(table, &code),
              "<Table ID=\"7\" Width=\"300\" Height=\"100\" GridV=\"3\" GridH=\"2\" GridVGroup=\"[1 0.5 0.5]\">"
              "<TableInfo><Header Width=\"300\" Height=\"20\" X=\"0\" Y=\"0\"/></TableInfo><Content/>"
              "<Row MaxHeight=\"1\" StartGridH=\"0\"><Cell StartGridV=\"0\"><Spans><Span Width=\"2\" Height=\"1\"/>"
              "</Spans><Content/></Cell></Row></Table>");
    EXPECT_EQ(code, 0);
}

// The function gets the prepared table and its one cell, so a case can spoil either of them or add
// a row of its own.
struct TableCase {
    const char* what;
    std::function<void(CQOBTable&, IQOBTableCell*)> set;
    int32_t code;
};

TEST(Table, RulesOfTheGridRowsAndParts)
{
    const TableCase cases[] = {
        {"width 0", [](CQOBTable& t, IQOBTableCell*) { t.SetWidth(0); }, 4170},
        {"height -1", [](CQOBTable& t, IQOBTableCell*) { t.SetHeight(-1); }, 4170},
        {"grid count -1 is ignored", [](CQOBTable& t, IQOBTableCell*) { t.SetGridV(-1, nullptr); }, 0},
        {"columns near 1",
         [](CQOBTable& t, IQOBTableCell*) {
             // The first value of a grid must be 1, but 1.00005 is near enough. The next case
             // misses it by 0.1 and fails.
             double v[] = {1.00005, 0.3, 0.3};
             t.SetGridV(3, v);
         },
         0},
        {"first column not 1",
         [](CQOBTable& t, IQOBTableCell*) {
             double v[] = {0.9, 0.3, 0.3};
             t.SetGridV(3, v);
         },
         1},
        {"tiny column",
         [](CQOBTable& t, IQOBTableCell*) {
             // This goes through the row grid and shows that it follows the same rule: 0.00005
             // counts as no size and gives 1.
             double v[] = {1, 0.00005};
             t.SetGridH(2, v);
         },
         1},
        {"row start left unset", [](CQOBTable& t, IQOBTableCell*) { t.AddTableRow()->AddTableCell()->GetContent(); },
         4171},
        {"cell start left unset",
         [](CQOBTable& t, IQOBTableCell*) {
             // The row's own start is set so that only the missing start of the cell can cause the
             // 4171.
             IQOBTableRow* row = t.AddTableRow();
             row->SetStartGridH(1);
             row->AddTableCell()->GetContent();
         },
         4171},
        {"cell beyond the grid", [](CQOBTable&, IQOBTableCell* c) { c->SetStartGridV(3); }, 4171},
        {"row spanning more rows than the grid",
         [](CQOBTable& t, IQOBTableCell*) {
             // The height of 3 is more than the grid's 2 rows. The cell has no content either,
             // which alone would give 1, so the row is checked before the content of its cells.
             IQOBTableRow* row = t.AddTableRow();
             row->SetStartGridH(1);
             row->SetMaxHeight(3);
             row->AddTableCell()->SetStartGridV(0);
         },
         4171},
        {"row without cells", [](CQOBTable& t, IQOBTableCell*) { t.AddTableRow()->SetStartGridH(1); }, 4173},
        {"part of width 0",
         [](CQOBTable& t, IQOBTableCell*) {
             // A part needs a real size, whichever part it is; the next case has a good size but a
             // negative position and gets the same 4174.
             TableInfoPart part{0, 1, 0, 0};
             t.SetTableInfo(QOB_TABLE_FOOTER, &part);
         },
         4174},
        {"part at x -1",
         [](CQOBTable& t, IQOBTableCell*) {
             TableInfoPart part{1, 1, -1, 0};
             t.SetTableInfo(QOB_TABLE_LAST_COLUMN, &part);
         },
         4174},
        {"part number 4 is ignored",
         [](CQOBTable& t, IQOBTableCell*) {
             // The part's values would give 4174 if they were stored, so code 0 proves that number
             // 4 was dropped. A null part for the header is harmless as well.
             TableInfoPart part{0, 0, -1, -1};
             t.SetTableInfo(4, &part);
             t.SetTableInfo(QOB_TABLE_HEADER, nullptr);
         },
         0},
        {"cell without content",
         [](CQOBTable& t, IQOBTableCell*) {
             // Column 2 is the last one in a grid of 3, so the position is valid and only the
             // missing content is left to refuse.
             IQOBTableRow* row = t.AddTableRow();
             row->SetStartGridH(1);
             row->AddTableCell()->SetStartGridV(2);
         },
         1},
    };
    for (const TableCase& c : cases) {
        // A new table for each case keeps one broken value from reaching the next.
        CQOBTable table;
        IQOBTableCell* cell = Prepare(table);
        c.set(table, cell);
        int32_t code = -1;
        std::string xml = Write(table, &code);
        EXPECT_EQ(code, c.code) << c.what << ": " << xml;
    }
}

TEST(Table, GridCountsAreRequired)
{
    CQOBTable table;
    table.SetID(7);
    table.SetWidth(1);
    table.SetHeight(1);
    // Only the column count is given. Content and rows are missing too, but the code is 4171, so
    // the grid is checked first.
    table.SetGridV(2, nullptr);
    int32_t code = -1;
    Write(table, &code);
    EXPECT_EQ(code, 4171);
}

TEST(Table, GridWithoutValuesKeepsItsCountAndWritesNoGroup)
{
    CQOBTable table;
    Prepare(table);
    double columns[] = {1, 2};
    table.SetGridV(2, columns);
    // The second call replaces the count and drops the values. Keeping {1, 2} would write a group
    // of two numbers for a grid of four columns.
    table.SetGridV(4, nullptr);
    int32_t code = -1;
    std::string xml = Write(table, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AttributeOf(xml, "Table", "GridV"), "4");
    EXPECT_EQ(AttributeOf(xml, "Table", "GridVGroup"), "<none>");
}

TEST(Table, MissingContentOrRowsFailBeforeAnyRow)
{
    CQOBTable table;
    table.SetID(7);
    table.SetWidth(10);
    table.SetHeight(10);
    table.SetGridV(1, nullptr);
    table.SetGridH(1, nullptr);
    // The title shows how far the writer gets: it is already in the XML when the missing content
    // stops the table with 1.
    table.SetTitle(u"Prices");
    int32_t code = -1;
    std::string xml = Write(table, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(xml.find("<Title>Prices</Title>"), std::string::npos) << xml;
    // With the content in place the same table gets one step further and fails with 4172 for
    // having no rows.
    table.GetContent();
    xml = Write(table, &code);
    EXPECT_EQ(code, 4172);
    EXPECT_EQ(xml.find("<Row"), std::string::npos);
}

TEST(Table, SpansTitleDescriptionAndClass)
{
    CQOBTable table;
    IQOBTableCell* cell = Prepare(table);
    TableSpanEx early{1, 1, 0, 0};
    // An extra span needs a main span first; without one it is refused with null and nothing is
    // kept.
    EXPECT_EQ(cell->AddSpanEx(&early), nullptr) << "no span yet";
    TableSpan span{1, 2};
    cell->SetSpan(&span);
    ASSERT_NE(cell->AddSpanEx(&early), nullptr);
    // Setting the main span again clears the extra ones, so the early span accepted above must not
    // show up in the output.
    TableSpan wider{2, 2};
    cell->SetSpan(&wider);
    TableSpanEx extra{1, 1, 2, 0};
    TableSpanEx* kept = cell->AddSpanEx(&extra);
    ASSERT_NE(kept, nullptr);
    // The cell keeps its own copy, so the caller's struct may go out of scope before the table is
    // written.
    EXPECT_NE(kept, &extra);
    cell->SetClass(u"price");
    table.SetTitle(u"A & B");
    table.SetDescription(u"d");
    // Null takes the description back, so Content must follow directly after Title in the output.
    table.SetDescription(nullptr);
    int32_t code = -1;
    std::string xml = Write(table, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(xml.find("<Title>A &amp; B</Title><Content/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Cell Class=\"price\" StartGridV=\"0\"><Spans><Span Width=\"2\" Height=\"2\"/>"
                       "<SpanEx Width=\"1\" Height=\"1\" X=\"2\" Y=\"0\"/></Spans>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(CountOf(xml, "<SpanEx"), 1u) << "the second SetSpan dropped the first extra span";
}

// Tables in a book: left out in subset A and in version 1.0.
class TableBook : public BookTest
{
};

TEST_F(TableBook, DependsOnTheUnitsOfItsContentAndCells)
{
    auto* table = Make<CQOBTable>(QOB_KIND_TABLE);
    IQOBTableCell* cell = Prepare(*table);
    auto* background = Make<IQOBPath>(QOB_KIND_PATH);
    auto* inCell = Make<IQOBPath>(QOB_KIND_PATH);
    auto* first = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    auto* second = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    // The page objects are references, and what the table depends on is the units behind them: the
    // IDs expected below are those of the two paths, not of the references.
    first->SetGraphicUnit(background);
    second->SetGraphicUnit(inCell);
    table->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(first);
    cell->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(second);
    std::vector<int32_t> ids;
    table->GetDependencies(ids);
    // The order is part of the check: the unit in the table's own content comes before the one in
    // a cell.
    EXPECT_EQ(ids, (std::vector<int32_t>{background->GetID(), inCell->GetID()}));
    // Afterwards both references count 0, so the table has given up its hold on objects in its
    // content as well as in its cells.
    table->ReleaseHeldObjects();
    EXPECT_EQ(first->GetReferenceCount(), 0);
    EXPECT_EQ(second->GetReferenceCount(), 0);
}

TEST_F(TableBook, WrittenFromVersion11OutsideSubsetA)
{
    auto* table = Make<IQOBTable>(QOB_KIND_TABLE);
    table->SetWidth(100);
    table->SetHeight(40);
    table->SetGridV(2, nullptr);
    table->SetGridH(1, nullptr);
    table->GetContent();
    IQOBTableRow* row = table->AddTableRow();
    row->SetStartGridH(0);
    IQOBTableCell* cell = row->AddTableCell();
    cell->SetStartGridV(1);
    auto* path = Make<IQOBPath>(QOB_KIND_PATH);
    path->AddRect(0, 0, 1, 1);
    // Path and table are both added to the resources, where the saved table is looked for below.
    m_res->AddObject(path);
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(path);
    placed->SetBoundary(QOBRect{0, 0, 1, 1});
    cell->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    m_res->AddObject(table);
    // The first pair is held back by its subset, the second by its version. Of the two pairs that
    // do write the table, one is the full subset at the lowest version that has it, 1.1.
    const struct {
        int32_t subset;
        int32_t version;
        bool written;
    } cases[] = {{QOB_SUBSET_A, QOB_VERSION_12, false}, {QOB_SUBSET_FULL, QOB_VERSION_10, false},
                 {QOB_SUBSET_FULL, QOB_VERSION_11, true}, {QOB_SUBSET_M, QOB_VERSION_12, true}};
    for (const auto& c : cases) {
        // Leaving the table out is no error, so all four saves of the same document must return 0.
        ASSERT_EQ(SaveBook(c.subset, c.version), 0) << c.subset << " " << c.version;
        std::string res = PageRes();
        EXPECT_EQ(res.find("<Tables><Table ID=\"" + std::to_string(table->GetID()) + "\"") != std::string::npos,
                  c.written)
            << res;
    }
}

}  // namespace

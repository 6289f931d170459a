// The table writer: tables read, written and read again for the versions and
// subsets that hold them, the written part judged by xmllint and the binary
// XML coder; the tables it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QuirGraphics.h"
#include "serializers/RoundTrip.h"
#include "serializers/TableWriter.h"

namespace {

// Adapts the table writer to the signature the round-trip helper calls. The cast is unchecked, so
// this may only be given members that are tables, and the order of subset and version must match
// the helper's.
const roundtrip::MemberWriter kWriteTable = [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset,
                                                int32_t version) {
    return WriteTableElement(w, static_cast<const CQuirTable&>(member), nullptr, subset, version);
};

TEST(TableWriterTest, TablesReadBackAsTheyWereRead)
{
    const auto name = [](const CQuirResourceObject&) { return u"Table"; };
    // The first table fills the optional parts: titles, grid groups, header and column areas, and
    // spans. Its first cell starts at column 0 and spans two, so the next one starts at column 2
    // of the three. The second table has only a one-by-one grid with a single cell.
    const std::string tables =
        R"(<Table ID="3" Name="grid" Alpha="0.5" Width="100" Height="40.5" GridV="3" GridH="2" GridVGroup="[1 2 1]" )"
        R"(GridHGroup="[1 1]"><Title>Sales</Title><Description>Two rows</Description><TableInfo>)"
        R"(<Header Width="3" Height="1" X="0" Y="0"/><LastCol Width="1" Height="2" X="2" Y="0"/></TableInfo>)"
        R"(<Content><Layer><PageBlock ID="4"/></Layer></Content>)"
        R"(<Row RowNum="1" StartGridH="0"><Cell Class="head" StartGridV="0"><Spans><Span Width="2" Height="1"/>)"
        R"(<SpanEx Width="1" Height="1" X="1" Y="0"/></Spans><Content><Layer><PageBlock ID="7"/>)"
        R"(</Layer></Content></Cell><Cell StartGridV="2"><Content/></Cell></Row>)"
        R"(<Row MaxHeight="1" StartGridH="1"><Cell StartGridV="0"><Content/></Cell></Row></Table>)"
        R"(<Table ID="6" Width="10" Height="10" GridV="1" GridH="1"><Content/>)"
        R"(<Row StartGridH="0"><Cell StartGridV="0"><Content/></Cell></Row></Table>)";
    // The expected count keeps the check from passing with nothing compared: two subsets, M and
    // Full, at two versions make 4.
    EXPECT_EQ(roundtrip::CheckResourceGroup("Tables", tables, name, kWriteTable), 4) << "M and Full from 1.1";
}

TEST(TableWriterTest, TablesOutsideTheirGridAreRefused)
{
    // Builds a table with one row and one cell that is valid apart from what the arguments change,
    // so a refusal can be traced to a single value.
    const auto table = [](double width, int32_t gridH, int32_t rowHeight, int32_t startV) {
        auto unit = std::make_unique<CQuirTable>();
        unit->ID = 3;
        unit->Width = width;
        unit->Height = 10;
        unit->GridV = 2;
        unit->GridH = gridH;
        unit->Content = std::make_unique<CQuirContent>();
        auto row = std::make_unique<CQuirRow>();
        row->MaxHeight = rowHeight;
        auto cell = std::make_unique<CQuirCell>();
        cell->StartGridV = startV;
        cell->Content = std::make_unique<CQuirContent>();
        row->Cell.push_back(std::move(cell));
        unit->Row.push_back(std::move(row));
        return unit;
    };
    const struct {
        double width;
        // The first row is accepted with its cell in the last column, as GridV 2 allows columns 0
        // and 1. Each later row breaks one rule: width 0 gives 1200, no grid rows 1201, a row
        // height of 3 in a grid of 2 gives 1202, and so does a cell starting at column 2.
        int32_t gridH, rowHeight, startV, expected;
    } cases[] = {{10, 2, 1, 1, 0}, {0, 2, 1, 0, 1200}, {10, 0, 1, 0, 1201}, {10, 2, 3, 0, 1202}, {10, 2, 1, 2, 1202}};
    for (const auto& c : cases) {
        auto unit = table(c.width, c.gridH, c.rowHeight, c.startV);
        int32_t code = -1;
        roundtrip::WriteXml([&](IXmlWriter* w) { return kWriteTable(w, *unit, 16, 0x102); }, &code);
        EXPECT_EQ(code, c.expected) << c.width << " " << c.gridH << " " << c.rowHeight << " " << c.startV;
    }
    // Starts from values that pass the grid checks, so 3070 can only come from the missing rows.
    auto rowless = table(10, 2, 1, 0);
    rowless->Row.clear();
    int32_t code = -1;
    roundtrip::WriteXml([&](IXmlWriter* w) { return kWriteTable(w, *rowless, 16, 0x102); }, &code);
    EXPECT_EQ(code, 3070);
}

}  // namespace

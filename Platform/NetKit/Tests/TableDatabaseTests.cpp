#include "Platform/NetKit/TableDatabase.h"
#include "Platform/NetKit/BitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace NetKit;

namespace
{
Table SampleTable()
{
    Table table;
    table.columns = {{"Game name", CellType::Text}, {"Port", CellType::Numeric}, {"IP address", CellType::Binary}};
    TableRow row{7, std::vector<TableCell>(3)};
    row.cells[0].Set(std::string("arena"));
    row.cells[1].Set(25000.0);
    const char ip[16] = "10.0.0.2";
    row.cells[2].SetBinary(ip, sizeof ip);
    table.rows.push_back(row);
    TableRow empty{9, std::vector<TableCell>(3)};
    table.rows.push_back(empty);
    return table;
}
} // namespace

TEST(TableDatabase, TableRoundTripsWithEmptyCells)
{
    BitStream out;
    SerializeTable(SampleTable(), out);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    Table back;
    ASSERT_TRUE(DeserializeTable(in, back));
    ASSERT_EQ(back.columns.size(), 3u);
    EXPECT_EQ(back.columns[2].type, CellType::Binary);
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0].rowId, 7u);
    EXPECT_EQ(back.rows[0].cells[0].bytes, "arena");
    EXPECT_EQ(back.rows[0].cells[1].number, 25000.0);
    EXPECT_EQ(back.rows[0].cells[2].bytes.size(), 16u);
    EXPECT_TRUE(back.rows[1].cells[0].isEmpty);
    EXPECT_TRUE(back.rows[1].cells[2].isEmpty);
}

TEST(TableDatabase, ReaderStaysInsideThePacket)
{
    BitStream whole;
    SerializeTable(SampleTable(), whole);
    const std::size_t bytes = whole.GetNumberOfBytesUsed();
    // Every cut inside the table fails, keeping only whole rows.
    for (std::size_t cut = 0; cut < bytes; ++cut)
    {
        BitStream in(whole.GetData(), cut);
        Table table;
        EXPECT_FALSE(DeserializeTable(in, table)) << cut;
        EXPECT_LE(table.rows.size(), 1u);
    }

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        // 65535 columns in a few bytes.
        {"column count", {0xFF, 0xFF, 0, 1, 'a', 0}},
        // One column, four billion rows.
        {"row count", {0, 1, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 1}},
        // A raw cell naming more bytes than follow.
        {"raw length", {0, 1, 0, 1, 'a', 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2}},
        // A column type the kit does not have.
        {"column type", {0, 1, 0, 1, 'a', 3, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        BitStream in(c.bytes.data(), c.bytes.size());
        Table table;
        EXPECT_FALSE(DeserializeTable(in, table)) << c.name;
        EXPECT_TRUE(table.rows.empty()) << c.name;
    }
}

TEST(TableDatabase, NonFiniteNumbersAreRefused)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        Table table;
        table.columns = {{"Port", CellType::Numeric}};
        table.rows.push_back({1, std::vector<TableCell>(1)});
        table.rows[0].cells[0].Set(bad);
        BitStream out;
        SerializeTable(table, out);
        BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
        Table back;
        EXPECT_FALSE(DeserializeTable(in, back));
        EXPECT_TRUE(back.rows.empty());
    }
}

#pragma once
// The kit's table-database client: rows of typed cells in named tables kept
// by a remote server, written, queried and removed by messages over a
// connection of the peer it is attached to.
//
// Messages (after the id byte; strings are the bit stream's):
//   75 query:   3-byte request header, table, password, u8 column-subset
//               count (0), u8 filter count (0), u32 row-id count (0)
//   76 update:  3-byte request header, table, password, u8 update mode,
//               u8 has row id, [u32 row id], u8 cell count, cells with names
//   77 remove:  table, password, u32 row id
//   78 reply:   the table (below); 79 unknown table; 80 incorrect password
// A cell: u8 empty; unless empty, by its column type: 0 numeric a double's
// 64 bits, 1 text a string, 2 raw bytes a u32 length and the bytes.
// A table: u16 column count, each a name and a u8 type; u32 row count, each
// a u32 row id and one cell per column.
//
// Main thread, with the peer. The table reader is bounded by the packet:
// every count is checked against the bytes that remain before anything is
// made for it.

#include "Platform/NetKit/Peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NetKit
{

class BitStream;

enum DatabaseMessageID : std::uint8_t
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
};

constexpr std::size_t kRequestHeaderBytes = 3;

enum class CellType : std::uint8_t
{
    Numeric = 0,
    Text = 1,
    Binary = 2,
};

struct TableCell
{
    bool isEmpty = true;
    double number = 0.0;
    // Text or raw bytes.
    std::string bytes;

    void Set(double value);
    void Set(const std::string& text);
    void SetBinary(const void* data, std::size_t size);
    void Clear();
};

// A cell of a row update, with the column it goes to.
struct NamedCell
{
    std::string columnName;
    CellType type = CellType::Numeric;
    TableCell cell;
};

struct TableColumn
{
    std::string name;
    CellType type = CellType::Numeric;
};

struct TableRow
{
    std::uint32_t rowId = 0;
    std::vector<TableCell> cells;
};

struct Table
{
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
};

void WriteTableCell(BitStream& out, CellType type, const TableCell& cell);
// False, with the position unchanged, when the cell does not fit.
[[nodiscard]] bool ReadTableCell(BitStream& in, CellType type, TableCell& cell);
void SerializeTable(const Table& table, BitStream& out);
// Reads the rows that are whole; false when the packet ends inside the
// table or a count asks for more than it holds. No numeric cell read is NaN
// or infinite: such a cell ends the table as malformed.
[[nodiscard]] bool DeserializeTable(BitStream& in, Table& table);

class TableDatabaseClient : public PluginInterface
{
public:
    // Mode 1 updates the row or adds it.
    bool UpdateRow(const std::uint8_t (&header)[kRequestHeaderBytes], const std::string& table,
                   const std::string& password, int updateMode, bool hasRowId, std::uint32_t rowId,
                   const std::vector<NamedCell>& cells, const SystemAddress& to, bool broadcast);
    // Every column, no filters, every row.
    bool QueryTable(const std::uint8_t (&header)[kRequestHeaderBytes], const std::string& table,
                    const std::string& password, const SystemAddress& to, bool broadcast);
    bool RemoveRow(const std::string& table, const std::string& password, std::uint32_t rowId,
                   const SystemAddress& to, bool broadcast);

private:
    bool SendRequest(const BitStream& request, const SystemAddress& to, bool broadcast);
};

} // namespace NetKit

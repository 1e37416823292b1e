/*
 * Holds table cells and turns them, whole tables and row requests into bit streams and back. Cells
 * carry no type on the wire beyond an empty flag, so writer and reader must both take the type
 * from the column, which goes ahead of the rows. The table functions build on the two cell
 * functions, and reading checks counts against the bytes left before allocating. The client
 * methods assemble a request in a local stream, give up before sending when a string or count does
 * not fit, and pass the finished bytes to the attached peer.
 */
#include "Platform/NetKit/TableDatabase.h"

#include "Platform/NetKit/BitStream.h"

#include <bit>
#include <cmath>

namespace NetKit
{

// The setters keep one value at a time: a number clears the bytes, while text or binary zeroes the
// number. Setting an empty string still makes the cell non-empty, which differs from Clear.
void TableCell::Set(double value)
{
    isEmpty = false;
    number = value;
    bytes.clear();
}

void TableCell::Set(const std::string& text)
{
    isEmpty = false;
    number = 0.0;
    bytes = text;
}

void TableCell::SetBinary(const void* data, std::size_t size)
{
    isEmpty = false;
    number = 0.0;
    bytes.assign(static_cast<const char*>(data), size);
}

void TableCell::Clear()
{
    *this = TableCell();
}

// An empty cell is the single byte 1. A numeric cell holding 0.0 is not empty and takes nine
// bytes: the flag 0, then the 64 bits of the double.
void WriteTableCell(BitStream& out, CellType type, const TableCell& cell)
{
    out.WriteU8(cell.isEmpty ? 1 : 0);
    if (cell.isEmpty)
        return;
    switch (type)
    {
    case CellType::Numeric: out.WriteU64(std::bit_cast<std::uint64_t>(cell.number)); break;
    case CellType::Text: (void)out.WriteString(cell.bytes); break;
    case CellType::Binary:
        out.WriteU32(static_cast<std::uint32_t>(cell.bytes.size()));
        out.WriteBytes(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

// On failure the read offset goes back to where the cell began and the cell is left empty, so no
// half-read value remains.
bool ReadTableCell(BitStream& in, CellType type, TableCell& cell)
{
    const std::size_t start = in.GetReadOffset();
    const auto fail = [&] {
        in.SetReadOffset(start);
        cell.Clear();
        return false;
    };
    cell.Clear();
    std::uint8_t empty = 0;
    if (!in.ReadU8(empty) || empty > 1)
        return fail();
    if (empty == 1)
        return true;
    cell.isEmpty = false;
    switch (type)
    {
    case CellType::Numeric:
    {
        std::uint64_t bits = 0;
        if (!in.ReadU64(bits))
            return fail();
        cell.number = std::bit_cast<double>(bits);
        // NaN and infinities fit the 64 bits but are refused here, so a decoded number is finite.
        if (!std::isfinite(cell.number))
            return fail();
        return true;
    }
    case CellType::Text:
        return in.ReadString(cell.bytes) ? true : fail();
    case CellType::Binary:
    {
        std::uint32_t size = 0;
        // Checked before the resize, so a claimed size cannot allocate more than the stream holds:
        // a size of 5 with 4 bytes left fails.
        if (!in.ReadU32(size) || size > in.GetNumberOfUnreadBits() / 8)
            return fail();
        cell.bytes.resize(size);
        return in.ReadBytes(cell.bytes.data(), size) ? true : fail();
    }
    }
    // Reached when the type is none of the three handled above.
    return fail();
}

void SerializeTable(const Table& table, BitStream& out)
{
    out.WriteU16(static_cast<std::uint16_t>(table.columns.size()));
    for (const TableColumn& column : table.columns)
    {
        (void)out.WriteString(column.name);
        out.WriteU8(static_cast<std::uint8_t>(column.type));
    }
    out.WriteU32(static_cast<std::uint32_t>(table.rows.size()));
    for (const TableRow& row : table.rows)
    {
        out.WriteU32(row.rowId);
        // Rows carry no cell count, so exactly one cell per column must go out. With three columns
        // and two cells the third is written as empty; cells beyond the columns are left out.
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            WriteTableCell(out, table.columns[c].type, c < row.cells.size() ? row.cells[c] : TableCell());
    }
}

// Replaces the table's previous content. On false it may hold the columns and rows decoded before
// the bad field, and the stream is not rewound.
bool DeserializeTable(BitStream& in, Table& table)
{
    table = Table();
    std::uint16_t columnCount = 0;
    // A column is at least a 2-byte length and its type.
    if (!in.ReadU16(columnCount) || columnCount > in.GetNumberOfUnreadBits() / 8 / 3)
        return false;
    table.columns.reserve(columnCount);
    for (std::uint16_t c = 0; c < columnCount; ++c)
    {
        TableColumn column;
        std::uint8_t type = 0;
        if (!in.ReadString(column.name) || !in.ReadU8(type) || type > 2)
            return false;
        column.type = static_cast<CellType>(type);
        table.columns.push_back(std::move(column));
    }
    std::uint32_t rowCount = 0;
    // A row is at least its id and one byte per cell.
    const std::size_t rowBytes = 4 + static_cast<std::size_t>(columnCount);
    // With three columns a row needs at least 7 bytes, so 70 unread bytes admit at most 10 rows.
    // The limit holds before memory is reserved.
    if (!in.ReadU32(rowCount) || rowCount > in.GetNumberOfUnreadBits() / 8 / rowBytes)
        return false;
    table.rows.reserve(rowCount);
    for (std::uint32_t r = 0; r < rowCount; ++r)
    {
        TableRow row;
        if (!in.ReadU32(row.rowId))
            return false;
        row.cells.resize(columnCount);
        for (std::uint16_t c = 0; c < columnCount; ++c)
            if (!ReadTableCell(in, table.columns[c].type, row.cells[c]))
                return false;
        table.rows.push_back(std::move(row));
    }
    return true;
}

// False without a peer. When broadcasting, 'to' is the system left out.
bool TableDatabaseClient::SendRequest(const BitStream& request, const SystemAddress& to, bool broadcast)
{
    return m_Peer != nullptr && m_Peer->Send(request.GetData(), request.GetNumberOfBytesUsed(), PacketPriority::High,
                                             PacketReliability::ReliableOrdered, 0, to, broadcast);
}

bool TableDatabaseClient::UpdateRow(const std::uint8_t (&header)[kRequestHeaderBytes], const std::string& table,
                                    const std::string& password, int updateMode, bool hasRowId, std::uint32_t rowId,
                                    const std::vector<NamedCell>& cells, const SystemAddress& to, bool broadcast)
{
    BitStream request;
    request.WriteU8(ID_DATABASE_UPDATE_ROW);
    request.WriteBytes(header, kRequestHeaderBytes);
    // The cell count travels in one byte, so 256 cells would be written as 0.
    if (!request.WriteString(table) || !request.WriteString(password) || cells.size() > 255)
        return false;
    request.WriteU8(static_cast<std::uint8_t>(updateMode));
    request.WriteU8(hasRowId ? 1 : 0);
    // The row id is present only when the flag before it is 1, so a reader must test the flag
    // first.
    if (hasRowId)
        request.WriteU32(rowId);
    request.WriteU8(static_cast<std::uint8_t>(cells.size()));
    for (const NamedCell& cell : cells)
    {
        if (!request.WriteString(cell.columnName))
            return false;
        request.WriteU8(static_cast<std::uint8_t>(cell.type));
        WriteTableCell(request, cell.type, cell.cell);
    }
    return SendRequest(request, to, broadcast);
}

bool TableDatabaseClient::QueryTable(const std::uint8_t (&header)[kRequestHeaderBytes], const std::string& table,
                                     const std::string& password, const SystemAddress& to, bool broadcast)
{
    BitStream request;
    request.WriteU8(ID_DATABASE_QUERY_REQUEST);
    request.WriteBytes(header, kRequestHeaderBytes);
    if (!request.WriteString(table) || !request.WriteString(password))
        return false;
    request.WriteU8(0);
    request.WriteU8(0);
    request.WriteU32(0);
    return SendRequest(request, to, broadcast);
}

// Unlike the other two requests, this one has no header block: the table name directly follows the
// message id.
bool TableDatabaseClient::RemoveRow(const std::string& table, const std::string& password, std::uint32_t rowId,
                                    const SystemAddress& to, bool broadcast)
{
    BitStream request;
    request.WriteU8(ID_DATABASE_REMOVE_ROW);
    if (!request.WriteString(table) || !request.WriteString(password))
        return false;
    request.WriteU32(rowId);
    return SendRequest(request, to, broadcast);
}

} // namespace NetKit

/*
 * Plays the server side of several NetKit services on the loopback address, answering clients with
 * fixed or simply computed replies. Pump drains the peer, tracks who is connected and offers each
 * packet to Handle, which each scripted service defines. Handle returns true for a packet it has
 * dealt with; Pump keeps the others in m_Received, where Find looks. Requests are answered only
 * while Pump runs, so a test has to keep calling it.
 */
#include "Tests/Support/NetServicePeers.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"

#include <algorithm>

using NetKit::BitStream;
using NetKit::Packet;
using NetKit::SystemAddress;

// Asks for one connection more than maxIncoming, which leaves room for one this peer opens itself,
// as ScriptedTester does.
ScriptedServicePeer::ScriptedServicePeer(int maxIncoming)
{
    (void)m_Peer.Startup(0, maxIncoming + 1, maxIncoming, "127.0.0.1");
}

void ScriptedServicePeer::Pump()
{
    while (auto packet = m_Peer.Receive())
    {
        const std::uint8_t id = packet->data[0];
        if (id == NetKit::ID_NEW_INCOMING_CONNECTION || id == NetKit::ID_CONNECTION_REQUEST_ACCEPTED)
            m_Clients.push_back(packet->systemAddress);
        if (id == NetKit::ID_DISCONNECTION_NOTIFICATION || id == NetKit::ID_CONNECTION_LOST)
            m_Clients.erase(std::remove(m_Clients.begin(), m_Clients.end(), packet->systemAddress), m_Clients.end());
        // Connection notices pass through here too, so Find can see them if Handle declines them.
        // A service that wants to keep a request it answers stores it itself and returns true,
        // which avoids a second copy.
        if (!Handle(*packet))
            m_Received.push_back(*packet);
    }
}

// Gives the oldest match, or null. The pointer leads into m_Received, so use it before the next
// Pump.
const Packet* ScriptedServicePeer::Find(std::uint8_t id) const
{
    for (const Packet& packet : m_Received)
        if (packet.data[0] == id)
            return &packet;
    return nullptr;
}

bool ScriptedServicePeer::Send(const std::vector<std::uint8_t>& bytes, const SystemAddress& to)
{
    return m_Peer.Send(bytes.data(), bytes.size(), NetKit::PacketPriority::High,
                       NetKit::PacketReliability::ReliableOrdered, 0, to, false);
}

SystemAddress ScriptedServicePeer::FirstClient() const
{
    return m_Clients.empty() ? SystemAddress{} : m_Clients.front();
}

namespace
{
std::vector<std::uint8_t> Bytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}
} // namespace

// Introduces two clients connected to this peer. If A asks for B by GUID, B is sent A's address
// with a final byte of 0, then A is sent B's address with a 1. A request too short to read is
// dropped without an answer.
bool ScriptedFacilitator::Handle(const Packet& packet)
{
    if (packet.data[0] != NetKit::kNatOpenRequest)
        return false;
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t skip = 0;
    std::uint64_t target = 0;
    if (!in.ReadU8(skip) || !in.ReadU64(target))
        return true;
    const SystemAddress targetAddress = m_Peer.GetSystemAddressFromGuid({target});
    if (targetAddress.IsUnassigned())
    {
        // The requested GUID is sent back so the asker can tell which target was not found.
        BitStream missing;
        missing.WriteU8(NetKit::ID_NAT_TARGET_NOT_CONNECTED);
        missing.WriteU64(target);
        Send(Bytes(missing), packet.systemAddress);
        return true;
    }
    const auto tell = [&](const SystemAddress& to, const SystemAddress& other, std::uint64_t otherGuid, bool asked) {
        BitStream at;
        at.WriteU8(NetKit::kNatConnectAt);
        at.WriteU32(other.binaryAddress);
        at.WriteU16(other.port);
        at.WriteU64(otherGuid);
        at.WriteU8(asked ? 1 : 0);
        Send(Bytes(at), to);
    };
    tell(targetAddress, packet.systemAddress, packet.guid.g, false);
    tell(packet.systemAddress, targetAddress, target, true);
    return true;
}

// Gives the same answer to every request with id 136, whatever follows the id; only relayPort
// varies it.
bool ScriptedProxy::Handle(const Packet& packet)
{
    if (packet.data[0] != 136)
        return false;
    m_Received.push_back(packet);
    BitStream reply;
    reply.WriteU8(136);
    reply.WriteU32(1);
    reply.WriteU16(relayPort);
    Send(Bytes(reply), packet.systemAddress);
    return true;
}

bool ScriptedTester::Handle(const Packet& packet)
{
    const std::uint8_t id = packet.data[0];
    if (id != NetKit::kNatTypeRequest && id != 253)
        return false;
    m_Received.push_back(packet);
    // The request is already recorded, so a test can see that it arrived although the client gets
    // no reply.
    if (silent)
        return true;
    if (id == NetKit::kNatTypeRequest)
    {
        Send({NetKit::ID_NAT_TYPE_DETECTION_RESULT, static_cast<std::uint8_t>(natType)}, packet.systemAddress);
        return true;
    }
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t skip = 0;
    std::uint32_t port = 0;
    if (!in.ReadU8(skip) || !in.ReadU32(port))
        return true;
    // Connects to the sender's address, but at the port named in the message, not the one the
    // packet came from.
    if (connectBack)
        (void)m_Peer.Connect(packet.systemAddress.ToString(false).c_str(), static_cast<std::uint16_t>(port), "");
    else
        Send({254}, packet.systemAddress);
    return true;
}

// The order matters, because Handle fills cells by index: 0 and 1 from the sender's address, 4 to
// 11 from the update, 12 from the sender's GUID. Columns 2 and 3 stay blank. A column added or
// moved here means changing those numbers.
std::vector<NetKit::TableColumn> ScriptedMasterServer::HostColumns()
{
    using NetKit::CellType;
    return {{"__SEC_ADDR", CellType::Text},       {"__SEC_PORT", CellType::Numeric},
            {"__ROW_OWNER", CellType::Numeric},   {"__LAST_PING", CellType::Numeric},
            {"NAT", CellType::Numeric},           {"Game name", CellType::Text},
            {"Connected players", CellType::Numeric}, {"Player limit", CellType::Numeric},
            {"Password protected", CellType::Numeric}, {"IP address", CellType::Binary},
            {"Port", CellType::Numeric},          {"Comment", CellType::Text},
            {"GUID", CellType::Text}};
}

// Each branch reads all the fields it needs before it changes any state, so a truncated request is
// swallowed with no effect and no reply.
bool ScriptedMasterServer::Handle(const Packet& packet)
{
    const std::uint8_t id = packet.data[0];
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t skip = 0;
    std::uint8_t header[NetKit::kRequestHeaderBytes] = {};
    std::string table, password;
    if (id == NetKit::ID_DATABASE_UPDATE_ROW)
    {
        Update update;
        std::uint8_t mode = 0, hasRowId = 0, count = 0;
        if (!in.ReadU8(skip) || !in.ReadBytes(header, sizeof header) || !in.ReadString(update.table) ||
            !in.ReadString(password) || !in.ReadU8(mode) || !in.ReadU8(hasRowId))
            return true;
        update.hasRowId = hasRowId != 0;
        if ((update.hasRowId && !in.ReadU32(update.rowId)) || !in.ReadU8(count))
            return true;
        for (std::uint8_t i = 0; i < count; ++i)
        {
            NetKit::NamedCell cell;
            std::uint8_t type = 0;
            if (!in.ReadString(cell.columnName) || !in.ReadU8(type) || type > 2)
                return true;
            cell.type = static_cast<NetKit::CellType>(type);
            if (!NetKit::ReadTableCell(in, cell.type, cell.cell))
                return true;
            update.cells.push_back(cell);
        }
        // The first update for a table creates it; until then a query for that name can get the
        // unknown-table answer.
        NetKit::Table& stored = tables[update.table];
        stored.columns = HostColumns();
        std::uint32_t rowId = update.rowId;
        // A client without a row id gets the next free number, sent back in message 200, and can
        // name that row in later updates and removals. An id that is not stored adds a row under
        // that id.
        if (!update.hasRowId)
        {
            rowId = m_NextRowId++;
            BitStream identifier;
            identifier.WriteU8(200);
            identifier.WriteU32(rowId);
            Send(Bytes(identifier), packet.systemAddress);
        }
        auto row = std::find_if(stored.rows.begin(), stored.rows.end(),
                                [&](const NetKit::TableRow& r) { return r.rowId == rowId; });
        if (row == stored.rows.end())
            row = stored.rows.insert(stored.rows.end(), NetKit::TableRow{rowId, {}});
        // An update replaces the whole row: a column it leaves out becomes blank and does not keep
        // its old value.
        row->cells.assign(stored.columns.size(), NetKit::TableCell());
        row->cells[0].Set(packet.systemAddress.ToString(false));
        row->cells[1].Set(static_cast<double>(packet.systemAddress.port));
        // Only columns 4 to 11 can be set by name, so a cell called "GUID" or "__SEC_ADDR" is
        // ignored, as is an unknown name. If a name comes twice, the later cell wins.
        for (const NetKit::NamedCell& cell : update.cells)
            for (std::size_t c = 4; c < 12; ++c)
                if (stored.columns[c].name == cell.columnName)
                    row->cells[c] = cell.cell;
        row->cells[12].Set(packet.guid.ToString());
        updates.push_back(update);
        return true;
    }
    if (id == NetKit::ID_DATABASE_QUERY_REQUEST)
    {
        if (!in.ReadU8(skip) || !in.ReadBytes(header, sizeof header) || !in.ReadString(table))
            return true;
        ++queries;
        const auto it = tables.find(table);
        if (it == tables.end())
        {
            BitStream unknown;
            unknown.WriteU8(NetKit::ID_DATABASE_UNKNOWN_TABLE);
            Send(Bytes(unknown), packet.systemAddress);
            return true;
        }
        BitStream reply;
        reply.WriteU8(NetKit::ID_DATABASE_QUERY_REPLY);
        // Sends the whole table, as nothing in the request after the table name is read.
        NetKit::SerializeTable(it->second, reply);
        Send(Bytes(reply), packet.systemAddress);
        return true;
    }
    if (id == NetKit::ID_DATABASE_REMOVE_ROW)
    {
        // Unlike the other two requests, this one has no header block before the table name. The
        // password is read only to reach the row id.
        Removal removal;
        if (!in.ReadU8(skip) || !in.ReadString(removal.table) || !in.ReadString(password) ||
            !in.ReadU32(removal.rowId))
            return true;
        removals.push_back(removal);
        auto& rows = tables[removal.table].rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const NetKit::TableRow& r) { return r.rowId == removal.rowId; }),
                   rows.end());
        return true;
    }
    return false;
}

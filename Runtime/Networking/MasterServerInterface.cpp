/*
 * Lists this machine's game with a master server and fetches the lists of others. Registration
 * travels over the network manager's peer, queries over a peer owned here, and both share
 * m_GameType and the master server address. When no connection exists yet, the call starts one,
 * sets a pending flag and returns; the accept packet in ProcessPacket clears the flag and repeats
 * the call. Update sends changed host data at intervals, shuts down an idle query peer and feeds
 * its packets to ProcessPacket. Results and failures reach the game through SendMessage as a name
 * and a number.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <climits>
#include <cstring>

using NetKit::BitStream;
using NetKit::CellType;
using NetKit::SystemAddress;

namespace
{
// The host row's cells, by their place in a query reply's row.
enum ReplyCell : std::size_t
{
    // The eight cells from here to the comment follow the order in which UpdateHostCells lists its
    // columns, shifted by four: NAT is first there and cell 4 here. A change to one order needs
    // the same change in the other.
    kReplyNat = 4,
    kReplyGameName = 5,
    kReplyConnectedPlayers = 6,
    kReplyPlayerLimit = 7,
    kReplyPasswordProtected = 8,
    kReplyIPAddress = 9,
    kReplyPort = 10,
    kReplyComment = 11,
    kReplyGUID = 12,
    // The smallest row ProcessHostListReply accepts; it checks this before indexing, so every cell
    // named above exists in an accepted row.
    kReplyCellCount = 13,
};
constexpr std::size_t kAddressBytes = 16;

void LogError(const std::string& text)
{
    ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0);
}

// Gives null when the manager's slot is empty, so callers can test the result instead of assuming
// that a network manager exists.
NetworkManager* Manager()
{
    return GetGlobalManagerPointer(ManagerContext::kNetworkManager) ? GetNetworkManagerPtr() : nullptr;
}

// The network log helpers go by the manager's debug level; without a
// manager only errors are written.
template <typename... Args>
void LogInfo(const char* format, Args... args)
{
    if (NetworkManager* manager = Manager())
        manager->LogNetworkInfo(format, args...);
}

template <typename... Args>
void LogFull(const char* format, Args... args)
{
    if (NetworkManager* manager = Manager())
        manager->LogNetworkFull(format, args...);
}

template <typename... Args>
void LogNetError(const char* format, Args... args)
{
    if (NetworkManager* manager = Manager())
        manager->LogNetworkError(format, args...);
    else
        LogError(Format(format, args...));
}

// Numeric cells hold doubles; a host's counts are ints, by truncation, held
// inside the range of int.
int TruncateToInt(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here and
    // gives INT_MIN. The two tests keep the cast within range, where it is defined: 3.9 becomes 3,
    // -3.9 becomes -3, and 1e12 becomes INT_MAX.
    if (!(value > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(value < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(value);
}

NetKit::NamedCell MakeCell(const char* column, CellType type)
{
    NetKit::NamedCell cell;
    cell.columnName = column;
    cell.type = type;
    return cell;
}

// An empty cell matches no number, not even 0, so a column that was not filled in counts as
// changed.
bool SameNumber(const NetKit::TableCell& cell, double value)
{
    return !cell.isEmpty && cell.number == value;
}

bool SameText(const NetKit::TableCell& cell, const std::string& value)
{
    return !cell.isEmpty && cell.bytes == value;
}
} // namespace

// Both time and address start in a usable state: the query clock starts now, so the idle limit is
// measured from creation, and the address has its port but a zero host until
// ResolveMasterServerAddress runs.
MasterServerInterface::MasterServerInterface(MemoryLabel label)
    : GlobalGameManager(label), m_Sink(&SendNetworkMessageByName), m_LastQueryTime(GetNetworkTimeSeconds())
{
    m_Peer = new NetKit::Peer();
    m_HostUpdateClient = new NetKit::TableDatabaseClient();
    m_MasterServerAddress = {0, GetNetworkServiceSettings().masterServer.port};
}

MasterServerInterface::~MasterServerInterface()
{
    delete m_HostUpdateClient;
    // Normally gone with CleanupBeforeDestroy; a manager never cleaned up
    // still lets go of its peer.
    delete m_Peer;
}

template <class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(MasterServerInterface)

void MasterServerInterface::CleanupBeforeDestroy()
{
    // The query client is a member of this object, not a heap object like the host update client,
    // so it is detached before the peer goes and is not deleted itself.
    m_Peer->DetachPlugin(&m_QueryClient);
    delete m_Peer;
    // Null marks the cleaned-up state: Update, DisconnectQueryPeer and ResetOnQuit test for it,
    // and the destructor's delete then does nothing.
    m_Peer = nullptr;
    Super::CleanupBeforeDestroy();
}

void MasterServerInterface::SendMessage(const char* message, int value)
{
    // The sink is a plain function pointer with its own user value; with none set, events are
    // dropped.
    if (m_Sink)
        m_Sink(m_SinkUser, message, value, true);
}

void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveHostIntoAddress(m_MasterServerAddress, GetNetworkServiceSettings().masterServer.host.c_str(),
                           "Cannot resolve master server address, you must be connected to the internet before using "
                           "it or set the address to something accessible to you.");
}

// True means the manager's peer is connected and the caller may send right away. False means it
// may not, though a connection may now be on its way; in that case m_PendingRegister is set and
// the accept packet resumes the registration through RegisterHost.
bool MasterServerInterface::CheckServerConnection()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return false;
    ResolveMasterServerAddress();
    // Registration uses the manager's peer, not m_Peer, so the row is sent from the same peer that
    // runs the game.
    NetKit::Peer& peer = manager->GetPeer();
    if (peer.IsActive() && peer.GetConnectionState(m_MasterServerAddress) == NetKit::ConnectionState::Connected)
        return true;
    const bool started = peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, "",
                                      12, 500) == NetKit::ConnectionAttemptResult::Started;
    if (!started)
    {
        LogError("Internal error while attempting to connect to master server\n");
        SendMessage("OnFailedToConnectToMasterServer", -5);
    }
    LogInfo("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
            static_cast<int>(m_MasterServerAddress.port));
    // Only a connection on its way answers with an accept or a failure that
    // ends the wait; a refused start would leave registration waiting for
    // ever.
    if (started)
        m_PendingRegister = true;
    return false;
}

// Registers the game, or stores its details and leaves the sending to the accept packet. Calls
// made while a registration is pending, or too soon after the last host update, return without an
// event; bad arguments and a host that is not running are reported as events 0, 1 and 2.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_PendingRegister || GetNetworkTimeSeconds() - m_LastHostUpdateTime < kMinimumRegistrationInterval)
        return;
    NetworkManager* manager = Manager();
    if (gameType.empty())
    {
        LogError("Empty game type given during host registration, aborting");
        SendMessage("OnMasterServerEvent", 0);
        return;
    }
    if (gameName.empty())
    {
        LogError("Empty game name given during host registration, aborting");
        SendMessage("OnMasterServerEvent", 1);
        return;
    }
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        LogError("It's not possible to register a host until it is running.");
        SendMessage("OnMasterServerEvent", 2);
        return;
    }
    // Stored before the connection check, because the accept packet repeats this call from these
    // members. The plugin below is attached early for the same reason: it has to be on the peer
    // once the connection stands.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(m_HostUpdateClient);
    if (!CheckServerConnection())
        return;
    (void)UpdateHostCells();
    // Set only when a row is really sent. The attempt that merely started the connection leaves
    // the time alone, so the repeat after the accept is not turned away by the minimum interval on
    // its account.
    m_LastHostUpdateTime = GetNetworkTimeSeconds();
    // Sent even when the cells have not changed, as the result of UpdateHostCells is ignored here;
    // a new registration has to reach the server in either case.
    SendRowUpdate(false);
    LogFull("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
            "\"%s\"",
            manager->GetUseNat() ? "" : "non-", m_GameName.c_str(),
            TruncateToInt(m_HostCells[kCellConnectedPlayers].cell.number),
            TruncateToInt(m_HostCells[kCellPlayerLimit].cell.number),
            manager->IsPasswordProtected() ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendRowUpdate(bool withIdentifier)
{
    // With no identifier yet, the cast below turns -1 into 4294967295, so the flag has to tell the
    // client that the number means nothing.
    const bool hasRowId = withIdentifier && m_RowIdentifier != -1;
    (void)m_HostUpdateClient->UpdateRow(m_RequestHeader, m_GameType, "", 1, hasRowId,
                                        static_cast<std::uint32_t>(m_RowIdentifier), m_HostCells,
                                        m_MasterServerAddress, false);
}

// Rebuilds the cells from the manager's present state and returns true if anything differs from
// what they held. A false result lets SendHostUpdate skip the network traffic.
bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return false;
    char addresses[10][kAddressBytes];
    const int count = GetLocalInterfaceAddresses(addresses);
    if (count == 0)
        LogError("Could not retrieve internal IP address. Host registration failed.");
    // The slots lie one after another in the array, so the used part can be taken as a single
    // block: 2 addresses give 2 * 16 = 32 bytes. ProcessHostListReply cuts such a block up again
    // by the same slot size.
    const std::string addressBytes(&addresses[0][0], static_cast<std::size_t>(count) * kAddressBytes);
    // The host plays too unless the server is dedicated, and is then added to both counts: 3
    // connections with a limit of 7 are published as 4 players of 8, while a dedicated server
    // publishes 3 of 7.
    const int hostCounts = m_IsDedicatedServer ? 0 : 1;
    const double nat = manager->GetUseNat() ? 1.0 : 0.0;
    const double players = manager->GetConnectionCount() + hostCounts;
    const double limit = manager->GetMaxConnections() + hostCounts;
    const double password = manager->IsPasswordProtected() ? 1.0 : 0.0;
    const double port = manager->GetLocalPort();

    // The size test comes first because the cells are empty before the first build, and indexing
    // them would run past the end. An empty address cell counts as changed, so it is rebuilt and
    // not taken as up to date.
    if (m_HostCells.size() == kHostCellCount && SameNumber(m_HostCells[kCellNat].cell, nat) &&
        SameText(m_HostCells[kCellGameName].cell, m_GameName) &&
        SameNumber(m_HostCells[kCellConnectedPlayers].cell, players) &&
        SameNumber(m_HostCells[kCellPlayerLimit].cell, limit) &&
        SameNumber(m_HostCells[kCellPasswordProtected].cell, password) &&
        !m_HostCells[kCellIPAddress].cell.bytes.empty() && m_HostCells[kCellIPAddress].cell.bytes == addressBytes &&
        SameNumber(m_HostCells[kCellPort].cell, port) && SameText(m_HostCells[kCellComment].cell, m_Comment))
        return false;

    m_HostCells = {MakeCell("NAT", CellType::Numeric),
                   MakeCell("Game name", CellType::Text),
                   MakeCell("Connected players", CellType::Numeric),
                   MakeCell("Player limit", CellType::Numeric),
                   MakeCell("Password protected", CellType::Numeric),
                   MakeCell("IP address", CellType::Binary),
                   MakeCell("Port", CellType::Numeric),
                   MakeCell("Comment", CellType::Text)};
    m_HostCells[kCellNat].cell.Set(nat);
    m_HostCells[kCellGameName].cell.Set(m_GameName);
    m_HostCells[kCellConnectedPlayers].cell.Set(players);
    m_HostCells[kCellPlayerLimit].cell.Set(limit);
    m_HostCells[kCellPasswordProtected].cell.Set(password);
    m_HostCells[kCellIPAddress].cell.SetBinary(addressBytes.data(), addressBytes.size());
    m_HostCells[kCellPort].cell.Set(port);
    m_HostCells[kCellComment].cell.Set(m_Comment);
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is checked first: without one the cells must stay as they are, or the change
    // would be noted here without having been sent. When nothing has changed, the time is not
    // moved either, so Update looks again on its next call.
    if (!CheckServerConnection() || !UpdateHostCells())
        return;
    m_LastHostUpdateTime = GetNetworkTimeSeconds();
    // Until the server has assigned an identifier the row goes out without one; afterwards the
    // identifier ties the update to the existing row.
    if (m_RowIdentifier == -1)
    {
        SendRowUpdate(false);
        LogInfo("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        LogInfo("Sent host update to master server with identifier %d", m_RowIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set even if the call goes no further, so repeated queries keep Update from shutting the
    // query peer down as idle.
    m_LastQueryTime = GetNetworkTimeSeconds();
    // One query waits at a time. A call during the wait does not replace the stored game type, and
    // the accept packet will query for the earlier one.
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        LogError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServerAddress();
    // On a live connection the query goes out at once and no pending flag is needed; the reply
    // comes back as a packet to ProcessPacket.
    if (m_Peer->IsActive() && m_Peer->GetConnectionState(m_MasterServerAddress) == NetKit::ConnectionState::Connected)
    {
        (void)m_QueryClient.QueryTable(m_RequestHeader, m_GameType, "", m_MasterServerAddress, false);
        return;
    }
    if (m_Peer->Startup(0, 1, 0) == NetKit::StartupResult::SocketFailedToBind)
        SendMessage("OnFailedToConnectToMasterServer", -2);
    m_Peer->AttachPlugin(&m_QueryClient);
    if (m_Peer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, "", 12, 500) !=
        NetKit::ConnectionAttemptResult::Started)
    {
        if (m_Peer->NumberOfConnections() < 1)
        {
            LogError("Internal error while attempting to connect to master server.");
            SendMessage("OnFailedToConnectToMasterServer", -3);
        }
        else
        {
            LogError("Internal error while connecting to master server. Too many connected peers.");
        }
        // Nothing will answer a connection that never started.
        return;
    }
    // Set last, once the connection attempt is really under way, as it is the reply to that
    // attempt that clears the flag.
    m_PendingQuery = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = Manager())
    {
        NetKit::Peer& peer = manager->GetPeer();
        // The row can be taken down only over a standing connection; without one just the local
        // state below is forgotten.
        if (peer.GetConnectionState(m_MasterServerAddress) == NetKit::ConnectionState::Connected)
        {
            peer.AttachPlugin(m_HostUpdateClient);
            (void)m_HostUpdateClient->RemoveRow(m_GameType, "", static_cast<std::uint32_t>(m_RowIdentifier),
                                                m_MasterServerAddress, false);
        }
        if (manager->IsServer())
            peer.DetachPlugin(m_HostUpdateClient);
    }
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    // Stops the periodic updates in Update, which would otherwise go on for a game that is no
    // longer listed.
    m_Registered = false;
}

// Shuts the query peer down but keeps the object, so QueryHostList can start it and attach the
// client again.
void MasterServerInterface::DisconnectQueryPeer()
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::Update()
{
    if (m_Peer == nullptr)
        return;
    const std::int64_t now = GetNetworkTimeSeconds();
    // Updates need a positive rate, a finished registration and a name of at least two bytes. With
    // a rate of 10 and the last update at second 100, the next is due at 111, since the difference
    // has to exceed the rate. While a registration is pending, the accept packet will send the row
    // instead.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegister)
        SendHostUpdate();
    // The host update above uses the manager's peer and so comes before this test; an idle query
    // peer must not hold it up.
    if (!m_Peer->IsActive())
        return;
    // A registered or registering host keeps the query peer running however long ago the last
    // query was.
    if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > kQueryPeerIdleSeconds)
        m_Peer->Shutdown(50);
    while (std::unique_ptr<NetKit::Packet> packet = m_Peer->Receive())
        ProcessPacket(*packet);
}

// Replaces the host list with the rows of one reply. Bad rows are logged and left out while the
// rest are kept, and event 4 is sent at the end even if the list came out empty.
void MasterServerInterface::ProcessHostListReply(const NetKit::Packet& packet)
{
    LogInfo("Incoming host list query response from master server.");
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t skip = 0;
    (void)in.ReadU8(skip);
    NetKit::Table table;
    // The result is kept for later and not acted on here, so the rows read before the data broke
    // off can still be used.
    const bool whole = NetKit::DeserializeTable(in, table);
    m_HostList.clear();
    for (const NetKit::TableRow& row : table.rows)
    {
        const std::vector<NetKit::TableCell>& cells = row.cells;
        // A row too short for the host's cells is as malformed as one that
        // leaves them empty.
        if (cells.size() < kReplyCellCount || cells[kReplyGameName].isEmpty || cells[kReplyIPAddress].isEmpty ||
            cells[kReplyIPAddress].bytes.empty() || cells[kReplyPort].isEmpty || cells[kReplyPort].number == 0.0 ||
            cells[kReplyGUID].isEmpty)
        {
            LogError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = TruncateToInt(cells[kReplyNat].number);
        // Taken from the last query, not from the row, as the row's cells carry no game type that
        // is read here.
        host.gameType = m_GameType;
        host.gameName = cells[kReplyGameName].bytes;
        host.connectedPlayers = TruncateToInt(cells[kReplyConnectedPlayers].number);
        host.playerLimit = TruncateToInt(cells[kReplyPlayerLimit].number);
        const std::string& addresses = cells[kReplyIPAddress].bytes;
        // A block that does not divide into 16-byte slots cannot be split reliably, so the host is
        // listed without addresses: 40 bytes would leave 8 over.
        if (addresses.size() % kAddressBytes != 0)
        {
            LogError(Format("Malformed data inside IP information packet. Size was %f",
                            static_cast<double>(addresses.size())));
        }
        else
        {
            // Reads slot by slot and stops at the first one that starts with a zero byte. A
            // 32-byte block with text in the first slot and zeros in the second gives one address.
            // The bounded length matters for a slot filled to its last byte, which has no
            // terminator.
            for (std::size_t at = 0; at < addresses.size() && addresses[at] != 0; at += kAddressBytes)
                host.IP.emplace_back(addresses.data() + at, strnlen(addresses.data() + at, kAddressBytes));
        }
        host.port = TruncateToInt(cells[kReplyPort].number);
        host.passwordProtected = cells[kReplyPasswordProtected].number != 0.0;
        host.comment = cells[kReplyComment].isEmpty ? std::string() : cells[kReplyComment].bytes;
        host.guid = cells[kReplyGUID].bytes;
        m_HostList.push_back(host);
    }
    if (!whole)
        LogError("Received malformed data in the host list from the master server\n");
    SendMessage("OnMasterServerEvent", 4);
}

// Acts on one packet by its first byte. The connection cases keep the pending flags in step with
// the connection, and the numbered cases carry the master server's own messages, read from the
// stream after the id has been skipped.
void MasterServerInterface::ProcessPacket(const NetKit::Packet& packet)
{
    if (packet.data.empty())
        return;
    const std::uint8_t id = packet.data[0];
    NetworkManager* manager = Manager();
    // True only with a manager present, which is why the server branches below use the pointer
    // without testing it again.
    const bool isServer = manager != nullptr && manager->IsServer();
    BitStream in(packet.data.data(), packet.data.size());
    std::uint8_t skip = 0;
    (void)in.ReadU8(skip);
    switch (id)
    {
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
        LogInfo("Connected to master server at %s", packet.systemAddress.ToString().c_str());
        if (m_PendingRegister)
        {
            // Cleared before the repeat, since RegisterHost returns at once while the flag is set.
            // The query flag below follows the same rule.
            m_PendingRegister = false;
            // RegisterHost takes references and assigns to these same members, so it is given
            // copies that stay independent of them.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            const std::string type = m_GameType;
            QueryHostList(type);
        }
        return;
    case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
        LogError(Format("Failed to connect to master server at %s", packet.systemAddress.ToString().c_str()));
        SendMessage("OnFailedToConnectToMasterServer", id);
        // Both waits end here, because no accept will follow; flags left set would make later
        // RegisterHost and QueryHostList calls return early.
        m_PendingRegister = false;
        m_PendingQuery = false;
        m_Registered = false;
        return;
    case NetKit::ID_ALREADY_CONNECTED:
        LogNetError("Already connected to the master server, the server probably hasn't cleaned up because of an "
                    "abrupt disconnection.");
        SendMessage("OnFailedToConnectToMasterServer", id);
        m_PendingQuery = false;
        return;
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
        LogInfo("Disconnected from master server");
        SendMessage("OnDisconnectedFromMasterServer", id);
        m_PendingQuery = false;
        return;
    case NetKit::ID_CONNECTION_LOST:
        if (isServer)
        {
            LogInfo("Lost connection to master server, reconnecting and resending host info");
            // Cleared so that SendHostUpdate starts afresh: it finds no connection, begins a new
            // one and sets the pending flag again, and the accept packet then resends the host's
            // row.
            m_PendingRegister = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            LogError("Connection with master server lost");
            SendMessage("OnDisconnectedFromMasterServer", id);
            m_PendingQuery = false;
        }
        return;
    case 22:
        LogError("Temporarily banned from the master server");
        SendMessage("OnFailedToConnectToMasterServer", id);
        return;
    case NetKit::ID_DATABASE_QUERY_REPLY:
        ProcessHostListReply(packet);
        return;
    case NetKit::ID_DATABASE_UNKNOWN_TABLE:
        LogError("Unkown game type");
        return;
    case NetKit::ID_DATABASE_INCORRECT_PASSWORD:
        LogError("Incorrect master server password");
        return;
    case 200:
    {
        std::uint32_t identifier = 0;
        // A message too short to hold an identifier is dropped without an event, and the present
        // identifier stays.
        if (!in.ReadU32(identifier))
            return;
        LogInfo("Received identifier %u from master server", identifier);
        SendMessage("OnMasterServerEvent", 3);
        // Kept as a signed integer so that -1 can mean none; SendRowUpdate casts it back to the
        // unsigned value that was received.
        m_RowIdentifier = static_cast<int>(identifier);
        return;
    }
    case 201:
    {
        std::uint32_t masterIP = 0, facilitatorIP = 0;
        std::uint16_t masterPort = 0, facilitatorPort = 0;
        // All four values are read before anything is changed, so a truncated redirect leaves the
        // present addresses in use.
        if (!in.ReadU32(masterIP) || !in.ReadU16(masterPort) || !in.ReadU32(facilitatorIP) ||
            !in.ReadU16(facilitatorPort))
            return;
        // Both IP addresses arrive with their bits inverted: 0x80FFFFFE turns back into
        // 0x7F000001, which is 127.0.0.1. The ports are sent plain.
        const SystemAddress newMaster{~masterIP, masterPort};
        const SystemAddress facilitator{~facilitatorIP, facilitatorPort};
        // Saved before the member is overwritten, as the manager is told the old address and the
        // server branch closes the connection to it.
        const SystemAddress previous = m_MasterServerAddress;
        if (manager != nullptr)
        {
            manager->SetFacilitatorAddress(facilitator);
            manager->SetOldMasterServerAddress(previous);
        }
        m_MasterServerAddress = newMaster;
        // The old state belongs to the previous server. A pending flag left set would turn away
        // the repeated registration, so it is cleared before the update below.
        m_PendingRegister = false;
        m_Registered = false;
        if (isServer)
        {
            manager->GetPeer().CloseConnection(previous, true);
            LogInfo("Redirecting master server host updates to %s", newMaster.ToString().c_str());
            LogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            SendHostUpdate();
        }
        else
        {
            LogInfo("Redirecting master server host list queries to %s", newMaster.ToString().c_str());
            LogInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            // The query peer is stopped and its client detached first, so that QueryHostList sees
            // no live connection and builds a new one.
            m_Peer->Shutdown(200);
            m_Peer->DetachPlugin(&m_QueryClient);
            const std::string type = m_GameType;
            QueryHostList(type);
        }
        return;
    }
    case 202:
    {
        std::uint32_t length = 0;
        // Checked before the string is allocated, so a length larger than the packet reserves no
        // memory: with 5 bytes left, a length of 6 is dropped. A length of 0 has nothing to print
        // and is dropped as well.
        if (!in.ReadU32(length) || length < 1 || length > in.GetNumberOfUnreadBits() / 8)
            return;
        std::string text(length, '\0');
        if (!in.ReadBytes(text.data(), length))
            return;
        const std::string line = "Message from master server: " + text;
        ReportLogEntry(line.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0);
        return;
    }
    default:
        LogNetError("Unknown message from master server (%s) %d", packet.systemAddress.ToString().c_str(),
                    static_cast<int>(id));
        return;
    }
}

// Returns the object to its state before any registration or query, so that nothing carries over
// into the next run. The peer is shut down but kept, and the address loses its resolved host while
// keeping the configured port.
void MasterServerInterface::ResetOnQuit()
{
    if (m_Peer != nullptr)
        m_Peer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = {0, GetNetworkServiceSettings().masterServer.port};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_RowIdentifier = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_IsDedicatedServer = false;
}

// The result is dereferenced without a test, so the manager must already exist when this is
// called.
MasterServerInterface& GetMasterServerInterface()
{
    return *static_cast<MasterServerInterface*>(GetGlobalManager(ManagerContext::kMasterServerInterface));
}

void RegisterMasterServerInterfaceClass()
{
    RegisterEngineClassCallbacks(MasterServerInterface::kClassID, &ObjectClass<MasterServerInterface>::RegisterRTTI,
                                 nullptr, nullptr, nullptr);
}

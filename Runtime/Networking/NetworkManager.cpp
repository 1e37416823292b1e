#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdarg>

using NetKit::BitStream;
using NetKit::SystemAddress;

namespace
{
constexpr std::uint32_t kProtocolVersion = 1;

void LogAlways(const std::string& text, std::uint32_t mode)
{
    ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, mode, 0);
}

const NetworkPlayerEntry* FindByIndex(const std::vector<NetworkPlayerEntry>& players, int playerIndex)
{
    for (const NetworkPlayerEntry& entry : players)
        if (entry.playerIndex == playerIndex)
            return &entry;
    return nullptr;
}

void* PingThreadEntry(void* ping)
{
    PingThreadMain(static_cast<PingTime*>(ping));
    return nullptr;
}
} // namespace

NetworkManager::NetworkManager(MemoryLabel label) : GlobalGameManager(label), m_Sink(&SendNetworkMessageByName)
{
    m_PingThread.SetName("PingThread");
    m_ViewIDAllocator.Reset(50, 100, 0, -1);
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    StopPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(NetworkManager)

void NetworkManager::CleanupBeforeDestroy()
{
    StopPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    m_Peer.Shutdown(0);
    Super::CleanupBeforeDestroy();
}

void NetworkManager::OnQuit()
{
    const InputManager* input = GetInputManager();
    ResetOnQuit(input != nullptr && input->GetQuitRequested());
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    ping->Retain();
    m_PingQueue.push_back(ping);
}

void NetworkManager::StartNextPing()
{
    if (m_PingQueue.empty() || m_PingThread.IsRunning())
        return;
    // A finished thread still wants its join before the next run.
    m_PingThread.WaitForExit(ThreadQuitMode::SignalQuit);
    PingTime* ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    if (!m_PingThread.Run(&PingThreadEntry, ping))
        ping->Release();
}

void NetworkManager::StopPingThread()
{
    m_PingThread.WaitForExit(ThreadQuitMode::SignalQuit);
}

void NetworkManager::LogNetworkInfo(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    LogAlways(VFormat(format, args), kLogModeLog);
    va_end(args);
}

void NetworkManager::LogNetworkFull(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    LogAlways(VFormat(format, args), kLogModeLog);
    va_end(args);
}

void NetworkManager::LogNetworkError(const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    LogAlways(VFormat(format, args), kLogModeError);
    va_end(args);
}

void NetworkManager::Send(const char* message, int argument, bool hasArgument)
{
    if (m_Sink)
        m_Sink(m_SinkUser, message, argument, hasArgument);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_IncomingPassword = password;
    m_Peer.SetIncomingPassword(password);
}

int NetworkManager::InitializeServer(int connections, std::uint16_t listenPort, const char* bindAddress)
{
    const int maxConnections = connections < 0 ? 0 : connections;
    const NetKit::StartupResult result = m_Peer.Startup(listenPort, maxConnections + 1, maxConnections, bindAddress);
    if (result != NetKit::StartupResult::Started)
    {
        LogAlways(Format("Failed to initialize network interface. Is the listen port already in use?"), kLogModeError);
        return static_cast<int>(result);
    }
    m_PeerType = 1;
    m_PlayerID = 0;
    m_ViewIDAllocator.Reset(m_ViewIDAllocator.GetBatchSize(), static_cast<std::uint32_t>(m_MinimumViewIDs), 0, 0);
    m_SendGroupMask = ~0u;
    m_MaxConnections = maxConnections;
    return 0;
}

int NetworkManager::ConnectToServer(const std::string& ip, std::uint16_t port, const std::string& password)
{
    if (!m_Peer.IsActive() && m_Peer.Startup(0, 2, 0) != NetKit::StartupResult::Started)
    {
        LogAlways("Failed to initialize network interface. Is the listen port already in use?", kLogModeError);
        return -1;
    }
    m_ServerPassword = password;
    if (m_Peer.Connect(ip.c_str(), port, password) != NetKit::ConnectionAttemptResult::Started)
    {
        LogAlways("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                  "connections.",
                  kLogModeError);
        return -3;
    }
    LogNetworkInfo("Running as client. Connecting to %s:%d\n", ip.c_str(), port);
    return 0;
}

void NetworkManager::Disconnect(std::uint32_t blockDurationMs, bool resetSecurity)
{
    m_Peer.Shutdown(blockDurationMs);
    if (m_PeerType == 1 || m_PeerType == 2)
        Send("OnDisconnectedFromServer", 19, true);
    if (resetSecurity)
        SetIncomingPassword("");
    m_Players.clear();
    m_PeerType = 0;
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = {};
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_LastPlayerID = 0;
    m_LastSendTime = -1.0;
    m_UsedSlots.clear();
    m_ProxyConnected = false;
}

void NetworkManager::ResetOnQuit(bool quitting)
{
    if (!quitting)
        return;
    Disconnect(100, true);
    m_MinimumViewIDs = 100;
    m_MaxConnections = 0;
    StopPingThread();
    m_UseProxy = false;
    m_ProxyAddress = {0, 10746};
}

void NetworkManager::NetworkUpdate()
{
    m_Packet.reset();
    if (m_MessageQueueRunning)
        m_Packet = m_Peer.Receive();
    StartNextPing();
    while (m_Packet)
    {
        DispatchCurrentPacket();
        if (!m_MessageQueueRunning)
        {
            // Left in the kit's queue for a later frame.
            m_Packet.reset();
            break;
        }
        m_Packet = m_Peer.Receive();
    }
}

void NetworkManager::DispatchCurrentPacket()
{
    const std::vector<std::uint8_t>& data = m_Packet->data;
    std::uint8_t id = data.empty() ? 0 : data[0];
    // Byte 0 the marker, bytes 1-8 the time; shorter packets keep id 27.
    if (id == kTimestampMarker && data.size() >= 10)
        id = data[9];
    ProcessPacket(id);
}

void NetworkManager::DispatchPacket(std::unique_ptr<NetKit::Packet> packet)
{
    if (!packet)
        return;
    m_Packet = std::move(packet);
    DispatchCurrentPacket();
    m_Packet.reset();
}

bool NetworkManager::SendEngineMessage(const BitStream& stream, const SystemAddress& to)
{
    return m_Peer.Send(stream.GetData(), stream.GetNumberOfBytesUsed(), NetKit::PacketPriority::High,
                       NetKit::PacketReliability::ReliableOrdered, 0, to, false);
}

void NetworkManager::RefillScratch()
{
    m_Scratch = BitStream(m_Packet->data.data(), m_Packet->data.size());
}

void NetworkManager::ProcessPacket(std::uint8_t messageID)
{
    if (!m_Packet)
        return;
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageID)
    {
    case 1:
        return;
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
    {
        m_ServerAddress = sender;
        BitStream init;
        init.WriteU8(kMsgClientInit);
        init.WriteU32(kProtocolVersion);
        if (!SendEngineMessage(init, sender))
            LogAlways("Failed to send client init to server.", kLogModeError);
        LogNetworkInfo("Connected to %s\n", senderText.c_str());
        return;
    }
    case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
        LogAlways(Format("The connection request to %s failed. Are you sure the server can be connected to?",
                         senderText.c_str()),
                  kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    case NetKit::ID_ALREADY_CONNECTED:
        LogNetworkError("Failed to connect to %s because this system is already connected. This can occur when the "
                        "network connection is disconnected too quickly for the remote system to receive the "
                        "disconnect notification, for example when using Network.Disconnect(0).",
                        senderText.c_str());
        Send("OnFailedToConnect", messageID, true);
        return;
    case NetKit::ID_NEW_INCOMING_CONNECTION:
        if (IsServer())
        {
            LogNetworkInfo("New connection established (%s)", senderText.c_str());
        }
        else
        {
            m_Peer.CloseConnection(sender, true);
            LogNetworkError("New incoming connection but not a server.");
        }
        return;
    case NetKit::ID_NO_FREE_INCOMING_CONNECTIONS:
        LogAlways("The system we attempted to connect to is not accepting new connections.", kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
    case NetKit::ID_CONNECTION_LOST:
        if (IsServer())
        {
            LogNetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(sender),
                           senderText.c_str());
            ClientDisconnected(sender);
        }
        else
        {
            LogAlways("The server has disconnected from the client. Most likely the server has shut down.",
                      kLogModeLog);
            ServerDisconnected(messageID);
        }
        return;
    case 21:
        LogAlways("We preset an RSA public key which does not match what the system we connected to is using.",
                  kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    case 22:
        LogAlways("We are banned from the system we attempted to connect to.", kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    case NetKit::ID_INVALID_PASSWORD:
        LogAlways(m_ProxyConnected && sender == m_ProxyAddress
                      ? "The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly."
                      : "The remote system is using a password and has refused our connection because we did not set "
                        "the correct password.",
                  kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    case 26:
        LogAlways("A packet has been tampered with in transit.", kLogModeError);
        return;
    case NetKit::ID_PONG:
        LogAlways(Format("Received pong from %s", senderText.c_str()), kLogModeLog);
        return;
    case kMsgSetPlayerID:
        MsgSetPlayerID();
        return;
    case kMsgClientInit:
        MsgClientInit({});
        return;
    case kMsgRelayed:
        if (m_ProxyConnected && sender == m_ProxyAddress)
        {
            ProcessRelayed();
            return;
        }
        break;
    default:
        break;
    }
    const int first = m_Packet->data.empty() ? 0 : m_Packet->data[0];
    LogNetworkError("Unhandled message %d from %s", first, senderText.c_str());
}

void NetworkManager::ProcessRelayed()
{
    // Only the proxy this server connected to may speak for another address.
    const std::vector<std::uint8_t>& data = m_Packet->data;
    const std::string proxyText = m_Packet->systemAddress.ToString();
    RefillScratch();
    std::uint8_t skip = 0;
    std::uint32_t complemented = 0;
    std::uint16_t port = 0;
    std::uint8_t relayedID = 0;
    bool headerOK = m_Scratch.ReadU8(skip) && m_Scratch.ReadU32(complemented) && m_Scratch.ReadU16(port) &&
                    data.size() > 7;
    if (headerOK)
    {
        relayedID = data[7];
        if (relayedID == kTimestampMarker)
        {
            headerOK = data.size() > 16;
            relayedID = headerOK ? data[16] : 0;
        }
    }
    if (!headerOK)
    {
        LogNetworkError("Unhandled relayed message %d from %s", data.size() > 7 ? data[7] : -1, proxyText.c_str());
        return;
    }
    const SystemAddress source{~complemented, port};
    if (relayedID == NetKit::ID_DISCONNECTION_NOTIFICATION)
    {
        LogNetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                       FindPlayerIndex(source), source.ToString().c_str());
        ClientDisconnected(source);
        return;
    }
    if (relayedID == kMsgClientInit)
    {
        std::uint32_t proxyVersion = 0;
        if (m_Scratch.ReadU8(skip) && m_Scratch.ReadU32(proxyVersion))
        {
            LogNetworkFull("Proxy version %d", static_cast<int>(proxyVersion));
            MsgClientInit(source);
            return;
        }
    }
    LogNetworkError("Unhandled relayed message %d from %s", relayedID, source.ToString().c_str());
}

void NetworkManager::MsgClientInit(const SystemAddress& relayedClient)
{
    const bool relayed = !relayedClient.IsUnassigned();
    m_LastPlayerID += 1;
    const int newIndex = m_LastPlayerID;
    if (!relayed)
    {
        RefillScratch();
        std::uint8_t skip;
        (void)m_Scratch.ReadU8(skip);
    }
    std::uint32_t version = 0;
    (void)m_Scratch.ReadU32(version);
    LogNetworkFull("Network protocol version %d connected", static_cast<int>(version));
    m_Scratch.Reset();

    NetworkPlayerEntry entry;
    entry.playerIndex = newIndex;
    entry.slotIndex = AllocatePlayerSlot();
    entry.guid = m_Packet->guid.ToString();
    BitStream out;
    if (relayed)
    {
        entry.address = relayedClient;
        entry.proxied = true;
        LogNetworkInfo("Registering new proxied client %s", relayedClient.ToString().c_str());
        out.WriteU8(kMsgRelayHeader);
        out.WriteU32(~relayedClient.binaryAddress);
        out.WriteU16(relayedClient.port);
    }
    else
    {
        entry.address = m_Packet->systemAddress;
    }
    m_Players.push_back(entry);

    const std::uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    const std::uint32_t minimum = m_MinimumViewIDs < 1 ? 1u : static_cast<std::uint32_t>(m_MinimumViewIDs);
    const std::uint32_t batches = batchSize == 0 ? 1u : (minimum - 1) / batchSize + 1;
    out.WriteU8(kMsgSetPlayerID);
    out.WriteU32(kProtocolVersion);
    out.WriteU32(static_cast<std::uint32_t>(m_PlayerID));
    out.WriteU32(static_cast<std::uint32_t>(newIndex));
    out.WriteU32(batchSize);
    out.WriteU32(batches);
    for (std::uint32_t i = 0; i < batches; ++i)
        out.WriteU32(m_ViewIDAllocator.AllocateBatch(newIndex));
    LogNetworkFull("Allocated %d batches of size %d for player %d", static_cast<int>(batches),
                   static_cast<int>(batchSize), newIndex);
    if (SendEngineMessage(out, m_Packet->systemAddress))
        LogNetworkInfo("Sent initalization to player %d", newIndex);
    else
        LogAlways("Failed to send initialization message to new client", kLogModeError);
    Send("OnPlayerConnected", newIndex, true);
}

void NetworkManager::MsgSetPlayerID()
{
    RefillScratch();
    std::uint8_t skip = 0;
    std::uint32_t ignored = 0, serverIndex = 0, ownIndex = 0, batchSize = 0, batchCount = 0;
    if (!m_Scratch.ReadU8(skip) || !m_Scratch.ReadU32(ignored) || !m_Scratch.ReadU32(serverIndex) ||
        !m_Scratch.ReadU32(ownIndex) || !m_Scratch.ReadU32(batchSize) || !m_Scratch.ReadU32(batchCount))
    {
        LogNetworkError("Unhandled message %d from %s", kMsgSetPlayerID, m_Packet->systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = static_cast<int>(ownIndex);
    m_ViewIDAllocator.Reset(batchSize, static_cast<std::uint32_t>(m_MinimumViewIDs), static_cast<int>(serverIndex),
                            m_PlayerID);
    // No more batches than the message carries, whatever its count says.
    std::uint32_t batch = 0;
    for (std::uint32_t i = 0; i < batchCount && m_Scratch.ReadU32(batch); ++i)
        m_ViewIDAllocator.AddBatch(batch);

    NetworkPlayerEntry server;
    server.playerIndex = static_cast<int>(serverIndex);
    server.slotIndex = 0;
    server.address = m_Packet->systemAddress;
    server.guid.clear();
    m_Players.push_back(server);
    m_PeerType = 2;
    m_SendGroupMask = ~0u;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    Send("OnConnectedToServer", 0, false);
    LogNetworkInfo("Set player ID to %d\n", m_PlayerID);
}

void NetworkManager::ClientDisconnected(const SystemAddress& address)
{
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (!(it->address == address))
            continue;
        it->disconnected = true;
        const int index = it->playerIndex;
        const int slot = it->slotIndex;
        Send("OnPlayerDisconnected", index, true);
        if (slot >= 0 && static_cast<std::size_t>(slot) < m_UsedSlots.size())
            m_UsedSlots[static_cast<std::size_t>(slot)] = false;
        m_Players.erase(it);
        return;
    }
    LogAlways("A client which was not in the connected player list disconnected. ???", kLogModeError);
}

void NetworkManager::ServerDisconnected(int kitMessageID)
{
    Send("OnDisconnectedFromServer", kitMessageID, true);
    m_PeerType = 0;
    m_Players.clear();
}

int NetworkManager::AllocatePlayerSlot()
{
    // FIXME: once network views exist, a reused slot clears their
    // initial-state-sent bit and every view puts the slot in scope.
    for (std::size_t i = 0; i < m_UsedSlots.size(); ++i)
    {
        if (!m_UsedSlots[i])
        {
            m_UsedSlots[i] = true;
            return static_cast<int>(i);
        }
    }
    m_UsedSlots.push_back(true);
    return static_cast<int>(m_UsedSlots.size() - 1);
}

SystemAddress NetworkManager::GetPlayerAddress(int playerIndex) const
{
    const NetworkPlayerEntry* entry = FindByIndex(m_Players, playerIndex);
    return entry != nullptr ? entry->address : SystemAddress{};
}

int NetworkManager::FindPlayerIndex(const SystemAddress& address) const
{
    const NetworkPlayerEntry* entry = FindPlayerEntry(address);
    return entry ? entry->playerIndex : -1;
}

const NetworkPlayerEntry* NetworkManager::FindPlayerEntry(const SystemAddress& address) const
{
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.address == address)
            return &entry;
    return nullptr;
}

bool NetworkManager::MayReceiveFrom(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* entry = FindPlayerEntry(address);
    return entry != nullptr && group >= 0 && group < 32 && (entry->receiveGroupMask & (1u << group)) != 0;
}

bool NetworkManager::MaySendTo(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* entry = FindPlayerEntry(address);
    return entry != nullptr && group >= 0 && group < 32 && (entry->sendGroupMask & (1u << group)) != 0;
}

std::string NetworkManager::GetIPAddress(int playerIndex) const
{
    if (playerIndex == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const NetworkPlayerEntry* entry = FindByIndex(m_Players, playerIndex);
    return entry != nullptr ? entry->address.ToString(false) : std::string();
}

int NetworkManager::GetPort(int playerIndex) const
{
    if (playerIndex == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    const NetworkPlayerEntry* entry = FindByIndex(m_Players, playerIndex);
    return entry != nullptr ? entry->address.port : 0;
}

std::string NetworkManager::GetGUID(int playerIndex) const
{
    if (playerIndex == -2 && IsServer() && m_UseProxy)
        return m_Peer.GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    const NetworkPlayerEntry* entry = FindByIndex(m_Players, playerIndex);
    return entry != nullptr ? entry->guid : std::string("0");
}

// The kit cannot learn how others see this peer; the bound address stands
// for it.
std::string NetworkManager::GetExternalIP() const
{
    return m_Peer.GetInternalID().ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer.GetInternalID().port;
}

int NetworkManager::GetLocalPort() const
{
    return m_Peer.IsActive() ? m_Peer.GetInternalID().port : 0;
}

bool NetworkManager::IsMine(const NetworkViewID& id) const
{
    return m_ViewIDAllocator.FindOwner(id.m_ID, id.m_Type) == m_PlayerID;
}

int NetworkManager::GetOwner(const NetworkViewID& id) const
{
    return m_ViewIDAllocator.FindOwner(id.m_ID, id.m_Type);
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGlobalManager(ManagerContext::kNetworkManager));
}

NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

void RegisterNetworkingClasses()
{
    RegisterEngineClassCallbacks(NetworkManager::kClassID, &ObjectClass<NetworkManager>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
}

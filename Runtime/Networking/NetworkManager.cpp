/*
 * Runs the game's network session on one peer, as server, client or neither (m_PeerType 1, 2 or
 * 0). Connecting only starts a request; the rest happens in NetworkUpdate, which receives packets,
 * hands each to the master server client or to ProcessPacket, and then sends view states at the
 * send rate. A client whose connection is accepted sends an init message, and the server's answer
 * brings its player id and view-id batches. The handlers share m_Packet and the read position of
 * m_Scratch, so both must be right before a handler runs. Disconnect puts the session fields back
 * to idle.
 */
#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstdarg>

using NetKit::BitStream;
using NetKit::SystemAddress;

namespace
{
constexpr std::uint32_t kProtocolVersion = 1;
// A NAT connect that pinged its targets gives up after this long.
constexpr std::int64_t kNatPingTimeoutSeconds = 5;
constexpr const char* kConnectRefused =
    "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.";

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

// A binary address of 0 in the three service addresses means not resolved yet. The port is known
// from the settings; the host is looked up when a session or a test needs it.
NetworkManager::NetworkManager(MemoryLabel label) : GlobalGameManager(label), m_Sink(&SendNetworkMessageByName)
{
    m_PingThread.SetName("PingThread");
    RegisterBuiltInRPCs();
    m_ViewIDAllocator.Reset(50, 100, 0, -1);
    const NetworkServiceSettings& services = GetNetworkServiceSettings();
    m_FacilitatorAddress = {0, services.facilitator.port};
    m_TesterAddress = {0, services.tester.port};
    m_ProxyAddress = {0, services.proxy.port};
    // Gives the session fields their idle values and clears the password on the peer as well.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    DestroyConnectionTester();
    // The thread is stopped before the queued pings are released. CleanupBeforeDestroy empties the
    // queue, so after it the loop finds nothing left to release.
    StopPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // The reverse map is not stored with the object. It is rebuilt from m_AssetToPrefab at each
    // load, and cleared first so that prefabs of an earlier load do not linger.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);
}

// Gives null for a prefab that is not in the map. The pointer leads into the map itself, so it
// must not be kept across the next FinishLoad.
const GUID* NetworkManager::FindPrefabGUID(int prefabInstanceID) const
{
    const auto it = m_PrefabToAsset.find(prefabInstanceID);
    return it != m_PrefabToAsset.end() ? &it->second : nullptr;
}

ORVAN_IMPLEMENT_SERIALIZE(NetworkManager)

void NetworkManager::CleanupBeforeDestroy()
{
    // A view can stand in m_LoadedViews and in one of the other two lists at once, so it may be
    // told to detach twice here.
    for (auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews, &m_LoadedViews})
    {
        for (NetworkView* view : *list)
            view->DetachFromManager();
        list->clear();
    }
    StopPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    // Emptied so that the destructor does not release the same references again.
    m_PingQueue.clear();
    DestroyConnectionTester();
    m_Peer.Shutdown(0);
    Super::CleanupBeforeDestroy();
}

void NetworkManager::OnQuit()
{
    // The session is torn down only if the input manager reports a quit request; without an input
    // manager nothing is reset.
    const InputManager* input = GetInputManager();
    ResetOnQuit(input != nullptr && input->GetQuitRequested());
}

void NetworkManager::QueuePing(PingTime* ping)
{
    if (ping == nullptr)
        return;
    // The queue holds its own reference, so the caller may release the ping before its turn comes.
    ping->Retain();
    m_PingQueue.push_back(ping);
}

void NetworkManager::StartNextPing()
{
    // One ping runs at a time; the others wait in the queue for the call of a later frame.
    if (m_PingQueue.empty() || m_PingThread.IsRunning())
        return;
    // A finished thread still wants its join before the next run.
    m_PingThread.WaitForExit(ThreadQuitMode::SignalQuit);
    // The queue's reference leaves together with the ping. If the thread cannot be started, no one
    // is left to drop that reference, so it is released below.
    PingTime* ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    if (!m_PingThread.Run(&PingThreadEntry, ping))
        ping->Release();
}

void NetworkManager::StopPingThread()
{
    // Signals and then waits, so once this returns the thread no longer works on its ping.
    m_PingThread.WaitForExit(ThreadQuitMode::SignalQuit);
}

void NetworkManager::LogNetworkInfo(const char* format, ...) const
{
    // m_DebugLevel sets what these helpers log: nothing below 0, errors from 0, information from 1
    // and full detail from 2. Direct calls of LogAlways do not depend on it.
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

void NetworkManager::LogNetworkErrorWithContext(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    // The text is built before va_end, since the argument list may not be used after it. Without a
    // context object the entry carries instance id 0.
    const std::string text = VFormat(format, args);
    va_end(args);
    ReportLogEntry(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

void NetworkManager::Send(const char* message, int argument, bool hasArgument)
{
    // Without a sink the message is dropped silently; the constructor installs
    // SendNetworkMessageByName.
    if (m_Sink)
        m_Sink(m_SinkUser, message, argument, hasArgument);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // The manager keeps a copy beside the one given to the peer, so a change has to go through
    // here to keep the two alike.
    m_IncomingPassword = password;
    m_Peer.SetIncomingPassword(password);
}

bool NetworkManager::ConnectPeer(const SystemAddress& address, const std::string& password)
{
    // The address text is made without its port, which is passed on its own. True means only that
    // the attempt has started; its outcome arrives later as a packet and is handled in
    // ProcessPacket.
    return m_Peer.Connect(address.ToString(false).c_str(), address.port, password, 12, 500) ==
           NetKit::ConnectionAttemptResult::Started;
}

bool NetworkManager::IsProxy(const SystemAddress& address) const
{
    // Before the proxy is resolved its address is 0, and that must not match a sender whose
    // address is unassigned.
    return m_ProxyAddress.binaryAddress != 0 && address == m_ProxyAddress;
}

void NetworkManager::DetachNat()
{
    m_UseNat = false;
    m_Peer.DetachPlugin(&m_NatPunchthrough);
}

void NetworkManager::DestroyConnectionTester()
{
    // Deleting null does nothing, so this may be called repeatedly. The pointer is cleared so that
    // TestConnection can create a new tester.
    delete m_ConnectionTester;
    m_ConnectionTester = nullptr;
}

// Returns 0 on success and otherwise the peer's startup result. Trouble with the facilitator or
// the proxy is logged but does not fail the start: the server then still takes direct connections.
int NetworkManager::InitializeServer(int connections, std::uint16_t listenPort, const char* bindAddress, bool useNat)
{
    // A negative count is taken as 0: -1 starts the peer with 1 and 0, while 8 starts it with 9
    // and 8.
    const int maxConnections = connections < 0 ? 0 : connections;
    const NetKit::StartupResult result = m_Peer.Startup(listenPort, maxConnections + 1, maxConnections, bindAddress);
    if (result != NetKit::StartupResult::Started)
    {
        LogAlways(Format("Failed to initialize network interface. Is the listen port already in use?"), kLogModeError);
        return static_cast<int>(result);
    }
    m_PeerType = 1;
    // The server itself is player 0, so MsgClientInit numbers the clients from 1.
    m_PlayerID = 0;
    m_ViewIDAllocator.Reset(m_ViewIDAllocator.GetBatchSize(), static_cast<std::uint32_t>(m_MinimumViewIDs), 0, 0);
    m_SendGroupMask = ~0u;
    m_MaxConnections = maxConnections;
    const NetworkServiceSettings& services = GetNetworkServiceSettings();
    if (useNat)
    {
        m_UseNat = true;
        m_Peer.AttachPlugin(&m_NatPunchthrough);
        ResolveHostIntoAddress(m_FacilitatorAddress, services.facilitator.host.c_str(),
                               "Cannot resolve facilitator address, make sure you are connected to the internet "
                               "before starting a server.");
        if (!ConnectPeer(m_FacilitatorAddress, ""))
            LogAlways(Format("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()),
                      kLogModeError);
    }
    if (m_UseProxy)
    {
        ResolveHostIntoAddress(m_ProxyAddress, services.proxy.host.c_str(),
                               "Cannot resolve proxy address, make sure you are connected to the internet before "
                               "starting a server.");
        if (ConnectPeer(m_ProxyAddress, m_ProxyPassword))
            LogNetworkInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        else
            LogAlways(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()),
                      kLogModeError);
    }
    return 0;
}

int NetworkManager::ConnectToServer(const std::string& ip, std::uint16_t port, const std::string& password)
{
    // Left set, m_UseNat would be written into a proxied init message and would let an accepting
    // facilitator start a punchthrough.
    if (m_UseNat)
        DetachNat();
    // A peer that is already running, for instance from ConnectThroughNAT or the overload with
    // several addresses, is used as it is.
    if (!m_Peer.IsActive() && m_Peer.Startup(0, 3, 0) != NetKit::StartupResult::Started)
    {
        LogAlways("Failed to initialize network interface. Is the listen port already in use?", kLogModeError);
        return -1;
    }
    if (m_UseProxy)
    {
        ResolveHostIntoAddress(m_ProxyAddress, GetNetworkServiceSettings().proxy.host.c_str(),
                               "Cannot resolve proxy address, make sure you are connected to the internet before "
                               "connecting to a server.");
        const std::string proxyText = m_ProxyAddress.ToString();
        if (!ConnectPeer(m_ProxyAddress, m_ProxyPassword))
        {
            LogAlways(Format("Failed to connect to proxy server at %s\n", proxyText.c_str()), kLogModeError);
            return -2;
        }
        LogNetworkInfo("Sent connect request to proxy at %s\n", proxyText.c_str());
        // With a proxy the peer connects to the proxy alone. The server's address is kept for the
        // init message, which names it once the proxy has accepted; an address that cannot be set
        // is kept as 0.
        SystemAddress server{0, port};
        if (!server.SetBinaryAddress(ip.c_str()))
            server.binaryAddress = 0;
        m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        m_ServerPassword = password;
        if (m_Peer.Connect(ip.c_str(), port, password, 12, 500) != NetKit::ConnectionAttemptResult::Started)
        {
            LogAlways(kConnectRefused, kLogModeError);
            return -3;
        }
    }
    LogNetworkInfo("Running as client. No player ID set yet.");
    // 0 means that the attempt is under way, not that the client is connected: m_PeerType becomes
    // 2 when the player id arrives in MsgSetPlayerID.
    return 0;
}

int NetworkManager::ConnectToServer(const std::vector<std::string>& ips, std::uint16_t port,
                                    const std::string& password)
{
    // A single address needs no probing. With several, each is pinged and the first pong handled
    // decides which one is connected to.
    if (ips.size() == 1)
        return ConnectToServer(ips.front(), port, password);
    if (!m_Peer.IsActive() && m_Peer.Startup(0, 3, 0) != NetKit::StartupResult::Started)
    {
        LogAlways("Failed to initialize network interface. Is the listen port already in use?", kLogModeError);
        return -1;
    }
    m_ServerPassword = password;
    // Ping stands to the left of the ||, so it is still called after an earlier address succeeded;
    // the other way round, pinging would stop at the first success. An empty list pings nothing
    // and ends in -3.
    bool pinged = false;
    for (const std::string& ip : ips)
        pinged = m_Peer.Ping(ip.c_str(), port) || pinged;
    if (!pinged)
    {
        LogAlways(kConnectRefused, kLogModeError);
        return -3;
    }
    // From here either the pong case of ProcessPacket goes on with the connect, using
    // m_ServerPassword, or NetworkUpdate reports the timeout.
    m_NatConnectPending = true;
    m_NatConnectStart = GetNetworkTimeSeconds();
    return 0;
}

// This is the first of three steps. Once the facilitator accepts, ProcessConnectionAccepted asks
// it for a punchthrough to m_NatTargetGUID, and on success ProcessNatResult connects with
// m_ServerPassword. Both fields therefore have to be set before those packets are handled.
int NetworkManager::ConnectThroughNAT(const NetKit::GUID& target, const std::string& password)
{
    if (!m_Peer.IsActive() && m_Peer.Startup(0, 3, 0) != NetKit::StartupResult::Started)
    {
        LogAlways("Failed to initialize network interface. Is the listen port already in use?", kLogModeError);
        return -1;
    }
    m_UseNat = true;
    m_Peer.AttachPlugin(&m_NatPunchthrough);
    m_NatTargetGUID = target;
    m_ServerPassword = password;
    ResolveHostIntoAddress(m_FacilitatorAddress, GetNetworkServiceSettings().facilitator.host.c_str(),
                           "Cannot resolve facilitator address, make sure you are connected to the internet before "
                           "connecting to a server.");
    if (!ConnectPeer(m_FacilitatorAddress, ""))
    {
        LogAlways(kConnectRefused, kLogModeError);
        return -3;
    }
    LogNetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    // Whether this peer kept a facilitator connection decides whether it
    // keeps one to the new address; closing it first would always say no.
    const bool wasConnected = m_Peer.GetConnectionState(m_FacilitatorAddress) == NetKit::ConnectionState::Connected;
    m_Peer.CloseConnection(m_FacilitatorAddress, true);
    // The old address is remembered so that a server ignores the disconnect of the connection
    // closed here; ProcessDisconnect would otherwise go on to look for a client with that address.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !ConnectPeer(m_FacilitatorAddress, ""))
        LogAlways("Internal problem connecting to new facilitator address", kLogModeError);
}

void NetworkManager::SetOldMasterServerAddress(const SystemAddress& address)
{
    // A server then ignores disconnects that come from this address, as it does for the old
    // facilitator.
    m_OldMasterServerAddress = address;
}

int NetworkManager::TestConnection(int testMode)
{
    // A tester is created only when none exists and the mode is positive. A mode of 0 or less just
    // polls the status, and a new mode has no effect while a tester exists. The status starts at
    // -1 and is refreshed by NetworkUpdate.
    if (m_ConnectionTester == nullptr && testMode > 0)
    {
        ResolveHostIntoAddress(m_TesterAddress, GetNetworkServiceSettings().tester.host.c_str(),
                               "Cannot resolve connection tester address, you must be connected to the internet "
                               "before performing this or set the address to something accessible to you.");
        m_TesterStatus = -1;
        m_ConnectionTester = new ConnectionTester(*this, m_TesterAddress, testMode);
    }
    return m_TesterStatus;
}

void NetworkManager::Disconnect(std::uint32_t blockDurationMs, bool resetSecurity)
{
    // The host registration goes over this manager's peer, so it is withdrawn before the peer
    // shuts down. The slot has to be checked because the constructor calls Disconnect too, when
    // the master server client may not exist.
    if (GetGlobalManagerPointer(ManagerContext::kMasterServerInterface))
    {
        MasterServerInterface& masterServer = GetMasterServerInterface();
        masterServer.UnregisterHost();
        masterServer.DisconnectQueryPeer();
    }
    m_Peer.Shutdown(blockDurationMs);
    // m_PeerType still describes the ending session here, so this must come before the reset
    // below. Servers and clients both get the message; an idle manager sends none.
    if (m_PeerType == 1 || m_PeerType == 2)
        Send("OnDisconnectedFromServer", 19, true);
    if (resetSecurity)
        SetIncomingPassword("");
    m_Players.clear();
    m_PeerType = 0;
    // A queue that was stopped during the session would otherwise stay stopped in the next one.
    m_MessageQueueRunning = true;
    m_SendGroupMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = {};
    m_ServerPassword.clear();
    m_PlayerID = -1;
    // The index is raised before it is used, so the first client of the next session is player 1
    // again.
    m_LastPlayerID = 0;
    // With -1 and a rate of 15 the threshold in SendStates is about -0.93, so the first round of a
    // new session is not held up by the last one.
    m_LastSendTime = -1.0;
    m_NatConnectPending = false;
    m_UsedSlots.clear();
    m_ProxyConnected = false;
    m_RPCBuffer.clear();
    // Loaded views stay registered after the session, so their connection state is reset instead
    // of the list being emptied.
    for (NetworkView* view : m_LoadedViews)
        view->ResetConnectionState();
}

void NetworkManager::ResetOnQuit(bool quitting)
{
    if (!quitting)
        return;
    Disconnect(100, true);
    // Disconnect leaves the view-id minimum, the NAT state, the service addresses, the tester and
    // the proxy settings as they are; they go back to their defaults here.
    m_MinimumViewIDs = 100;
    if (m_UseNat)
        DetachNat();
    const NetworkServiceSettings& services = GetNetworkServiceSettings();
    m_FacilitatorAddress = {0, services.facilitator.port};
    m_TesterAddress = {0, services.tester.port};
    DestroyConnectionTester();
    m_TesterStatus = -1;
    m_MaxConnections = 0;
    StopPingThread();
    m_ProxyAddress = {0, services.proxy.port};
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::NetworkUpdate()
{
    // With the queue stopped nothing is received and packets stay in the peer, but timeouts, the
    // tester, pings and state sends go on.
    m_Packet.reset();
    if (m_MessageQueueRunning)
        m_Packet = m_Peer.Receive();
    // The comparison is strict: an attempt started at 100 still waits at 105 and has been given up
    // at 106. The flag is cleared before the message, so the failure is reported once.
    if (m_NatConnectPending && GetNetworkTimeSeconds() - m_NatConnectStart > kNatPingTimeoutSeconds)
    {
        m_NatConnectPending = false;
        LogAlways("Unable to connect internally to NAT target(s), no response.", kLogModeError);
        Send("OnFailedToConnect", -5, true);
    }
    if (m_ConnectionTester != nullptr)
        m_TesterStatus = m_ConnectionTester->Update();
    StartNextPing();
    while (m_Packet)
    {
        MasterServerInterface* masterServer =
            GetGlobalManagerPointer(ManagerContext::kMasterServerInterface) ? &GetMasterServerInterface() : nullptr;
        // The sender decides here, not the message id: whatever comes from the master server's
        // address bypasses ProcessPacket.
        if (masterServer != nullptr && m_Packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->ProcessPacket(*m_Packet);
        else
            DispatchCurrentPacket();
        if (!m_MessageQueueRunning)
        {
            // Left in the kit's queue for a later frame.
            m_Packet.reset();
            break;
        }
        m_Packet = m_Peer.Receive();
    }
    // A handler in the loop above may have shut the peer down.
    if (!m_Peer.IsActive())
        return;
    SendStates();
}

void NetworkManager::SendStates()
{
    // A send rate of 0 makes the interval infinite: nothing is ever sent.
    const double now = GetTimeSinceStartup();
    // At a rate of 15 about 67 ms must pass between two rounds. A client's player list is empty
    // until MsgSetPlayerID has run, so it sends no states before that.
    if (!(now > m_LastSendTime + 1.0 / static_cast<double>(m_Sendrate)) || m_Players.empty())
        return;
    const NetKit::SystemAddress own = m_Peer.GetInternalID();
    // By index over the live list: a script packing its state may add or
    // destroy views, and a copy would keep destroyed ones.
    for (std::size_t i = 0; i < m_SynchronisedViews.size(); ++i)
    {
        NetworkView* view = m_SynchronisedViews[i];
        const std::uint32_t group = view->GetGroup();
        // Shifting a 32-bit value by 32 or more is undefined, so the range is tested before the
        // mask.
        if (group >= 32 || (m_SendGroupMask & (1u << group)) == 0)
            continue;
        if (IsClient())
        {
            // A client speaks only for the views whose owner address is its own peer's. When a
            // proxy is used, MsgSetPlayerID has put the proxy's address into m_ServerAddress.
            if (view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        else if (IsServer())
        {
            view->SendToAllButOwner();
        }
    }
    // Set to the present time instead of advanced by one interval, so a long frame is not followed
    // by a burst of catch-up rounds.
    m_LastSendTime = now;
}

namespace
{
void RemoveFrom(std::vector<NetworkView*>& list, const NetworkView* view)
{
    // std::remove moves the kept views forward in their order and erase cuts off the rest. A view
    // that is not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
}
} // namespace

void NetworkManager::AddNetworkView(NetworkView& view, bool synchronised)
{
    // Taken out of both lists first, so a repeated call moves the view from one list to the other
    // and does not leave it in both.
    RemoveNetworkView(view);
    (synchronised ? m_SynchronisedViews : m_UnsynchronisedViews).push_back(&view);
}

void NetworkManager::RemoveNetworkView(NetworkView& view)
{
    RemoveFrom(m_SynchronisedViews, &view);
    RemoveFrom(m_UnsynchronisedViews, &view);
}

void NetworkManager::AddLoadedView(NetworkView& view)
{
    // Taken out first, so the view stands in the list once however often it is added.
    RemoveFrom(m_LoadedViews, &view);
    m_LoadedViews.push_back(&view);
}

void NetworkManager::RemoveLoadedView(NetworkView& view)
{
    RemoveFrom(m_LoadedViews, &view);
}

// Gives the id after the largest scene id among the loaded views: 3 and 7 give 8. With no scene id
// loaded the result is 1, as ValidateSceneViewID rejects 0.
NetworkViewID NetworkManager::NextSceneViewID() const
{
    std::uint32_t largest = 0;
    for (const NetworkView* view : m_LoadedViews)
        if (view->GetViewID().IsSceneID() && view->GetViewID().m_ID > largest)
            largest = view->GetViewID().m_ID;
    return NetworkViewID::Scene(largest + 1, 0);
}

// Returns the id unchanged if it is a nonzero scene id that no other registered view holds, and
// otherwise a new one. The view is const here, so the caller has to assign the result. The view
// itself is skipped, or its own id would count as a duplicate.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id) const
{
    bool unique = id.IsSceneID() && id.m_ID != 0;
    for (const auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
        for (const NetworkView* other : *list)
            if (unique && other != &view && other->GetViewID() == id)
                unique = false;
    if (unique)
        return id;
    LogAlways(Format("Fixing invalid scene view ID %s", id.ToString().c_str()), kLogModeLog);
    return NextSceneViewID();
}

// Searches the views added through AddNetworkView; one that is only in m_LoadedViews is not found.
// A miss is logged as an error besides returning null.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id) const
{
    for (const auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == id)
                return view;
    LogAlways(Format("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()),
              kLogModeError);
    return nullptr;
}

bool NetworkManager::SendToPlayer(const NetworkPlayerEntry& player, const BitStream& stream,
                                  NetKit::PacketReliability reliability)
{
    if (!player.proxied)
        return m_Peer.Send(stream.GetData(), stream.GetNumberOfBytesUsed(), NetKit::PacketPriority::High,
                           reliability, 0, player.address, false);
    // For a proxied player the message goes to the proxy behind 7 header bytes: the message id,
    // the complemented address in four and the port in two. An address word of 0x0100007F is
    // written as 0xFEFFFF80.
    BitStream relayed;
    relayed.WriteU8(kMsgRelayHeader);
    relayed.WriteU32(~player.address.binaryAddress);
    relayed.WriteU16(player.address.port);
    relayed.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
    return m_Peer.Send(relayed.GetData(), relayed.GetNumberOfBytesUsed(), NetKit::PacketPriority::High, reliability,
                       0, m_ProxyAddress, false);
}

// m_Scratch must stand at the time marker or the message id: freshly refilled for a direct packet,
// just past the 7 header bytes for a relayed one. The reads below move it on to the view's own
// data, where ReceiveState continues.
void NetworkManager::MsgStateUpdate(const SystemAddress& sender)
{
    std::uint8_t id = 0;
    double timestamp = -1.0;
    if (!m_Scratch.ReadU8(id))
        return;
    if (id == kTimestampMarker)
    {
        std::uint64_t time = 0;
        if (!m_Scratch.ReadU64(time) || !m_Scratch.ReadU8(id))
            return;
        // The stamp arrives in milliseconds and is passed on in seconds: 12500 becomes 12.5. A
        // message without a stamp keeps -1.
        timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkViewID viewID;
    const bool idRead = viewID.Read(m_Scratch);
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = FindPlayerIndex(sender);
    info.viewID = viewID;
    // If the id could not be read the lookup is skipped, and the packet is refused in the same way
    // as one for an unknown view.
    NetworkView* view = idRead ? ViewIDToNetworkView(viewID) : nullptr;
    if (view == nullptr)
    {
        LogNetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                        viewID.ToString().c_str());
        return;
    }
    const NetworkPlayerEntry* entry = FindPlayerEntry(sender);
    // A sender missing from the player list is turned away here together with one whose receive
    // mask has the group's bit off.
    if (entry == nullptr || !MayReceiveFrom(sender, static_cast<int>(view->GetGroup())))
    {
        LogNetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                       viewID.ToString().c_str(), static_cast<int>(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        // On a client a nonzero owner address marks a view of its own, whose state an incoming
        // update must not overwrite.
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            LogNetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // With a proxy the server's packets arrive from the proxy's address, so that is the one to
        // compare with.
        const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(sender == expected))
        {
            LogNetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                            "was %s",
                            sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && GetOwner(viewID) != entry->playerIndex)
    {
        // Only the owner of a view speaks for it; anyone else could move
        // every object of the game.
        LogNetworkError("State update for view '%s' from player %d, who does not own it. Packet was ignored.",
                        viewID.ToString().c_str(), entry->playerIndex);
        return;
    }
    // The message id goes along, since kMsgStateUpdate and kMsgStateUpdateInitial both end up in
    // this call.
    view->ReceiveState(m_Scratch, info, id);
}

void NetworkManager::DispatchCurrentPacket()
{
    const std::vector<std::uint8_t>& data = m_Packet->data;
    // An empty packet gets id 0 and ends in the log of unhandled messages.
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
    // Handlers read m_Packet instead of taking the packet as an argument, so it is put there for
    // the call and cleared afterwards. A packet that was current before the call is replaced.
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
    // This makes a new stream, so reading starts at byte 0 again. Handlers that parse a packet
    // from its beginning rely on it; those reached through ProcessRelayed go on from where that
    // method stopped reading.
    m_Scratch = BitStream(m_Packet->data.data(), m_Packet->data.size());
}

void NetworkManager::ProcessPacket(std::uint8_t messageID)
{
    if (!m_Packet)
        return;
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    // A case that returns has dealt with the message. One that breaks, as for a relayed message
    // from a sender other than the proxy, ends in the log below the switch.
    switch (messageID)
    {
    case 1:
        return;
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
        ProcessConnectionAccepted(sender);
        return;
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
        // An incoming connection from the tester is the answer to a running test, so it is neither
        // refused nor treated as a client.
        if (sender == m_TesterAddress)
        {
            if (m_ConnectionTester != nullptr)
            {
                m_ConnectionTester->ReportConnectable();
                m_TesterStatus = 2;
            }
        }
        else if (IsServer())
        {
            // No player is added yet; that waits for the client's init message, handled in
            // MsgClientInit.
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
        ProcessDisconnect(messageID, sender);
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
        LogAlways(IsProxy(sender)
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
        if (m_NatConnectPending)
        {
            // Cleared before connecting, so later pongs from the other pinged addresses are logged
            // but do not start another attempt.
            m_NatConnectPending = false;
            (void)ConnectToServer(sender.ToString(false), sender.port, m_ServerPassword);
        }
        return;
    case NetKit::ID_NAT_TARGET_NOT_CONNECTED:
    case NetKit::ID_NAT_CONNECTION_TO_TARGET_LOST:
    case NetKit::ID_NAT_PUNCHTHROUGH_FAILED:
    case NetKit::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        ProcessNatResult(messageID, sender);
        return;
    case kMsgSetPlayerID:
        MsgSetPlayerID();
        return;
    case NetKit::ID_RPC:
    {
        std::string error;
        if (!m_Peer.HandleRPCPacket(m_Packet->data.data(), m_Packet->data.size(), sender, error))
            LogNetworkError("%s", error.c_str());
        return;
    }
    case kMsgRemoveRPCs:
        if (IsServer())
            MsgRemoveRPCs();
        else
            LogNetworkError("Unhandled message %d from %s", kMsgRemoveRPCs, senderText.c_str());
        return;
    case kMsgStateUpdate:
    case kMsgStateUpdateInitial:
        RefillScratch();
        MsgStateUpdate(sender);
        return;
    case kMsgClientInit:
        // The empty address marks a client that is connected directly; ProcessRelayed passes the
        // client's address instead.
        MsgClientInit({});
        return;
    case kMsgRelayed:
        if (m_ProxyConnected && sender == m_ProxyAddress)
        {
            ProcessRelayed();
            return;
        }
        break;
    case kMsgProxyInit:
        // Only the proxy this server asked may hand it a relay port.
        if (IsServer() && m_ProxyConnected && sender == m_ProxyAddress)
        {
            ProcessProxyInitReply();
            return;
        }
        break;
    default:
        break;
    }
    // The log shows the first byte of the packet, not messageID, so a time-stamped message appears
    // under the number of the marker.
    const int first = m_Packet->data.empty() ? 0 : m_Packet->data[0];
    LogNetworkError("Unhandled message %d from %s", first, senderText.c_str());
}

// The same message id reports an accepted connection to the facilitator, the proxy or the game
// server, so the sender's address and this peer's role pick the branch. What remains after the
// special cases is a client that now introduces itself to its server.
void NetworkManager::ProcessConnectionAccepted(const SystemAddress& sender)
{
    const std::string senderText = sender.ToString();
    const bool fromFacilitator = sender == m_FacilitatorAddress;
    if (m_UseNat && fromFacilitator && !IsServer())
    {
        LogNetworkInfo("Connected to facilitator at %s\n", senderText.c_str());
        LogNetworkInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                       m_FacilitatorAddress.ToString().c_str());
        (void)m_NatPunchthrough.OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (fromFacilitator && IsServer())
    {
        LogNetworkInfo("Connected to facilitator at %s\n", senderText.c_str());
        return;
    }
    if (IsProxy(sender) && IsServer())
    {
        if (!m_UseProxy)
        {
            LogAlways("Connected to proxy server but proxy support not enabled.", kLogModeError);
            return;
        }
        // From here on ProcessPacket accepts relayed messages and the init reply from the proxy.
        m_ProxyConnected = true;
        BitStream init;
        init.WriteU8(kMsgProxyInit);
        init.WriteU32(kProtocolVersion);
        if (SendEngineMessage(init, sender))
            LogNetworkInfo("Sending init req. to proxy server at %s", senderText.c_str());
        else
            LogAlways("Failed to send server init to proxy server.", kLogModeError);
        return;
    }
    BitStream init;
    bool sent = false;
    if (m_UseProxy)
    {
        // The proxy is told which server is meant: complemented address, port, then a bit for the
        // password, whose length and bytes follow only if the bit is set. The order of these
        // writes is the message format, so it cannot change on one side alone.
        init.WriteU8(kMsgClientInitProxied);
        init.WriteU32(1);
        init.WriteU32(~m_ServerAddress.binaryAddress);
        init.WriteU16(m_ServerAddress.port);
        init.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            init.WriteU64(m_ServerPassword.size());
            init.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
        }
        init.WriteBit(m_UseNat);
        init.WriteU32(kProtocolVersion);
        sent = SendEngineMessage(init, m_ProxyAddress);
        LogNetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // ConnectToServer does not set the server's address on the direct path, so it is taken
        // from the accepted connection.
        m_ServerAddress = sender;
        init.WriteU8(kMsgClientInit);
        init.WriteU32(kProtocolVersion);
        sent = SendEngineMessage(init, sender);
    }
    if (!sent)
        LogAlways("Failed to send client init to server.", kLogModeError);
    LogNetworkInfo("Connected to %s\n", senderText.c_str());
}

void NetworkManager::ProcessDisconnect(std::uint8_t messageID, const SystemAddress& sender)
{
    const std::string senderText = sender.ToString();
    // The tester is not a player, and the two old addresses belong to services this peer has moved
    // away from, so their disconnects must not reach the player handling below.
    if (sender == m_TesterAddress ||
        (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress)))
        return;
    // Reconnects at once, since without the facilitator no further client could reach the server
    // by punchthrough.
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        LogAlways("Connection lost to NAT facilitator, reconnecting.\n", kLogModeLog);
        if (!ConnectPeer(m_FacilitatorAddress, ""))
            LogAlways(Format("Failed to reconnect to NAT facilitator at %s\n", senderText.c_str()), kLogModeError);
        return;
    }
    if (IsProxy(sender))
    {
        LogNetworkFull("Lost connection to proxy server at %s", senderText.c_str());
        // To a client the proxy stands for the server, so losing it is reported as losing the
        // server.
        if (IsClient())
            Send("OnDisconnectedFromServer", messageID, true);
        return;
    }
    if (IsServer())
    {
        LogNetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(sender),
                       senderText.c_str());
        ClientDisconnected(sender);
    }
    else
    {
        LogAlways("The server has disconnected from the client. Most likely the server has shut down.", kLogModeLog);
        ServerDisconnected(messageID);
    }
}

void NetworkManager::ProcessNatResult(std::uint8_t messageID, const SystemAddress& sender)
{
    const std::vector<std::uint8_t>& data = m_Packet->data;
    BitStream in(data.data(), data.size());
    std::uint8_t skip = 0;
    (void)in.ReadU8(skip);
    if (messageID == NetKit::ID_NAT_TARGET_NOT_CONNECTED || messageID == NetKit::ID_NAT_CONNECTION_TO_TARGET_LOST)
    {
        NetKit::GUID target;
        // A packet too short for the target's id is logged with id 0, and scripts are still told
        // of the failure.
        if (!in.ReadU64(target.g))
            target.g = 0;
        if (messageID == NetKit::ID_NAT_TARGET_NOT_CONNECTED)
            LogAlways(Format("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                             sender.ToString().c_str()),
                      kLogModeError);
        else
            LogAlways(Format("Connection to target %s lost\n", target.ToString().c_str()), kLogModeError);
        Send("OnFailedToConnect", messageID, true);
        return;
    }
    if (messageID == NetKit::ID_NAT_PUNCHTHROUGH_FAILED)
    {
        // The bit stays false if it cannot be read, which counts as the receiving side. Only the
        // side that asked for the punchthrough is waiting for a connection, so only there do
        // scripts hear of the failure.
        bool initiated = false;
        (void)in.ReadBit(initiated);
        const std::string guid = m_Packet->guid.ToString();
        if (initiated)
        {
            LogAlways(Format("Initiating NAT punchthrough attempt to target %s failed\n", guid.c_str()),
                      kLogModeError);
            Send("OnFailedToConnect", messageID, true);
        }
        else
        {
            LogAlways(Format("Receiving NAT punchthrough attempt from target %s failed\n", guid.c_str()),
                      kLogModeError);
        }
        return;
    }
    // A nonzero byte after the message id means that this side asked for the punchthrough, so it
    // now connects to the opened address. The other side only logs, and the connection comes in to
    // it.
    if (data.size() >= 2 && data[1] != 0)
    {
        LogNetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
        m_ServerAddress = sender;
        if (!ConnectPeer(m_ServerAddress, m_ServerPassword))
            LogAlways(kConnectRefused, kLogModeError);
        return;
    }
    LogNetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str());
}

void NetworkManager::ProcessProxyInitReply()
{
    RefillScratch();
    std::uint8_t skip = 0;
    std::uint32_t version = 0;
    std::uint16_t port = 0;
    // A reply too short for its port names none.
    if (!m_Scratch.ReadU8(skip) || !m_Scratch.ReadU32(version) || !m_Scratch.ReadU16(port))
        port = 0;
    LogNetworkFull("Proxy version %d", static_cast<int>(version));
    if (port != 0)
    {
        // Kept for GetPort, which returns it for player index -2. Scripts get the same -2 as the
        // message's argument on success and -1 when the proxy had no port.
        m_RelayPort = port;
        LogNetworkFull("Successfully initialized relay service from proxy server. Using port %u.", port);
        Send("OnServerInitialized", -2, true);
    }
    else
    {
        LogNetworkFull("Failed to initialize relay service from proxy server. No available ports reported.");
        Send("OnServerInitialized", -1, true);
    }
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
    // Byte 0 is the relay id, bytes 1-4 the complemented address, 5-6 the port and 7 the inner
    // message id. A time marker at 7 is followed by the time in 8-15 and moves the id to 16, so a
    // plain message needs 8 bytes and a stamped one 17.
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
    // Complementing again restores the address: 0xFEFFFF80 becomes 0x0100007F.
    const SystemAddress source{~complemented, port};
    if (relayedID == NetKit::ID_DISCONNECTION_NOTIFICATION)
    {
        LogNetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                       FindPlayerIndex(source), source.ToString().c_str());
        ClientDisconnected(source);
        return;
    }
    if (relayedID == NetKit::ID_RPC)
    {
        std::string error;
        // The kit gets the message without the 7 header bytes and with the client's address as its
        // sender, not the proxy's.
        if (!m_Peer.HandleRPCPacket(data.data() + 7, data.size() - 7, source, error))
            LogNetworkError("Error receiving proxy RPC: %s", error.c_str());
        return;
    }
    if (relayedID == kMsgStateUpdate || relayedID == kMsgStateUpdateInitial)
    {
        LogNetworkFull("State update from client %s, through proxy", source.ToString().c_str());
        // relayedID was looked up in the raw bytes, so m_Scratch still stands at byte 7, where
        // MsgStateUpdate expects the marker or the id.
        MsgStateUpdate(source);
        return;
    }
    if (relayedID == kMsgClientInit)
    {
        std::uint32_t proxyVersion = 0;
        // A relayed init carries its own id, the proxy's version and then the client's protocol
        // version. The first two are read here because MsgClientInit starts at the third.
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
    // Player indices only count up during a session and are not handed out again, unlike slots:
    // after players 1 and 2 have left, the next one is 3.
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
        // The relay header has to come first. The finished message goes to the sender of the
        // packet, which for a relayed client is the proxy, and the header tells it whom to pass
        // the rest to.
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
    // Rounds up: 100 ids in batches of 50 give 99 / 50 + 1 = 2, and 101 give 3. The minimum is at
    // least 1, so the subtraction cannot wrap below zero, and a batch size of 0 is caught before
    // the division.
    const std::uint32_t batches = batchSize == 0 ? 1u : (minimum - 1) / batchSize + 1;
    // MsgSetPlayerID reads these fields in exactly this order, so the two methods have to change
    // together.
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
    // back() is the entry added above, so nothing may be appended to m_Players in between. The
    // buffered calls follow the player-id message, and scripts hear of the player last, when both
    // steps are done.
    SendBufferedRPCs(m_Players.back());
    Send("OnPlayerConnected", newIndex, true);
}

void NetworkManager::MsgSetPlayerID()
{
    RefillScratch();
    std::uint8_t skip = 0;
    std::uint32_t ignored = 0, serverIndex = 0, ownIndex = 0, batchSize = 0, batchCount = 0;
    // The fixed part is read as a whole before any session field is set, so a message cut short
    // leaves the client as it was.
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
        if (!m_ViewIDAllocator.AddBatch(batch))
            LogNetworkError("View ID batch %u of size %u lies past the ids the network can carry", batch, batchSize);

    // The server becomes an entry of the client's own player list. MsgStateUpdate needs it to
    // accept the server's updates, and SendStates sends nothing while the list is empty. With a
    // proxy the entry holds the proxy's address.
    NetworkPlayerEntry server;
    server.playerIndex = static_cast<int>(serverIndex);
    server.slotIndex = 0;
    server.address = m_Packet->systemAddress;
    server.guid.clear();
    m_Players.push_back(server);
    // Set before OnConnectedToServer goes out, so a script handling that message already finds
    // itself a client.
    m_PeerType = 2;
    m_SendGroupMask = ~0u;
    // The real server address has served its purpose in the init message; from now on the client's
    // states are sent to the proxy.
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
        // The entry stays in the list, marked, while scripts get the message, so they can still
        // ask for the player's address and port by index.
        it->disconnected = true;
        const int index = it->playerIndex;
        const int slot = it->slotIndex;
        Send("OnPlayerDisconnected", index, true);
        // Freeing the slot lets a later client take it over; AllocatePlayerSlot then resets what
        // the views remember about it.
        if (slot >= 0 && static_cast<std::size_t>(slot) < m_UsedSlots.size())
            m_UsedSlots[static_cast<std::size_t>(slot)] = false;
        m_Players.erase(it);
        return;
    }
    LogAlways("A client which was not in the connected player list disconnected. ???", kLogModeError);
}

void NetworkManager::ServerDisconnected(int kitMessageID)
{
    // Scripts are told before the peer type and the player list are cleared, so their handler
    // still sees the session.
    Send("OnDisconnectedFromServer", kitMessageID, true);
    m_PeerType = 0;
    m_Players.clear();
}

// Hands out the lowest free slot: used, free, used gives 1. Only when none is free does the list
// grow by one, so slot numbers stay low while player indices keep rising.
int NetworkManager::AllocatePlayerSlot()
{
    for (std::size_t i = 0; i < m_UsedSlots.size(); ++i)
    {
        if (!m_UsedSlots[i])
        {
            m_UsedSlots[i] = true;
            // The slot's last player's initial state and scope are not the
            // new player's.
            const int slot = static_cast<int>(i);
            for (auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
                for (NetworkView* view : *list)
                {
                    view->SetInitialStateSent(slot, false);
                    view->SetScope(slot, true);
                }
            return slot;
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
    // An address that is not in the list gives -1, which state updates then carry as their sender.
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

// An unknown sender has no rights, and a group outside 0-31 is refused before the shift, which
// would be undefined for it. Group 3 tests the bit with value 8.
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
    // Index -2 belongs to no entry of the player list. On a server that uses a proxy it asks for
    // the relay's side of the connection, here and in GetPort and GetGUID.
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
    // An inactive peer gives port 0 here, whereas GetExternalPort asks the peer in either case.
    return m_Peer.IsActive() ? m_Peer.GetInternalID().port : 0;
}

bool NetworkManager::IsMine(const NetworkViewID& id) const
{
    return m_ViewIDAllocator.FindOwner(id.m_ID, id.m_Type) == m_PlayerID;
}

int NetworkManager::GetOwner(const NetworkViewID& id) const
{
    // The level prefix plays no part in ownership: two ids that differ only in their prefix have
    // the same owner.
    return m_ViewIDAllocator.FindOwner(id.m_ID, id.m_Type);
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGlobalManager(ManagerContext::kNetworkManager));
}

NetworkManager& GetNetworkManager()
{
    // Dereferenced unchecked, so this is for callers that know the manager exists; others test the
    // result of GetNetworkManagerPtr.
    return *GetNetworkManagerPtr();
}

void RegisterNetworkingClasses()
{
    RegisterNetworkViewClass();
    RegisterEngineClassCallbacks(NetworkManager::kClassID, &ObjectClass<NetworkManager>::RegisterRTTI, nullptr,
                                 nullptr, nullptr);
    RegisterMasterServerInterfaceClass();
}

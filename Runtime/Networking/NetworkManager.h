#pragma once
// The legacy multiplayer layer's manager: owns the kit's peer, the table of
// connected players and the view-id allocator; once a frame NetworkUpdate
// drains the kit's queue and dispatches every packet by its message id.
// Connection events reach scripts through the message sink (the engine's
// send-to-all-game-objects path, or a test's recorder).
//
// Main thread. Packets are a peer's bytes: every handler reads through the
// bounded bit stream, and counts taken from a packet take no more room than
// the packet holds.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class ConnectionTester;
class GameObject;
class NetworkView;
class PingTime;

struct NetworkPlayerEntry
{
    int playerIndex = -1;
    int slotIndex = 0;
    NetKit::SystemAddress address;
    std::uint32_t receiveGroupMask = ~0u;
    std::uint32_t sendGroupMask = ~0u;
    bool disconnected = false;
    bool proxied = false;
    std::string guid;
};

// A call the server keeps for players that connect later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int player = -1;
    std::uint32_t group = 0;
    NetKit::BitStream parameters;
};


class NetworkManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149, "NetworkManager", false)
    ORVAN_DECLARE_SERIALIZE(NetworkManager)

public:
    enum : std::uint8_t
    {
        kMsgStateUpdate = 127,
        kMsgStateUpdateInitial = 128,
        kMsgSetPlayerID = 129,
        kMsgRemoveRPCs = 130,
        kMsgClientInit = 131,
        kMsgClientInitProxied = 132,
        kMsgRelayMarker = 133,
        kMsgRelayHeader = 134,
        kMsgRelayed = 135,
        kMsgProxyInit = 136,
    };
    static constexpr std::uint8_t kTimestampMarker = 27;

    // The player loop's per-frame slot and its quit notice.
    void OnFrameUpdate() override { NetworkUpdate(); }
    void OnQuit() override;
    // Stops the ping thread, releases queued pings and the peer.
    void CleanupBeforeDestroy() override;
    // The serialized defaults: debug level 0, send rate 15, no prefabs.
    void Reset() override;
    // Rebuilds the prefab instance id -> GUID map.
    void FinishLoad(AwakeFromLoadMode mode) override;

    using AssetToPrefab = std::map<GUID, PPtr<GameObject>>;
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void SetAssetToPrefab(const AssetToPrefab& map) { m_AssetToPrefab = map; }
    // The GUID a prefab was registered under; null when it was not.
    const GUID* FindPrefabGUID(int prefabInstanceID) const;
    float GetSendrate() const { return m_Sendrate; }
    void SetSendrate(float rate) { m_Sendrate = rate; }

    void SetMessageSink(NetworkMessageSink sink, void* user) { m_Sink = sink; m_SinkUser = user; }

    // 0 on success, else the kit's start-up failure (logged). With use NAT
    // the server stays connected to the facilitator; with use proxy it asks
    // the proxy for a relay once connected.
    int InitializeServer(int connections, std::uint16_t listenPort, const char* bindAddress = nullptr,
                         bool useNat = false);
    // 0 started; -2 the proxy refused (with use proxy), -3 the server
    // refused (logged). Use NAT is given up first.
    int ConnectToServer(const std::string& ip, std::uint16_t port, const std::string& password);
    // Several addresses of one server: pings them all and connects to the
    // first that answers; none within 5 seconds fails with -5. One address
    // connects at once.
    int ConnectToServer(const std::vector<std::string>& ips, std::uint16_t port, const std::string& password);
    // Reaches the server of 'target' by NAT punch-through: connects to the
    // facilitator, which brings the two together. 0 started, -3 refused.
    int ConnectThroughNAT(const NetKit::GUID& target, const std::string& password);
    void SetFacilitatorAddress(const NetKit::SystemAddress& address);
    void SetOldMasterServerAddress(const NetKit::SystemAddress& address);
    NetKit::SystemAddress GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    NetKit::SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    // Creates the connection tester when none runs (mode 1 tests the NAT
    // type, any other positive mode whether the tester reaches this peer's
    // port); the status so far (-1 while unknown).
    int TestConnection(int testMode);
    int GetTesterStatus() const { return m_TesterStatus; }
    ConnectionTester* GetConnectionTester() const { return m_ConnectionTester; }
    bool IsNatConnectPending() const { return m_NatConnectPending; }
    bool IsNatClientAttached() const { return m_Peer.IsPluginAttached(&m_NatPunchthrough); }
    void Disconnect(std::uint32_t blockDurationMs, bool resetSecurity);
    // Acts only when 'quitting' (the input manager's quit flag).
    void ResetOnQuit(bool quitting);

    void NetworkUpdate();
    // Queues a ping for the ping thread, which takes a reference of its own;
    // NetworkUpdate starts one request at a time.
    void QueuePing(PingTime* ping);
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }
    // Dispatches one packet as NetworkUpdate does with each it receives.
    void DispatchPacket(std::unique_ptr<NetKit::Packet> packet);
    void ProcessPacket(std::uint8_t messageID);
    void MsgClientInit(const NetKit::SystemAddress& relayedClient);
    void MsgSetPlayerID();
    // A state update (127, 128) in the scratch stream from 'sender'.
    void MsgStateUpdate(const NetKit::SystemAddress& sender);
    void ClientDisconnected(const NetKit::SystemAddress& address);
    void ServerDisconnected(int kitMessageID);
    int AllocatePlayerSlot();

    bool IsServer() const { return m_PeerType == 1; }
    bool IsClient() const { return m_PeerType == 2; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return static_cast<int>(m_Players.size()); }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    NetKit::Peer& GetPeer() { return m_Peer; }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetIncomingPassword(const std::string& password);
    bool IsPasswordProtected() const { return !m_IncomingPassword.empty(); }
    void SetMinimumViewIDs(int count) { m_MinimumViewIDs = count; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    NetKit::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    NetKit::SystemAddress GetPlayerAddress(int playerIndex) const;
    int FindPlayerIndex(const NetKit::SystemAddress& address) const;
    // A player's group masks: a peer not in the table may do neither.
    bool MayReceiveFrom(const NetKit::SystemAddress& address, int group) const;
    bool MaySendTo(const NetKit::SystemAddress& address, int group) const;
    bool GetUseNat() const { return m_UseNat; }
    NetKit::SystemAddress GetLocalAddress() const { return m_Peer.GetInternalID(); }
    bool GetUseProxy() const { return m_UseProxy; }

    // Remote procedure calls. A payload is the view id, the 3-bit mode
    // (target 0 server, 1 others, 2 all, 3 one player; bit 2 buffered), for
    // target 3 a forward bit and the player, then the arguments.
    enum : int
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCSpecificTarget = 3,
        kRPCBuffered = 4,
    };
    static void WriteRPCHeader(NetKit::BitStream& out, const NetworkViewID& viewID, int mode, int targetPlayer);
    // Registers a script RPC name with the kit (the kit refuses others).
    void RegisterRPC(const std::string& name);
    void ReceiveRPC(const NetKit::RPCParameters& call);
    void PerformRPCRelay(const std::string& name, int mode, const NetworkViewID& viewID, std::uint32_t group,
                         std::uint64_t timestamp, const NetKit::SystemAddress& sender, const NetKit::BitStream& payload);
    void BroadcastRPC(const std::string& name, const NetKit::BitStream& payload, const NetKit::SystemAddress& excluded,
                      std::uint64_t timestamp, std::uint32_t group);
    void PerformRPCSpecificTarget(const std::string& name, const NetKit::BitStream& payload, int targetPlayer);
    void AddRPC(const std::string& name, int player, const NetworkViewID& viewID, std::uint32_t group,
                const NetKit::BitStream& payload);
    // Player -1 and the all-zero id match any; a clear group bit keeps an
    // entry. A client asks the server (message 130).
    void RemoveRPCs(int player, const NetworkViewID& viewID, std::uint32_t groupMask);
    void MsgRemoveRPCs();
    void SendBufferedRPCs(const NetworkPlayerEntry& player);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // Sends a call to one player (behind a relay header when proxied).
    bool SendRPCTo(const NetworkPlayerEntry& player, const std::string& name, const NetKit::BitStream& payload,
                   std::uint64_t timestamp);
    // The built-in calls.
    void RPCNetworkDestroy(const NetKit::RPCParameters& call);
    void RPCRequestViewIDBatch(const NetKit::RPCParameters& call);
    void RPCReceiveViewIDBatch(const NetKit::RPCParameters& call);
    void RPCNetworkInstantiate(const NetKit::RPCParameters& call);
    // Clones the prefab a received instantiation names, with its views'
    // ids; null (logged) when the prefab is unknown.
    GameObject* NetworkInstantiateFromStream(NetKit::BitStream& payload, const NetKit::SystemAddress& sender,
                                             std::uint64_t timestamp);

    // The view lists: synchronised or not (by the view's mode when added),
    // and every view that finished loading.
    void AddNetworkView(NetworkView& view, bool synchronised);
    void RemoveNetworkView(NetworkView& view);
    void AddLoadedView(NetworkView& view);
    void RemoveLoadedView(NetworkView& view);
    // Scene view ids: the next after the largest of the loaded views, and an
    // id kept only when it is a scene id no other view holds.
    NetworkViewID NextSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id) const;
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    // The registered view of an id; null (logged) when none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id) const;
    // Sends an engine message to a player, behind a relay header when the
    // player is reached through the proxy.
    bool SendToPlayer(const NetworkPlayerEntry& player, const NetKit::BitStream& stream,
                      NetKit::PacketReliability reliability);

    // The script player queries, by player index; -2 is the proxy's relay
    // while this server uses one. Unknown indices give "", 0 and "0".
    std::string GetIPAddress(int playerIndex) const;
    int GetPort(int playerIndex) const;
    std::string GetGUID(int playerIndex) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const { return m_Peer.GetMyGUID().ToString(); }
    const NetworkPlayerEntry* FindPlayerEntry(const NetKit::SystemAddress& address) const;
    std::vector<NetworkPlayerEntry> GetPlayerTable() const { return m_Players; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    bool IsMine(const NetworkViewID& id) const;
    int GetOwner(const NetworkViewID& id) const;
    // The proxy this server connected to; only it may relay (message 135).
    void SetConnectedProxy(const NetKit::SystemAddress& proxy) { m_ProxyAddress = proxy; m_ProxyConnected = true; }
    std::uint16_t GetRelayPort() const { return m_RelayPort; }
    const std::vector<bool>& GetUsedSlots() const { return m_UsedSlots; }

    void LogNetworkInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogNetworkFull(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogNetworkError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // As LogNetworkError, with the context object's instance id on the entry.
    void LogNetworkErrorWithContext(const Object* context, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));

protected:
    explicit NetworkManager(MemoryLabel label);
    ~NetworkManager() override;

private:
    void StartNextPing();
    void RegisterBuiltInRPCs();
    void SendStates();
    void StopPingThread();
    void Send(const char* message, int argument, bool hasArgument);
    bool SendEngineMessage(const NetKit::BitStream& stream, const NetKit::SystemAddress& to);
    void DispatchCurrentPacket();
    void RefillScratch();
    void ProcessRelayed();
    void ProcessProxyInitReply();
    void ProcessDisconnect(std::uint8_t messageID, const NetKit::SystemAddress& sender);
    void ProcessConnectionAccepted(const NetKit::SystemAddress& sender);
    void ProcessNatResult(std::uint8_t messageID, const NetKit::SystemAddress& sender);
    void DetachNat();
    void DestroyConnectionTester();
    // Connects the peer as every service connection does: 12 attempts 500
    // ms apart.
    bool ConnectPeer(const NetKit::SystemAddress& address, const std::string& password);
    bool IsProxy(const NetKit::SystemAddress& address) const;

    NetKit::Peer m_Peer;
    std::unique_ptr<NetKit::Packet> m_Packet;
    NetKit::BitStream m_Scratch;
    NetworkViewIDAllocator m_ViewIDAllocator;
    std::vector<NetworkPlayerEntry> m_Players;
    std::vector<bool> m_UsedSlots;
    NetKit::SystemAddress m_ServerAddress;
    NetKit::SystemAddress m_ProxyAddress;
    std::string m_ServerPassword;
    std::string m_IncomingPassword;
    NetworkMessageSink m_Sink = nullptr;
    void* m_SinkUser = nullptr;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = 0;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumViewIDs = 100;
    int m_LevelPrefix = 0;
    int m_DebugLevel = 0;
    int m_MaxConnections = 0;
    std::uint32_t m_SendGroupMask = 0;
    std::uint16_t m_RelayPort = 0;
    bool m_MessageQueueRunning = true;
    bool m_UseProxy = false;
    bool m_ProxyConnected = false;
    std::string m_ProxyPassword;
    bool m_UseNat = false;
    NetKit::NatPunchthroughClient m_NatPunchthrough;
    NetKit::SystemAddress m_FacilitatorAddress;
    NetKit::SystemAddress m_OldFacilitatorAddress;
    NetKit::SystemAddress m_OldMasterServerAddress;
    NetKit::GUID m_NatTargetGUID;
    bool m_NatConnectPending = false;
    std::int64_t m_NatConnectStart = 0;
    ConnectionTester* m_ConnectionTester = nullptr;
    int m_TesterStatus = -1;
    NetKit::SystemAddress m_TesterAddress;
    std::vector<BufferedRPC> m_RPCBuffer;
    std::vector<NetworkView*> m_SynchronisedViews;
    std::vector<NetworkView*> m_UnsynchronisedViews;
    std::vector<NetworkView*> m_LoadedViews;
    AssetToPrefab m_AssetToPrefab;
    std::map<int, GUID> m_PrefabToAsset;
    Thread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
};

// The script layer's RPC names: kept for every manager made later and
// registered with the one in slot 13.
void RegisterRPCName(const char* name);

// Finds the script method 'name' on the view's game object and invokes it
// with the arguments that follow in 'payload'; false when no script took it.
// Installed by the scripting layer; without it calls reach nobody.
using RPCInvoker = bool (*)(NetworkView& view, const std::string& name, NetKit::BitStream& payload,
                            const NetKit::SystemAddress& sender, std::uint64_t timestamp);
void SetRPCInvoker(RPCInvoker invoker);

// Slot 13; null before the manager exists.
NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();
void RegisterNetworkingClasses();

#pragma once
// The client of a master server: a table database where game servers
// register themselves under a game type (one row of the table named after
// it) and from which players fetch the list of hosts. Registration and host
// updates go out over the network manager's own peer, so the master server
// sees the game server's address; host-list queries over a peer of this
// manager's own. Results reach scripts as network messages.
//
// Main thread: the frame loop runs Update, the network manager hands over
// the packets that come from the master server's address. Every interval
// reads the kit's clock in whole seconds.

#include "Platform/NetKit/Peer.h"
#include "Platform/NetKit/TableDatabase.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

// One host of the master server's list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155, "MasterServerInterface", false)
    ORVAN_DECLARE_SERIALIZE(MasterServerInterface)

public:
    // Host cells sent, by column.
    enum HostCell
    {
        kCellNat,
        kCellGameName,
        kCellConnectedPlayers,
        kCellPlayerLimit,
        kCellPasswordProtected,
        kCellIPAddress,
        kCellPort,
        kCellComment,
        kHostCellCount,
    };
    static constexpr std::uint16_t kDefaultPort = 23466;
    static constexpr std::int64_t kMinimumRegistrationInterval = 2;
    static constexpr std::int64_t kQueryPeerIdleSeconds = 20;

    void OnFrameUpdate() override { Update(); }
    void OnQuit() override { ResetOnQuit(); }
    void CleanupBeforeDestroy() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void QueryHostList(const std::string& gameType);
    void UnregisterHost();
    void DisconnectQueryPeer();
    void ProcessPacket(const NetKit::Packet& packet);
    void Update();
    void ResetOnQuit();
    // Fills the host cells from the current state; false when nothing
    // changed since they were last filled.
    bool UpdateHostCells();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    NetKit::SystemAddress GetMasterServerAddress() const { return m_MasterServerAddress; }
    int GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_IsDedicatedServer = dedicated; }
    NetKit::Peer& GetQueryPeer() { return *m_Peer; }
    void SetMessageSink(NetworkMessageSink sink, void* user) { m_Sink = sink; m_SinkUser = user; }

protected:
    explicit MasterServerInterface(MemoryLabel label);
    ~MasterServerInterface() override;

private:
    void ResolveMasterServerAddress();
    // True when the network manager's peer is connected to the master
    // server; otherwise starts connecting it.
    bool CheckServerConnection();
    void SendRowUpdate(bool withIdentifier);
    void ProcessHostListReply(const NetKit::Packet& packet);
    void SendMessage(const char* message, int value);

    NetworkMessageSink m_Sink = nullptr;
    void* m_SinkUser = nullptr;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::TableDatabaseClient m_QueryClient;
    NetKit::TableDatabaseClient* m_HostUpdateClient = nullptr;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowIdentifier = -1;
    bool m_Registered = false;
    std::int64_t m_LastHostUpdateTime = 0;
    NetKit::SystemAddress m_MasterServerAddress{0, kDefaultPort};
    std::uint8_t m_RequestHeader[NetKit::kRequestHeaderBytes] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<NetKit::NamedCell> m_HostCells;
    bool m_IsDedicatedServer = false;
    std::int64_t m_LastQueryTime = 0;
};

// Slot 14.
MasterServerInterface& GetMasterServerInterface();
void RegisterMasterServerInterfaceClass();

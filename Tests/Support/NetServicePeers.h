#pragma once
// Scripted stand-ins for the outside services of the legacy networking
// layer, each a kit peer on 127.0.0.1 at a port of its own (ephemeral, so
// tests running side by side never meet): the NAT facilitator, the proxy,
// the connection tester and the master server. Each answers what its
// service answers and keeps every other packet for the test to look at.
// Main thread; nothing runs until the test pumps.

#include "Platform/NetKit/Peer.h"
#include "Platform/NetKit/TableDatabase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ScriptedServicePeer
{
public:
    explicit ScriptedServicePeer(int maxIncoming = 8);
    virtual ~ScriptedServicePeer() = default;
    ScriptedServicePeer(const ScriptedServicePeer&) = delete;
    ScriptedServicePeer& operator=(const ScriptedServicePeer&) = delete;

    NetKit::Peer& GetPeer() { return m_Peer; }
    std::uint16_t GetPort() const { return m_Peer.GetBoundPort(); }
    NetKit::SystemAddress GetAddress() const { return {0x7F000001u, m_Peer.GetBoundPort()}; }
    // Takes everything the socket holds; the service answers what it
    // answers, the rest is kept.
    void Pump();
    const std::vector<NetKit::Packet>& GetReceived() const { return m_Received; }
    // The first kept packet with this id, or null.
    const NetKit::Packet* Find(std::uint8_t id) const;
    bool Send(const std::vector<std::uint8_t>& bytes, const NetKit::SystemAddress& to);
    // The address of the first connected system (the engine's peer).
    NetKit::SystemAddress FirstClient() const;

protected:
    // True when the service answered the packet itself.
    virtual bool Handle(const NetKit::Packet& packet) { (void)packet; return false; }

    NetKit::Peer m_Peer;
    std::vector<NetKit::Packet> m_Received;
    std::vector<NetKit::SystemAddress> m_Clients;
};

// Pairs a client with a target by GUID: tells both where the other is, the
// target first, or answers 69 for a target it does not know.
class ScriptedFacilitator : public ScriptedServicePeer
{
protected:
    bool Handle(const NetKit::Packet& packet) override;
};

// Answers a server's proxy init (136) with its version and the relay port
// it is given (0: none).
class ScriptedProxy : public ScriptedServicePeer
{
public:
    std::uint16_t relayPort = 0;

protected:
    bool Handle(const NetKit::Packet& packet) override;
};

// Answers a NAT type request with 108 and 'natType'; a port test (253)
// connects back to the asking address at the port it names when
// 'connectBack' is set, else answers 254. 'silent' answers nothing.
class ScriptedTester : public ScriptedServicePeer
{
public:
    int natType = 0;
    bool connectBack = false;
    bool silent = false;

protected:
    bool Handle(const NetKit::Packet& packet) override;
};

// A table store: row updates keep the row (a new one gets the next row id
// and 200 with it), queries answer 78 with the table, removals drop the row.
// The master server adds its own columns around the row's cells as the
// engine expects them: 0-3 its own, 4-11 the host's eight cells, 12 the
// GUID of the system that registered.
class ScriptedMasterServer : public ScriptedServicePeer
{
public:
    using ScriptedServicePeer::ScriptedServicePeer;
    struct Update
    {
        std::string table;
        bool hasRowId = false;
        std::uint32_t rowId = 0;
        std::vector<NetKit::NamedCell> cells;
    };
    struct Removal
    {
        std::string table;
        std::uint32_t rowId = 0;
    };
    std::vector<Update> updates;
    std::vector<Removal> removals;
    int queries = 0;
    std::map<std::string, NetKit::Table> tables;

    // The thirteen columns of a host table, for tests that build replies.
    static std::vector<NetKit::TableColumn> HostColumns();

protected:
    bool Handle(const NetKit::Packet& packet) override;

private:
    std::uint32_t m_NextRowId = 1;
};

// The master-server interface against a scripted master server on
// 127.0.0.1, with a network manager in its slot.

#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/Tests/NetworkTestFixtures.h"
#include "Tests/Support/NetServicePeers.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace NetKit;

namespace
{

// The managers in their slots for the length of a test.
struct SlotScope
{
    SlotScope(NetworkManager& network, MasterServerInterface& master)
    {
        SetGlobalManager(ManagerContext::kNetworkManager, &network);
        SetGlobalManager(ManagerContext::kMasterServerInterface, &master);
    }
    ~SlotScope()
    {
        // Empties the slots while both managers still exist, so that neither slot is left pointing
        // at a destroyed manager.
        SetGlobalManager(ManagerContext::kMasterServerInterface, nullptr);
        SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
    }
};

// Gives each address its own zero-padded 16-byte slot, so an empty string becomes a slot of zeros,
// then appends 'extra' bytes of '9'. One address with 4 extra makes 20 bytes, which is not a whole
// number of slots. An address may be at most 16 characters long, because the copy does not check.
std::vector<std::uint8_t> AddressBytes(std::initializer_list<const char*> addresses, std::size_t extra = 0)
{
    std::vector<std::uint8_t> bytes;
    for (const char* address : addresses)
    {
        std::uint8_t slot[16] = {};
        std::copy(address, address + std::strlen(address), slot);
        bytes.insert(bytes.end(), slot, slot + 16);
    }
    bytes.resize(bytes.size() + extra, '9');
    return bytes;
}

Packet MakePacket(std::vector<std::uint8_t> data)
{
    Packet packet;
    packet.systemAddress = {0x7F000001u, 1};
    packet.data = std::move(data);
    return packet;
}

// Member order matters here: members are built from top to bottom and destroyed in reverse. The
// object model therefore outlives the managers, the references are bound after their handles
// exist, and the slots are emptied before the managers go away.
struct MasterFixture : testing::Test
{
    ObjectModelScope model;
    FakeKitClock clock;
    ScopedLogCapture capture;
    std::unique_ptr<ScriptedMasterServer> masterServer = std::make_unique<ScriptedMasterServer>();
    ServiceSettingsScope settings;
    ManagerHandle<NetworkManager> networkHandle;
    ManagerHandle<MasterServerInterface> masterHandle;
    NetworkManager& network = networkHandle.Get();
    MasterServerInterface& master = masterHandle.Get();
    SlotScope slots{network, master};
    Recorder messages;

    void SetUp() override
    {
        // Both managers report into one recorder, so a test can look for either one's messages in
        // the same place.
        master.SetMessageSink(&Recorder::Record, &messages);
        network.SetMessageSink(&Recorder::Record, &messages);
        // The managers were made before the settings pointed here; a reset
        // takes them up as the engine's quit would.
        ServiceSettingsScope::PointAt(GetNetworkServiceSettings().masterServer, masterServer->GetPort());
        master.ResetOnQuit();
    }

    // One round for all three parties. Nothing in these tests waits on real time; progress comes
    // from repeated rounds, and time from the fake clock.
    void Pump()
    {
        masterServer->Pump();
        network.NetworkUpdate();
        master.Update();
    }
    // The bound on rounds turns a missing reply into a failed check instead of a hang. The
    // condition is evaluated once more at the end, so success in the very last round still counts.
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 200000 && !done(); ++round)
            Pump();
        return done();
    }
    // Brings up a server for four connections and registers it, then waits for the row identifier
    // to leave -1. It expects exactly one update in total, so the scripted server must not have
    // received any before. A failed ASSERT in here leaves this helper but not the calling test.
    void Register(const std::string& name)
    {
        ASSERT_EQ(network.InitializeServer(4, 0, "127.0.0.1"), 0);
        master.RegisterHost("arena", name, "fun");
        ASSERT_TRUE(PumpUntil([&] { return master.GetRowIdentifier() != -1; }));
        ASSERT_EQ(masterServer->updates.size(), 1u);
    }
};

} // namespace

TEST_F(MasterFixture, RegistrationSendsTheHostRowAndTakesItsIdentifier)
{
    Register("Deathmatch");
    EXPECT_TRUE(messages.Has("OnMasterServerEvent 3"));
    EXPECT_TRUE(master.IsRegistered());
    const ScriptedMasterServer::Update& update = masterServer->updates[0];
    EXPECT_EQ(update.table, "arena");
    // A first registration has no row yet; the refresh in the next test carries the identifier it
    // was given.
    EXPECT_FALSE(update.hasRowId);
    ASSERT_EQ(update.cells.size(), 8u);
    EXPECT_EQ(update.cells[1].columnName, "Game name");
    EXPECT_EQ(update.cells[1].cell.bytes, "Deathmatch");
    // The host counts itself: no players yet, four connections.
    EXPECT_EQ(update.cells[2].cell.number, 1.0);
    // Four allowed connections plus the host itself make 5.
    EXPECT_EQ(update.cells[3].cell.number, 5.0);
    // The server was started with port 0, so the real port is known only from the peer after it is
    // bound.
    EXPECT_EQ(update.cells[6].cell.number, network.GetPeer().GetBoundPort());
    // The address cell is made of whole 16-byte slots, the layout AddressBytes also builds.
    EXPECT_EQ(update.cells[5].cell.bytes.size() % 16, 0u);

    // Again within two seconds: ignored; after them, sent.
    clock.AdvanceSeconds(1);
    master.RegisterHost("arena", "Deathmatch", "fun");
    // Proving that nothing is sent needs some rounds in which it could have been; the count is
    // checked after them.
    for (int i = 0; i < 50; ++i)
        Pump();
    EXPECT_EQ(masterServer->updates.size(), 1u);
    clock.AdvanceSeconds(1);
    master.RegisterHost("arena", "Deathmatch", "fun");
    ASSERT_TRUE(PumpUntil([&] { return masterServer->updates.size() == 2; }));
}

// Runs the same steps for "g" and "go". Both names register, but after a change and the passing of
// the interval only the two-letter name sends a second update.
TEST_F(MasterFixture, PeriodicUpdatesSkipOneLetterNames)
{
    for (const char* name : {"g", "go"})
    {
        // A new scripted server for each name starts with an empty update list, which Register
        // relies on. It has a new port as well, so the settings are pointed at it before
        // ResetOnQuit takes them up.
        masterServer = std::make_unique<ScriptedMasterServer>();
        ServiceSettingsScope::PointAt(GetNetworkServiceSettings().masterServer, masterServer->GetPort());
        network.Disconnect(100, true);
        master.ResetOnQuit();
        clock.AdvanceSeconds(10);
        Register(name);
        // Something the host row shows changes, and the interval passes.
        network.SetIncomingPassword("now locked");
        clock.AdvanceSeconds(11);
        const bool refreshes = std::string(name).size() > 1;
        if (refreshes)
        {
            ASSERT_TRUE(PumpUntil([&] { return masterServer->updates.size() == 2; })) << name;
        }
        // The extra rounds serve both cases: "g" must still be at one update, and "go" must not
        // send a third for the same change.
        for (int i = 0; i < 50; ++i)
            Pump();
        ASSERT_EQ(masterServer->updates.size(), refreshes ? 2u : 1u) << name;
        if (refreshes)
        {
            EXPECT_TRUE(masterServer->updates[1].hasRowId);
            EXPECT_EQ(masterServer->updates[1].rowId, static_cast<std::uint32_t>(master.GetRowIdentifier()));
            // Cell 4 is the password flag, which shows that the refresh carries the state changed
            // above and not a copy of the first row.
            EXPECT_EQ(masterServer->updates[1].cells[4].cell.number, 1.0);
        }
    }
}

TEST_F(MasterFixture, HostListReplyBuildsHostsAndSkipsMalformedRows)
{
    Table& table = masterServer->tables["arena"];
    table.columns = ScriptedMasterServer::HostColumns();
    // Builds a reply row of 13 cells. Cells 5 to 10 hold the name, players, limit, password flag,
    // addresses and port, the same values an update carries in cells 1 to 6. Cell 11 stays unset
    // and is expected back as an empty comment; a null guid leaves cell 12 unset too.
    const auto row = [&](std::uint32_t id, const char* name, const std::vector<std::uint8_t>& ip, const char* guid) {
        TableRow r{id, std::vector<TableCell>(13)};
        r.cells[4].Set(1.0);
        r.cells[5].Set(std::string(name));
        // The fraction is there to pin the conversion: 3.9 has to come out as 3 players, cut off
        // and not rounded.
        r.cells[6].Set(3.9);
        r.cells[7].Set(8.0);
        r.cells[8].Set(1.0);
        r.cells[9].SetBinary(ip.data(), ip.size());
        r.cells[10].Set(25000.0);
        if (guid)
            r.cells[12].Set(std::string(guid));
        table.rows.push_back(r);
    };
    row(1, "two addresses", AddressBytes({"10.0.0.2", "192.168.1.4"}), "11");
    row(2, "twenty bytes", AddressBytes({"10.0.0.3"}, 4), "12");
    row(3, "no guid", AddressBytes({"10.0.0.4"}), nullptr);
    row(4, "stops at empty", AddressBytes({"10.0.0.5", "", "10.0.0.6"}), "14");

    master.QueryHostList("arena");
    // The query waits for a connection to the master server first, so it is still pending right
    // after the call.
    EXPECT_TRUE(master.IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return messages.Has("OnMasterServerEvent 4"); }));
    EXPECT_EQ(masterServer->queries, 1);
    const std::vector<HostData>& hosts = master.GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "two addresses");
    EXPECT_EQ(hosts[0].gameType, "arena");
    EXPECT_EQ(hosts[0].IP, (std::vector<std::string>{"10.0.0.2", "192.168.1.4"}));
    EXPECT_EQ(hosts[0].connectedPlayers, 3);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].useNat, 1);
    EXPECT_EQ(hosts[0].comment, "");
    EXPECT_EQ(hosts[0].guid, "11");
    EXPECT_EQ(hosts[1].gameName, "twenty bytes");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(capture.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_TRUE(capture.Contains("Received malformed data in the host list from the master server\n"));
    // Index 2 is the fourth row, because the row without a guid took no place in the list.
    EXPECT_EQ(hosts[2].IP, std::vector<std::string>{"10.0.0.5"});

    // A second query over the same connection goes out at once.
    master.QueryHostList("arena");
    EXPECT_FALSE(master.IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return masterServer->queries == 2; }));
}

TEST_F(MasterFixture, RowsTooShortForTheHostCellsAreSkipped)
{
    Table table;
    table.columns = ScriptedMasterServer::HostColumns();
    // Drops the last column as well, so the table stays consistent with its 12-cell row and the
    // row's length is what gets refused, not the table's format.
    table.columns.pop_back();
    table.rows.push_back({1, std::vector<TableCell>(12)});
    table.rows[0].cells[5].Set(std::string("short"));
    BitStream reply;
    reply.WriteU8(ID_DATABASE_QUERY_REPLY);
    SerializeTable(table, reply);
    master.ProcessPacket(MakePacket({reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed()}));
    EXPECT_TRUE(master.GetHostList().empty());
    EXPECT_TRUE(capture.Contains("Received malformed data in the host list from the master server\n"));
    // The host list event is sent even though the reply's single row was dropped, so whoever waits
    // for the list still hears that it came.
    EXPECT_TRUE(messages.Has("OnMasterServerEvent 4"));
}

TEST_F(MasterFixture, MessagesFromTheMasterServerAreReadInsideThePacket)
{
    // Packet 202 holds a 32-bit length, high byte first, and then the text. Length 0 logs nothing,
    // length 9 with two bytes present logs nothing, and length 5 followed by six bytes logs
    // "hello" without the '!'.
    master.ProcessPacket(MakePacket({202, 0, 0, 0, 0}));
    EXPECT_TRUE(capture.GetMessages().empty());
    master.ProcessPacket(MakePacket({202, 0, 0, 0, 9, 'h', 'i'}));
    EXPECT_TRUE(capture.GetMessages().empty());
    master.ProcessPacket(MakePacket({202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', '!'}));
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"Message from master server: hello"});

    // A redirect cut short moves nothing; a whole one moves both addresses.
    const SystemAddress before = master.GetMasterServerAddress();
    master.ProcessPacket(MakePacket({201, 0x80, 0xFF, 0xFF, 0xFE, 0x12}));
    EXPECT_EQ(master.GetMasterServerAddress(), before);
    master.ProcessPacket(MakePacket({201, 0xF5, 0xFF, 0xFF, 0xFE, 0x30, 0x39, 0xF5, 0xFF, 0xFF, 0xFD, 0xC3, 0x55}));
    EXPECT_EQ(master.GetMasterServerAddress().ToString(), "10.0.0.1:12345");
    EXPECT_EQ(network.GetFacilitatorAddress().ToString(), "10.0.0.2:50005");
    EXPECT_FALSE(master.IsRegistered());

    // Three bytes are too few for a 32-bit row identifier, so it keeps its value of -1.
    master.ProcessPacket(MakePacket({200, 0, 0, 0}));
    EXPECT_EQ(master.GetRowIdentifier(), -1);
    master.ProcessPacket(MakePacket({200, 0, 0, 0, 42}));
    EXPECT_EQ(master.GetRowIdentifier(), 42);
}

TEST_F(MasterFixture, AFailedConnectionLetsTheNextQueryConnectAgain)
{
    // A master server that takes nobody in.
    masterServer = std::make_unique<ScriptedMasterServer>(0);
    ServiceSettingsScope::PointAt(GetNetworkServiceSettings().masterServer, masterServer->GetPort());
    master.ResetOnQuit();
    master.QueryHostList("arena");
    ASSERT_TRUE(PumpUntil([&] { return messages.Has("OnFailedToConnectToMasterServer 15"); }));
    // The failure clears the pending query; the second query below has to set it again.
    EXPECT_FALSE(master.IsQueryPending());
    EXPECT_TRUE(capture.Contains("Failed to connect to master server at 127.0.0.1:"));
    // Without clearing, the first failure's message would satisfy the second wait at once.
    messages.messages.clear();
    master.QueryHostList("arena");
    EXPECT_TRUE(master.IsQueryPending());
    ASSERT_TRUE(PumpUntil([&] { return messages.Has("OnFailedToConnectToMasterServer 15"); }));
}

TEST_F(MasterFixture, DisconnectRemovesTheRowOnlyWhenConnected)
{
    // Plants a row identifier without any connection. Disconnecting then clears the row and the
    // game name locally, but has no one to send a removal to.
    master.ProcessPacket(MakePacket({200, 0, 0, 0, 7}));
    network.Disconnect(100, true);
    for (int i = 0; i < 50; ++i)
        Pump();
    EXPECT_TRUE(masterServer->removals.empty());
    EXPECT_EQ(master.GetRowIdentifier(), -1);
    EXPECT_TRUE(master.GetGameName().empty());

    clock.AdvanceSeconds(10);
    Register("Deathmatch");
    // Saved beforehand, because Disconnect sets the identifier back to -1 and the removal has to
    // be compared with the old one.
    const int row = master.GetRowIdentifier();
    network.Disconnect(100, true);
    ASSERT_TRUE(PumpUntil([&] { return !masterServer->removals.empty(); }));
    EXPECT_EQ(masterServer->removals[0].table, "arena");
    EXPECT_EQ(masterServer->removals[0].rowId, static_cast<std::uint32_t>(row));
    EXPECT_EQ(master.GetRowIdentifier(), -1);
    EXPECT_FALSE(master.IsRegistered());
}

// The manager against scripted outside services on 127.0.0.1: the
// connection tester, the proxy and NAT punch-through through a facilitator.

#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/Tests/NetworkTestFixtures.h"
#include "Tests/Support/NetServicePeers.h"

#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NetKit;

namespace
{

// Pumps the given parties until 'done'; bounded by rounds, since loopback
// delivers at once.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump)
{
    // The bound turns an exchange that never finishes into a failed check instead of a hang.
    for (int round = 0; round < 200000; ++round)
    {
        if (done())
            return true;
        pump();
    }
    // Looks once more, so that a condition met by the very last pump still counts.
    return done();
}

// Members are built from top to bottom and destroyed in reverse, so the object model outlives
// everything else here and the settings scope ends before the scripted services it points to.
struct ServicesFixture : testing::Test
{
    ObjectModelScope model;
    FakeKitClock clock;
    ScopedLogCapture capture;
    ScriptedFacilitator facilitator;
    ScriptedProxy proxy;
    ScriptedTester tester;
    ServiceSettingsScope settings;

    // The service settings are global, so they are redirected before a test body can create a
    // manager. The ports are read back from the scripted services, which must therefore already
    // exist.
    ServicesFixture()
    {
        NetworkServiceSettings& services = GetNetworkServiceSettings();
        ServiceSettingsScope::PointAt(services.facilitator, facilitator.GetPort());
        ServiceSettingsScope::PointAt(services.proxy, proxy.GetPort());
        ServiceSettingsScope::PointAt(services.tester, tester.GetPort());
    }

    // Moves the outside services only. A test has to pump its own managers as well, or the
    // services get no traffic to answer.
    void PumpServices()
    {
        facilitator.Pump();
        proxy.Pump();
        tester.Pump();
    }
};

} // namespace

TEST_F(ServicesFixture, NatTypeTestMapsEveryReply)
{
    struct Case
    {
        int natType;
        int status;
    };
    // The reply is on the left and the status scripts see on the right. 9 is not a reply the
    // manager knows, so it ends in -2 with a log entry.
    for (const Case c : {Case{0, 2}, Case{1, 7}, Case{2, 8}, Case{3, 5}, Case{4, 6}, Case{9, -2}})
    {
        // The capture lives as long as the fixture. Without this, a message from one case could
        // satisfy the check of a later one.
        capture.Clear();
        tester.natType = c.natType;
        ManagerHandle<NetworkManager> handle;
        NetworkManager& manager = handle.Get();
        // -1 means the test is still running, so the wait below ends as soon as the status is
        // anything else.
        EXPECT_EQ(manager.TestConnection(1), -1);
        ASSERT_TRUE(PumpUntil([&] { return manager.GetTesterStatus() != -1; }, [&] {
            PumpServices();
            manager.NetworkUpdate();
        })) << c.natType;
        EXPECT_EQ(manager.GetTesterStatus(), c.status) << c.natType;
        // Whatever the result, the tester goes back to mode 0 and closes its peer, so nothing
        // keeps running after the answer.
        EXPECT_EQ(manager.GetConnectionTester()->GetTestMode(), 0);
        EXPECT_FALSE(manager.GetConnectionTester()->GetPeer().IsActive());
        EXPECT_EQ(capture.Contains("Connection Tester returned invalid NAT type."), c.status == -2) << c.natType;
    }
}

TEST_F(ServicesFixture, PortTestEndsWith254OrWhenTheTesterReachesTheServer)
{
    for (const bool connectBack : {false, true})
    {
        tester.connectBack = connectBack;
        ManagerHandle<NetworkManager> handle;
        NetworkManager& manager = handle.Get();
        // The port test is about a running server. Its port is chosen by the system, so the check
        // further down compares with the bound port and not with the 0 passed here.
        ASSERT_EQ(manager.InitializeServer(2, 0, "127.0.0.1"), 0);
        manager.TestConnection(2);
        ASSERT_TRUE(PumpUntil([&] { return manager.GetTesterStatus() != -1; }, [&] {
            PumpServices();
            manager.NetworkUpdate();
        }));
        // 2 when the tester managed to connect back to the server, 3 when it did not.
        EXPECT_EQ(manager.GetTesterStatus(), connectBack ? 2 : 3);
        // The tester was told the server's own port.
        const Packet* request = &tester.GetReceived().back();
        // The request is this id byte and then the port as 32 bits. The newest packet is the right
        // one because the tester lives through both rounds and may still hold the first round's
        // request.
        ASSERT_EQ(request->data[0], 253);
        BitStream in(request->data.data(), request->data.size());
        std::uint8_t id = 0;
        std::uint32_t port = 0;
        ASSERT_TRUE(in.ReadU8(id) && in.ReadU32(port));
        EXPECT_EQ(port, manager.GetPeer().GetBoundPort());
    }
}

TEST_F(ServicesFixture, SilentTesterTimesOutAfterSixtySecondsNotBefore)
{
    tester.silent = true;
    ManagerHandle<NetworkManager> handle;
    NetworkManager& manager = handle.Get();
    manager.TestConnection(1);
    const auto pump = [&] {
        PumpServices();
        manager.NetworkUpdate();
    };
    // Waits until the request has arrived, so that from here on only the tester's answer is
    // missing and the time that passes is spent waiting for it.
    ASSERT_TRUE(PumpUntil([&] { return tester.Find(kNatTypeRequest) != nullptr; }, pump));
    // Advances by exactly the limit, which must not count as a timeout yet: fifty more rounds
    // leave the status at -1, and one further second turns it into -2.
    clock.AdvanceSeconds(ConnectionTester::kTimeoutSeconds);
    for (int i = 0; i < 50; ++i)
        pump();
    EXPECT_EQ(manager.GetTesterStatus(), -1);
    EXPECT_FALSE(capture.Contains("Timeout during connection test"));
    clock.AdvanceSeconds(1);
    manager.NetworkUpdate();
    EXPECT_EQ(manager.GetTesterStatus(), -2);
    EXPECT_TRUE(capture.Contains("Timeout during connection test"));
}

TEST_F(ServicesFixture, RefusedProxyConnectReturnsMinusTwoAndKeepsTheServerAddress)
{
    ManagerHandle<NetworkManager> handle;
    NetworkManager& client = handle.Get();
    client.SetUseProxy(true);
    // Returns 0 because the connection to the proxy has only been started. The address given is
    // remembered for the request that follows later.
    ASSERT_EQ(client.ConnectToServer("10.1.2.3", 25000, "pass"), 0);
    const SystemAddress server = client.GetServerAddress();
    EXPECT_EQ(server.ToString(), "10.1.2.3:25000");
    // The kit refuses a second connection to a proxy it is connecting to.
    EXPECT_EQ(client.ConnectToServer("10.9.9.9", 1, "other"), -2);
    // The refused attempt must not overwrite the stored address, because the request to the proxy
    // still has to name the first server.
    EXPECT_EQ(client.GetServerAddress(), server);
    EXPECT_TRUE(capture.Contains("Failed to connect to proxy server at 127.0.0.1:"));

    // Once the proxy accepts, it is asked for the server, password and all.
    ASSERT_TRUE(PumpUntil([&] { return proxy.Find(NetworkManager::kMsgClientInitProxied) != nullptr; }, [&] {
        PumpServices();
        client.NetworkUpdate();
    }));
    const Packet& init = *proxy.Find(NetworkManager::kMsgClientInitProxied);
    BitStream in(init.data.data(), init.data.size());
    std::uint8_t id = 0;
    std::uint32_t one = 0, complemented = 0, version = 0;
    std::uint16_t port = 0;
    std::uint64_t length = 0;
    // Both flags start as the opposite of what is expected, so a read that did nothing could not
    // pass.
    bool hasPassword = false, useNat = true;
    char password[4] = {};
    // Fields are read in the order they were sent, and the first failure stops the chain. The
    // length is compared with 4 before ReadBytes, which keeps the read within the four-byte array.
    ASSERT_TRUE(in.ReadU8(id) && in.ReadU32(one) && in.ReadU32(complemented) && in.ReadU16(port) &&
                in.ReadBit(hasPassword) && hasPassword && in.ReadU64(length) && length == 4 &&
                in.ReadBytes(password, 4) && in.ReadBit(useNat) && in.ReadU32(version));
    // The address travels with all its bits inverted, so it is inverted back before the
    // comparison.
    EXPECT_EQ(~complemented, server.binaryAddress);
    EXPECT_EQ(port, 25000);
    EXPECT_EQ(std::string(password, 4), "pass");
    EXPECT_FALSE(useNat);
    EXPECT_EQ(version, 1u);
}

TEST_F(ServicesFixture, ServerAsksTheProxyForARelay)
{
    // The first round has the proxy grant a relay port; the second answers with port 0, which
    // means there is no relay.
    for (const std::uint16_t relayPort : {std::uint16_t{41000}, std::uint16_t{0}})
    {
        proxy.relayPort = relayPort;
        ManagerHandle<NetworkManager> handle;
        NetworkManager& server = handle.Get();
        Recorder messages;
        server.SetMessageSink(&Recorder::Record, &messages);
        server.SetUseProxy(true);
        ASSERT_EQ(server.InitializeServer(2, 0, "127.0.0.1"), 0);
        // The server does not report itself initialized straight away. The message comes only
        // after the proxy has answered, so the wait is for the first message.
        ASSERT_TRUE(PumpUntil([&] { return !messages.messages.empty(); }, [&] {
            PumpServices();
            server.NetworkUpdate();
        }));
        // The number in the message tells scripts how the server can be reached: -2 when it has a
        // relay, -1 when the proxy gave none.
        EXPECT_EQ(messages.messages, std::vector<std::string>{relayPort ? "OnServerInitialized -2"
                                                                        : "OnServerInitialized -1"});
        // The index -2 asks for the relay's address and port. After a refusal the port is 0, while
        // the address is still the proxy's.
        EXPECT_EQ(server.GetPort(-2), relayPort);
        EXPECT_EQ(server.GetIPAddress(-2), "127.0.0.1");
    }
}

TEST_F(ServicesFixture, ClientJoinsAServerThroughNatPunchthrough)
{
    ManagerPair<NetworkManager> pair;
    NetworkManager& server = pair.server;
    NetworkManager& client = pair.client;
    Recorder& serverMessages = pair.serverMessages;
    Recorder& clientMessages = pair.clientMessages;
    ASSERT_EQ(server.InitializeServer(2, 0, nullptr, true), 0);
    const auto pump = [&] {
        PumpServices();
        server.NetworkUpdate();
        client.NetworkUpdate();
    };
    // The facilitator must know the server before the client asks for it by GUID; an unknown GUID
    // ends in the failure that NatFailuresReachScripts checks.
    ASSERT_TRUE(PumpUntil([&] { return !facilitator.FirstClient().IsUnassigned(); }, pump));
    ASSERT_EQ(client.ConnectThroughNAT(server.GetPeer().GetMyGUID(), ""), 0);
    EXPECT_TRUE(client.GetUseNat());
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }, pump));
    // The client has to end up on the server's own port, which shows that it is connected to the
    // server and not to the facilitator.
    EXPECT_EQ(client.GetServerAddress().port, server.GetPeer().GetBoundPort());
    EXPECT_TRUE(clientMessages.Has("OnConnectedToServer"));
    EXPECT_TRUE(serverMessages.Has("OnPlayerConnected 1"));
}

TEST_F(ServicesFixture, NatFailuresReachScripts)
{
    ManagerHandle<NetworkManager> handle;
    NetworkManager& client = handle.Get();
    Recorder messages;
    client.SetMessageSink(&Recorder::Record, &messages);
    // Nobody registers this GUID. The call still returns 0, because the failure is only known once
    // the facilitator has answered.
    ASSERT_EQ(client.ConnectThroughNAT(NetKit::GUID{4242}, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return !messages.messages.empty(); }, [&] {
        PumpServices();
        client.NetworkUpdate();
    }));
    EXPECT_EQ(messages.messages, std::vector<std::string>{"OnFailedToConnect 69"});
    EXPECT_TRUE(capture.Contains("NAT target 4242 not connected to NAT facilitator 127.0.0.1:"));

    // A plain connection gives NAT up before it starts.
    ASSERT_TRUE(client.IsNatClientAttached());
    // The tester's port merely serves as a local address to connect to. The flags are checked
    // without pumping, so NAT must already be given up when the call returns.
    EXPECT_EQ(client.ConnectToServer("127.0.0.1", tester.GetPort(), ""), 0);
    EXPECT_FALSE(client.GetUseNat());
    EXPECT_FALSE(client.IsNatClientAttached());
}

TEST_F(ServicesFixture, PingedAddressesConnectToTheFirstThatAnswers)
{
    ManagerPair<NetworkManager> pair;
    NetworkManager& server = pair.server;
    NetworkManager& client = pair.client;
    ASSERT_EQ(server.InitializeServer(2, 0, "127.0.0.1"), 0);
    const std::vector<std::string> addresses{"127.0.0.2", "127.0.0.1"};
    ASSERT_EQ(client.ConnectToServer(addresses, server.GetPeer().GetBoundPort(), ""), 0);
    // While pings are out the attempt is pending. A pong picks the address and starts the real
    // connection.
    EXPECT_TRUE(client.IsNatConnectPending());
    ASSERT_TRUE(PumpUntil([&] { return client.IsClient(); }, [&] {
        server.NetworkUpdate();
        client.NetworkUpdate();
    }));
    EXPECT_FALSE(client.IsNatConnectPending());
    EXPECT_TRUE(capture.Contains("Received pong from 127.0.0.1:"));
}

TEST_F(ServicesFixture, NoPongWithinFiveSecondsFailsWithMinusFive)
{
    std::uint16_t closedPort = 0;
    {
        // Started and destroyed only to learn a port that was free a moment ago, so that nothing
        // is likely to answer pings sent to it.
        Peer gone;
        ASSERT_EQ(gone.Startup(0, 1, 0, "127.0.0.1"), StartupResult::Started);
        closedPort = gone.GetBoundPort();
    }
    ManagerHandle<NetworkManager> handle;
    NetworkManager& client = handle.Get();
    Recorder messages;
    client.SetMessageSink(&Recorder::Record, &messages);
    ASSERT_EQ(client.ConnectToServer(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, closedPort, ""), 0);
    // Five seconds exactly are still within the limit, so twenty updates bring no message. The
    // sixth second is what makes the attempt fail.
    clock.AdvanceSeconds(5);
    for (int i = 0; i < 20; ++i)
        client.NetworkUpdate();
    EXPECT_TRUE(messages.messages.empty());
    clock.AdvanceSeconds(1);
    client.NetworkUpdate();
    EXPECT_EQ(messages.messages, std::vector<std::string>{"OnFailedToConnect -5"});
    EXPECT_TRUE(capture.Contains("Unable to connect internally to NAT target(s), no response."));
    EXPECT_FALSE(client.IsNatConnectPending());
}

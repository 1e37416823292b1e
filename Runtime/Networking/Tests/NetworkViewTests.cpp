#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

std::uint64_t s_Ticks = 0;
std::uint64_t SteppedClock(void*)
{
    return s_Ticks;
}

int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

NetworkManager* MakeManager()
{
    return static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
}

// A server and a client manager joined over 127.0.0.1, each with its own
// copy of one transform view (scene id 1, the server's); time steps a frame of
// 0.1 s, more than the send interval of 1/15 s.
struct ViewPair : testing::Test
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    NetworkView* serverView = nullptr;
    NetworkView* clientView = nullptr;

    void SetUp() override
    {
        StartObjectModel();
        s_Ticks = 0;
        SetTimeSinceStartupClock(&SteppedClock, nullptr);
        server = MakeManager();
        client = MakeManager();
        ASSERT_EQ(server->InitializeServer(2, 0, "127.0.0.1"), 0);
        ASSERT_EQ(client->ConnectToServer("127.0.0.1", server->GetPeer().GetBoundPort(), ""), 0);
        for (int round = 0; round < 200000 && !client->IsClient(); ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
        }
        ASSERT_TRUE(client->IsClient());
        serverView = MakeView(*server, NetworkViewID::Scene(1, 0));
        clientView = MakeView(*client, NetworkViewID::Scene(1, 0));
    }

    void TearDown() override
    {
        SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
        DestroyObjectHighLevel(client);
        DestroyObjectHighLevel(server);
        SetTimeSinceStartupClock(nullptr, nullptr);
        StopObjectModel();
    }

    // A view joins the manager in slot 13 when it is added.
    static NetworkView* MakeView(NetworkManager& manager, const NetworkViewID& id)
    {
        SetGlobalManager(ManagerContext::kNetworkManager, &manager);
        GameObject& object = CreateGameObject("Networked", {"Transform", "NetworkView"});
        auto* view = object.QueryComponent<NetworkView>();
        view->SetObserved(object.QueryComponent<Transform>());
        view->SetViewID(id);
        SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
        return view;
    }

    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObjectPtr()->QueryComponent<Transform>(); }

    // One frame's time, then both sides pump (bounded) until what was sent
    // has arrived; the clock stands still meanwhile, so nothing more is sent.
    void Frame()
    {
        s_Ticks += 100'000'000;
        Pump();
    }
    void Pump()
    {
        for (int round = 0; round < 2000; ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
        }
    }
};

} // namespace

TEST_F(ViewPair, ReliableDeltaSendsInitialStateThenOnlyChanges)
{
    ScopedLogCapture capture;
    server->SetDebugLevel(2);
    TransformOf(*serverView).SetLocalPosition(Vector3f(1, 2, 3));
    Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(1, 2, 3));
    Frame();
    Frame();
    TransformOf(*serverView).SetLocalPosition(Vector3f(1, 5, 3));
    Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(1, 5, 3));
    const auto lines = capture.GetMessages();
    EXPECT_EQ(CountLines(lines, "Sending generic initial state update"), 1);
    EXPECT_EQ(CountLines(lines, "Sending generic state update"), 1);
}

TEST_F(ViewPair, UnreliableModeSendsEveryTime)
{
    ScopedLogCapture capture;
    server->SetDebugLevel(2);
    serverView->SetStateSynchronization(NetworkView::kUnreliableBruteForce);
    clientView->SetStateSynchronization(NetworkView::kUnreliableBruteForce);
    TransformOf(*serverView).SetLocalPosition(Vector3f(4, 0, 0));
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(4, 0, 0));
    const auto lines = capture.GetMessages();
    EXPECT_EQ(CountLines(lines, "Sending generic initial state update"), 1);
    EXPECT_EQ(CountLines(lines, "Sending generic state update"), 3);
}

TEST_F(ViewPair, OutOfScopeGetsNothingAndBackInResumesWithoutNewInitialState)
{
    ScopedLogCapture capture;
    server->SetDebugLevel(2);
    Frame();
    const int slot = server->GetPlayerTable().at(0).slotIndex;
    serverView->SetScope(slot, false);
    TransformOf(*serverView).SetLocalPosition(Vector3f(7, 0, 0));
    Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(0, 0, 0));
    serverView->SetScope(slot, true);
    Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(7, 0, 0));
    const auto lines = capture.GetMessages();
    EXPECT_EQ(CountLines(lines, "Sending generic initial state update"), 1);
    EXPECT_EQ(CountLines(lines, "Sending generic state update"), 1);
    // A slot the view never saw is in scope, and extends the set.
    EXPECT_TRUE(serverView->IsInScope(9));
}

TEST_F(ViewPair, ZeroSendRateNeverSends)
{
    server->SetSendrate(0.0f);
    TransformOf(*serverView).SetLocalPosition(Vector3f(1, 1, 1));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(TransformOf(*clientView).GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(ViewPair, StateIsTakenOnlyFromWhoMaySpeakForTheView)
{
    ScopedLogCapture capture;
    // The client owns id 60 (its first batch): its copy sends, the server's
    // copy takes it.
    NetworkView* ownedByClient = MakeView(*client, NetworkViewID::Allocated(60));
    NetworkView* serverCopy = MakeView(*server, NetworkViewID::Allocated(60));
    TransformOf(*ownedByClient).SetLocalPosition(Vector3f(3, 3, 3));
    Frame();
    EXPECT_EQ(TransformOf(*serverCopy).GetLocalPosition(), Vector3f(3, 3, 3));

    // The client's state for the server's scene view is dropped by the server,
    // and the server's state for the client's own view by the client.
    NetKit::BitStream stream;
    TransformOf(*clientView).SetLocalPosition(Vector3f(9, 9, 9));
    clientView->PackState(stream, nullptr, nullptr, NetworkManager::kMsgStateUpdateInitial);
    ASSERT_TRUE(client->GetPeer().Send(stream.GetData(), stream.GetNumberOfBytesUsed(), NetKit::PacketPriority::High,
                                       NetKit::PacketReliability::ReliableOrdered, 0, client->GetServerAddress(),
                                       false));
    serverCopy->PackState(stream, nullptr, nullptr, NetworkManager::kMsgStateUpdateInitial);
    ASSERT_TRUE(server->GetPeer().Send(stream.GetData(), stream.GetNumberOfBytesUsed(), NetKit::PacketPriority::High,
                                       NetKit::PacketReliability::ReliableOrdered, 0,
                                       server->GetPlayerAddress(1), false));
    Pump();
    EXPECT_EQ(TransformOf(*serverView).GetLocalPosition(), Vector3f(0, 0, 0));
    const auto lines = capture.GetMessages();
    EXPECT_EQ(CountLines(lines, "who does not own it. Packet was ignored."), 1);
    EXPECT_EQ(CountLines(lines, "State update for an object this players owns has been received."), 1);
}

TEST_F(ViewPair, AViewIDTheWireCannotCarryIsRefused)
{
    for (const NetworkViewID bad : {NetworkViewID::Allocated(536870912), NetworkViewID::Scene(16384, 0),
                                    NetworkViewID::Scene(1, 32768)})
    {
        ScopedLogCapture capture;
        clientView->SetViewID(bad);
        EXPECT_EQ(clientView->GetViewID(), NetworkViewID::Scene(1, 0)) << bad.ToString();
        EXPECT_TRUE(capture.Contains("cannot be sent over the network")) << bad.ToString();
    }
}

TEST(NetworkViewSceneIDs, EditedSceneViewsNumberThemselvesAndADuplicateIsRenumbered)
{
    StartObjectModel();
    auto* manager = MakeManager();
    SetGlobalManager(ManagerContext::kNetworkManager, manager);
    {
        ScopedLogCapture capture;
        NetworkView* first = CreateGameObject("A", {"Transform", "NetworkView"}).QueryComponent<NetworkView>();
        NetworkView* second = CreateGameObject("B", {"Transform", "NetworkView"}).QueryComponent<NetworkView>();
        // As an edited scene's load finishes them: active, unassigned ids.
        SetIsPlaying(false);
        first->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        second->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        EXPECT_EQ(first->GetViewID(), NetworkViewID::Scene(1, 0));
        EXPECT_EQ(second->GetViewID(), NetworkViewID::Scene(2, 0));

        // Loaded again with the first one's id: renumbered past the largest,
        // and stamped with the current level prefix.
        second->SetViewID(NetworkViewID::Scene(1, 0));
        manager->SetLevelPrefix(5);
        second->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        EXPECT_EQ(second->GetViewID(), NetworkViewID::Scene(2, 5));
        EXPECT_TRUE(capture.Contains("Fixing invalid scene view ID SceneID: 1 Level Prefix: 0"));

        // A playing world keeps what was loaded.
        SetIsPlaying(true);
        second->SetViewID(NetworkViewID::Scene(1, 0));
        second->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
        EXPECT_EQ(second->GetViewID(), NetworkViewID::Scene(1, 5));
    }
    SetGlobalManager(ManagerContext::kNetworkManager, nullptr);
    DestroyObjectHighLevel(manager);
    StopObjectModel();
}

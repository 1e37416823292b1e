// A server's network update with 100 synchronised transform views and one
// client over 127.0.0.1, every view moving each frame, beside sending the
// same 100 state messages through the kit directly. The client drains what
// arrives in both.
//
// Aim: the update within 2x the raw sends.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Runs a server and a client in one thread over a loopback connection and times two ways of
// sending the views' changes. GetScene builds the connection and the views on first use, and
// records the messages that one update delivers to the client. The first benchmark moves the
// transforms and lets the server produce its messages; the second sends the recorded bytes again
// through the server's peer. Both then drain the client, so the receiving side is part of both
// times. The clock is stepped by hand, so network updates do not depend on how fast the loop runs.
constexpr int kViews = 100;

// Moves only when a pass or a benchmark iteration adds to it; SteppedClock hands it out as the
// current time.
std::uint64_t s_Ticks = 0;
std::uint64_t SteppedClock(void*)
{
    return s_Ticks;
}

// The state both benchmarks share: the two ends of the connection, the transforms to move, and in
// captured the raw bytes of the messages the client received in the second setup pass.
struct Scene
{
    NetworkManager* server = nullptr;
    NetKit::Peer client;
    NetKit::SystemAddress serverAddress;
    std::vector<Transform*> transforms;
    std::vector<std::vector<std::uint8_t>> captured;
};

Scene* s_Scene = nullptr;

void Drain(NetKit::Peer& peer)
{
    while (peer.Receive())
    {
    }
}

// Builds the scene once and returns the same one afterwards, so both benchmarks use one connection
// and one set of views. They call it before their timed loops, which keeps the setup out of the
// results.
Scene& GetScene()
{
    if (s_Scene != nullptr)
        return *s_Scene;
    s_Scene = new Scene();
    Scene& scene = *s_Scene;
    SetTimeSinceStartupClock(&SteppedClock, nullptr);
    scene.server = static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    scene.server->InitializeServer(2, 0, "127.0.0.1");
    scene.client.Startup(0, 1, 0);
    scene.client.Connect("127.0.0.1", scene.server->GetPeer().GetBoundPort(), "");
    std::unique_ptr<NetKit::Packet> accepted;
    // Both ends live on this thread, so the server has to be updated between the client's polls
    // for the connection to advance. The round limit keeps a failed connection from looping
    // forever.
    for (int round = 0; round < 200000 && !accepted; ++round)
    {
        scene.server->NetworkUpdate();
        accepted = scene.client.Receive();
    }
    scene.serverAddress = accepted->systemAddress;
    const std::uint8_t init[] = {131, 0, 0, 0, 1};
    scene.client.Send(init, sizeof init, NetKit::PacketPriority::High, NetKit::PacketReliability::ReliableOrdered, 0,
                      scene.serverAddress, false);
    // The client's message takes effect only once the server has processed it, so the server is
    // updated until it counts a connection. The views are created after that.
    for (int round = 0; round < 200000 && scene.server->GetConnectionCount() == 0; ++round)
    {
        scene.server->NetworkUpdate();
        Drain(scene.client);
    }
    SetGlobalManager(ManagerContext::kNetworkManager, scene.server);
    for (int i = 0; i < kViews; ++i)
    {
        GameObject& object = CreateGameObject("Synced", {"Transform", "NetworkView"});
        auto* view = object.QueryComponent<NetworkView>();
        scene.transforms.push_back(object.QueryComponent<Transform>());
        view->SetObserved(scene.transforms.back());
        // View numbers run from 1 to 100, so no two views share one and 0 is not used.
        view->SetViewID(NetworkViewID::Scene(static_cast<std::uint32_t>(i + 1), 0));
    }
    // The first pass sends the initial states; the second the deltas that
    // the raw sends repeat.
    for (int pass = 0; pass < 2; ++pass)
    {
        // x is 0 in the first pass and 1 in the second, so each view has a change to send when the
        // messages are recorded.
        for (Transform* transform : scene.transforms)
            transform->SetLocalPosition(Vector3f(static_cast<float>(pass), 1.0f, 2.0f));
        s_Ticks += 100'000'000;
        scene.server->NetworkUpdate();
        // The clock stands still in these rounds. They give the messages of the update above time
        // to cross the loopback connection before the next pass, and keep late packets of pass 0
        // out of captured.
        for (int round = 0; round < 1000; ++round)
        {
            scene.server->NetworkUpdate();
            while (auto packet = scene.client.Receive())
                if (pass == 1)
                    scene.captured.push_back(packet->data);
        }
    }
    return scene;
}

void BM_NetworkUpdateOfViews(benchmark::State& state)
{
    Scene& scene = GetScene();
    float step = 2.0f;
    for (auto _ : state)
    {
        // Each iteration needs a new x, as an unmoved transform would leave the view without a
        // change to send.
        step += 1.0f;
        for (Transform* transform : scene.transforms)
            transform->SetLocalPosition(Vector3f(step, 1.0f, 2.0f));
        s_Ticks += 100'000'000;
        scene.server->NetworkUpdate();
        scene.server->GetPeer().Receive();
        Drain(scene.client);
    }
}
BENCHMARK(BM_NetworkUpdateOfViews);

void BM_RawKitSends(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Looked up once before the loop, so the timed part holds only the sends and the receiving.
    const NetKit::SystemAddress clientAddress = scene.server->GetPlayerAddress(1);
    for (auto _ : state)
    {
        for (const std::vector<std::uint8_t>& bytes : scene.captured)
            scene.server->GetPeer().Send(bytes.data(), bytes.size(), NetKit::PacketPriority::High,
                                         NetKit::PacketReliability::ReliableOrdered, 0, clientAddress, false);
        scene.server->GetPeer().Receive();
        Drain(scene.client);
    }
}
BENCHMARK(BM_RawKitSends);
} // namespace

int main(int argc, char** argv)
{
    StartMainThreadMemory();
    // The registry and the classes must exist before GetScene can produce the manager and the game
    // objects. The scene itself waits until a benchmark asks for it.
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_NetworkUpdateOfViews", "BM_RawKitSends", "aim within 2x");
    benchmark::Shutdown();
    return 0;
}

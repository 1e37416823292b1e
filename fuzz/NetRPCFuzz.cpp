// Arbitrary remote procedure calls and state updates for a server's view:
// the first byte picks the built-in call (instantiate, destroy, batch
// request), a script call, or a state update of either kind; the rest is
// the payload (an instantiation's fields are read whole). Nothing may read past it, and no count from it may take more
// room than it holds.

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
NetworkManager* s_Manager = nullptr;
NetworkView* s_View = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    s_Manager = static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    s_Manager->InitializeServer(2, 0, "127.0.0.1");
    s_Manager->RegisterRPC("Fuzz");
    SetGlobalManager(ManagerContext::kNetworkManager, s_Manager);
    GameObject& object = CreateGameObject("Fuzzed", {"Transform", "NetworkView"});
    s_View = object.QueryComponent<NetworkView>();
    s_View->SetObserved(object.QueryComponent<Transform>());
    s_View->SetViewID(NetworkViewID::Scene(1, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScopedLogCapture capture;
    static const char* const kNames[] = {"__RPCNetworkInstantiate", "__RPCNetworkDestroy", "__RPCRequestViewIDBatch",
                                         "__RPCReceiveViewIDBatch", "Fuzz"};
    const std::uint8_t pick = data[0] % 7;
    NetKit::BitStream payload(data + 1, size - 1);
    if (pick == 0)
    {
        // Read whole, up to the prefab look-up (no prefabs here).
        (void)s_Manager->NetworkInstantiateFromStream(payload, NetKit::SystemAddress{0x7F000001u, 40000}, 0);
        return 0;
    }
    if (pick < 5)
    {
        NetKit::BitStream packet;
        NetKit::WriteRPCPacket(packet, kNames[pick], payload, 0);
        std::string error;
        (void)s_Manager->GetPeer().HandleRPCPacket(packet.GetData(), packet.GetNumberOfBytesUsed(),
                                                   NetKit::SystemAddress{0x7F000001u, 40000}, error);
        s_Manager->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), ~0u);
        return 0;
    }
    s_View->SetStateSynchronization((data[0] & 8) != 0 ? NetworkView::kUnreliableBruteForce
                                                       : NetworkView::kReliableDeltaCompressed);
    s_View->ReceiveState(payload, NetworkMessageInfo{},
                         pick == 5 ? NetworkManager::kMsgStateUpdateInitial : NetworkManager::kMsgStateUpdate);
    return 0;
}

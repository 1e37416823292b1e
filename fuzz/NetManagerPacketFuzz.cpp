// Arbitrary packets dispatched by a network manager that is a server (first
// byte even) or a client, with the sender standing as the proxy in use when
// the first byte's bit 1 is set, so relayed messages are read too. Nothing
// may read past a packet; the player table grows by at most one row a packet.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Networking/NetworkManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScopedLogCapture capture;
    auto& manager = *static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // No scene here: script messages go nowhere.
    manager.SetMessageSink(nullptr, nullptr);
    const NetKit::SystemAddress sender{0x7F000001u, 40000};
    if ((data[0] & 1) == 0 && manager.InitializeServer(2, 0, "127.0.0.1") != 0)
    {
        DestroyObjectHighLevel(&manager);
        return 0;
    }
    if (data[0] & 2)
        manager.SetConnectedProxy(sender);
    auto packet = std::make_unique<NetKit::Packet>();
    packet->systemAddress = sender;
    packet->data.assign(data + 1, data + size);
    const int before = manager.GetConnectionCount();
    manager.DispatchPacket(std::move(packet));
    if (manager.GetConnectionCount() > before + 1)
        std::abort();
    DestroyObjectHighLevel(&manager);
    return 0;
}

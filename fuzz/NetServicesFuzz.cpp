// Arbitrary bytes from the layer's outside services. The first byte picks
// the reader: a table-database reply read as a table, a packet handed to the
// master-server interface (as a server's or a client's), or a reply handed
// to a connection tester in a NAT type or a port test. The rest is the
// packet. Nothing may read past it; a table never holds more rows than the
// packet has bytes; no host has more than ten addresses a 16-byte entry.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/TableDatabase.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

NetworkManager* s_Network = nullptr;
MasterServerInterface* s_Master = nullptr;

void ReadTable(const std::uint8_t* data, std::size_t size)
{
    NetKit::BitStream in(data, size);
    NetKit::Table table;
    (void)NetKit::DeserializeTable(in, table);
    Check(table.rows.size() <= size);
    for (const NetKit::TableRow& row : table.rows)
    {
        Check(row.cells.size() == table.columns.size());
        for (const NetKit::TableCell& cell : row.cells)
            Check(std::isfinite(cell.number) && cell.bytes.size() <= size);
    }
}

void HandToMasterServer(const std::uint8_t* data, std::size_t size, bool asServer)
{
    // A server follows a redirect by connecting to it: the address is the
    // input's, and the fuzzer sends nothing off this machine.
    if (data[0] == 201)
        asServer = false;
    if (asServer != s_Network->IsServer())
    {
        s_Network->Disconnect(0, true);
        if (asServer && s_Network->InitializeServer(2, 0, "127.0.0.1") != 0)
            return;
    }
    NetKit::Packet packet;
    packet.systemAddress = {0x7F000001u, 40001};
    packet.data.assign(data, data + size);
    s_Master->ProcessPacket(packet);
    // Only a host list reply makes the list anew: another packet leaves the
    // one an earlier input made.
    if (data[0] == NetKit::ID_DATABASE_QUERY_REPLY)
        for (const HostData& host : s_Master->GetHostList())
            Check(host.IP.size() <= size / 16);
}

void HandToTester(const std::uint8_t* data, std::size_t size, int testMode)
{
    // A tester address nobody answers: only the packet given is read.
    ConnectionTester tester(*s_Network, {0x7F000001u, 9}, testMode);
    auto packet = std::make_unique<NetKit::Packet>();
    packet->systemAddress = tester.GetAddress();
    packet->data.assign(data, data + size);
    tester.GetPeer().QueuePacket(std::move(packet));
    const int status = tester.Update();
    Check(status == -1 || status == -2 || status == 2 || status == 3 || (status >= 5 && status <= 8));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    // Every service is looked for on this machine only.
    NetworkServiceSettings& services = GetNetworkServiceSettings();
    for (NetworkServiceSettings::Service* service :
         {&services.facilitator, &services.proxy, &services.tester, &services.masterServer})
        *service = {"127.0.0.1", 9};
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
    s_Network = static_cast<NetworkManager*>(
        Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    s_Master = static_cast<MasterServerInterface*>(
        Produce(MasterServerInterface::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    // No scene here: script messages go nowhere.
    s_Network->SetMessageSink(nullptr, nullptr);
    s_Master->SetMessageSink(nullptr, nullptr);
    SetGlobalManager(ManagerContext::kNetworkManager, s_Network);
    SetGlobalManager(ManagerContext::kMasterServerInterface, s_Master);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ScopedLogCapture capture;
    const std::uint8_t choice = data[0] % 5;
    data += 1;
    size -= 1;
    switch (choice)
    {
    case 0: ReadTable(data, size); break;
    case 1: HandToMasterServer(data, size, false); break;
    case 2: HandToMasterServer(data, size, true); break;
    case 3: HandToTester(data, size, 1); break;
    default: HandToTester(data, size, 2); break;
    }
    return 0;
}

// Seeds of the networking targets, written with the kit's and the layer's
// own writers (bit streams, view ids, the state packer, calls, tables and
// the handshake) in the layouts the engine sends:
//   netpeer          handshake requests and answers, pings, pongs, probes,
//                    the facilitator's messages and ping answers
//   netpacket        packed states (every field kind, four rounds), kit
//                    strings and view ids
//   netmanagerpacket client init, player id with its view id batches,
//                    removed calls, calls with their headers, state updates
//                    with the timestamp, relayed messages and kit events
//   netrpc           an instantiation, view id batches, a destroy, a script
//                    call and state updates of a transform
//   netservices      table replies, master-server messages (host list,
//                    identifier, redirect, text) and tester replies

#include "fuzz/FuzzSeeds.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Peer.h"
#include "Platform/NetKit/TableDatabase.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkStatePacker.h"
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace FuzzSeeds
{
namespace
{
using NetKit::BitStream;

Bytes Of(const BitStream& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Bytes behind a lead byte and a length byte (the facilitator target).
Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The packed fields the netpacket target reads, four rounds of them.
void WriteStateRounds(NetworkStatePacker& packer, int seed)
{
    for (int round = 0; round < 4; ++round)
    {
        bool b = (round + seed) % 2 == 0;
        char c = char('a' + round);
        short s = short(-300 * round);
        int i = 70000 * (round + 1);
        float f = 0.25f * float(round);
        Vector3f v(1.0f, -2.0f, 3.5f * float(round));
        Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
        NetworkViewID id = round % 2 == 0 ? NetworkViewID::Scene(std::uint32_t(round + 1), 2)
                                          : NetworkViewID::Allocated(std::uint32_t(1000 + round));
        std::string text = round == 0 ? std::string() : "state " + std::to_string(round);
        std::uint8_t block[5] = {1, 2, 3, std::uint8_t(round), 5};
        NetworkTransformState transforms[2];
        transforms[0].position = Vector3f(1, 2, 3);
        transforms[1].scale = Vector3f(2, 2, 2);
        packer.Serialize(b);
        packer.Serialize(c);
        packer.Serialize(s);
        packer.Serialize(i);
        packer.Serialize(f, 0.01f);
        packer.Serialize(v, 0.0f);
        packer.Serialize(q, 0.1f);
        packer.Serialize(id);
        packer.Serialize(text);
        packer.Serialize(block, sizeof block);
        packer.SerializeTransforms(transforms, 1e-5f, 1e-4f, 1e-5f);
    }
}

void NetPeerSeeds()
{
    const NetKit::GUID guid{0x1122334455667788ull};
    // Mode 0: requests as a connecting peer writes them.
    for (const auto& [name, password] : {std::pair<const char*, const char*>{"request", "secret"},
                                         {"request-wrong-password", "guess"},
                                         {"request-no-password", ""}})
    {
        BitStream request;
        NetKit::WriteHandshakeRequest(request, guid, password);
        Save("netpeer", name, 0, Of(request));
    }
    // Mode 1: the accepting side's answers.
    for (const auto& [name, accepted, reason] :
         {std::tuple<const char*, bool, std::uint8_t>{"accepted", true, NetKit::ID_INVALID_PASSWORD},
          {"refused-full", false, NetKit::ID_NO_FREE_INCOMING_CONNECTIONS},
          {"refused-password", false, NetKit::ID_INVALID_PASSWORD}})
    {
        BitStream answer;
        NetKit::WriteHandshakeAnswer(answer, accepted, guid, reason);
        Save("netpeer", name, 1, Of(answer));
    }
    // Mode 2: unconnected datagrams' payloads.
    BitStream ping;
    ping.WriteU8(NetKit::kUnconnectedPing);
    ping.WriteU64(123456);
    Save("netpeer", "ping", 2, Of(ping));
    BitStream pong;
    pong.WriteU8(NetKit::kUnconnectedPong);
    pong.WriteU64(123456);
    pong.WriteU64(guid.g);
    Save("netpeer", "pong", 2, Of(pong));
    for (std::uint8_t kind : {std::uint8_t(NetKit::kUnconnectedPluginFirst), std::uint8_t(NetKit::kUnconnectedPluginFirst + 1)})
    {
        BitStream probe;
        probe.WriteU8(kind);
        probe.WriteU64(guid.g);
        Save("netpeer", kind == NetKit::kUnconnectedPluginFirst ? "probe" : "probe-answer", 2, Of(probe));
    }
    // Mode 3: the facilitator's messages, then a probe from the side named.
    const std::uint64_t target = 0x0102030405060708ull;
    for (int initiator : {1, 0})
    {
        BitStream connectAt;
        connectAt.WriteU8(NetKit::kNatConnectAt);
        connectAt.WriteU32(0x7F000001u);
        connectAt.WriteU16(40000);
        connectAt.WriteU64(target);
        connectAt.WriteU8(std::uint8_t(initiator));
        BitStream probe;
        probe.WriteU8(initiator ? NetKit::kUnconnectedPluginFirst + 1 : NetKit::kUnconnectedPluginFirst);
        probe.WriteU64(target);
        const Bytes packet = Of(connectAt);
        Save("netpeer", initiator ? "connect-at-asked" : "connect-at-told", 3,
             Concat(Concat({std::uint8_t(packet.size())}, packet), Of(probe)));
    }
    BitStream unknown;
    unknown.WriteU8(NetKit::ID_NAT_TARGET_NOT_CONNECTED);
    unknown.WriteU64(target);
    Save("netpeer", "target-not-connected", 3, Concat({std::uint8_t(unknown.GetNumberOfBytesUsed())}, Of(unknown)));
    Save("netpeer", "facilitator-lost", 3, {1, NetKit::ID_CONNECTION_LOST});
    // Mode 4: echo replies; a raw socket's behind a 20-byte IP header.
    Bytes reply(20 + 64, 'X');
    reply[0] = 0x45;
    reply[20] = 0;
    reply[24] = 0x12;
    reply[25] = 0x34;
    Save("netpeer", "echo-raw", 4, Concat({1, 0x12, 0x34}, reply));
    Save("netpeer", "echo-datagram", 4, Concat({0, 0x12, 0x34}, Bytes(reply.begin() + 20, reply.end())));
}

void NetPacketSeeds()
{
    BitStream state;
    {
        NetworkStatePacker packer(state, NetworkStatePacker::Direction::Writing);
        WriteStateRounds(packer, 0);
    }
    // Byte 0 the reference's size: none.
    Save("netpacket", "state", 0, Of(state));
    BitStream fields;
    for (const char* text : {"", "a", "level", "a longer text of the kit"})
        (void)fields.WriteString(text);
    for (std::uint32_t id : {1u, 2u, 300u})
        NetworkViewID::Allocated(id).Write(fields);
    NetworkViewID::Scene(4, 1).Write(fields);
    SaveRaw("netpacket", "strings-and-ids", Of(fields));
}

// A call as the manager sends it: the kit's message 11 with a view header.
Bytes Call(const char* name, const BitStream& arguments)
{
    BitStream payload;
    NetworkManager::WriteRPCHeader(payload, NetworkViewID::Scene(1, 0), NetworkManager::kRPCAll, -1);
    payload.WriteBytes(arguments.GetData(), arguments.GetNumberOfBytesUsed());
    BitStream packet;
    NetKit::WriteRPCPacket(packet, name, payload, 5000);
    return Of(packet);
}

Bytes StateUpdate(std::uint8_t id, const NetworkViewID& view)
{
    BitStream out;
    out.WriteU8(NetworkManager::kTimestampMarker);
    out.WriteU64(5000);
    out.WriteU8(id);
    view.Write(out);
    NetworkStatePacker packer(out, NetworkStatePacker::Direction::Writing);
    NetworkTransformState transform;
    transform.position = Vector3f(1, 2, 3);
    packer.SerializeTransforms(std::span<NetworkTransformState>(&transform, 1), 1e-5f, 1e-4f, 1e-5f);
    return Of(out);
}

void NetManagerPacketSeeds()
{
    // Lead byte: bit 0 a client, bit 1 the sender is the proxy.
    BitStream init;
    init.WriteU8(NetworkManager::kMsgClientInit);
    init.WriteU32(1);
    Save("netmanagerpacket", "client-init", 0, Of(init));
    BitStream player;
    player.WriteU8(NetworkManager::kMsgSetPlayerID);
    player.WriteU32(1);
    player.WriteU32(0);
    player.WriteU32(1);
    player.WriteU32(50);
    player.WriteU32(2);
    player.WriteU32(50);
    player.WriteU32(100);
    Save("netmanagerpacket", "set-player-id", 1, Of(player));
    BitStream remove;
    remove.WriteU8(NetworkManager::kMsgRemoveRPCs);
    remove.WriteU32(1);
    NetworkViewID::Allocated(7).Write(remove);
    remove.WriteU32(~0u);
    Save("netmanagerpacket", "remove-rpcs", 0, Of(remove));
    BitStream arguments;
    arguments.WriteU32(42);
    Save("netmanagerpacket", "rpc", 0, Call("__RPCNetworkDestroy", arguments));
    Save("netmanagerpacket", "state-update", 1, StateUpdate(NetworkManager::kMsgStateUpdate, NetworkViewID::Scene(1, 0)));
    Save("netmanagerpacket", "state-initial", 1,
         StateUpdate(NetworkManager::kMsgStateUpdateInitial, NetworkViewID::Allocated(3)));
    BitStream relayed;
    relayed.WriteU8(NetworkManager::kMsgRelayed);
    relayed.WriteU32(~0x7F000001u);
    relayed.WriteU16(40001);
    relayed.WriteBytes(init.GetData(), init.GetNumberOfBytesUsed());
    Save("netmanagerpacket", "relayed", 2, Of(relayed));
    BitStream proxy;
    proxy.WriteU8(NetworkManager::kMsgProxyInit);
    proxy.WriteU32(1);
    proxy.WriteU16(40002);
    Save("netmanagerpacket", "proxy-init", 2, Of(proxy));
    for (std::uint8_t event : {NetKit::ID_NEW_INCOMING_CONNECTION, NetKit::ID_CONNECTION_REQUEST_ACCEPTED,
                               NetKit::ID_DISCONNECTION_NOTIFICATION, NetKit::ID_CONNECTION_LOST})
        Save("netmanagerpacket", "event-" + std::to_string(event), event == NetKit::ID_NEW_INCOMING_CONNECTION ? 0 : 1,
             {event});
}

void NetRPCSeeds()
{
    // 0: an instantiation's fields as Network.Instantiate packs them.
    BitStream instantiate;
    {
        NetworkStatePacker packer(instantiate, NetworkStatePacker::Direction::Writing);
        int group = 0, count = 2;
        int words[4] = {1, 2, 3, 4};
        char component = 4;
        Vector3f position(1, 2, 3);
        Quaternionf rotation(0, 0, 0, 1);
        packer.Serialize(group);
        for (int& word : words)
            packer.Serialize(word);
        packer.Serialize(component);
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        packer.Serialize(count);
        for (std::uint32_t id : {11u, 12u})
        {
            NetworkViewID view = NetworkViewID::Allocated(id);
            packer.Serialize(view);
        }
    }
    Save("netrpc", "instantiate", 0, Of(instantiate));
    // 1: a destroy names its view.
    BitStream destroy;
    NetworkViewID::Allocated(11).Write(destroy);
    Save("netrpc", "destroy", 1, Of(destroy));
    Save("netrpc", "request-batch", 2, {});
    BitStream batch;
    batch.WriteU32(200);
    Save("netrpc", "receive-batch", 3, Of(batch));
    // 4: a script call with its header and arguments.
    BitStream call;
    NetworkManager::WriteRPCHeader(call, NetworkViewID::Scene(1, 0), NetworkManager::kRPCAll, -1);
    call.WriteU32(7);
    (void)call.WriteString("hello");
    Save("netrpc", "script-call", 4, Of(call));
    // 5 and 6: a transform's state, brute force (bit 3) and delta.
    for (std::uint8_t pick : {std::uint8_t(5), std::uint8_t(6), std::uint8_t(5 + 7 + 8)})
    {
        BitStream state;
        {
            NetworkStatePacker packer(state, NetworkStatePacker::Direction::Writing);
            NetworkTransformState transform;
            transform.position = Vector3f(4, 5, 6);
            transform.scale = Vector3f(1, 1, 1);
            packer.SerializeTransforms(std::span<NetworkTransformState>(&transform, 1), 1e-5f, 1e-4f, 1e-5f);
        }
        Save("netrpc", "state-" + std::to_string(pick), pick, Of(state));
    }
}

void NetServicesSeeds()
{
    // 0: a table reply as the table store writes it.
    NetKit::Table table;
    table.columns = {{"name", NetKit::CellType::Text}, {"score", NetKit::CellType::Numeric},
                     {"blob", NetKit::CellType::Binary}};
    for (std::uint32_t row = 0; row < 3; ++row)
    {
        NetKit::TableRow r;
        r.rowId = row + 1;
        r.cells.resize(3);
        r.cells[0].Set("player " + std::to_string(row));
        r.cells[1].Set(double(row) * 1.5);
        if (row != 1)
            r.cells[2].SetBinary("\x01\x02\x03", 3);
        table.rows.push_back(r);
    }
    BitStream tableBytes;
    NetKit::SerializeTable(table, tableBytes);
    Save("netservices", "table", 0, Of(tableBytes));
    // 1 and 2: the master server's host list reply, to a client and a server.
    NetKit::Table hosts;
    const NetKit::CellType kinds[] = {NetKit::CellType::Numeric, NetKit::CellType::Numeric, NetKit::CellType::Numeric,
                                      NetKit::CellType::Text,    NetKit::CellType::Numeric, NetKit::CellType::Text,
                                      NetKit::CellType::Numeric, NetKit::CellType::Numeric, NetKit::CellType::Numeric,
                                      NetKit::CellType::Binary,  NetKit::CellType::Numeric, NetKit::CellType::Text,
                                      NetKit::CellType::Text};
    for (std::size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i)
        hosts.columns.push_back({"c" + std::to_string(i), kinds[i]});
    NetKit::TableRow host;
    host.rowId = 9;
    host.cells.resize(hosts.columns.size());
    host.cells[3].Set("Game");
    host.cells[4].Set(1.0);
    host.cells[5].Set("Room");
    host.cells[6].Set(2.0);
    host.cells[7].Set(8.0);
    host.cells[8].Set(0.0);
    std::string addresses(32, '\0');
    addresses.replace(0, 9, "127.0.0.1");
    addresses.replace(16, 9, "127.0.0.2");
    host.cells[9].SetBinary(addresses.data(), addresses.size());
    host.cells[10].Set(25000.0);
    host.cells[11].Set("a comment");
    host.cells[12].Set("1234");
    hosts.rows.push_back(host);
    BitStream reply;
    reply.WriteU8(NetKit::ID_DATABASE_QUERY_REPLY);
    NetKit::SerializeTable(hosts, reply);
    Save("netservices", "host-list", 1, Of(reply));
    BitStream identifier;
    identifier.WriteU8(200);
    identifier.WriteU32(77);
    Save("netservices", "identifier", 2, Of(identifier));
    BitStream message;
    message.WriteU8(202);
    message.WriteU32(5);
    message.WriteBytes(reinterpret_cast<const std::uint8_t*>("hello"), 5);
    Save("netservices", "message", 1, Of(message));
    // A redirect names this machine only.
    BitStream redirect;
    redirect.WriteU8(201);
    redirect.WriteU32(~0x7F000001u);
    redirect.WriteU16(9);
    redirect.WriteU32(~0x7F000001u);
    redirect.WriteU16(9);
    Save("netservices", "redirect", 1, Of(redirect));
    for (std::uint8_t event : {std::uint8_t(NetKit::ID_CONNECTION_REQUEST_ACCEPTED),
                               std::uint8_t(NetKit::ID_CONNECTION_LOST), std::uint8_t(NetKit::ID_DATABASE_UNKNOWN_TABLE)})
        Save("netservices", "master-" + std::to_string(event), 1, {event, 0});
    // 3 and 4: the tester's replies, a NAT type and the port test's.
    Save("netservices", "nat-type", 3, {NetKit::ID_NAT_TYPE_DETECTION_RESULT, 2});
    Save("netservices", "tester-accepted", 4, {NetKit::ID_CONNECTION_REQUEST_ACCEPTED, 0});
    Save("netservices", "tester-done", 4, {254, 0});
}
} // namespace

void NetSeeds()
{
    NetPeerSeeds();
    NetPacketSeeds();
    NetManagerPacketSeeds();
    NetRPCSeeds();
    NetServicesSeeds();
}
} // namespace FuzzSeeds

// The net kit below the packet layer, over loopback, and the ping thread's
// reading of an answer. The first byte picks:
//   0  the handshake a connecting system sends a started peer (a GUID and
//      the password), from a bare ENet host;
//   1  the answer a peer that connected out gets from a bare ENet host
//      (acceptance with a GUID, refusal with its reason);
//   2  an unconnected datagram behind the kit's marker (a ping, a pong, a
//      punch-through probe or answer) sent to a started peer's socket, with
//      a punch-through client attached;
//   3  a packet from the facilitator given to a punch-through client with a
//      request open (byte 1 its length), then the rest as an unconnected
//      message from the address the packet named; every attempt then runs
//      out on the kit's clock;
//   4  a ping socket's answer (byte 1 bit 0: a raw socket, bytes 2-3 the
//      echo id).
// Only the kit's outcomes reach a queue, each of the form the kit gives it,
// and a peer keeps no connection once it was closed. Nothing is sent off
// this machine: an address a packet names is moved to 127.0.0.1 first.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Networking/NetworkUtility.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace NetKit;

namespace
{
constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr char kPassword[] = "secret";
constexpr std::uint64_t kTarget = 0x0102030405060708ull;
// Loopback delivers at once: the bound is on rounds.
constexpr int kRounds = 400;

std::uint64_t s_Now = 1000000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Loopback
{
    // Takes connections with the password; its punch-through client sees
    // the unconnected datagrams.
    Peer server;
    NatPunchthroughClient serverNat;
    // Connects out: to the bare host in mode 1, to the facilitator for good.
    Peer client;
    Peer facilitator;
    // The bare ENet side of a handshake.
    ENetHost* bare = nullptr;
    int datagrams = -1;
};

Loopback* s_Loop = nullptr;

SystemAddress BareAddress()
{
    return {kLoopback, s_Loop->bare->address.port};
}

// Everything a peer queued: only the given ids may be there.
void Drain(Peer& peer, std::initializer_list<std::uint8_t> allowed)
{
    while (std::unique_ptr<Packet> packet = peer.Receive())
        Check(std::find(allowed.begin(), allowed.end(), packet->data[0]) != allowed.end());
}

void ServiceBare(ENetEvent& event, ENetEventType& seen)
{
    while (enet_host_service(s_Loop->bare, &event, 0) > 0)
    {
        seen = event.type;
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        if (event.type != ENET_EVENT_TYPE_NONE)
            return;
    }
    seen = ENET_EVENT_TYPE_NONE;
}

// Pumps 'peer' and the bare host until the bare host sees an event of the
// type; that peer of the bare host, or null.
ENetPeer* AwaitBare(Peer& peer, ENetEventType type)
{
    for (int round = 0; round < kRounds; ++round)
    {
        if (std::unique_ptr<Packet> packet = peer.Receive())
            peer.PushBackPacket(std::move(packet));
        ENetEvent event;
        ENetEventType seen;
        ServiceBare(event, seen);
        if (seen == type)
            return event.peer;
    }
    return nullptr;
}

void Send(ENetPeer* to, const std::uint8_t* data, std::size_t size)
{
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(to, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(s_Loop->bare);
}

// Pumps the peer for a while, keeping what it hands out.
std::vector<std::unique_ptr<Packet>> Collect(Peer& peer)
{
    std::vector<std::unique_ptr<Packet>> packets;
    for (int round = 0; round < kRounds / 4; ++round)
    {
        while (std::unique_ptr<Packet> packet = peer.Receive())
            packets.push_back(std::move(packet));
        ENetEvent event;
        ENetEventType seen;
        ServiceBare(event, seen);
    }
    return packets;
}

void Forget(Peer& peer, ENetPeer* bare)
{
    peer.CloseConnection(BareAddress(), false);
    Check(peer.GetConnectionState(BareAddress()) == ConnectionState::NotConnected);
    if (bare != nullptr)
        enet_peer_reset(bare);
    Drain(peer, {ID_NEW_INCOMING_CONNECTION, ID_CONNECTION_REQUEST_ACCEPTED, ID_DISCONNECTION_NOTIFICATION,
                 ID_CONNECTION_LOST, ID_CONNECTION_ATTEMPT_FAILED});
}

std::uint64_t GuidAt(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    std::uint64_t g = 0;
    for (std::size_t i = 0; i < 8; ++i)
        g = g << 8 | (at + i < size ? data[at + i] : 0);
    return g;
}

void HandshakeAsAcceptingSide(const std::uint8_t* data, std::size_t size)
{
    Loopback& loop = *s_Loop;
    ENetAddress address{};
    address.host = htonl(kLoopback);
    address.port = loop.server.GetBoundPort();
    ENetPeer* bare = enet_host_connect(loop.bare, &address, 32, 0);
    if (bare == nullptr)
        return;
    if (AwaitBare(loop.server, ENET_EVENT_TYPE_CONNECT) != bare)
    {
        Forget(loop.server, bare);
        return;
    }
    Send(bare, data, size);
    for (const std::unique_ptr<Packet>& packet : Collect(loop.server))
    {
        // Only a request with a GUID and the right password is let in, under
        // the GUID it gave.
        Check(packet->data.size() == 1 && packet->data[0] == ID_NEW_INCOMING_CONNECTION);
        BitStream request;
        WriteHandshakeRequest(request, {GuidAt(data, size, 1)}, kPassword);
        Check(size >= request.GetNumberOfBytesUsed() &&
              std::memcmp(data, request.GetData(), request.GetNumberOfBytesUsed()) == 0);
        Check(packet->guid.g == GuidAt(data, size, 1));
    }
    Forget(loop.server, bare);
}

void HandshakeAsConnectingSide(const std::uint8_t* data, std::size_t size)
{
    Loopback& loop = *s_Loop;
    if (loop.client.Connect("127.0.0.1", loop.bare->address.port, kPassword) != ConnectionAttemptResult::Started)
        std::abort();
    ENetPeer* bare = AwaitBare(loop.client, ENET_EVENT_TYPE_CONNECT);
    // The request comes first; the answer is the input.
    if (bare == nullptr || AwaitBare(loop.client, ENET_EVENT_TYPE_RECEIVE) != bare)
    {
        Forget(loop.client, bare);
        return;
    }
    Send(bare, data, size);
    for (const std::unique_ptr<Packet>& packet : Collect(loop.client))
    {
        Check(packet->data.size() == 1);
        const std::uint8_t id = packet->data[0];
        Check(id == ID_CONNECTION_REQUEST_ACCEPTED || id == ID_NO_FREE_INCOMING_CONNECTIONS ||
              id == ID_INVALID_PASSWORD || id == ID_CONNECTION_ATTEMPT_FAILED);
        if (id == ID_CONNECTION_REQUEST_ACCEPTED)
            Check(size >= 9 && data[0] == kHandshakeAccept && packet->guid.g == GuidAt(data, size, 1));
        if (id == ID_NO_FREE_INCOMING_CONNECTIONS || id == ID_INVALID_PASSWORD)
            Check(data[0] == kHandshakeRefuse);
    }
    Forget(loop.client, bare);
}

void UnconnectedDatagram(const std::uint8_t* data, std::size_t size)
{
    Loopback& loop = *s_Loop;
    if (size == 0)
        return;
    std::vector<std::uint8_t> datagram(std::begin(kUnconnectedMarker), std::end(kUnconnectedMarker));
    datagram.insert(datagram.end(), data, data + std::min<std::size_t>(size, 2048));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    to.sin_port = htons(loop.server.GetBoundPort());
    if (sendto(loop.datagrams, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return;
    for (const std::unique_ptr<Packet>& packet : Collect(loop.server))
    {
        // A pong of the kit's size, with the answering peer's GUID.
        Check(packet->data[0] == ID_PONG && packet->data.size() == 9 && data[0] == kUnconnectedPong && size == 17);
        Check(packet->guid.g == GuidAt(data, size, 9));
    }
    // What the peer answered: a pong to a ping, a probe answer to a probe.
    std::uint8_t answer[64];
    while (true)
    {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            recvfrom(loop.datagrams, answer, sizeof answer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0)
            break;
        // A punch-through probe of mode 3 may land here too.
        if (ntohs(from.sin_port) != loop.server.GetBoundPort())
            continue;
        Check(std::size_t(got) > sizeof kUnconnectedMarker &&
              std::memcmp(answer, kUnconnectedMarker, sizeof kUnconnectedMarker) == 0);
        const std::uint8_t kind = answer[sizeof kUnconnectedMarker];
        Check((kind == kUnconnectedPong && data[0] == kUnconnectedPing && got == 8 + 17) ||
              (kind == kUnconnectedPluginFirst + 1 && data[0] == kUnconnectedPluginFirst && got == 8 + 9));
    }
}

void FacilitatorPacket(const std::uint8_t* data, std::size_t size)
{
    Loopback& loop = *s_Loop;
    if (size < 2)
        return;
    const std::size_t length = std::min<std::size_t>(data[0], size - 1);
    if (length == 0)
        return;
    const SystemAddress facilitator{kLoopback, loop.facilitator.GetBoundPort()};
    NatPunchthroughClient nat;
    loop.client.AttachPlugin(&nat);
    // Fails only when the facilitator's connection was lost, which the
    // packets may go on without.
    (void)nat.OpenNAT({kTarget}, facilitator);
    Packet packet;
    packet.systemAddress = facilitator;
    packet.guid = loop.facilitator.GetMyGUID();
    packet.data.assign(data + 1, data + 1 + length);
    SystemAddress other{kLoopback, 40000};
    if (packet.data[0] == kNatConnectAt && packet.data.size() >= 7)
    {
        for (int i = 0; i < 4; ++i)
            packet.data[1 + i] = std::uint8_t(kLoopback >> (24 - 8 * i));
        other.port = std::uint16_t(packet.data[5] << 8 | packet.data[6]);
    }
    (void)nat.OnReceive(packet);
    if (size > 1 + length)
        (void)nat.OnUnconnectedMessage(other, data + 1 + length, size - 1 - length);
    s_Now += NatPunchthroughClient::kAttemptTimeoutMs + 1;
    nat.Update();
    while (std::unique_ptr<Packet> report = loop.client.Receive())
    {
        const std::uint8_t id = report->data[0];
        const std::size_t n = report->data.size();
        Check((id == ID_NAT_PUNCHTHROUGH_SUCCEEDED && n == 2) || (id == ID_NAT_PUNCHTHROUGH_FAILED && n == 2) ||
              (id == ID_NAT_TARGET_NOT_CONNECTED && n == 9) || (id == ID_NAT_CONNECTION_TO_TARGET_LOST && n == 9));
    }
    loop.client.DetachPlugin(&nat);
    // The facilitator only takes what it is sent.
    while (loop.facilitator.Receive())
    {
    }
}

void PingAnswer(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    const bool raw = (data[0] & 1) != 0;
    const std::uint16_t echoID = std::uint16_t(data[1] << 8 | data[2]);
    // A read never takes more than the socket's buffer.
    const std::size_t received = std::min<std::size_t>(size - 3, 64 + 60);
    std::vector<std::uint8_t> answer(data + 3, data + 3 + received);
    if (IsPingAnswer(answer.data(), answer.size(), raw, echoID) && raw)
        Check(answer.size() >= std::size_t(answer[0] & 0x0F) * 4 + 8);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMainThreadMemory();
    SetTimeSource([](void*) { return s_Now; }, nullptr);
    s_Loop = new Loopback();
    Loopback& loop = *s_Loop;
    loop.server.SetIncomingPassword(kPassword);
    Check(loop.server.Startup(0, 8, 4, "127.0.0.1") == StartupResult::Started);
    loop.server.AttachPlugin(&loop.serverNat);
    Check(loop.client.Startup(0, 4, 0, "127.0.0.1") == StartupResult::Started);
    Check(loop.facilitator.Startup(0, 4, 4, "127.0.0.1") == StartupResult::Started);
    ENetAddress address{};
    address.host = htonl(kLoopback);
    address.port = 0;
    loop.bare = enet_host_create(&address, 4, 32, 0, 0);
    Check(loop.bare != nullptr);
    loop.datagrams = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(kLoopback);
    Check(loop.datagrams >= 0 && bind(loop.datagrams, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0);
    // The client stays connected to the facilitator.
    Check(loop.client.Connect("127.0.0.1", loop.facilitator.GetBoundPort(), "") == ConnectionAttemptResult::Started);
    bool connected = false;
    for (int round = 0; round < 200000 && !connected; ++round)
    {
        while (std::unique_ptr<Packet> packet = loop.client.Receive())
            connected = connected || packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED;
        while (loop.facilitator.Receive())
        {
        }
    }
    Check(connected);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    ScopedLogCapture capture;
    // The facilitator's connection is kept alive whatever runs.
    Drain(s_Loop->client, {ID_NAT_PUNCHTHROUGH_SUCCEEDED});
    while (s_Loop->facilitator.Receive())
    {
    }
    const std::uint8_t choice = data[0] % 5;
    data += 1;
    size -= 1;
    switch (choice)
    {
    case 0: HandshakeAsAcceptingSide(data, size); break;
    case 1: HandshakeAsConnectingSide(data, size); break;
    case 2: UnconnectedDatagram(data, size); break;
    case 3: FacilitatorPacket(data, size); break;
    default: PingAnswer(data, size); break;
    }
    return 0;
}

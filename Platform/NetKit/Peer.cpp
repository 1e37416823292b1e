#include "Platform/NetKit/Peer.h"

#include "Platform/NetKit/BitStream.h"

#include <enet/enet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <random>

namespace NetKit
{
namespace
{
constexpr std::size_t kChannelCount = 32;
// Disconnect data of a notified close; a timeout reports 0.
constexpr enet_uint32 kNotified = 1;

bool s_Initialized = false;

// The intercept callback learns only the host; the peers that own hosts.
std::vector<std::pair<ENetHost*, Peer*>>& HostOwners()
{
    static auto* owners = new std::vector<std::pair<ENetHost*, Peer*>>();
    return *owners;
}

void EnsureENet()
{
    if (!s_Initialized && enet_initialize() == 0)
        s_Initialized = true;
}

SystemAddress FromENet(const ENetAddress& address)
{
    return {ntohl(address.host), address.port};
}
} // namespace

struct Peer::Remote
{
    ENetPeer* peer = nullptr;
    SystemAddress address;
    GUID guid;
    std::string password;
    bool outgoing = false;
    // Set once the handshake passed; only then does data reach the queue.
    bool accepted = false;
};

bool IsKitEventID(std::uint8_t id)
{
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
    case ID_CONNECTION_ATTEMPT_FAILED:
    case ID_ALREADY_CONNECTED:
    case ID_NEW_INCOMING_CONNECTION:
    case ID_NO_FREE_INCOMING_CONNECTIONS:
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
    case 21:
    case 22:
    case ID_INVALID_PASSWORD:
    case 26:
    case ID_PONG:
    case 69:
    case 71:
    case 73:
    case 74:
        return true;
    default:
        return false;
    }
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    const std::uint32_t a = binaryAddress;
    if (withPort)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255, port);
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

bool SystemAddress::SetBinaryAddress(const char* host)
{
    EnsureENet();
    ENetAddress address{};
    if (host == nullptr || enet_address_set_host(&address, host) != 0)
        return false;
    binaryAddress = ntohl(address.host);
    return true;
}

namespace
{
TimeSource s_TimeSource = nullptr;
void* s_TimeSourceUser = nullptr;
} // namespace

std::uint64_t GetTimeMS()
{
    if (s_TimeSource != nullptr)
        return s_TimeSource(s_TimeSourceUser);
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTimeSource(TimeSource source, void* user)
{
    s_TimeSource = source;
    s_TimeSourceUser = user;
}

std::string GUID::ToString() const
{
    return std::to_string(g);
}

Peer::Peer()
{
    std::random_device device;
    m_GUID.g = (static_cast<std::uint64_t>(device()) << 32) | device();
    if (m_GUID.g == 0)
        m_GUID.g = 1;
}

Peer::~Peer()
{
    Shutdown(0);
    const std::vector<PluginInterface*> plugins = m_Plugins;
    for (PluginInterface* plugin : plugins)
        DetachPlugin(plugin);
}

PluginInterface::~PluginInterface()
{
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(this);
}

StartupResult Peer::Startup(std::uint16_t port, int maxConnections, int maxIncoming, const char* bindAddress)
{
    if (m_Host)
        return StartupResult::AlreadyStarted;
    EnsureENet();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress && *bindAddress && enet_address_set_host_ip(&address, bindAddress) != 0)
        return StartupResult::SocketFailedToBind;
    const std::size_t peers = static_cast<std::size_t>(std::max(maxConnections, 1));
    m_Host = enet_host_create(&address, peers, kChannelCount, 0, 0);
    if (!m_Host)
        return StartupResult::SocketFailedToBind;
    m_Host->intercept = &Peer::Intercept;
    HostOwners().emplace_back(m_Host, this);
    m_MaxIncoming = std::max(maxIncoming, 0);
    return StartupResult::Started;
}

void Peer::Shutdown(std::uint32_t blockDurationMs)
{
    if (!m_Host)
        return;
    // ENet's own disconnect makes the receiving side drop whatever arrived
    // with it: a connected system is told by the kit's own notice instead,
    // queued behind what was sent last. Without time to block nothing goes
    // out and the others find the connection lost.
    if (blockDurationMs > 0)
    {
        const std::uint8_t notice = ID_DISCONNECTION_NOTIFICATION;
        for (auto& remote : m_Remotes)
        {
            ENetPacket* packet = remote->accepted ? enet_packet_create(&notice, 1, ENET_PACKET_FLAG_RELIABLE) : nullptr;
            if (packet == nullptr || enet_peer_send(remote->peer, 0, packet) != 0)
            {
                if (packet)
                    enet_packet_destroy(packet);
                enet_peer_disconnect(remote->peer, kNotified);
            }
        }
        enet_host_flush(m_Host);
    }
    auto& owners = HostOwners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [this](const auto& o) { return o.second == this; }),
                 owners.end());
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Remotes.clear();
    m_Queue.clear();
    const std::vector<PluginInterface*> plugins = m_Plugins;
    for (PluginInterface* plugin : plugins)
        plugin->OnShutdown();
}

void Peer::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr || IsPluginAttached(plugin))
        return;
    if (Peer* other = plugin->GetPeer())
        other->DetachPlugin(plugin);
    m_Plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void Peer::DetachPlugin(PluginInterface* plugin)
{
    const auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (it == m_Plugins.end())
        return;
    m_Plugins.erase(it);
    plugin->OnDetach();
}

bool Peer::IsPluginAttached(const PluginInterface* plugin) const
{
    return std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end();
}

void Peer::QueuePacket(std::unique_ptr<Packet> packet)
{
    if (packet && !packet->data.empty())
        m_Queue.push_back(std::move(packet));
}

bool Peer::SendUnconnected(const SystemAddress& to, const std::uint8_t* data, std::size_t length)
{
    if (!m_Host || data == nullptr || length == 0 || length > 1024 || to.binaryAddress == 0 || to.port == 0)
        return false;
    std::uint8_t datagram[sizeof kUnconnectedMarker + 1024];
    std::copy(std::begin(kUnconnectedMarker), std::end(kUnconnectedMarker), datagram);
    std::copy(data, data + length, datagram + sizeof kUnconnectedMarker);
    ENetAddress address{};
    address.host = htonl(to.binaryAddress);
    address.port = to.port;
    ENetBuffer buffer;
    buffer.data = datagram;
    buffer.dataLength = sizeof kUnconnectedMarker + length;
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) > 0;
}

bool Peer::Ping(const char* host, std::uint16_t port)
{
    SystemAddress to;
    to.port = port;
    if (!m_Host || !to.SetBinaryAddress(host))
        return false;
    BitStream ping;
    ping.WriteU8(kUnconnectedPing);
    ping.WriteU64(GetTimeMS());
    return SendUnconnected(to, ping.GetData(), ping.GetNumberOfBytesUsed());
}

int Peer::Intercept(ENetHost* host, ENetEvent* event)
{
    (void)event;
    if (host->receivedDataLength <= sizeof kUnconnectedMarker ||
        !std::equal(std::begin(kUnconnectedMarker), std::end(kUnconnectedMarker), host->receivedData))
        return 0;
    for (const auto& [owned, peer] : HostOwners())
    {
        if (owned == host)
        {
            peer->HandleUnconnected(FromENet(host->receivedAddress), host->receivedData + sizeof kUnconnectedMarker,
                                    host->receivedDataLength - sizeof kUnconnectedMarker);
            break;
        }
    }
    // Taken whatever became of it: it is never ENet's.
    return 1;
}

bool Peer::HandleUnconnected(const SystemAddress& sender, const std::uint8_t* data, std::size_t length)
{
    if (data[0] == kUnconnectedPing && length == 9)
    {
        std::uint8_t pong[17];
        pong[0] = kUnconnectedPong;
        std::copy(data + 1, data + 9, pong + 1);
        for (int i = 0; i < 8; ++i)
            pong[9 + i] = static_cast<std::uint8_t>(m_GUID.g >> (56 - 8 * i));
        return SendUnconnected(sender, pong, sizeof pong);
    }
    if (data[0] == kUnconnectedPong && length == 17)
    {
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = sender;
        for (int i = 0; i < 8; ++i)
            packet->guid.g = packet->guid.g << 8 | data[9 + i];
        packet->data.assign(data, data + 9);
        packet->data[0] = ID_PONG;
        m_Queue.push_back(std::move(packet));
        return true;
    }
    const std::vector<PluginInterface*> plugins = m_Plugins;
    for (PluginInterface* plugin : plugins)
        if (plugin->OnUnconnectedMessage(sender, data, length))
            return true;
    return false;
}

void Peer::Deliver(std::unique_ptr<Packet> packet)
{
    const std::vector<PluginInterface*> plugins = m_Plugins;
    for (PluginInterface* plugin : plugins)
        if (plugin->OnReceive(*packet))
            return;
    m_Queue.push_back(std::move(packet));
}

std::uint16_t Peer::GetBoundPort() const
{
    return m_Host ? m_Host->address.port : 0;
}

SystemAddress Peer::GetInternalID() const
{
    if (!m_Host)
        return {};
    const std::uint32_t host = m_Host->address.host == ENET_HOST_ANY ? 0x7F000001u : ntohl(m_Host->address.host);
    return {host, m_Host->address.port};
}

ConnectionAttemptResult Peer::Connect(const char* host, std::uint16_t port, const std::string& password, int attempts,
                                      std::uint32_t timeBetweenAttemptsMs)
{
    if (!m_Host)
        return ConnectionAttemptResult::NotStarted;
    if (host == nullptr || *host == 0 || port == 0 || password.size() > kMaxStringBytes)
        return ConnectionAttemptResult::InvalidParameter;
    ENetAddress address{};
    if (enet_address_set_host(&address, host) != 0)
        return ConnectionAttemptResult::CannotResolveDomainName;
    address.port = port;
    if (FindRemote(FromENet(address)))
        return ConnectionAttemptResult::AlreadyConnected;
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (!peer)
        return ConnectionAttemptResult::InvalidParameter;
    // ENet retransmits the connect itself; its give-up time stands for the
    // attempts the caller asked for.
    const std::uint32_t totalMs = static_cast<std::uint32_t>(std::max(attempts, 1)) * std::max(timeBetweenAttemptsMs, 1u);
    enet_peer_timeout(peer, 0, totalMs, totalMs);
    auto remote = std::make_unique<Remote>();
    remote->peer = peer;
    remote->address = FromENet(address);
    remote->password = password;
    remote->outgoing = true;
    m_Remotes.push_back(std::move(remote));
    return ConnectionAttemptResult::Started;
}

void Peer::CloseConnection(const SystemAddress& address, bool sendNotification)
{
    Remote* remote = FindRemote(address);
    if (!remote)
        return;
    if (sendNotification)
    {
        enet_peer_disconnect_later(remote->peer, kNotified);
        remote->accepted = false;
        return;
    }
    enet_peer_reset(remote->peer);
    Drop(remote->peer);
}

ConnectionState Peer::GetConnectionState(const SystemAddress& address) const
{
    const Remote* remote = FindRemote(address);
    if (!remote)
        return ConnectionState::NotConnected;
    if (remote->accepted)
        return ConnectionState::Connected;
    return remote->peer->state == ENET_PEER_STATE_DISCONNECT_LATER ||
                   remote->peer->state == ENET_PEER_STATE_DISCONNECTING
               ? ConnectionState::Disconnecting
               : ConnectionState::Connecting;
}

int Peer::NumberOfConnections() const
{
    return static_cast<int>(std::count_if(m_Remotes.begin(), m_Remotes.end(), [](const auto& r) { return r->accepted; }));
}

bool Peer::Send(const std::uint8_t* data, std::size_t length, PacketPriority priority, PacketReliability reliability,
                int channel, const SystemAddress& address, bool broadcast)
{
    if (!m_Host || data == nullptr || length == 0 || channel < 0 || channel >= static_cast<int>(kChannelCount))
        return false;
    enet_uint32 flags = 0;
    switch (reliability)
    {
    case PacketReliability::Unreliable: flags = ENET_PACKET_FLAG_UNSEQUENCED; break;
    case PacketReliability::UnreliableSequenced: flags = 0; break;
    default: flags = ENET_PACKET_FLAG_RELIABLE; break;
    }
    bool sent = false;
    for (auto& remote : m_Remotes)
    {
        if (!remote->accepted)
            continue;
        if (broadcast ? remote->address == address : !(remote->address == address))
            continue;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        if (packet && enet_peer_send(remote->peer, static_cast<enet_uint8>(channel), packet) == 0)
            sent = true;
        else if (packet)
            enet_packet_destroy(packet);
    }
    if (sent && priority == PacketPriority::Immediate)
        enet_host_flush(m_Host);
    return sent;
}

void WriteRPCPacket(BitStream& out, const std::string& name, const BitStream& parameters, std::uint64_t timestamp)
{
    out.WriteU8(ID_RPC);
    (void)out.WriteString(name);
    out.WriteU64(timestamp);
    out.WriteU32(static_cast<std::uint32_t>(parameters.GetNumberOfBitsUsed()));
    out.WriteBytes(parameters.GetData(), parameters.GetNumberOfBytesUsed());
}

void Peer::RegisterAsRemoteProcedureCall(const std::string& name, RPCFunction function, void* user)
{
    if (function != nullptr)
        m_RPCs[name] = Registration{function, user};
}

void Peer::UnregisterAsRemoteProcedureCall(const std::string& name)
{
    m_RPCs.erase(name);
}

bool Peer::RPC(const std::string& name, const BitStream& parameters, PacketPriority priority,
               PacketReliability reliability, int channel, const SystemAddress& address, bool broadcast,
               std::uint64_t timestamp)
{
    if (name.size() > kMaxStringBytes)
        return false;
    BitStream packet;
    WriteRPCPacket(packet, name, parameters, timestamp);
    return Send(packet.GetData(), packet.GetNumberOfBytesUsed(), priority, reliability, channel, address, broadcast);
}

bool Peer::HandleRPCPacket(const std::uint8_t* data, std::size_t length, const SystemAddress& sender,
                           std::string& error)
{
    BitStream in(data, length);
    std::uint8_t id = 0;
    std::string name;
    std::uint64_t timestamp = 0;
    std::uint32_t bits = 0;
    if (!in.ReadU8(id) || id != ID_RPC || !in.ReadString(name) || !in.ReadU64(timestamp) || !in.ReadU32(bits) ||
        bits > in.GetNumberOfUnreadBits())
    {
        error = "Malformed remote procedure call from " + sender.ToString();
        return false;
    }
    const auto it = m_RPCs.find(name);
    if (it == m_RPCs.end())
    {
        error = "Remote procedure call '" + name + "' from " + sender.ToString() + " is not registered";
        return false;
    }
    RPCParameters parameters;
    // Every field before the bits is whole bytes.
    parameters.input = data + in.GetReadOffset() / 8;
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.functionName = it->first.c_str();
    parameters.remoteTimestamp = timestamp;
    parameters.user = it->second.user;
    it->second.function(parameters);
    return true;
}

Peer::Remote* Peer::FindRemote(const SystemAddress& address) const
{
    for (const auto& remote : m_Remotes)
        if (remote->address == address)
            return remote.get();
    return nullptr;
}

Peer::Remote* Peer::FindRemote(ENetPeer* peer) const
{
    for (const auto& remote : m_Remotes)
        if (remote->peer == peer)
            return remote.get();
    return nullptr;
}

GUID Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    const Remote* remote = FindRemote(address);
    return remote ? remote->guid : GUID{};
}

SystemAddress Peer::GetSystemAddressFromGuid(const GUID& guid) const
{
    for (const auto& remote : m_Remotes)
        if (remote->guid == guid)
            return remote->address;
    return {};
}

void Peer::Queue(std::uint8_t id, const Remote& remote)
{
    auto packet = std::make_unique<Packet>();
    packet->systemAddress = remote.address;
    packet->guid = remote.guid;
    packet->data.push_back(id);
    Deliver(std::move(packet));
}

void Peer::Drop(ENetPeer* peer)
{
    m_Remotes.erase(std::remove_if(m_Remotes.begin(), m_Remotes.end(), [peer](const auto& r) { return r->peer == peer; }),
                    m_Remotes.end());
}

void WriteHandshakeRequest(BitStream& out, const GUID& guid, const std::string& password)
{
    out.WriteU8(kHandshakeRequest);
    out.WriteU32(static_cast<std::uint32_t>(guid.g >> 32));
    out.WriteU32(static_cast<std::uint32_t>(guid.g));
    (void)out.WriteString(password);
}

void WriteHandshakeAnswer(BitStream& out, bool accepted, const GUID& guid, std::uint8_t refusal)
{
    out.WriteU8(accepted ? kHandshakeAccept : kHandshakeRefuse);
    out.WriteU32(static_cast<std::uint32_t>(guid.g >> 32));
    out.WriteU32(static_cast<std::uint32_t>(guid.g));
    out.WriteU8(refusal);
}

void Peer::HandleHandshake(Remote& remote, const std::uint8_t* data, std::size_t length)
{
    BitStream in(data, length);
    std::uint8_t id = 0;
    (void)in.ReadU8(id);
    std::uint32_t guidHigh = 0, guidLow = 0;
    const bool hasGuid = in.ReadU32(guidHigh) && in.ReadU32(guidLow);
    if (id == kHandshakeRequest && !remote.outgoing && hasGuid)
    {
        std::string password;
        const bool passwordRead = in.ReadString(password);
        BitStream reply;
        const bool full = NumberOfConnections() >= m_MaxIncoming;
        const bool ok = passwordRead && password == m_IncomingPassword && !full;
        WriteHandshakeAnswer(reply, ok, m_GUID, full ? ID_NO_FREE_INCOMING_CONNECTIONS : ID_INVALID_PASSWORD);
        ENetPacket* packet = enet_packet_create(reply.GetData(), reply.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(remote.peer, 0, packet) != 0)
            enet_packet_destroy(packet);
        if (!ok)
        {
            enet_peer_disconnect_later(remote.peer, kNotified);
            return;
        }
        remote.guid.g = (static_cast<std::uint64_t>(guidHigh) << 32) | guidLow;
        remote.accepted = true;
        Queue(ID_NEW_INCOMING_CONNECTION, remote);
        return;
    }
    if (id == kHandshakeAccept && remote.outgoing && hasGuid)
    {
        remote.guid.g = (static_cast<std::uint64_t>(guidHigh) << 32) | guidLow;
        remote.accepted = true;
        Queue(ID_CONNECTION_REQUEST_ACCEPTED, remote);
        return;
    }
    if (id == kHandshakeRefuse && remote.outgoing)
    {
        std::uint8_t reason = ID_INVALID_PASSWORD;
        (void)in.ReadU8(reason);
        Queue(reason == ID_NO_FREE_INCOMING_CONNECTIONS ? ID_NO_FREE_INCOMING_CONNECTIONS : ID_INVALID_PASSWORD, remote);
        enet_peer_reset(remote.peer);
        Drop(remote.peer);
        return;
    }
    // Anything else before the handshake passed is not taken.
}

void Peer::Pump()
{
    if (!m_Host)
        return;
    const std::vector<PluginInterface*> plugins = m_Plugins;
    for (PluginInterface* plugin : plugins)
        plugin->Update();
    ENetEvent event;
    while (m_Host && enet_host_service(m_Host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            Remote* remote = FindRemote(event.peer);
            if (!remote)
            {
                auto incoming = std::make_unique<Remote>();
                incoming->peer = event.peer;
                incoming->address = FromENet(event.peer->address);
                remote = incoming.get();
                m_Remotes.push_back(std::move(incoming));
                if (m_MaxIncoming == 0)
                {
                    enet_peer_disconnect_later(event.peer, kNotified);
                    break;
                }
            }
            if (remote->outgoing)
            {
                BitStream request;
                WriteHandshakeRequest(request, m_GUID, remote->password);
                ENetPacket* packet =
                    enet_packet_create(request.GetData(), request.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
                if (packet && enet_peer_send(event.peer, 0, packet) != 0)
                    enet_packet_destroy(packet);
            }
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            Remote* remote = FindRemote(event.peer);
            if (remote && event.packet->dataLength > 0)
            {
                if (!remote->accepted)
                {
                    HandleHandshake(*remote, event.packet->data, event.packet->dataLength);
                }
                else if (event.channelID == 0 && event.packet->dataLength == 1 &&
                         event.packet->data[0] == ID_DISCONNECTION_NOTIFICATION)
                {
                    // The remote system shut down (see Shutdown).
                    Queue(ID_DISCONNECTION_NOTIFICATION, *remote);
                    enet_peer_reset(event.peer);
                    Drop(event.peer);
                }
                else
                {
                    auto packet = std::make_unique<Packet>();
                    packet->systemAddress = remote->address;
                    packet->guid = remote->guid;
                    packet->data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                    const std::vector<PluginInterface*> current = m_Plugins;
                    bool taken = false;
                    for (PluginInterface* plugin : current)
                        if (!taken && plugin->OnReceive(*packet))
                            taken = true;
                    if (!taken && !IsKitEventID(packet->data[0]))
                        m_Queue.push_back(std::move(packet));
                }
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Remote* remote = FindRemote(event.peer);
            if (remote)
            {
                if (remote->accepted)
                    Queue(event.data == kNotified ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, *remote);
                else if (remote->outgoing)
                    Queue(ID_CONNECTION_ATTEMPT_FAILED, *remote);
                Drop(event.peer);
            }
            break;
        }
        default:
            break;
        }
    }
}

std::unique_ptr<Packet> Peer::Receive()
{
    Pump();
    if (m_Queue.empty())
        return nullptr;
    std::unique_ptr<Packet> packet = std::move(m_Queue.front());
    m_Queue.pop_front();
    return packet;
}

void Peer::PushBackPacket(std::unique_ptr<Packet> packet)
{
    if (packet)
        m_Queue.push_front(std::move(packet));
}

} // namespace NetKit

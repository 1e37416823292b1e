#pragma once
// The kit's peer over ENet: one UDP host that connects out or takes incoming
// connections, runs its own connection handshake (GUIDs and the password)
// on top of ENet's, and queues what arrives as packets whose first byte is
// the kit's message id: 14 connection accepted, 15 connection attempt
// failed, 16 already connected, 17 new incoming connection, 18 no free
// incoming connections, 19 disconnection notice, 20 connection lost,
// 23 invalid password; everything else is a sender's own message.
//
// Main thread. A remote system's data reaches the queue only after it passed
// the handshake (password checked by the accepting side), so nobody can speak
// to the engine without being let in first. Pumping (Receive) never blocks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace NetKit
{

enum MessageID : std::uint8_t
{
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_INVALID_PASSWORD = 23,
    ID_PONG = 28,
};

// Ids only the kit itself puts in the queue: a remote system's message
// that starts with one of them could pose as a connection event or a
// punch-through result, and is dropped.
bool IsKitEventID(std::uint8_t id);

enum class PacketPriority
{
    Immediate,
    High,
    Medium,
    Low,
};

enum class PacketReliability
{
    Unreliable,
    UnreliableSequenced,
    Reliable,
    ReliableOrdered,
    ReliableSequenced,
};

// An IPv4 address in host order and a port; the all-zero address is
// unassigned.
struct SystemAddress
{
    std::uint32_t binaryAddress = 0;
    std::uint16_t port = 0;

    bool IsUnassigned() const { return binaryAddress == 0 && port == 0; }
    // "a.b.c.d" with ":port" when asked.
    std::string ToString(bool withPort = true) const;
    // From "a.b.c.d" or a host name (looked up); false when neither.
    [[nodiscard]] bool SetBinaryAddress(const char* host);
    friend bool operator==(const SystemAddress&, const SystemAddress&) = default;
};

struct GUID
{
    std::uint64_t g = 0;
    std::string ToString() const;
    friend bool operator==(const GUID&, const GUID&) = default;
};

struct Packet
{
    SystemAddress systemAddress;
    GUID guid;
    std::vector<std::uint8_t> data;
    std::size_t length() const { return data.size(); }
};

class BitStream;
class Peer;

// Something attached to a peer that speaks a protocol of its own on it: it
// sees every packet before the queue (and may take it), every unconnected
// datagram sent to the peer's socket, and is stepped once per pump.
class PluginInterface
{
public:
    // Detaches itself from the peer it is attached to.
    virtual ~PluginInterface();
    virtual void OnAttach(Peer& peer) { m_Peer = &peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    // The peer stopped: connections and whatever depends on them are gone.
    virtual void OnShutdown() {}
    virtual void Update() {}
    // True when the plugin took the packet (it goes no further).
    virtual bool OnReceive(const Packet& packet) { (void)packet; return false; }
    // The payload of an unconnected datagram behind the kit's marker.
    virtual bool OnUnconnectedMessage(const SystemAddress& sender, const std::uint8_t* data, std::size_t length)
    {
        (void)sender; (void)data; (void)length;
        return false;
    }
    Peer* GetPeer() const { return m_Peer; }

protected:
    Peer* m_Peer = nullptr;
};

// Unconnected datagrams start with these bytes; ENet's own never do (its
// header would name a peer id and flags no host hands out).
inline constexpr std::uint8_t kUnconnectedMarker[8] = {0xFF, 0xF0, 'O', 'r', 'v', 'N', 'e', 't'};

// Kinds of unconnected datagrams (the first payload byte).
enum UnconnectedKind : std::uint8_t
{
    kUnconnectedPing = 1,
    kUnconnectedPong = 2,
    // From 16 on: the plugins'.
    kUnconnectedPluginFirst = 16,
};

// What a registered function learns of a call: the parameter bits, the
// sender, the name and the caller's timestamp (milliseconds of its clock).
struct RPCParameters
{
    const std::uint8_t* input = nullptr;
    std::size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    const char* functionName = nullptr;
    std::uint64_t remoteTimestamp = 0;
    void* user = nullptr;
};
using RPCFunction = void (*)(RPCParameters& parameters);

// The kit's own handshake rides on channel 0 of ENet's connection, before a
// remote system is let in, under ids the engine never sees: the connecting
// side's request (its GUID as two 32-bit halves, high first, then the
// password as a string), and the accepting side's answer (accepted or
// refused, its GUID, and the reason for a refusal: 18 full or 23 wrong
// password).
enum HandshakeID : std::uint8_t
{
    kHandshakeRequest = 4,
    kHandshakeAccept = 5,
    kHandshakeRefuse = 6,
};
void WriteHandshakeRequest(BitStream& out, const GUID& guid, const std::string& password);
void WriteHandshakeAnswer(BitStream& out, bool accepted, const GUID& guid, std::uint8_t refusal);

// A call travels as the kit's message 11: the name (as a string), the
// 64-bit timestamp, the 32-bit count of parameter bits, the bits.
void WriteRPCPacket(BitStream& out, const std::string& name, const BitStream& parameters, std::uint64_t timestamp);

enum class StartupResult
{
    Started,
    AlreadyStarted,
    SocketFailedToBind,
};

enum class ConnectionAttemptResult
{
    Started,
    InvalidParameter,
    CannotResolveDomainName,
    AlreadyConnected,
    NotStarted,
};

enum class ConnectionState
{
    Pending,
    Connecting,
    Connected,
    Disconnecting,
    NotConnected,
};

// The kit's clock in milliseconds (a monotonic count). Tests replace the
// source to step time; null restores the system clock.
std::uint64_t GetTimeMS();
using TimeSource = std::uint64_t (*)(void* user);
void SetTimeSource(TimeSource source, void* user);

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Port 0 binds an ephemeral port (GetBoundPort answers it). A peer that
    // only connects out passes maxIncoming 0.
    StartupResult Startup(std::uint16_t port, int maxConnections, int maxIncoming, const char* bindAddress = nullptr);
    void Shutdown(std::uint32_t blockDurationMs);
    bool IsActive() const { return m_Host != nullptr; }
    std::uint16_t GetBoundPort() const;

    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    ConnectionAttemptResult Connect(const char* host, std::uint16_t port, const std::string& password,
                                    int attempts = 12, std::uint32_t timeBetweenAttemptsMs = 500);
    // Notification tells the remote system (it sees 19); without it the
    // connection is dropped at once.
    void CloseConnection(const SystemAddress& address, bool sendNotification);
    ConnectionState GetConnectionState(const SystemAddress& address) const;
    int NumberOfConnections() const;

    // False for a system not connected, or when 'broadcast' reaches no one.
    // With broadcast, 'address' is the one system excluded.
    bool Send(const std::uint8_t* data, std::size_t length, PacketPriority priority, PacketReliability reliability,
              int channel, const SystemAddress& address, bool broadcast);
    // Pumps the socket once and hands out the next packet, or null.
    std::unique_ptr<Packet> Receive();
    // Stops handing out packets while the caller cannot take them; they
    // stay queued.
    void PushBackPacket(std::unique_ptr<Packet> packet);

    // Calls that arrive under 'name' reach 'function' with 'user'; a call
    // under any other name is refused, never called.
    void RegisterAsRemoteProcedureCall(const std::string& name, RPCFunction function, void* user);
    void UnregisterAsRemoteProcedureCall(const std::string& name);
    bool IsRemoteProcedureCallRegistered(const std::string& name) const { return m_RPCs.count(name) != 0; }
    // Sends a call (message 11) as Send sends bytes.
    bool RPC(const std::string& name, const BitStream& parameters, PacketPriority priority,
             PacketReliability reliability, int channel, const SystemAddress& address, bool broadcast,
             std::uint64_t timestamp);
    // Decodes a message 11 from 'sender' and calls its function. False, with
    // 'error' set and nothing called, for a malformed packet or a name
    // nobody registered.
    bool HandleRPCPacket(const std::uint8_t* data, std::size_t length, const SystemAddress& sender,
                         std::string& error);

    // Plugins stay attached across a shutdown and a new start-up.
    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);
    bool IsPluginAttached(const PluginInterface* plugin) const;
    // Puts a packet the kit made (a plugin's report) at the end of the queue.
    void QueuePacket(std::unique_ptr<Packet> packet);
    // A datagram outside any connection, behind the kit's marker; the
    // receiving peer hands the payload to its plugins.
    bool SendUnconnected(const SystemAddress& to, const std::uint8_t* data, std::size_t length);
    // An unconnected ping; a started peer that gets it answers with a pong,
    // which arrives here as packet 28 (the 64-bit send time behind the id)
    // from the answering address.
    bool Ping(const char* host, std::uint16_t port);

    GUID GetMyGUID() const { return m_GUID; }
    GUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const GUID& guid) const;
    // The address a remote system sees this peer as is not known here: the
    // bound address, 127.0.0.1 for any.
    SystemAddress GetInternalID() const;

private:
    struct Remote;
    void Pump();
    Remote* FindRemote(const SystemAddress& address) const;
    Remote* FindRemote(_ENetPeer* peer) const;
    void Queue(std::uint8_t id, const Remote& remote);
    void HandleHandshake(Remote& remote, const std::uint8_t* data, std::size_t length);
    void Drop(_ENetPeer* peer);
    // Hands a packet from the wire to the plugins, then to the queue.
    void Deliver(std::unique_ptr<Packet> packet);
    static int Intercept(_ENetHost* host, _ENetEvent* event);
    bool HandleUnconnected(const SystemAddress& sender, const std::uint8_t* data, std::size_t length);

    _ENetHost* m_Host = nullptr;
    GUID m_GUID;
    std::string m_IncomingPassword;
    int m_MaxIncoming = 0;
    std::vector<std::unique_ptr<Remote>> m_Remotes;
    std::deque<std::unique_ptr<Packet>> m_Queue;
    struct Registration
    {
        RPCFunction function;
        void* user;
    };
    std::map<std::string, Registration> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
};

} // namespace NetKit

#pragma once
// The kit's NAT facilities, as plugins of a peer.
//
// Punch-through: a client asks the facilitator it is connected to for a
// target by GUID (kNatOpenRequest). The facilitator, which sees both sides'
// outside addresses, tells each where the other is (kNatConnectAt, the
// target first). Both then send unconnected probes to each other from their
// own sockets, which opens the address translators in between; the first
// probe or answer from the other side is the success. The outcome reaches
// the peer's queue as the kit's ids:
//   69 target not connected to the facilitator (u64 target GUID);
//   71 connection to the facilitator lost before it answered (u64 GUID);
//   73 attempt failed (one bit: set when this peer initiated it);
//   74 succeeded (byte 1: 1 when this peer initiated it), from the other
//      side's address and GUID.
//
// NAT type detection: the client asks the tester service it is connected
// to (kNatTypeRequest); the service answers 108 with one byte of NAT type.
//
// Main thread, with the peer. Every timeout reads the kit's clock.

#include "Platform/NetKit/Peer.h"

#include <cstdint>
#include <vector>

namespace NetKit
{

enum NatMessageID : std::uint8_t
{
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    // Client -> facilitator: u64 target GUID.
    kNatOpenRequest = 60,
    // Facilitator -> both sides: u32 IPv4, u16 port, u64 GUID of the other
    // side, u8 1 to the side that asked.
    kNatConnectAt = 61,
    // Client -> tester: no payload.
    kNatTypeRequest = 62,
};

class NatPunchthroughClient : public PluginInterface
{
public:
    // An attempt that has not met the other side by then fails (73).
    static constexpr std::uint64_t kAttemptTimeoutMs = 10000;
    static constexpr std::uint64_t kProbeIntervalMs = 100;

    // Asks the facilitator (connected) for 'target'; false when the request
    // could not be sent.
    bool OpenNAT(const GUID& target, const SystemAddress& facilitator);

    void OnDetach() override;
    void OnShutdown() override;
    void Update() override;
    bool OnReceive(const Packet& packet) override;
    bool OnUnconnectedMessage(const SystemAddress& sender, const std::uint8_t* data, std::size_t length) override;

private:
    struct Request
    {
        GUID target;
        SystemAddress facilitator;
        std::uint64_t startMs = 0;
    };
    struct Attempt
    {
        SystemAddress address;
        GUID guid;
        bool initiator = false;
        std::uint64_t startMs = 0;
        std::uint64_t lastProbeMs = 0;
    };
    void Probe(Attempt& attempt, std::uint64_t now);
    void Report(std::uint8_t id, const SystemAddress& from, const GUID& guid, std::vector<std::uint8_t> payload);
    void Succeed(const SystemAddress& sender, const GUID& guid);

    std::vector<Request> m_Requests;
    std::vector<Attempt> m_Attempts;
};

class NatTypeDetectionClient : public PluginInterface
{
public:
    // Asks the tester service (connected) for this peer's NAT type; the
    // answer arrives as packet 108.
    bool DetectNATType(const SystemAddress& tester);
};

} // namespace NetKit

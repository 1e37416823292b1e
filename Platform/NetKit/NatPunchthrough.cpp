#include "Platform/NetKit/NatPunchthrough.h"

#include "Platform/NetKit/BitStream.h"

#include <algorithm>

namespace NetKit
{
namespace
{
// Unconnected probe and its answer: kind, u64 GUID of the sender.
constexpr std::uint8_t kProbe = kUnconnectedPluginFirst;
constexpr std::uint8_t kProbeAnswer = kUnconnectedPluginFirst + 1;

void WriteGUID(std::vector<std::uint8_t>& out, const GUID& guid)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(guid.g >> (56 - 8 * i)));
}
} // namespace

bool NatPunchthroughClient::OpenNAT(const GUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || target.g == 0)
        return false;
    BitStream request;
    request.WriteU8(kNatOpenRequest);
    request.WriteU64(target.g);
    if (!m_Peer->Send(request.GetData(), request.GetNumberOfBytesUsed(), PacketPriority::High,
                      PacketReliability::ReliableOrdered, 0, facilitator, false))
        return false;
    m_Requests.push_back({target, facilitator, GetTimeMS()});
    return true;
}

void NatPunchthroughClient::OnDetach()
{
    OnShutdown();
    PluginInterface::OnDetach();
}

void NatPunchthroughClient::OnShutdown()
{
    m_Requests.clear();
    m_Attempts.clear();
}

void NatPunchthroughClient::Report(std::uint8_t id, const SystemAddress& from, const GUID& guid,
                                   std::vector<std::uint8_t> payload)
{
    auto packet = std::make_unique<Packet>();
    packet->systemAddress = from;
    packet->guid = guid;
    packet->data.push_back(id);
    packet->data.insert(packet->data.end(), payload.begin(), payload.end());
    m_Peer->QueuePacket(std::move(packet));
}

void NatPunchthroughClient::Probe(Attempt& attempt, std::uint64_t now)
{
    std::vector<std::uint8_t> probe{kProbe};
    WriteGUID(probe, m_Peer->GetMyGUID());
    (void)m_Peer->SendUnconnected(attempt.address, probe.data(), probe.size());
    attempt.lastProbeMs = now;
}

void NatPunchthroughClient::Update()
{
    if (m_Peer == nullptr)
        return;
    const std::uint64_t now = GetTimeMS();
    for (auto it = m_Requests.begin(); it != m_Requests.end();)
    {
        if (now - it->startMs <= kAttemptTimeoutMs)
        {
            ++it;
            continue;
        }
        Report(ID_NAT_PUNCHTHROUGH_FAILED, it->facilitator, it->target, {0x80});
        it = m_Requests.erase(it);
    }
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        if (now - it->startMs > kAttemptTimeoutMs)
        {
            Report(ID_NAT_PUNCHTHROUGH_FAILED, it->address, it->guid,
                   {static_cast<std::uint8_t>(it->initiator ? 0x80 : 0)});
            it = m_Attempts.erase(it);
            continue;
        }
        if (now - it->lastProbeMs >= kProbeIntervalMs)
            Probe(*it, now);
        ++it;
    }
}

bool NatPunchthroughClient::OnReceive(const Packet& packet)
{
    const std::uint8_t id = packet.data[0];
    const auto request = std::find_if(m_Requests.begin(), m_Requests.end(),
                                      [&](const Request& r) { return r.facilitator == packet.systemAddress; });
    const bool fromFacilitator = request != m_Requests.end();
    if (fromFacilitator && (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST))
    {
        // Every request through it is lost; the event itself goes on.
        for (auto it = m_Requests.begin(); it != m_Requests.end();)
        {
            if (it->facilitator == packet.systemAddress)
            {
                std::vector<std::uint8_t> payload;
                WriteGUID(payload, it->target);
                Report(ID_NAT_CONNECTION_TO_TARGET_LOST, it->facilitator, it->target, payload);
                it = m_Requests.erase(it);
            }
            else
            {
                ++it;
            }
        }
        return false;
    }
    if (id == kNatConnectAt)
    {
        BitStream in(packet.data.data(), packet.data.size());
        std::uint8_t skip = 0, initiator = 0;
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        std::uint64_t guid = 0;
        if (!in.ReadU8(skip) || !in.ReadU32(address) || !in.ReadU16(port) || !in.ReadU64(guid) ||
            !in.ReadU8(initiator) || address == 0 || port == 0)
            return true;
        if (initiator != 0)
        {
            // Only an answer to a request of ours from the facilitator asked.
            const auto asked = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const Request& r) {
                return r.facilitator == packet.systemAddress && r.target.g == guid;
            });
            if (asked == m_Requests.end())
                return true;
            m_Requests.erase(asked);
        }
        const std::uint64_t now = GetTimeMS();
        Attempt attempt{{address, port}, {guid}, initiator != 0, now, 0};
        Probe(attempt, now);
        m_Attempts.push_back(attempt);
        return true;
    }
    if (id == ID_NAT_TARGET_NOT_CONNECTED)
    {
        BitStream in(packet.data.data(), packet.data.size());
        std::uint8_t skip = 0;
        std::uint64_t guid = 0;
        const auto asked = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const Request& r) {
            return r.facilitator == packet.systemAddress;
        });
        if (asked != m_Requests.end() && in.ReadU8(skip) && in.ReadU64(guid) && asked->target.g == guid)
        {
            m_Requests.erase(asked);
            std::vector<std::uint8_t> payload;
            WriteGUID(payload, {guid});
            Report(ID_NAT_TARGET_NOT_CONNECTED, packet.systemAddress, packet.guid, payload);
        }
        return true;
    }
    return false;
}

void NatPunchthroughClient::Succeed(const SystemAddress& sender, const GUID& guid)
{
    const auto attempt = std::find_if(m_Attempts.begin(), m_Attempts.end(),
                                      [&](const Attempt& a) { return a.address == sender && a.guid == guid; });
    if (attempt == m_Attempts.end())
        return;
    const bool initiator = attempt->initiator;
    m_Attempts.erase(attempt);
    Report(ID_NAT_PUNCHTHROUGH_SUCCEEDED, sender, guid, {static_cast<std::uint8_t>(initiator ? 1 : 0)});
}

bool NatPunchthroughClient::OnUnconnectedMessage(const SystemAddress& sender, const std::uint8_t* data,
                                                 std::size_t length)
{
    if ((data[0] != kProbe && data[0] != kProbeAnswer) || length != 9 || m_Peer == nullptr)
        return false;
    GUID guid;
    for (int i = 0; i < 8; ++i)
        guid.g = guid.g << 8 | data[1 + i];
    if (data[0] == kProbe)
    {
        // The other side's probe may come before the facilitator told this
        // side about it: answering lets that side finish either way.
        std::vector<std::uint8_t> answer{kProbeAnswer};
        WriteGUID(answer, m_Peer->GetMyGUID());
        (void)m_Peer->SendUnconnected(sender, answer.data(), answer.size());
    }
    Succeed(sender, guid);
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    const std::uint8_t request = kNatTypeRequest;
    return m_Peer->Send(&request, 1, PacketPriority::High, PacketReliability::ReliableOrdered, 0, tester, false);
}

} // namespace NetKit

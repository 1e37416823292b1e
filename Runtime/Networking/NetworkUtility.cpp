/*
 * Finds the machine's own IPv4 addresses, times an ICMP echo to a host, and passes network events
 * on as messages to all game objects. GetLocalIP takes the address the system would send from and
 * falls back on the interface list when that lookup fails. PingThreadMain does blocking work on a
 * PingTime, whose address, time and done flag are guarded by one lock. It gives up one reference
 * to that object on each way out, so the object may be gone once it returns.
 */
#include "Runtime/Networking/NetworkUtility.h"

#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
// Any routable address selects the outgoing interface; nothing is sent.
constexpr const char* kOutsideAddress = "8.8.8.8";
// Size of the whole echo request: 8 bytes of ICMP header and 56 bytes of filler.
constexpr std::size_t kEchoBytes = 64;

// Reads errno, so it must run before any call that may change it; callers print first and close
// the socket afterwards.
void PrintSystemError(const char* text)
{
    ConsolePrintError("%s: %s\n", text, std::strerror(errno));
}

// Uses the steady clock, so a change of the system time during a ping can't distort the measured
// interval.
long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ones' complement sum of big-endian 16-bit words, inverted. The plain IPv4 request sums to 0x0800
// + 28 * 0x5858 = 0x9B1A0, folds to 0xB1A0 + 9 = 0xB1A9 and gives 0x4E56.
std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (size & 1)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    // Adds the carries back in until the sum fits 16 bits; one fold can itself produce a new
    // carry.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}
} // namespace

void LogAlways(const std::string& text, std::uint32_t mode, int instanceID, const char* file, int line)
{
    ReportLogEntry(text.c_str(), 0, file, line, mode, instanceID);
}

std::string PingTime::GetIP() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_IP;
}

int PingTime::GetTime() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Time;
}

// Poll this before GetTime: SetResult stores both values under one lock, so once this returns true
// the time read afterwards belongs to that result. Read the other way round, an old time could be
// paired with a new flag.
bool PingTime::IsDone() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Done;
}

void PingTime::SetResult(int timeMs, bool done)
{
    Mutex::AutoLock lock(m_Lock);
    m_Time = timeMs;
    m_Done = done;
}

// The caller must not touch the object afterwards, since this may have deleted it.
void PingTime::Release()
{
    // acq_rel: the last owner sees every write of the others before deleting.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// The caller provides ten rows of 16 characters, enough for the longest dotted IPv4 text and its
// terminator. Returns how many rows are filled, from the first on; the others are empty strings,
// and an error gives 0.
int GetLocalInterfaceAddresses(char (*buffer)[16])
{
    std::memset(buffer, 0, 10 * 16);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        PrintSystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry && count < 10; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (!inet_ntop(AF_INET, &address->sin_addr, buffer[count], 16))
        {
            ConsolePrintError("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        if (std::strcmp(buffer[count], "127.0.0.1") == 0)
        {
            // The count stays put, so the next address reuses this row; clearing it keeps loopback
            // text out of the result if none follows.
            std::memset(buffer[count], 0, 16);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

std::string GetLocalIP()
{
    char addresses[10][16];
    auto fallback = [&addresses]() -> std::string {
        return GetLocalInterfaceAddresses(addresses) > 0 ? addresses[0] : "0.0.0.0";
    };
    // Connecting a datagram socket only picks a route and binds a source address, which
    // getsockname then reads back.
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
    {
        PrintSystemError("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(80);
    inet_pton(AF_INET, kOutsideAddress, &outside.sin_addr);
    if (connect(sock, reinterpret_cast<sockaddr*>(&outside), sizeof outside) != 0)
    {
        PrintSystemError("GetLocalIP: Error during connect");
        close(sock);
        return fallback();
    }
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&own), &length) != 0)
    {
        PrintSystemError("GetLocalIP: Error using getsockname");
        close(sock);
        return fallback();
    }
    close(sock);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
    return text;
}

NetworkServiceSettings& GetNetworkServiceSettings()
{
    // Created on first use and not destroyed at exit, so code running during static destruction
    // can still use the reference.
    static auto* settings = new NetworkServiceSettings();
    return *settings;
}

std::int64_t GetNetworkTimeSeconds()
{
    // Whole seconds, with the remainder dropped: 1999 ms gives 1.
    return static_cast<std::int64_t>(NetKit::GetTimeMS() / 1000);
}

// A nonzero binary address counts as already resolved and is kept. Resolving works on a copy, so a
// failure leaves the address unchanged and a success changes nothing but the binary part.
void ResolveHostIntoAddress(NetKit::SystemAddress& address, const char* host, const char* errorText)
{
    if (address.binaryAddress != 0)
        return;
    NetKit::SystemAddress resolved = address;
    if (resolved.SetBinaryAddress(host))
        address.binaryAddress = resolved.binaryAddress;
    else
        LogAlways(errorText, kLogModeError);
}

bool IsPingAnswer(const std::uint8_t* bytes, std::size_t received, bool raw, std::uint16_t echoID)
{
    if (!raw)
        return received > 0;
    // Skip the IP header; take only the echo reply to our id (the raw socket
    // also sees our own request on loopback).
    if (received == 0)
        return false;
    // The low four bits of the first byte give the IP header length in 32-bit words: 0x45 gives 5
    // * 4 = 20, so at least 28 bytes are needed, with the type at byte 20 and the id at bytes 24
    // and 25.
    const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
    return received >= header + 8 && bytes[header] == 0 && (bytes[header + 4] << 8 | bytes[header + 5]) == echoID;
}

void PingThreadMain(PingTime* ping)
{
    ping->SetResult(-1, false);
    const std::string ip = ping->GetIP();
    if (ip.empty())
    {
        LogAlways("No IP present in PingTime structure.", kLogModeError);
        ping->Release();
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(ip.c_str(), nullptr, &hints, &result) != 0 || !result)
    {
        LogAlways("Incorrectly formatted IP address.", kLogModeError);
        ping->Release();
        return;
    }
    auto finish = [&]() {
        freeaddrinfo(result);
        ping->Release();
    };
    // The first resolved entry alone decides the address family, and with it the protocol and
    // request type.
    const bool v6 = result->ai_family == AF_INET6;
    if (v6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr))
    {
        LogAlways("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.", kLogModeError);
        finish();
        return;
    }
    const int protocol = v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    int sock = socket(result->ai_family, SOCK_DGRAM, protocol);
    // Where datagram ICMP sockets are refused, a raw one does the same for
    // IPv4: the answer then carries the IP header and every echo seen.
    bool raw = false;
    if (sock < 0 && !v6)
    {
        sock = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = sock >= 0;
    }
    if (sock < 0)
    {
        LogAlways("Cannot open socket", kLogModeError);
        finish();
        return;
    }
    const int bufferBytes = 61440;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    // Limits each wait for an answer to one second; without it recv could block this thread for
    // good.
    timeval timeout{1, 0};
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
    {
        LogAlways("Ping: Error setting socket options", kLogModeError);
        close(sock);
        finish();
        return;
    }
    if (connect(sock, result->ai_addr, result->ai_addrlen) != 0)
    {
        PrintSystemError("Ping: Error during connect");
        close(sock);
        finish();
        return;
    }
    std::uint8_t request[kEchoBytes];
    std::memset(request, 'X', sizeof request);
    // The checksum field must be zero while the sum is taken.
    std::memset(request, 0, 8);
    request[0] = v6 ? 128 : 8;
    const std::uint16_t echoID = static_cast<std::uint16_t>(getpid());
    // The id is compared for raw sockets only, and it must be in place before the checksum, which
    // covers it.
    if (raw)
    {
        request[4] = static_cast<std::uint8_t>(echoID >> 8);
        request[5] = static_cast<std::uint8_t>(echoID);
    }
    // For ICMPv6 the kernel fills in the checksum, which also covers the IP addresses.
    if (!v6)
    {
        const std::uint16_t checksum = InternetChecksum(request, sizeof request);
        request[2] = static_cast<std::uint8_t>(checksum >> 8);
        request[3] = static_cast<std::uint8_t>(checksum);
    }
    // The list is freed here, so the exits below release the ping directly instead of calling
    // finish, which would free it again.
    freeaddrinfo(result);
    result = nullptr;

    const long long sentAt = NowMs();
    if (send(sock, request, sizeof request, 0) < static_cast<ssize_t>(sizeof request))
    {
        PrintSystemError("Ping: Error sending ICMP packet");
        close(sock);
        ping->Release();
        return;
    }
    int timeMs = -1;
    for (;;)
    {
        // Room for the echo plus the longest IP header, 15 * 4 = 60 bytes, which raw sockets
        // deliver in front of it.
        std::uint8_t answer[kEchoBytes + 60];
        const ssize_t received = recv(sock, answer, raw ? sizeof answer : kEchoBytes, 0);
        if (received < 0)
        {
            PrintSystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            break;
        }
        if (received == 0)
        {
            ConsolePrintLog("Ping: Nothing to receive\n");
            close(sock);
            ping->Release();
            return;
        }
        // Other ICMP traffic is skipped without resetting sentAt, so the time still runs from the
        // send.
        if (!IsPingAnswer(answer, static_cast<std::size_t>(received), raw, echoID))
            continue;
        timeMs = static_cast<int>(NowMs() - sentAt);
        break;
    }
    if (close(sock) != 0)
        PrintSystemError("Ping: Error closing socket");
    // Publish before releasing, as the release may delete the ping. After a timeout this stores -1
    // with done set, so a finished ping with a negative time had no answer.
    ping->SetResult(timeMs, true);
    ping->Release();
}

void SendNetworkMessageToAll(const MessageIdentifier& message, int value)
{
    MessageData data = MessageData::FromInt(value);
    SendMessageToAllGameObjects(message, data);
}

void SendNetworkMessageToAllNoArg(const MessageIdentifier& message)
{
    MessageData none;
    SendMessageToAllGameObjects(message, none);
}

// Compares the text with each listed identifier's messageName and sends the first match; an
// unlisted name sends nothing and logs nothing. The argument is ignored unless hasArgument is set.
// A new network message must be added to the table to be reachable by name.
void SendNetworkMessageByName(void*, const char* message, int argument, bool hasArgument)
{
    const MessageIdentifier* const kMessages[] = {&kOnServerInitialized, &kOnPlayerConnected, &kOnConnectedToServer,
                                                  &kOnPlayerDisconnected, &kOnDisconnectedFromServer,
                                                  &kOnFailedToConnect, &kOnFailedToConnectToMasterServer,
                                                  &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent};
    for (const MessageIdentifier* identifier : kMessages)
    {
        if (std::strcmp(identifier->messageName, message) != 0)
            continue;
        if (hasArgument)
            SendNetworkMessageToAll(*identifier, argument);
        else
            SendNetworkMessageToAllNoArg(*identifier);
        return;
    }
}

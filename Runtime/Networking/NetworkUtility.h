#pragma once
// Small services of the networking layer: this device's own IPv4 address,
// its interface addresses, host look-up into a kit address, ICMP echo pings
// measured on the ping thread.

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace NetKit { struct SystemAddress; }
struct MessageIdentifier;

// Logs a networking entry whatever the log filters say, with the caller's
// file and line on it.
void LogAlways(const std::string& text, std::uint32_t mode, int instanceID = 0, const char* file = __builtin_FILE(),
               int line = __builtin_LINE());

// One ping request, shared by the requester and the ping thread; the last
// Release destroys it. Time and done are read under the lock.
class PingTime
{
public:
    explicit PingTime(const std::string& ip) : m_IP(ip) {}

    std::string GetIP() const;
    int GetTime() const;
    bool IsDone() const;
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

private:
    friend void PingThreadMain(PingTime* ping);
    ~PingTime() = default;
    void SetResult(int timeMs, bool done);

    mutable Mutex m_Lock;
    std::string m_IP;
    int m_Time = -1;
    bool m_Done = false;
    std::atomic<int> m_RefCount{1};
};

// Where the outside services of the layer are found: host names (looked
// up when first needed) and ports. The manager's addresses take their ports
// from here when they are reset.
struct NetworkServiceSettings
{
    struct Service
    {
        std::string host;
        std::uint16_t port;
    };
    Service facilitator{"facilitator.orvanservices.net", 50005};
    Service proxy{"proxy.orvanservices.net", 10746};
    Service tester{"tester.orvanservices.net", 10737};
    Service masterServer{"master.orvanservices.net", 23466};
};
NetworkServiceSettings& GetNetworkServiceSettings();

// Whole seconds of the kit's clock: what the layer's timeouts (the NAT ping,
// the connection test, the master server's intervals) are measured in, so
// that tests step them through the kit's time source.
std::int64_t GetNetworkTimeSeconds();

// Dotted IPv4 of the interface that reaches outside, else the first
// interface address, else "0.0.0.0". Connecting a UDP socket sends nothing.
std::string GetLocalIP();
// Up to 10 active IPv4 interface addresses other than 127.0.0.1, as
// NUL-terminated text in 16-byte slots of 'buffer' (160 bytes).
int GetLocalInterfaceAddresses(char (*buffer)[16]);
// Fills an address whose IPv4 value is 0 from 'host'; logs 'errorText' when
// the look-up fails. An address already set is left alone.
void ResolveHostIntoAddress(NetKit::SystemAddress& address, const char* host, const char* errorText);
// Whether the 'received' bytes a ping socket read are the answer to our
// echo: a datagram socket hands over only the replies to its own echoes; a
// raw one sees every ICMP message behind its IP header, and only an echo
// reply with our id behind a header that fits is the answer.
bool IsPingAnswer(const std::uint8_t* bytes, std::size_t received, bool raw, std::uint16_t echoID);
// Runs one ping and releases the thread's reference. Datagram ICMP sockets
// where the system offers them; a raw socket otherwise (IPv4 only).
void PingThreadMain(PingTime* ping);

// Sends a network message to every active game object, with an int
// argument or none.
void SendNetworkMessageToAll(const MessageIdentifier& message, int value);
void SendNetworkMessageToAllNoArg(const MessageIdentifier& message);
// Script messages of the managers; 'hasArgument' false for the ones without.
using NetworkMessageSink = void (*)(void* user, const char* message, int argument, bool hasArgument);
// The network manager's sink onto the two above, by message name; an
// unknown name sends nothing.
void SendNetworkMessageByName(void* user, const char* message, int argument, bool hasArgument);

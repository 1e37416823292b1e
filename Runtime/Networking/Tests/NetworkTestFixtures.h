#pragma once
// What the networking tests share: a recorder of the managers' script
// messages, the object model for the length of a test, managers made as the
// engine makes them, and the kit's clock stepped by the test.

#include "Platform/NetKit/Peer.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct Recorder
{
    std::vector<std::string> messages;

    static void Record(void* user, const char* message, int argument, bool hasArgument)
    {
        auto* self = static_cast<Recorder*>(user);
        self->messages.push_back(hasArgument ? std::string(message) + " " + std::to_string(argument) : message);
    }
    bool Has(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
};

// The object model for the length of a test.
struct ObjectModelScope
{
    ObjectModelScope() { StartObjectModel(); }
    ~ObjectModelScope() { StopObjectModel(); }
};

// A manager made as the engine makes it, by class id, destroyed with its
// holder.
template <class Manager>
class ManagerHandle
{
public:
    ManagerHandle()
        : m_Manager(static_cast<Manager*>(Produce(Manager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default)))
    {
    }
    ~ManagerHandle() { DestroyObjectHighLevel(m_Manager); }
    ManagerHandle(const ManagerHandle&) = delete;
    ManagerHandle& operator=(const ManagerHandle&) = delete;
    Manager& Get() { return *m_Manager; }

private:
    Manager* m_Manager;
};

// The kit's clock (and with it every timeout of the layer), stepped by the
// test; restored to the system's when it ends.
struct FakeKitClock
{
    std::uint64_t nowMs = 7000000000ull;
    FakeKitClock() { NetKit::SetTimeSource([](void* self) { return static_cast<FakeKitClock*>(self)->nowMs; }, this); }
    ~FakeKitClock() { NetKit::SetTimeSource(nullptr, nullptr); }
    FakeKitClock(const FakeKitClock&) = delete;
    FakeKitClock& operator=(const FakeKitClock&) = delete;
    void AdvanceSeconds(std::int64_t seconds) { nowMs += static_cast<std::uint64_t>(seconds) * 1000; }
};

// Points the outside services at the test's scripted peers; the settings
// come back when it ends.
struct ServiceSettingsScope
{
    NetworkServiceSettings saved = GetNetworkServiceSettings();
    ~ServiceSettingsScope() { GetNetworkServiceSettings() = saved; }
    static void PointAt(NetworkServiceSettings::Service& service, std::uint16_t port)
    {
        service.host = "127.0.0.1";
        service.port = port;
    }
};

// A server and a client manager, each with its messages recorded.
template <class Manager>
struct ManagerPair
{
    ManagerHandle<Manager> serverHandle, clientHandle;
    Manager& server = serverHandle.Get();
    Manager& client = clientHandle.Get();
    Recorder serverMessages, clientMessages;

    ManagerPair()
    {
        server.SetMessageSink(&Recorder::Record, &serverMessages);
        client.SetMessageSink(&Recorder::Record, &clientMessages);
    }
};

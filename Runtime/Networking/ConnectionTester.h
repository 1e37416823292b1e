#pragma once
// Finds out how this machine can be reached: runs a kit peer of its own
// against the tester service, which either reports the NAT type it sees
// (test mode 1) or tries to connect to the manager's port (any other
// positive mode). The result is a status the manager reads every frame.
//
// Main thread; polled from the manager's update. Every timeout reads the
// kit's clock.

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Peer.h"

#include <cstdint>

class NetworkManager;

class ConnectionTester
{
public:
    static constexpr std::int64_t kTimeoutSeconds = 60;

    // Starts the tester's peer and connects it to the tester service; the
    // test begins when the service accepts.
    ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& testerAddress, int testMode);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // One frame of the test; the status.
    int Update();
    void StartTest();
    // The service reached the manager's peer: connectable.
    void ReportConnectable();

    int GetStatus() const { return m_Status; }
    int GetTestMode() const { return m_TestMode; }
    const NetKit::SystemAddress& GetAddress() const { return m_Address; }
    NetKit::Peer& GetPeer() { return *m_Peer; }

private:
    void Finish(int status);

    NetworkManager& m_Manager;
    int m_Status = -1;
    int m_TestMode = 0;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::NatTypeDetectionClient* m_NatTypeClient = nullptr;
    NetKit::SystemAddress m_Address;
    std::int64_t m_StartTime = 0;
};

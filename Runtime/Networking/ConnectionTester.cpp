/*
 * Runs one connection test against the tester service on a peer of its own. The constructor
 * connects, Update drains the peer's packets, and the accept packet triggers StartTest, which asks
 * either for NAT detection or for a connection to the manager's port. Each outcome ends as a
 * number in m_Status, while m_TestMode doubles as the running flag: positive while a test is under
 * way, 0 once it is over. After that Update just repeats the stored status.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

ConnectionTester::ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& testerAddress, int testMode)
    : m_Manager(manager), m_TestMode(testMode), m_Address(testerAddress), m_StartTime(GetNetworkTimeSeconds())
{
    m_Peer = new NetKit::Peer();
    m_NatTypeClient = new NetKit::NatTypeDetectionClient();
    m_Peer->AttachPlugin(m_NatTypeClient);
    // Connect is tried only if the peer started. The plugin is attached before either, so it is in
    // place when the first packets arrive.
    if (m_Peer->Startup(0, 1, 0) != NetKit::StartupResult::Started ||
        m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, "") != NetKit::ConnectionAttemptResult::Started)
    {
        ReportLogEntry(Format("Failed to connect to connection tester at %s", m_Address.ToString().c_str()).c_str(), 0,
                       __FILE__, __LINE__, kLogModeError, 0);
        // A failed start still leaves a complete object: the mode is now 0, so Update returns -2
        // without waiting for the timeout.
        Finish(-2);
    }
}

ConnectionTester::~ConnectionTester()
{
    // The client is detached before it is deleted, so the peer does not hold a pointer to a dead
    // plugin while it is being destroyed.
    m_Peer->DetachPlugin(m_NatTypeClient);
    delete m_NatTypeClient;
    delete m_Peer;
}

// Ends the test. Clearing the mode stops both the timeout and the packet loop in Update, and the
// status stays readable after the peer has shut down.
void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_TestMode = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTester::ReportConnectable()
{
    Finish(2);
}

void ConnectionTester::StartTest()
{
    if (m_TestMode == 1)
    {
        m_Manager.LogNetworkInfo("Starting NAT connection test.");
        (void)m_NatTypeClient->DetectNATType(m_Address);
        return;
    }
    // The request is one byte of 253 followed by the port as a 32-bit value, five bytes in all,
    // sent reliably so that a lost datagram does not cost the test.
    const int port = m_Manager.GetLocalPort();
    NetKit::BitStream message;
    message.WriteU8(253);
    message.WriteU32(static_cast<std::uint32_t>(port));
    (void)m_Peer->Send(message.GetData(), message.GetNumberOfBytesUsed(), NetKit::PacketPriority::High,
                       NetKit::PacketReliability::Reliable, 0, m_Address, false);
    m_Manager.LogNetworkInfo("Connection Tester requesting test on external IP and port %d", port);
}

int ConnectionTester::Update()
{
    // The clock started in the constructor, so the limit covers connecting as well as testing.
    // Exactly 60 seconds still passes; 61 ends the test.
    if (m_TestMode > 0 && GetNetworkTimeSeconds() - m_StartTime > kTimeoutSeconds)
    {
        ReportLogEntry("Timeout during connection test", 0, __FILE__, __LINE__, kLogModeLog, 0);
        m_TestMode = 0;
        m_Status = -2;
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_TestMode <= 0)
        return m_Status;
    const std::string address = m_Address.ToString();
    // Both conditions are tested again for each packet because handling one may call Finish;
    // packets still queued behind a result are then left unread.
    while (m_Peer->IsActive() && m_TestMode > 0)
    {
        std::unique_ptr<NetKit::Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        switch (packet->data[0])
        {
        case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
            m_Manager.LogNetworkInfo("Failed to connect to connection tester at %s", address.c_str());
            Finish(-2);
            break;
        case NetKit::ID_ALREADY_CONNECTED:
            m_Manager.LogNetworkInfo("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
            StartTest();
            break;
        case NetKit::ID_NO_FREE_INCOMING_CONNECTIONS:
            m_Manager.LogNetworkError("The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case NetKit::ID_DISCONNECTION_NOTIFICATION:
            m_Manager.LogNetworkInfo("Disconnected from connection tester.");
            Finish(-2);
            break;
        case NetKit::ID_CONNECTION_LOST:
            m_Manager.LogNetworkError("Lost connection to connection tester.");
            Finish(-2);
            break;
        case 22:
            m_Manager.LogNetworkInfo("The connection tester has banned this connection.");
            Finish(-2);
            break;
        case NetKit::ID_NAT_TYPE_DETECTION_RESULT:
        {
            // Kit NAT types 0-4, in the order the results name them.
            static constexpr int kStatusOfType[] = {2, 7, 8, 5, 6};
            // A packet without a second byte becomes -1 and fails the range test along with types
            // of 5 and above. Type 1 gives status 7, and type 3 gives 5.
            const int type = packet->length() >= 2 ? packet->data[1] : -1;
            if (type >= 0 && type < 5)
            {
                Finish(kStatusOfType[type]);
            }
            else
            {
                m_Manager.LogNetworkError("Connection Tester returned invalid NAT type.");
                Finish(-2);
            }
            break;
        }
        case 254:
            Finish(3);
            break;
        default:
            m_Manager.LogNetworkInfo("Received invalid message type %d from connection tester at %s",
                                     static_cast<int>(packet->data[0]), address.c_str());
            break;
        }
    }
    return m_Status;
}

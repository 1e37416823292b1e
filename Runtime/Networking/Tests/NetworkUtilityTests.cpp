#include "Runtime/Networking/NetworkUtility.h"

#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NetworkUtility, PingOfLoopbackGetsATime)
{
    auto* ping = new PingTime("127.0.0.1");
    ping->Retain(); // the thread's reference
    PingThreadMain(ping);
    EXPECT_TRUE(ping->IsDone());
    EXPECT_GE(ping->GetTime(), 0);
    ping->Release();
}

TEST(NetworkUtility, PingWithoutAddressLogsAndStaysUndone)
{
    ScopedLogCapture capture;
    auto* ping = new PingTime("");
    ping->Retain();
    PingThreadMain(ping);
    EXPECT_FALSE(ping->IsDone());
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_EQ(capture.GetMessages(), std::vector<std::string>{"No IP present in PingTime structure."});
    ping->Release();
}

TEST(NetworkUtility, InterfaceAddressesLeaveOutLoopback)
{
    char addresses[10][16];
    const int count = GetLocalInterfaceAddresses(addresses);
    ASSERT_LE(count, 10);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE(addresses[i], "127.0.0.1");
}

TEST(NetworkUtility, ResolveLeavesASetAddressAlone)
{
    NetKit::SystemAddress address{0x0A000001u, 23466};
    ResolveHostIntoAddress(address, "127.0.0.1", "unused");
    EXPECT_EQ(address.binaryAddress, 0x0A000001u);
    NetKit::SystemAddress empty{0, 23466};
    ResolveHostIntoAddress(empty, "127.0.0.1", "unused");
    EXPECT_EQ(empty, (NetKit::SystemAddress{0x7F000001u, 23466}));
}

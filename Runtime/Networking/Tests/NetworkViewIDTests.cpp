#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include "Platform/NetKit/BitStream.h"

#include <gtest/gtest.h>

TEST(NetworkViewID, CompactFormsByRange)
{
    struct Case
    {
        const char* name;
        NetworkViewID id;
        std::size_t bits;
    };
    const Case kCases[] = {
        {"scene 1023 prefix 15", NetworkViewID::Scene(1023, 15), 16},
        {"scene 1024 prefix 0", NetworkViewID::Scene(1024, 0), 32},
        {"scene 5 prefix 16", NetworkViewID::Scene(5, 16), 32},
        {"scene 16383 prefix 32767", NetworkViewID::Scene(16383, 32767), 32},
        {"scene 16384", NetworkViewID::Scene(16384, 0), 0},
        {"scene prefix 32768", NetworkViewID::Scene(1, 32768), 0},
        {"allocated 16383", NetworkViewID::Allocated(16383), 16},
        {"allocated 16384", NetworkViewID::Allocated(16384), 32},
        {"allocated 536870911", NetworkViewID::Allocated(536870911), 32},
        {"allocated 536870912", NetworkViewID::Allocated(536870912), 0},
    };
    for (const Case& c : kCases)
    {
        NetKit::BitStream stream;
        c.id.Write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.name;
        if (c.bits == 0)
            continue;
        NetworkViewID back = NetworkViewID::Allocated(99);
        EXPECT_TRUE(back.Read(stream)) << c.name;
        EXPECT_EQ(back, c.id) << c.name;
    }
}

TEST(NetworkViewID, ShortSceneLayout)
{
    NetKit::BitStream stream;
    NetworkViewID::Scene(0x3FF, 0xF).Write(stream);
    // 0 0 1111, then id bits 7..0 and 9..8.
    EXPECT_EQ(stream.GetData()[0], 0x3F);
    EXPECT_EQ(stream.GetData()[1], 0xFF);
}

TEST(NetworkViewID, TruncatedReadsGiveUnassigned)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
    };
    const Case kCases[] = {
        {"one byte", {0x40}, false},
        {"leading 1 with 16 bits left", {0x80, 0x00}, false},
        {"64-bit marker short of 62", {0xC0, 0, 0, 0}, false},
        {"64-bit marker, allocated", {0xE0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : kCases)
    {
        NetKit::BitStream stream(c.bytes.data(), c.bytes.size());
        NetworkViewID id = NetworkViewID::Allocated(7);
        EXPECT_EQ(id.Read(stream), c.ok) << c.name;
        EXPECT_EQ(id, NetworkViewID::GetUnassigned()) << c.name;
    }
}

TEST(NetworkViewID, TheMarkerOfSixtyFourBitsReadsItsTypeBitAndNothingMore)
{
    for (const bool allocated : {false, true})
    {
        NetKit::BitStream stream;
        stream.WriteBit(true);
        stream.WriteBit(true);
        stream.WriteBit(allocated);
        stream.WriteBits(0x1FFFFFFFu, 29);
        stream.WriteBits(0xFFFFFFFFu, 32);
        NetworkViewID id = NetworkViewID::Allocated(7);
        ASSERT_TRUE(id.Read(stream)) << allocated;
        EXPECT_EQ(id, allocated ? NetworkViewID::Allocated(0) : NetworkViewID::Scene(0, 0)) << allocated;
        EXPECT_EQ(stream.GetReadOffset(), 3u) << allocated;
    }
}

TEST(NetworkViewID, OnlyIdsACompactFormCarriesFitTheWire)
{
    EXPECT_TRUE(NetworkViewID::Allocated(536870911).FitsWire());
    EXPECT_FALSE(NetworkViewID::Allocated(536870912).FitsWire());
    EXPECT_TRUE(NetworkViewID::Scene(16383, 32767).FitsWire());
    EXPECT_FALSE(NetworkViewID::Scene(16384, 0).FitsWire());
    EXPECT_FALSE(NetworkViewID::Scene(1, 32768).FitsWire());
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ(NetworkViewID::Scene(3, 2).ToString(), "SceneID: 3 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Allocated(120).ToString(), "AllocatedID: 120");
    EXPECT_EQ(NetworkViewID::GetUnassigned(), NetworkViewID{});
}

TEST(NetworkViewIDAllocator, OwnersOnClientAndServer)
{
    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 3);
    client.AddBatch(2);
    client.AddBatch(5);
    EXPECT_EQ(client.FindOwner(120, NetworkViewID::kAllocatedType), 3);
    EXPECT_EQ(client.FindOwner(170, NetworkViewID::kAllocatedType), 0);
    EXPECT_EQ(client.FindOwner(120, NetworkViewID::kSceneType), 0);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(100));
    EXPECT_EQ(client.GetFreeIDCount(), 99u);
    EXPECT_TRUE(client.ShouldRequestMoreBatches());

    NetworkViewIDAllocator server;
    EXPECT_EQ(server.AllocateBatch(1), 0u);
    EXPECT_EQ(server.AllocateBatch(2), 1u);
    EXPECT_EQ(server.FindOwner(60, NetworkViewID::kAllocatedType), 2);
    EXPECT_EQ(server.FindOwner(100, NetworkViewID::kAllocatedType), -1);

    NetworkViewIDAllocator zeroSize;
    zeroSize.Reset(0, 0, 0, -1);
    zeroSize.AllocateBatch(4);
    EXPECT_EQ(zeroSize.FindOwner(999, NetworkViewID::kAllocatedType), 4);
}

TEST(NetworkViewIDAllocator, BatchFromPeerNearTheTopAddsNoWrappedRange)
{
    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 1);
    EXPECT_FALSE(client.AddBatch(0xFFFFFFFFu));
    EXPECT_EQ(client.GetFreeIDCount(), 0u);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::GetUnassigned());
}

TEST(NetworkViewIDAllocator, NoIdPastTheLongAllocatedFormIsHandedOut)
{
    // Batch 10737418 of 50 covers ids 536870900 to 536870949: only the first
    // twelve fit the wire.
    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 1);
    EXPECT_FALSE(client.AddBatch(10737418u));
    EXPECT_EQ(client.GetFreeIDCount(), 12u);
    NetworkViewID last;
    for (int i = 0; i < 12; ++i)
        last = client.AllocateViewID();
    EXPECT_EQ(last, NetworkViewID::Allocated(536870911));
    EXPECT_TRUE(last.FitsWire());
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::GetUnassigned());
    EXPECT_TRUE(client.AddBatch(2));
}

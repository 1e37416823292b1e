/*
 * Builds settings records byte by byte and feeds them to a NetworkManager in plain and in swapped
 * byte order, to check what it keeps. Record lays out the words, and the fixture's Read wraps the
 * bytes in a cache reader and runs the streamed read that fits the transfer type. The tests then
 * look at the debug level, the send rate and the map from GUID to prefab. Looking a GUID up by
 * prefab comes after FinishLoad, which follows the read.
 */
#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReadTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

struct SettingsFixture : testing::Test
{
    NetworkManager* manager = nullptr;

    void SetUp() override
    {
        StartObjectModel();
        manager = static_cast<NetworkManager*>(
            Produce(NetworkManager::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(manager);
        StopObjectModel();
    }

    template <class Transfer>
    void Read(const std::vector<std::uint8_t>& bytes)
    {
        // The cache reader works on a dynamic_array, so the bytes are copied into one that lives
        // until the read is over.
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        buffer.assign(bytes.begin(), bytes.end());
        MemoryCacheReader cache(buffer);
        Transfer transfer(kNoTransferInstructionFlags, kMemSerialization);
        transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
        // Decided at compile time because the two methods take different transfer types; an
        // ordinary if would have to compile both calls for either type.
        if constexpr (std::is_same_v<Transfer, StreamReadTransfer>)
            manager->TransferStreamedRead(transfer);
        else
            manager->TransferStreamedSwapRead(transfer);
        (void)transfer.GetCachedReader().EndRead();
        // Catches a record shorter than what the manager reads. Bytes left over at the end go
        // unnoticed.
        EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
    }
};

// Little- or big-endian words of a settings record.
struct Record
{
    bool bigEndian;
    std::vector<std::uint8_t> bytes;

    void Word(std::uint32_t value)
    {
        // For 0x01020304 the big-endian shifts are 24, 16, 8 and 0, giving the bytes 01 02 03 04.
        // The little-endian shifts run the other way and give 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    }
    void Float(float value)
    {
        std::uint32_t bits;
        // Copies the bit pattern, not the numeric value, and passes it through Word so that a
        // float follows the record's byte order too.
        std::memcpy(&bits, &value, 4);
        Word(bits);
    }
    // A GUID and a pointer whose file index stands for the instance id.
    void Entry(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, int prefab)
    {
        for (std::uint32_t word : {a, b, c, d})
            Word(word);
        // The pointer takes three words, of which the last two stay zero here. With the four GUID
        // words an entry is 28 bytes.
        Word(static_cast<std::uint32_t>(prefab));
        Word(0);
        Word(0);
    }
};

} // namespace

TEST_F(SettingsFixture, ReadKeepsTheFirstOfEqualGUIDsAndFinishLoadMapsPrefabs)
{
    Record record{false, {}};
    // A record is the debug level, the send rate, the number of entries and then the entries
    // themselves.
    record.Word(2);
    record.Float(0.0f);
    record.Word(2);
    // Both entries carry the same GUID. The map keeps the first, with prefab 100, so its size is 1
    // although the record announces 2, and 200 cannot be found later.
    record.Entry(1, 2, 3, 4, 100);
    record.Entry(1, 2, 3, 4, 200);
    Read<StreamReadTransfer>(record.bytes);
    EXPECT_EQ(manager->GetDebugLevel(), 2);
    // A rate of 0 is kept as read and not replaced by the default of 15 that Reset restores below.
    EXPECT_EQ(manager->GetSendrate(), 0.0f);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(manager->GetAssetToPrefab().begin()->second.GetInstanceID(), 100);
    manager->FinishLoad(AwakeFromLoadMode{});
    const GUID* guid = manager->FindPrefabGUID(100);
    ASSERT_NE(guid, nullptr);
    EXPECT_EQ(guid->data[3], 4u);
    EXPECT_EQ(manager->FindPrefabGUID(200), nullptr);

    manager->Reset();
    EXPECT_EQ(manager->GetDebugLevel(), 0);
    EXPECT_EQ(manager->GetSendrate(), 15.0f);
    EXPECT_TRUE(manager->GetAssetToPrefab().empty());
}

TEST_F(SettingsFixture, SwappedFileSwapsEachGUIDWordNotTheirOrder)
{
    Record record{true, {}};
    record.Word(1);
    record.Float(30.0f);
    record.Word(1);
    // Every byte is different, so any wrong swap shows. If the order of the words were reversed as
    // well, data[0] would be 0x0D0E0F10.
    record.Entry(0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u, 7);
    Read<StreamReadSwapTransfer>(record.bytes);
    EXPECT_EQ(manager->GetDebugLevel(), 1);
    EXPECT_EQ(manager->GetSendrate(), 30.0f);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    const GUID& guid = manager->GetAssetToPrefab().begin()->first;
    EXPECT_EQ(guid.data[0], 0x01020304u);
    EXPECT_EQ(guid.data[1], 0x05060708u);
    EXPECT_EQ(guid.data[2], 0x090A0B0Cu);
    EXPECT_EQ(guid.data[3], 0x0D0E0F10u);
    EXPECT_EQ(manager->GetAssetToPrefab().begin()->second.GetInstanceID(), 7);
}

/*
 * Checks the bytes that BlobWriter lays down: nested blocks, pointers stored as distances, and
 * equal blocks shared through ReduceCopy. A pointer with a target follows a fixed order:
 * TransferOffsetPtr leaves a block pending, the next Push opens it at the end of the output, the
 * values are written, and Pop returns to the block that holds the pointer. The tests then read the
 * output back at known offsets or compare it byte by byte.
 */
#include "Runtime/Serialization/BlobWrite.h"

#include "Runtime/Serialization/OffsetPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
template <class T>
T Load(const dynamic_array<std::uint8_t>& bytes, std::uint64_t offset)
{
    // Copied and not cast, since the byte array promises no alignment for T. The caller keeps
    // offset + sizeof(T) inside the array; nothing here tests it.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::vector<std::uint8_t> Bytes(const dynamic_array<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t count)
{
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + from + count);
}

// A structure {u64, u64, OffsetPtr<u32>} with two array elements behind it.
TEST(BlobWriteTests, PointerStoresTheDistanceToItsTarget)
{
    dynamic_array<std::uint8_t> out;
    BlobWriter writer(out, kNoTransferInstructionFlags, -2);
    // A new writer already has its root block pending, so the first Push needs no pointer before
    // it.
    ASSERT_TRUE(writer.HasPendingBlock());
    // The root takes 40 bytes although only 24 are written into it (8 + 8 + an 8-byte pointer), so
    // the array behind it starts at 40 and not at 24.
    writer.Push(40, nullptr, 8);
    EXPECT_FALSE(writer.HasPendingBlock());
    writer.Transfer(std::uint64_t(0x1111));
    writer.Transfer(std::uint64_t(0x2222));
    BlobReference ref;
    writer.TransferOffsetPtr(true, ref, 8);
    EXPECT_TRUE(writer.HasPendingBlock());
    // The pointer follows two 8-byte values, at 16. Its target is the end of the root, which is
    // also the output's length before the array is added.
    EXPECT_EQ(ref.m_PointerOffset, 16u);
    EXPECT_EQ(ref.m_TargetOffset, 40u);
    EXPECT_EQ(ref.m_LengthBefore, 40u);
    writer.Push(8, nullptr, 8);
    writer.Transfer(std::uint32_t(7));
    writer.Transfer(std::uint32_t(9));
    writer.Pop();
    writer.Pop();
    EXPECT_EQ(writer.GetDepth(), 0u);

    ASSERT_EQ(out.size(), 48u);
    // The distance counts from the pointer itself: 40 - 16 = 24.
    EXPECT_EQ(Load<std::int64_t>(out, 16), 24);
    EXPECT_EQ(Load<std::uint32_t>(out, 40), 7u);
    EXPECT_EQ(Load<std::uint32_t>(out, 44), 9u);

    // The bytes are a usable blob on the running platform.
    struct Root
    {
        std::uint64_t a, b;
        OffsetPtr<std::uint32_t> values;
    };
    // The cast to Root below needs 8-byte alignment. The blob may be copied as a whole because its
    // pointer is relative: element 1 is at 16 + 24 + 4 = 44, which holds 9.
    alignas(8) std::uint8_t copy[48];
    std::memcpy(copy, out.data(), 48);
    const Root* root = reinterpret_cast<const Root*>(copy);
    EXPECT_EQ(root->values[1], 9u);
}

TEST(BlobWriteTests, NullPointer)
{
    dynamic_array<std::uint8_t> out;
    BlobWriter writer(out, kNoTransferInstructionFlags, -2);
    writer.Push(16, nullptr, 8);
    writer.Transfer(std::uint64_t(0xFFFFFFFFFFFFFFFF));
    BlobReference ref;
    // Set to 1 so that the checks below can tell fields reset to kNone from fields left alone.
    ref.m_PointerOffset = ref.m_TargetOffset = ref.m_LengthBefore = 1;
    writer.TransferOffsetPtr(false, ref, 8);
    EXPECT_FALSE(writer.HasPendingBlock());
    writer.Pop();
    EXPECT_EQ(ref.m_PointerOffset, BlobReference::kNone);
    EXPECT_EQ(ref.m_TargetOffset, BlobReference::kNone);
    EXPECT_EQ(ref.m_LengthBefore, BlobReference::kNone);
    // Null is stored as distance 0, and the output stays at the root's 16 bytes because no target
    // block follows.
    EXPECT_EQ(Load<std::int64_t>(out, 8), 0);
    EXPECT_EQ(out.size(), 16u);
}

TEST(BlobWriteTests, PointerWidthAndByteOrderFollowTheTarget)
{
    struct Case
    {
        const char* name;
        int platform;
        TransferInstructionFlags flags;
        int pointerSize;
        // The bytes of {u32 0x01020304, pointer to one u32} up to the
        // target: the pointer goes right after the scalar, unpadded.
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"running platform", -2, 0, 8, {4, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"small offsets", 9, 0, 4, {4, 3, 2, 1, 4, 0, 0, 0}},
        {"large offsets 19", 19, 0, 8, {4, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"large offsets 24", 24, 0, 8, {4, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"large offsets 25", 25, 0, 8, {4, 3, 2, 1, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"swapped small", 9, kSwapEndianess, 4, {1, 2, 3, 4, 0, 0, 0, 4}},
        {"swapped large", -2, kSwapEndianess, 8, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 8}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<std::uint8_t> out;
        BlobWriter writer(out, c.flags, c.platform);
        EXPECT_EQ(writer.GetPointerSize(), c.pointerSize) << c.name;
        // The expected bytes cover the root alone, so their count is also the target's offset. The
        // pointer stands at 4 and stores size - 4: 12 - 4 = 8 with wide pointers, 8 - 4 = 4 with
        // narrow ones.
        const std::uint64_t size = std::uint64_t(c.expected.size());
        writer.Push(size, nullptr, 4);
        writer.Transfer(std::uint32_t(0x01020304));
        BlobReference ref;
        writer.TransferOffsetPtr(true, ref, 4);
        writer.Push(4, nullptr, 4);
        writer.Transfer(std::uint32_t(0xA0B0C0D0));
        writer.Pop();
        writer.Pop();
        ASSERT_EQ(out.size(), size + 4) << c.name;
        EXPECT_EQ(Bytes(out, 0, size), c.expected) << c.name;
        const std::uint32_t tail = Load<std::uint32_t>(out, size);
        // Swapping applies to values in the target block too, so a native read gives them
        // reversed.
        EXPECT_EQ(tail, (c.flags & kSwapEndianess) ? 0xD0C0B0A0u : 0xA0B0C0D0u) << c.name;
    }
}

// Root {ptr a, ptr b, ptr c}: a and b point at equal arrays, c at a different
// one; each array is written then offered for sharing.
TEST(BlobWriteTests, ReduceCopySharesEqualArrays)
{
    for (const bool reduce : {false, true})
    {
        dynamic_array<std::uint8_t> out;
        BlobWriter writer(out, kNoTransferInstructionFlags, -2);
        writer.SetReduceCopy(reduce);
        writer.Push(24, nullptr, 8);
        const std::uint32_t arrays[3][3] = {{5, 6, 7}, {5, 6, 7}, {5, 6, 8}};
        std::uint64_t lengthAfterFirst = 0;
        std::uint64_t pointers[3];
        for (int i = 0; i < 3; ++i)
        {
            BlobReference ref;
            writer.TransferOffsetPtr(true, ref, 4);
            // The reference is a new one in each round, and the pointer's offset is needed again
            // after the loop.
            pointers[i] = ref.m_PointerOffset;
            writer.Push(12, arrays[i], 4);
            for (std::uint32_t v : arrays[i])
                writer.Transfer(v);
            writer.Pop();
            // Offered after Pop, once the array's bytes are final. With sharing on, the second
            // array matches the first, so its pointer is turned to the first one and its 12 bytes
            // leave the end of the output.
            writer.ReduceCopy(ref, 4);
            if (i == 0)
                lengthAfterFirst = out.size();
            if (i == 1)
            {
                EXPECT_EQ(out.size(), reduce ? lengthAfterFirst : lengthAfterFirst + 12);
            }
        }
        writer.Pop();

        // Offset plus stored distance gives the target. With sharing on, pointer 0 holds 24 (0 +
        // 24), pointer 1 holds 16 (8 + 16) and pointer 2 holds 20 (16 + 20 = 36).
        auto target = [&](int i) { return std::uint64_t(std::int64_t(pointers[i]) + Load<std::int64_t>(out, pointers[i])); };
        EXPECT_EQ(target(0) == target(1), reduce);
        EXPECT_NE(target(2), target(0));
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_LE(target(i) + 12, out.size()) << i;
            // The arrays differ only in their last element, 7 against 8, so that one at byte 8
            // shows whether a pointer leads to the right data.
            EXPECT_EQ(Load<std::uint32_t>(out, target(i) + 8), arrays[i][2]) << i;
        }
        EXPECT_EQ(out.size(), reduce ? 24u + 12 + 12 : 24u + 36);
    }
}

TEST(BlobWriteTests, ReduceCopyIgnoresBytesThatAreNotFinal)
{
    // Root {ptr, u64 written later}: the pointer's array is all zeros, which
    // equals the root's still unwritten u64 and, overlapping, the array
    // itself; neither may be shared.
    dynamic_array<std::uint8_t> out;
    BlobWriter writer(out, kNoTransferInstructionFlags, -2);
    writer.SetReduceCopy(true);
    writer.Push(16, nullptr, 8);
    BlobReference ref;
    writer.TransferOffsetPtr(true, ref, 8);
    writer.Push(8, nullptr, 8);
    writer.Transfer(std::uint64_t(0));
    writer.Pop();
    writer.ReduceCopy(ref, 8);
    // This fills root bytes 8 to 15 after the sharing step. A pointer turned to them while they
    // were zero would now lead to 0xABCDEF.
    writer.Transfer(std::uint64_t(0xABCDEF));
    writer.Pop();
    // 16 bytes of root plus the 8-byte array, which stays where it was: distance 16 from a pointer
    // at 0.
    EXPECT_EQ(out.size(), 24u);
    EXPECT_EQ(Load<std::int64_t>(out, 0), 16);
    EXPECT_EQ(Load<std::uint64_t>(out, 16), 0u);

    // A null reference changes nothing.
    BlobReference none;
    const std::vector<std::uint8_t> before = Bytes(out, 0, out.size());
    writer.ReduceCopy(none, 8);
    EXPECT_EQ(Bytes(out, 0, out.size()), before);
}
}  // namespace

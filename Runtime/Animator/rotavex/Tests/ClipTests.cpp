/*
 * Exercises the chained allocator by itself, then writes a clip's muscle constant to bytes and
 * reads it back, intact and damaged. The serialization tests fill a source Fixture, write its
 * StoredConstant and read the bytes into another Fixture, so the two sides share no memory. The
 * first transfer creates the constant, which is why a test writes once before it edits
 * source.constant and writes again. The damage tests open their log capture after the writing, so
 * the messages they count come from the read alone.
 */
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/BlobTransfer.h"
#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace rotavex;

TEST(ChainedAllocator, GrowsByBlocksAndReservesExactFirstBlocks)
{
    memory::ChainedAllocator alloc(4096);
    // Constructing the allocator makes no block; the first one comes with the first request.
    EXPECT_EQ(alloc.GetFirstBlock(), nullptr);
    // 5000 + 16 - 1 bytes do not fit the first 4096-byte block.
    void* big = alloc.Allocate(5000, 16);
    ASSERT_NE(big, nullptr);
    const memory::ChainedAllocator::Block* first = alloc.GetFirstBlock();
    ASSERT_NE(first, nullptr);
    // The ordinary first block is made and stays at the head of the chain even though the request
    // goes past it.
    EXPECT_EQ(first->m_Capacity, 4096u);
    ASSERT_NE(first->m_Next, nullptr);
    // An outsized request gets a block of its size plus the worst padding, 5000 + 15 = 5015, so it
    // fits wherever the block's data begins.
    EXPECT_EQ(first->m_Next->m_Capacity, 5015u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->m_Data) % 16, 0u);
    // Small allocations after it come from the same block, aligned.
    auto* a = static_cast<std::uint8_t*>(alloc.Allocate(1, 1));
    auto* b = static_cast<std::uint8_t*>(alloc.Allocate(8, 8));
    // Alignment 1 needs no padding, so this byte directly follows the 5000, in the spare 15.
    EXPECT_EQ(a, static_cast<std::uint8_t*>(big) + 5000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    alloc.Release();
    EXPECT_EQ(alloc.GetFirstBlock(), nullptr);

    EXPECT_EQ(alloc.Reserve(0), nullptr);
    const memory::ChainedAllocator::Block* exact = alloc.Reserve(100);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->m_Capacity, 100u);
    // Once there is a first block, a reservation is raised to the block size at least: 100 becomes
    // 4096, while 9000 is already larger and stays exact.
    EXPECT_EQ(alloc.Reserve(100)->m_Capacity, 4096u);
    EXPECT_EQ(alloc.Reserve(9000)->m_Capacity, 9000u);
    alloc.Release();
    EXPECT_EQ(alloc.GetUsedBytes(), 0u);

    // The bytes used count the padding before each allocation, not a
    // block's unused end; the same allocations then fit one block
    // reserved to that many bytes.
    const std::pair<std::size_t, std::size_t> sequence[] = {{3, 1}, {8, 8}, {5, 4}, {4000, 16}, {200, 16}, {1, 1}};
    // The running end goes 3, 16, 21 and 4032. Only 64 of the 4096 bytes are left then, so the 200
    // open a second block and those 64 are not counted.
    for (const auto& [size, alignment] : sequence)
        alloc.Allocate(size, alignment);
    EXPECT_NE(alloc.GetFirstBlock()->m_Next, nullptr);
    // 3, 5 of padding and 8, 5, 11 and 4000, then 200 and 1 in a new block.
    EXPECT_EQ(alloc.GetUsedBytes(), 3u + 13u + 5u + 4011u + 200u + 1u);
    // Taken before Release, which sets the count back to 0.
    const std::size_t used = alloc.GetUsedBytes();
    alloc.Release();
    // In one block the last two allocations end at 4232 and 4233, which is the count itself; the
    // 16 added are slack.
    alloc.Reserve(used + 16);
    for (const auto& [size, alignment] : sequence)
        alloc.Allocate(size, alignment);
    EXPECT_EQ(alloc.GetFirstBlock()->m_Next, nullptr);
}

namespace
{
// The constant as the clip transfers it: with the clip's allocator on the
// visitor.
struct StoredConstant
{
    memory::ChainedAllocator& allocator;
    // A reference to the Fixture's pointer, so a constant made during Transfer is seen by the test
    // that owns the Fixture.
    ClipMuscleConstant*& constant;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Made on the first transfer only. Later writes reuse the same object, so edits between
        // two writes reach the bytes. It sits in the allocator's memory, and nothing here deletes
        // it.
        if (constant == nullptr)
            constant = new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        // Must be open before the constant's own Transfer starts and stay open until it returns.
        TransferAllocatorScope scope(transfer, allocator);
        constant->Transfer(transfer);
    }
};

// The stored member refers to the two members above it, so a Fixture has to stay in place: a
// copy's stored would still work on the first one's allocator and constant.
struct Fixture
{
    memory::ChainedAllocator allocator;
    ClipMuscleConstant* constant = nullptr;
    StoredConstant stored{allocator, constant};
};

// Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000, not 1.
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The streamed words laid into a written constant.
Bytes WriteWithStreamedWords(const std::vector<std::uint32_t>& words, std::uint32_t curveCount)
{
    Fixture source;
    // Needed for its side effect: until this write source.constant is null and there is no clip to
    // lay the words into.
    Bytes probe = WriteToBytes(source.stored);
    Clip& clip = *source.constant->m_Clip;
    // The 4 extra bytes keep the request above zero when there are no words.
    auto* data = static_cast<std::uint32_t*>(source.allocator.Allocate(4 * words.size() + 4, 4));
    std::copy(words.begin(), words.end(), data);
    clip.m_StreamedClip.m_Data.Set(words.empty() ? nullptr : data);
    clip.m_StreamedClip.m_DataCount = std::uint32_t(words.size());
    // Stored as given, with no check against the words, so a test can write a count that
    // contradicts them.
    clip.m_StreamedClip.m_CurveCount = curveCount;
    (void)probe;
    return WriteToBytes(source.stored);
}
} // namespace

TEST(ClipMuscleConstant, DefaultWritesFullIndexArrayAndReadsEveryWay)
{
    Fixture source;
    const Bytes bytes = WriteToBytes(source.stored);
    ASSERT_NE(source.constant, nullptr);
    // The writer made the curve data record and its empty value array.
    ASSERT_NE(source.constant->m_Clip.Get(), nullptr);
    ASSERT_NE(source.constant->m_Clip->m_Binding.Get(), nullptr);
    EXPECT_EQ(source.constant->m_StopTime, 1.0f);
    EXPECT_TRUE(source.constant->m_KeepOriginalPositionY);

    // 908 pose + 3 x 40 + 12, then the curve data (streamed 8, dense 20,
    // constant 4, value array 4), 6 floats, 4 + 155 x 4, two empty arrays,
    // ten flags padded to 12.
    EXPECT_EQ(bytes.size(), 908u + 120 + 12 + 36 + 24 + 624 + 8 + 12);
    std::int32_t count = 0;
    // The index array starts at byte 1100 with its count; entry 0 is at 1104 and entry 154 at 1104
    // + 616 = 1720.
    const std::size_t indexAt = 908 + 120 + 12 + 36 + 24;
    std::memcpy(&count, bytes.data() + indexAt, 4);
    EXPECT_EQ(count, 155);
    std::int32_t entry = 0;
    std::memcpy(&entry, bytes.data() + indexAt + 4 + 154 * 4, 4);
    EXPECT_EQ(entry, -1);

    Fixture streamed;
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(bytes, streamed.stored).position, bytes.size());
    EXPECT_EQ(streamed.constant->m_IndexArray[154], -1);
    // Writing what was read must give the same bytes, which covers every stored field without
    // naming each.
    EXPECT_EQ(WriteToBytes(streamed.stored), bytes);
    Fixture safe;
    TypeTree tree;
    BuildTree(source.stored, tree);
    EXPECT_FALSE(SafeReadBytes(tree, bytes, safe.stored).outOfBounds);
    EXPECT_EQ(WriteToBytes(safe.stored), bytes);
}

TEST(ClipMuscleConstant, KeepsCapacityOfAnOversizedIndexArrayAndSkipsTheRest)
{
    Fixture source;
    (void)WriteToBytes(source.stored); // makes the constant
    // Each entry holds its own index, so an entry read from the wrong place shows.
    for (std::int32_t i = 0; i < 155; ++i)
        source.constant->m_IndexArray[i] = i;
    source.constant->m_StopTime = 2.5f;
    source.constant->m_HeightFromFeet = true;
    Bytes bytes = WriteToBytes(source.stored);
    // Five more entries after the 155: the count says 160.
    const std::size_t indexAt = 908 + 120 + 12 + 36 + 24;
    const std::int32_t count = 160;
    std::memcpy(bytes.data() + indexAt, &count, 4);
    // Twenty bytes are five entries of 4, put in at 1104 + 620 = 1724, right behind entry 154.
    // Without them the raised count would swallow the fields that follow.
    bytes.insert(bytes.begin() + std::ptrdiff_t(indexAt + 4 + 155 * 4), 20, std::uint8_t(0x7F));
    Fixture read;
    const ReadResult result = ReadFromBytes<StreamReadTransfer>(bytes, read.stored);
    EXPECT_FALSE(result.outOfBounds);
    // Ending exactly at the size shows that the surplus entries were consumed although the array
    // has no room for them.
    EXPECT_EQ(result.position, bytes.size());
    EXPECT_EQ(read.constant->m_IndexArray[154], 154);
    EXPECT_EQ(read.constant->m_StopTime, 2.5f);
    EXPECT_TRUE(read.constant->m_HeightFromFeet);
}

TEST(ClipMuscleConstant, VersionOneTakesLoopTimeFromLoopBlend)
{
    Fixture source;
    (void)WriteToBytes(source.stored);
    // The two flags differ, so the result tells which one LoopTime was read from.
    source.constant->m_LoopBlend = true;
    source.constant->m_LoopTime = false;
    const Bytes bytes = WriteToBytes(source.stored);
    TypeTree tree;
    BuildTree(source.stored, tree);
    Fixture current;
    SafeReadBytes(tree, bytes, current.stored);
    EXPECT_FALSE(current.constant->m_LoopTime);
    // Only the version in the tree changes; the bytes stay the same. The read as the current
    // version has to come before this.
    tree.GetNode(tree.Root()).m_Version = 1;
    Fixture old;
    SafeReadBytes(tree, bytes, old.stored);
    EXPECT_TRUE(old.constant->m_LoopTime);
}

TEST(StreamedClip, DamagedWordsBecomeOneEndFrameAndOneError)
{
    const std::uint32_t inf = Bits(std::numeric_limits<float>::infinity());
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> words;
        std::uint32_t curves;
        bool sound;
    };
    // A frame is its time's bits, a key count and five words for each key: the curve index, then
    // four floats. A frame of infinite time without keys ends the data. In the first case words 0
    // and 1 open a frame, 2 to 6 are a key of curve 1, the highest of 2 curves, and 7 and 8 are
    // the end.
    const Case cases[] = {
        {"one key then the end", {Bits(0.f), 1, 1, 0, 0, 0, Bits(2.f), inf, 0}, 2, true},
        {"curve index past the count", {Bits(0.f), 1, 2, 0, 0, 0, Bits(2.f), inf, 0}, 2, false},
        {"keys past the data", {Bits(0.f), 7, 0, 0, 0, 0, Bits(2.f), inf, 0}, 2, false},
        {"no end frame", {Bits(0.f), 1, 0, 0, 0, 0, Bits(2.f)}, 2, false},
        {"time going back", {Bits(1.f), 0, Bits(0.f), 0, inf, 0}, 1, false},
        {"a time that is not a number", {0x7FC00000u, 0, inf, 0}, 1, false},
        {"curves without data", {}, 3, false},
    };
    for (const Case& c : cases)
    {
        const Bytes bytes = WriteWithStreamedWords(c.words, c.curves);
        ScopedLogCapture log;
        Fixture read;
        ReadFromBytes<StreamReadTransfer>(bytes, read.stored);
        const StreamedClip& streamed = read.constant->m_Clip->m_StreamedClip;
        // The count survives even when the words are replaced; only the data is mended.
        EXPECT_EQ(streamed.m_CurveCount, c.curves) << c.what;
        if (c.sound)
        {
            EXPECT_TRUE(log.GetMessages().empty()) << c.what;
            EXPECT_EQ(streamed.m_DataCount, c.words.size()) << c.what;
        }
        else
        {
            EXPECT_EQ(log.GetMessages().size(), 1u) << c.what;
            ASSERT_EQ(streamed.m_DataCount, 2u) << c.what;
            EXPECT_EQ(streamed.m_Data[0], inf) << c.what;
            EXPECT_EQ(streamed.m_Data[1], 0u) << c.what;
        }
    }
}

// A count is what the sampler's memory is made for: one the stored clip
// could not hold drops the streamed curves before any is asked for.
TEST(StreamedClip, ACountBeyondTheStoredBytesDropsTheStreamedCurvesWithOneError)
{
    const std::uint32_t inf = Bits(std::numeric_limits<float>::infinity());
    const std::vector<std::uint32_t> endFrame = {Bits(0.f), 1, 0, 0, 0, 0, Bits(1.f), inf, 0};
    for (const std::uint32_t curves : {0x3F800000u, 0xFFFFFFFFu, 100000u})
    {
        const Bytes bytes = WriteWithStreamedWords(endFrame, curves);
        // The precondition of the case: nine words add 36 bytes to the 1744 of a default constant,
        // far below even 100000.
        ASSERT_LT(bytes.size(), curves);
        ScopedLogCapture log;
        Fixture read;
        ReadFromBytes<StreamReadTransfer>(bytes, read.stored);
        const Clip& clip = *read.constant->m_Clip;
        // Unlike damaged words, an impossible count is not kept: curves and data both go to zero.
        EXPECT_EQ(clip.m_StreamedClip.m_CurveCount, 0u) << curves;
        EXPECT_EQ(clip.m_StreamedClip.m_DataCount, 0u) << curves;
        EXPECT_EQ(log.GetMessages().size(), 1u) << curves;

        memory::RotavexAllocator heap(kMemAnimation);
        ClipMemory* memory = CreateClipMemory(clip, clip.GetCurveCount(), heap);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->streamed.keyCount, 0u);
        DestroyClipMemory(memory, heap);
    }
}

TEST(DenseClip, SamplesThatMakeNoWholeFramesAreDroppedWithOneError)
{
    Fixture source;
    (void)WriteToBytes(source.stored);
    DenseClip& dense = source.constant->m_Clip->m_DenseClip;
    auto* samples = static_cast<float*>(source.allocator.Allocate(6 * sizeof(float), 4));
    for (int i = 0; i < 6; ++i)
        samples[i] = float(i + 1);
    dense.m_SampleArray.Set(samples);
    dense.m_SampleCount = 6;
    dense.m_CurveCount = 2;
    dense.m_SampleRate = 30.f;
    // Six samples of two curves make three frames, 3 x 2 = 6. Two frames would use only 4 of them,
    // and a negative count can match nothing.
    for (const std::int32_t frames : {3, 2, -1})
    {
        dense.m_FrameCount = frames;
        const Bytes bytes = WriteToBytes(source.stored);
        ScopedLogCapture log;
        Fixture read;
        ReadFromBytes<StreamReadTransfer>(bytes, read.stored);
        const DenseClip& mended = read.constant->m_Clip->m_DenseClip;
        if (frames == 3)
        {
            EXPECT_TRUE(log.GetMessages().empty());
            ASSERT_EQ(mended.m_SampleCount, 6u);
            EXPECT_EQ(mended.m_SampleArray[5], 6.f);
            continue;
        }
        EXPECT_EQ(log.GetMessages().size(), 1u) << frames;
        // Curves, frames and samples are cleared together, so no count is left that speaks of
        // samples no longer there.
        EXPECT_EQ(mended.m_CurveCount, 0u) << frames;
        EXPECT_EQ(mended.m_FrameCount, 0) << frames;
        EXPECT_EQ(mended.m_SampleCount, 0u) << frames;
    }
}

#include "Runtime/Animator/rotavex/ClipSampling.h"
#include "Runtime/Animator/rotavex/Clip.h"
#include "Runtime/Animator/rotavex/Tests/ClipTestSupport.h"
#include "Runtime/Animator/rotavex/Tests/RotavexTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace rotavex;
using namespace rotavex::test;

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Streamed words laid out by hand: one curve with a key at 0 (slope 1 from
// 0) and one at 1 with coefficients (0, 0, 2, 3), then the end frame.
struct HandStreamedClip
{
    std::vector<std::uint32_t> words = {
        Bits(0.f), 1, 0, Bits(0.f), Bits(0.f), Bits(1.f), Bits(0.f),
        Bits(1.f), 1, 0, Bits(0.f), Bits(0.f), Bits(2.f), Bits(3.f),
        Bits(std::numeric_limits<float>::infinity()), 0};
    Clip clip;
    memory::RotavexAllocator alloc{kMemAnimation};
    ClipMemory* memory = nullptr;

    HandStreamedClip()
    {
        clip.m_StreamedClip.m_CurveCount = 1;
        clip.m_StreamedClip.m_DataCount = std::uint32_t(words.size());
        clip.m_StreamedClip.m_Data.Set(words.data());
        memory = CreateClipMemory(clip, 1, alloc);
    }
    ~HandStreamedClip() { DestroyClipMemory(memory, alloc); }
    float At(float time) { return SampleClipCurve(clip, time, *memory, 0); }
};

// Two dense curves over the four samples {1, 2, 3, 4} (frames claimed as
// given) and the two constants {5, 6}, in arrays the caller keeps.
struct DenseAndConstants
{
    float samples[4] = {1.f, 2.f, 3.f, 4.f};
    float constants[2] = {5.f, 6.f};

    void Into(Clip& clip, std::int32_t frames)
    {
        clip.m_DenseClip.m_FrameCount = frames;
        clip.m_DenseClip.m_CurveCount = 2;
        clip.m_DenseClip.m_SampleRate = 1.f;
        clip.m_DenseClip.m_SampleCount = 4;
        clip.m_DenseClip.m_SampleArray.Set(samples);
        clip.m_ConstantClip.m_DataCount = 2;
        clip.m_ConstantClip.m_Data.Set(constants);
    }
};
} // namespace

TEST(ClipSampling, StreamedKeysAreReadOnceForwardAndAgainAfterABackwardSeek)
{
    HandStreamedClip streamed;
    EXPECT_EQ(streamed.memory->streamed.time, -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(streamed.At(0.5f), 0.5f);
    EXPECT_EQ(streamed.memory->streamed.readPosition, 7 * 4);
    // 3 + 0.5 x 2 past the last key.
    EXPECT_FLOAT_EQ(streamed.At(1.5f), 4.f);
    EXPECT_EQ(streamed.memory->streamed.readPosition, 14 * 4);

    // The same time reads no frame: a changed frame is not seen.
    streamed.words[12] = Bits(4.f);
    EXPECT_FLOAT_EQ(streamed.At(1.5f), 4.f);
    // An earlier time restarts from the first frame, so the change shows
    // once the walk passes it again.
    EXPECT_FLOAT_EQ(streamed.At(0.25f), 0.25f);
    EXPECT_EQ(streamed.memory->streamed.readPosition, 7 * 4);
    EXPECT_FLOAT_EQ(streamed.At(1.5f), 5.f);

    // A walk never passes the end of the words, even to +infinity, and a
    // curve past the clip's samples 0.
    streamed.At(std::numeric_limits<float>::infinity());
    EXPECT_EQ(streamed.memory->streamed.readPosition, 16 * 4);
    EXPECT_EQ(SampleClipCurve(streamed.clip, 2.f, *streamed.memory, 5), 0.f);
}

TEST(ClipSampling, TruncatedStreamedWordsStopTheWalk)
{
    HandStreamedClip streamed;
    // The second frame claims more keys than the words hold.
    streamed.words[8] = 1000;
    EXPECT_FLOAT_EQ(streamed.At(2.f), 2.f);
    EXPECT_EQ(streamed.memory->streamed.readPosition, 7 * 4);
}

class ClipSamplingTest : public ClipTest
{
};

TEST_F(ClipSamplingTest, AllThreeEncodingsSampleInCurveOrder)
{
    ClipBuilder builder;
    builder.SetDenseRate(30.f);
    // Dense from 0 to 0.3 s: 10 frames; uneven values between the keys.
    builder.AddFloat(ClipBuilder::Encoding::Dense, GenericBinding{.attribute = 1},
                     {{0.f, 0.f}, {0.1f, 1.f}, {0.2f, 5.f}, {0.3f, 6.f}});
    builder.AddFloat(ClipBuilder::Encoding::Streamed, GenericBinding{.attribute = 2}, {{0.f, 1.f}, {1.f, 3.f}});
    builder.AddFloat(ClipBuilder::Encoding::Constant, GenericBinding{.attribute = 3}, {{0.f, 7.f}});
    const ClipMuscleConstant& constant = Build(builder);
    const Clip& clip = *constant.m_Clip;
    ASSERT_EQ(clip.m_DenseClip.m_FrameCount, 10);
    const float* frames = clip.m_DenseClip.m_SampleArray.Get();

    memory::RotavexAllocator alloc(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(clip, clip.GetCurveCount(), alloc);
    ClipOutput* output = CreateClipOutput(clip, alloc);
    ASSERT_EQ(output->count, 3u);
    EXPECT_EQ(memory->constantCount, 1u);

    struct Case
    {
        const char* name;
        float time;
        float dense;
        float streamed;
    };
    constexpr float kUnchecked = -1000.f;
    const Case cases[] = {
        {"between frames 1 and 2", 0.05f, frames[1] + 0.5f * (frames[2] - frames[1]), 1.1f},
        {"past the last frame", 5.f, frames[9], 3.f},
        // Before the first streamed frame the cache keeps the keys it last
        // read, so only the dense rows are checked there.
        {"half a frame early", -1.f / 60.f, frames[0] - 0.5f * (frames[1] - frames[0]), kUnchecked},
        {"long before", -1.f, frames[0], kUnchecked},
    };
    for (const Case& c : cases)
    {
        SampleClipCurves(clip, c.time, *memory, *output);
        if (c.streamed != kUnchecked)
        {
            EXPECT_NEAR(output->values[0], c.streamed, 1e-5f) << c.name;
        }
        EXPECT_NEAR(output->values[1], c.dense, 1e-5f) << c.name;
        EXPECT_EQ(output->values[2], 7.f) << c.name;
        EXPECT_NEAR(SampleClipCurve(clip, c.time, *memory, 1), c.dense, 1e-5f) << c.name;
    }
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
}

TEST(ClipSampling, DamagedDenseAndConstantBlocksStayInsideTheirArrays)
{
    DenseAndConstants arrays;
    Clip clip;
    // Three frames of two curves claimed over four samples.
    arrays.Into(clip, 3);
    memory::RotavexAllocator alloc(kMemAnimation);
    // A binding that counts more constants than the clip stores.
    ClipMemory* memory = CreateClipMemory(clip, 10, alloc);
    ClipOutput* output = CreateClipOutput(clip, alloc);
    ASSERT_EQ(output->count, 4u);
    output->values[3] = -1.f;
    SampleClipCurves(clip, 2.f, *memory, *output);
    EXPECT_EQ(output->values[0], 0.f);
    EXPECT_EQ(output->values[1], 0.f);
    EXPECT_EQ(output->values[2], 5.f);
    EXPECT_EQ(output->values[3], 6.f);
    EXPECT_EQ(SampleClipCurve(clip, 2.f, *memory, 1), 0.f);
    EXPECT_EQ(SampleClipCurve(clip, 2.f, *memory, 9), 0.f);

    // Whole again: interpolated rows.
    clip.m_DenseClip.m_FrameCount = 2;
    SampleClipCurves(clip, 0.5f, *memory, *output);
    EXPECT_FLOAT_EQ(output->values[0], 2.f);
    EXPECT_FLOAT_EQ(output->values[1], 3.f);
    DestroyClipOutput(output, alloc);
    DestroyClipMemory(memory, alloc);
    DestroyClipMemory(nullptr, alloc);
    DestroyClipOutput(nullptr, alloc);
}

TEST(ClipSampling, AMemoryOrOutputWithoutRoomForItsArraySamplesWhatItCan)
{
    // Refuses any block larger than a record alone, and counts what it
    // hands out and takes back.
    class SmallBlocks final : public memory::Allocator
    {
    public:
        void* Allocate(std::size_t size, std::size_t alignment) override
        {
            if (size > sizeof(ClipMemory))
                return nullptr;
            ++live;
            return m_Heap.Allocate(size, alignment);
        }
        void Deallocate(void* p) override
        {
            live -= p != nullptr ? 1 : 0;
            m_Heap.Deallocate(p);
        }
        int live = 0;

    private:
        memory::RotavexAllocator m_Heap{kMemAnimation};
    };

    HandStreamedClip streamed;
    DenseAndConstants arrays;
    Clip& clip = streamed.clip;
    arrays.Into(clip, 2);
    SmallBlocks small;
    ClipMemory* memory = CreateClipMemory(clip, 5, small);
    ClipOutput* output = CreateClipOutput(clip, small);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(memory->streamed.keyCount, 0u);
    EXPECT_EQ(output->count, 0u);
    EXPECT_EQ(SampledValueCount(clip, *memory, *output), 0u);
    SampleClipCurves(clip, 0.5f, *memory, *output);
    // Without keys the streamed curve reads 0; the others need none.
    EXPECT_EQ(SampleClipCurve(clip, 0.5f, *memory, 0), 0.f);
    EXPECT_FLOAT_EQ(SampleClipCurve(clip, 0.5f, *memory, 1), 2.f);
    EXPECT_EQ(SampleClipCurve(clip, 0.5f, *memory, 4), 6.f);
    DestroyClipOutput(output, small);
    DestroyClipMemory(memory, small);
    EXPECT_EQ(small.live, 0);
}

TEST(ClipSampling, TheSampledValueCountIsWhatAWholeSampleWrites)
{
    // One streamed curve, two dense ones and two constants.
    HandStreamedClip streamed;
    DenseAndConstants arrays;
    Clip& clip = streamed.clip;
    arrays.Into(clip, 2);
    struct Case
    {
        const char* what;
        std::uint32_t boundCurves;
        std::uint32_t room;
        std::uint32_t reached;
    };
    const Case cases[] = {
        {"every curve", 5, 5, 5},
        {"one constant bound", 4, 5, 4},
        {"no constant bound", 3, 5, 3},
        {"room inside the dense curves", 5, 2, 2},
        {"room inside the streamed curves", 5, 0, 0},
        {"more constants bound than stored", 10, 8, 5},
    };
    for (const Case& c : cases)
    {
        ClipMemory* memory = CreateClipMemory(clip, c.boundCurves, streamed.alloc);
        float values[8];
        std::fill_n(values, 8, -7.f);
        ClipOutput output{values, c.room};
        EXPECT_EQ(SampledValueCount(clip, *memory, output), c.reached) << c.what;
        SampleClipCurves(clip, 0.5f, *memory, output);
        for (std::uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(values[i] != -7.f, i < c.reached) << c.what << ", value " << i;
        DestroyClipMemory(memory, streamed.alloc);
    }
    const ClipOutput none{nullptr, 5};
    ClipMemory* memory = CreateClipMemory(clip, 5, streamed.alloc);
    EXPECT_EQ(SampledValueCount(clip, *memory, none), 0u);
    DestroyClipMemory(memory, streamed.alloc);
}

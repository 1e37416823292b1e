/*
 * Checks three low-level pieces: blocks from the allocator and their release, a reference copy
 * that succeeds just for a live object, and fast log and power approximations measured against the
 * standard library. The reference test runs on the object test environment, since it makes and
 * destroys a real object.
 */
#include "Runtime/Animator/rotavex/Math.h"
#include "Runtime/Animator/rotavex/Memory.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rotavex;

TEST(RotavexAllocator, AllocatesAlignedUnderItsLabelAndIgnoresNull)
{
    for (const MemoryLabel label : {kMemAnimation, kMemTempAlloc})
    {
        memory::RotavexAllocator alloc(label);
        EXPECT_EQ(alloc.GetLabel(), label);
        void* block = alloc.Allocate(48, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        alloc.Deallocate(block);
        alloc.Deallocate(nullptr);
    }
    InitializeCRC32Table();
    InitializeCRC32Table();
    EXPECT_TRUE(IsCRC32TableReady());
}

using ObjectReferenceTest = ObjectModelTest;

TEST_F(ObjectReferenceTest, OnlyAReferenceToALiveObjectIsCopied)
{
    Object* mesh = ProduceObject<StandInMesh>(kMemGeometry);
    const ObjectReferencePair live{mesh->GetInstanceID(), 7};
    ObjectReferencePair copy{99, 0};
    EXPECT_EQ(CopyReferenceIfAlive(live, copy), mesh);
    EXPECT_EQ(copy.m_InstanceID, live.m_InstanceID);
    EXPECT_EQ(copy.m_Value, 7);

    // The same reference is tried again once its object is gone: the id is written as 0, while the
    // value 7 is still copied, as the 3 is from a reference with id 0.
    DestroyObjectHighLevel(mesh);
    EXPECT_EQ(DereferenceObject(live.m_InstanceID), nullptr);
    EXPECT_EQ(CopyReferenceIfAlive(live, copy), nullptr);
    EXPECT_EQ(copy.m_InstanceID, 0);
    EXPECT_EQ(copy.m_Value, 7);
    EXPECT_EQ(CopyReferenceIfAlive(ObjectReferencePair{0, 3}, copy), nullptr);
    EXPECT_EQ(copy.m_Value, 3);
}

TEST(RotavexMath, FastLog2AndExp2StayNearTheLibrary)
{
    float logError = 0.f, expError = 0.f;
    for (int i = 1; i <= 4000; ++i)
    {
        const float x = static_cast<float>(i) / 1000.f;
        logError = std::fmax(logError, std::fabs(math::FastLog2(x) - std::log2(x)));
        // y runs from -4.9975 to 5, where exp2 spans about 1/32 to 32, so the error is taken
        // relative to the result.
        const float y = static_cast<float>(i - 2000) / 400.f;
        expError = std::fmax(expError, std::fabs(math::FastExp2(y) - std::exp2(y)) / std::exp2(y));
    }
    // Bounds a little above what these fits reach.
    EXPECT_LT(logError, 3.5e-3f);
    EXPECT_LT(expError, 7e-3f);
    EXPECT_EQ(math::FastLog2(1.f), 0.f);
    EXPECT_EQ(math::FastExp2(-127.f), 0.f);
    EXPECT_FLOAT_EQ(math::FastExp2(3.f), 8.f);
}
